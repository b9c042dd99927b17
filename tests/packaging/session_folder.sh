#!/bin/sh
# The kiosk session runs the test only in the folder the teacher set up, as a student account
# made for the test: the folder of the defaults file, else the fallback, never the student's
# ~/TEST, and it refuses, on the screen, a folder in which the student could have put the
# configuration file. Runs as root (as CI does); elsewhere it is left out.
# Usage: session_folder.sh SESSION-SCRIPT
set -u
[ "$(id -u)" -eq 0 ] || { echo "not root: no student account can be made" >&2; exit 77; }
command -v useradd >/dev/null 2>&1 && command -v runuser >/dev/null 2>&1 || exit 77
script=$1
# The student must reach the folders, which a build tree under root's own home would not allow.
work=$(mktemp -d "${TMPDIR:-/tmp}/kvizbor-session.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
student=kvzsess$$
mkdir -p "$work/bin" "$work/home" "$work/out"
chmod 755 "$work" "$work/bin" "$work/home"
chmod 1777 "$work/out" # what the stand-ins say
useradd --no-create-home --home-dir "$work/home/$student" --shell /bin/sh "$student" || exit 1
trap 'userdel "$student" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home/$student/TEST" "$work/home/$student/bin"
# The student's own PATH (from ~/.xsessionrc, say) leads to a program of the student's.
printf '#!/bin/sh\necho hijacked > %s/out/ran\n' "$work" >"$work/home/$student/bin/kvizbor"
chmod 755 "$work/home/$student/bin/kvizbor"
chown -R "$student" "$work/home/$student"

# The session as installed, with its two fixed places moved into the work folder.
sed -e "s#^defaults=.*#defaults=$work/defaults#" -e "s#^fallback=.*#fallback=$work/TEST#" \
  -e "s#^program=.*#program=$work/bin/kvizbor#" -e "s#^PATH=.*#PATH=$work/bin:/usr/bin:/bin#" \
  "$script" >"$work/bin/kvizbor-session"
# Stand-ins for the test program and the message window: they say where and what.
printf '#!/bin/sh\npwd > %s/out/ran\n' "$work" >"$work/bin/kvizbor"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > %s/out/told\n' "$work" >"$work/bin/xmessage"
chmod 755 "$work/bin/"*

status=0
# case NAME EXPECTED-FOLDER|refused: runs the session as the student.
case_() {
  rm -f "$work/out/ran" "$work/out/told"
  runuser -u "$student" -- env -i HOME="$work/home/$student" PATH="$work/home/$student/bin:/usr/bin:/bin" \
    sh "$work/bin/kvizbor-session" 2>/dev/null
  ran=$(cat "$work/out/ran" 2>/dev/null)
  if [ "$2" = refused ]; then
    if [ -n "$ran" ] || [ ! -s "$work/out/told" ]; then
      echo "$1: expected a refusal on the screen, the test ran in «$ran»" >&2
      status=1
    fi
  elif [ "$ran" != "$2" ] || [ -e "$work/out/told" ]; then
    echo "$1: expected the test in $2, it ran in «$ran»: $(cat "$work/out/told" 2>/dev/null)" >&2
    status=1
  fi
}
# folder PATH MODE [CFG-OWNER]: a folder of the teacher with a configuration file.
folder() {
  rm -rf "$1"
  mkdir -p "$1"
  chmod "$2" "$1"
  : >"$1/ZX_TEMA5.CFG"
  chmod 644 "$1/ZX_TEMA5.CFG"
  [ -n "${3:-}" ] && chown "$3" "$1/ZX_TEMA5.CFG"
  return 0
}
defaults() { if [ -n "$1" ]; then echo "KVIZBOR_TEST_FOLDER=$1" >"$work/defaults"; else rm -f "$work/defaults"; fi; }

folder "$work/TEST" 755
defaults ""
case_ "no defaults: the fallback, not the student's ~/TEST" "$work/TEST"
folder "$work/srv/TEST" 1777
defaults "$work/srv/TEST"
case_ "the configured folder, writable with the sticky bit" "$work/srv/TEST"
defaults "$work/home/$student/TEST"
case_ "a configured folder in the student's home" refused
folder "$work/own" 755
chown "$student" "$work/own"
defaults "$work/own"
case_ "a folder the student owns" refused
folder "$work/open" 777
defaults "$work/open"
case_ "a folder the student may write without the sticky bit" refused
folder "$work/sticky" 1777 "$student"
defaults "$work/sticky"
case_ "a configuration file the student owns" refused
folder "$work/writable" 755
chmod 666 "$work/writable/ZX_TEMA5.CFG"
defaults "$work/writable"
case_ "a configuration file the student may write" refused
mkdir -p "$work/loose"
chmod 777 "$work/loose"
folder "$work/loose/TEST" 755
defaults "$work/loose/TEST"
case_ "a folder above it the student may write without the sticky bit" refused
defaults "$work/missing"
case_ "a configured folder that is missing" refused
exit $status
