#!/usr/bin/env bash
# CI: the README and the teacher's guide on freshly made Debian 12 systems. A minimal system gets
# a clone of this checkout's HEAD, runs the README's two commands and builds the package; a
# second minimal system gets nothing but that package, installed the way the guide says (section
# 2), prepares the TEST folder and its settings with the guide's commands in order (sections 3.3
# and 4.1), and starts kvizbor from it on the offscreen platform.
#   packaging/check-fresh.sh    as root; needs the Debian archive that this machine's apt uses
# The package stays in build-fresh/ for packaging/check-deb.sh, the logs in build-fresh/*.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "check-fresh: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: it makes Debian systems and enters them with chroot"

# The mounts live in a mount namespace of their own: they can never show on the machine, and the
# kernel drops them even if this script is killed before its trap runs.
if [ -z "${KVIZBOR_FRESH_NAMESPACE:-}" ]; then
  "$top/scripts/install-deps.sh" mmdebstrap
  KVIZBOR_FRESH_NAMESPACE=1 exec unshare --mount --propagation private -- "$0" "$@"
fi

work=$top/build-fresh
systems=$work/systems
cache=$work/apt-archives  # the packages fetched once serve every system
base=$work/minbase.tar    # the minimal Debian, made once and unpacked for each system
mkdir -p "$work" "$cache"
rm -rf --one-file-system "$systems" "$base" "$work"/kvizbor_*.deb

mounted=()
removals=()
release() {
  # Processes that a failed step left behind inside a system (an X server, say) would keep its
  # mounts busy.
  local process i
  for process in /proc/[0-9]*; do
    case "$(readlink "$process/root" 2>/dev/null)" in
      "$systems"/*) kill -KILL "${process#/proc/}" 2>/dev/null || true ;;
    esac
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || umount --lazy "${mounted[i]}" || echo "check-fresh: cannot unmount ${mounted[i]}" >&2
  done
  mounted=()
}
remove_system() {  # remove_system NAME: unmounted, it is deleted while the next steps run
  if grep -q " $systems/$1[ /]" /proc/self/mountinfo; then
    echo "check-fresh: something is still mounted in $systems/$1; left in place" >&2
  else
    mv "$systems/$1" "$systems/.removed-$1"
    rm -rf --one-file-system "$systems/.removed-$1" &
    removals+=($!)
  fi
}
finish() {
  release
  local root
  for root in "$systems"/*; do [ -d "$root" ] && remove_system "$(basename "$root")"; done
  wait "${removals[@]}" 2>/dev/null || true
  rmdir "$systems" 2>/dev/null || true
  rm -f "$base"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

attach() {  # attach TARGET MOUNT-ARGUMENTS...: mounts and remembers it for the trap
  local target=$1
  shift
  mount "$@" "$target"
  mounted+=("$target")
}

# The Debian archive of this machine: its bookworm entries, without third-party sources.
mirrors=()
while read -r entry; do mirrors+=("$entry"); done < <(
  apt-get indextargets --format 'deb $(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Identifier: Packages' 'Origin: Debian' | grep ' bookworm' | sort -u)
[ ${#mirrors[@]} -gt 0 ] || fail "this machine's apt sources name no Debian 12 archive (run apt-get update)"

# The minimal Debian 12 as a tarball. Its dpkg skips the syncs to disk (force-unsafe-io), as in
# any throwaway build system: the hundreds of packages that the tests need install faster.
make_base() {
  local begun=$SECONDS
  echo "check-fresh: making a minimal Debian 12 (log: $work/minbase.log)"
  TMPDIR=$work mmdebstrap --quiet --variant=minbase --skip=essential/unlink --dpkgopt=force-unsafe-io \
    --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\"; cp -l \"$cache\"/*.deb \"\$1/var/cache/apt/archives/\" 2>/dev/null || true" \
    --customize-hook="cp -ln \"\$1\"/var/cache/apt/archives/*.deb \"$cache/\" 2>/dev/null || true; rm -f \"\$1\"/var/cache/apt/archives/*.deb" \
    bookworm "$base" "${mirrors[@]}" >"$work/minbase.log" 2>&1 || { tail -20 "$work/minbase.log" >&2; fail "mmdebstrap could not make a minimal Debian 12"; }
  echo "check-fresh: the minimal Debian 12 took $((SECONDS - begun)) s"
}

make_system() {  # make_system NAME: a fresh copy of the minimal Debian, ready to be entered
  local root=$systems/$1
  mkdir -p "$root"
  tar -C "$root" --same-owner -xpf "$base"
  # The system's root is a mount of its own, as on an installed machine: kvizbor finds the kind
  # of its drive among the mounts that it can see.
  attach "$root" --bind "$root"
  # What the real-window and kill tests need: processes, devices, shared memory, the kernel's view.
  attach "$root/proc" -t proc proc
  attach "$root/sys" --bind /sys
  attach "$root/dev" --bind /dev
  attach "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666 devpts
  attach "$root/dev/shm" -t tmpfs tmpfs
  # /tmp stays on the disk, as on an installed Debian 12: the tests' TEST folders live there,
  # and a memory file system is not a fixed disk to kvizbor.
  chmod 1777 "$root/tmp"
  attach "$root/var/cache/apt/archives" --bind "$cache"
}

run_in() {  # run_in NAME LOG SCRIPT: runs a bash script as root in the system, with a clean environment
  local root=$systems/$1 log=$work/$2.log begun=$SECONDS
  echo "check-fresh: $2 (log: $log)"
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -euo pipefail -c "$3" >"$log" 2>&1 || { tail -40 "$log" >&2; fail "$2 failed in $1"; }
  echo "check-fresh: $2 took $((SECONDS - begun)) s"
}

started=$SECONDS
make_base
make_system build
git clone --quiet --no-checkout "$top" "$systems/build/root/kvizbor"
git -C "$systems/build/root/kvizbor" checkout --quiet --detach "$(git -C "$top" rev-parse HEAD)"
run_in build test 'cd /root/kvizbor && ./test.sh'
# The README's first command after it (its build is then up to date): kvizbor starts on the
# shipped test under Xvfb and the screenshot of its window is saved.
run_in build run '
  cd /root/kvizbor
  setsid ./run.sh >build/run.log 2>&1 &
  script=$!
  for ((waited = 0; waited < 600; waited++)); do
    grep -q "^Screenshot saved" build/run.log && break
    kill -0 "$script" 2>/dev/null || { cat build/run.log; echo "run.sh ended before its screenshot"; exit 1; }
    sleep 0.1
  done
  cat build/run.log
  kill -- -"$script"
  file build/kvizbor-screenshot.png | grep -q "PNG image data, 1280 x 800" ||
    { echo "run.sh saved no screenshot of the screen"; exit 1; }
  # An empty Xvfb screen is one colour; the window with its texts has hundreds.
  colours=$(convert build/kvizbor-screenshot.png -format %k info:)
  [ "$colours" -ge 100 ] || { echo "the screenshot shows no window ($colours colours)"; exit 1; }'
run_in build build-deb 'cd /root/kvizbor && packaging/build-deb.sh'
cp "$systems"/build/root/kvizbor/build-deb/kvizbor_*.deb "$work/"
package=$(basename "$(ls "$work"/kvizbor_*.deb)")
built=$SECONDS
# The guide's own install commands (section 2), as the teacher types them, but answering yes and
# leaving out the Recommends: the package must work with what it declares.
guide_install=$(awk '/^## 2\./ { inside = 1; next } /^## / { inside = 0 }
                     inside && /^    sudo apt/ { sub(/^    sudo /, ""); print }' "$systems/build/root/kvizbor/docs/teacher.md")
[ -n "$guide_install" ] || fail "docs/teacher.md names no apt commands in its section 2"
# The guide's first block of commands in a section, as the teacher types them but run as root:
# without "sudo" and without the lines that wait for the teacher (an editor, a password).
guide_block() {
  awk -v section="### $1 " '
    index($0, section) == 1 { inside = 1; next }
    inside && /^##/ { exit }
    inside && /^    [^ ]/ { block = 1; line = substr($0, 5); sub(/^sudo /, "", line)
                            if (line !~ /^(nano|passwd) /) print line; next }
    block { exit }' "$systems/build/root/kvizbor/docs/teacher.md"
}
guide_folder=$(guide_block 3.3.)    # the TEST folder and its user, variant A
guide_settings=$(guide_block 4.1.)  # the settings written with kvizbor-cfg
[ -n "$guide_folder" ] && [ -n "$guide_settings" ] ||
  fail "docs/teacher.md has no commands in its sections 3.3 and 4.1"
release
remove_system build

make_system classroom
cp "$work/$package" "$systems/classroom/root/"
printf 'APT::Get::Assume-Yes "true";\nAPT::Install-Recommends "false";\n' \
  >"$systems/classroom/etc/apt/apt.conf.d/90check-fresh"
run_in classroom install "cd /root && $guide_install"
# The guide's sections 3.3 and 4.1 in order: the TEST folder, its user and the settings written
# with kvizbor-cfg into it; the manual pages that section 2 makes readable; and kvizbor started
# from the home folder as its menu entry does.
run_in classroom start "
  dpkg-query -W fonts-dejavu-core >/dev/null  # the interface font comes with the package
  [ -n \"\$(man kvizbor-cfg)\" ] || { echo 'man kvizbor-cfg shows nothing'; exit 1; }
  cd /root
  $guide_folder
  $guide_settings"'
  QT_QPA_PLATFORM=offscreen kvizbor &
  program=$!
  for ((waited = 0; waited < 600; waited++)); do
    [ -e /TEST/ZX_TEMA5.0AS ] && break
    kill -0 "$program" 2>/dev/null || { wait "$program" || echo "kvizbor ended with status $?"; exit 1; }
    sleep 0.1
  done
  [ -e /TEST/ZX_TEMA5.0AS ] || { echo "kvizbor took no lock file in /TEST within a minute"; exit 1; }
  kill -0 "$program" || { echo "kvizbor ended after taking the lock"; exit 1; }
  kill "$program"
  wait "$program" || true
  echo "kvizbor started from /root with its settings in /TEST"'
release
echo "check-fresh: the README's two commands and the package build took $((built - started)) s in a fresh Debian 12;" \
  "$package installs and starts in another ($((SECONDS - built)) s)"
