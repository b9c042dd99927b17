#!/bin/sh
# kvizbor --help and --version answer in Bulgarian and end with status 0 anywhere, also with no
# display and no Qt platform named: they are answered before any window is made.
# Usage: command_line.sh KVIZBOR VERSION
set -u
program=$1
version=$2
status=0

check() { # check OPTION EXPECTED-TEXT
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$1" 2>&1)
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "kvizbor $1 ended with status $code: $out" >&2
    status=1
  fi
  case $out in
    *"$2"*) ;;
    *) echo "kvizbor $1 printed «$out», without «$2»" >&2; status=1 ;;
  esac
}

check --help "Употреба: kvizbor"
check --version "kvizbor $version"
exit $status
