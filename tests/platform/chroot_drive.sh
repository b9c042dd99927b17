#!/bin/sh
# The drive check inside a chroot, whose mount table has no entry for "/": the test folder on a
# fixed disk must still count as one, with its lock file and results.
#   chroot_drive.sh KVIZBOR_DRIVE KVIZBOR_CFG WORK
# Needs root and mount namespaces; exits 77 (skipped) without them.
set -eu
drive=$1 cfg=$2 work=$3
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "not root"
command -v unshare >/dev/null || skip "no unshare"
unshare -m true 2>/dev/null || skip "no mount namespace"
mkdir -p "$work"
case "$(stat -f -c %T "$work")" in
tmpfs | ramfs) skip "the work folder is a RAM disk" ;;
esac

root=$(mktemp -d "$work/root.XXXXXX")
trap 'rm -rf --one-file-system "$root"' EXIT
mkdir -p "$root/opt/TEST" "$root/proc" "$root/dev" "$root/sys" "$root/tmp"
printf 'test_id = ZX_TEMA5\nresults_output = 1\n' >"$root/settings.txt"
"$cfg" write "$root/settings.txt" "$root/opt/TEST/ZX_TEMA5.CFG"
cp "$drive" "$root/opt/kvizbor-drive"
cat >"$root/opt/inner.sh" <<'INNER'
awk '$5 == "/"' /proc/self/mountinfo | grep -q . && { echo "the mount table has /"; exit 1; }
cd /opt/TEST
# Leaks are not looked for here: a sanitizer build's suppressions lie outside the chroot.
printf 'start\nstate\nquit\n' |
  QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=detect_leaks=0 ASAN_OPTIONS=detect_leaks=0 \
    /opt/kvizbor-drive >/opt/events 2>/opt/errors
exit 0
INNER

# The mounts live in a namespace of their own and end with it; the root folder itself is none.
unshare -m sh -c '
  set -e
  root=$1
  mount --make-rprivate /
  for d in usr bin lib lib64 etc; do
    if [ -e /$d ]; then mkdir -p "$root/$d"; mount --rbind /$d "$root/$d"; fi
  done
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  chroot "$root" sh /opt/inner.sh
' sh "$root" || skip "the chroot could not be made"

failed=0
grep -q '"Drive_Type":2' "$root/opt/events" || { echo "Drive_Type is not 2 (fixed disk)"; failed=1; }
grep -q '"Results_Path":"\\\\TEST\\\\ZX_TEMA5' "$root/opt/events" || { echo "no results file"; failed=1; }
grep -q '"event":"message"' "$root/opt/events" && { echo "a message box was shown"; failed=1; }
[ -f "$root/opt/TEST/ZX_TEMA5.0AS" ] || { echo "no lock file"; failed=1; }
if [ "$failed" = 1 ]; then
  cut -c1-400 "$root/opt/events"
  cat "$root/opt/errors"
  exit 1
fi
echo "chroot drive: fixed disk, lock and results"
