#!/usr/bin/env bash
# CI: builds the Debian package, has lintian check it (any error or warning fails), installs it
# with its dependencies as on a classroom machine, checks that its programs start from PATH and
# that kvizbor-bank packs a test of one's own with the installed program, and removes the
# package again.
#   packaging/check-deb.sh            builds the package first (packaging/build-deb.sh)
#   packaging/check-deb.sh PACKAGE    checks a package built before (by packaging/check-fresh.sh)
set -euo pipefail
[ $# -le 1 ] || { echo "usage: packaging/check-deb.sh [PACKAGE]" >&2; exit 2; }
package=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
if [ -z "$package" ]; then
  packaging/build-deb.sh
  package=$PWD/$(ls build-deb/kvizbor_*.deb)
fi
scripts/install-deps.sh lintian
lintian --fail-on error,warning "$package" || { echo "check-deb: lintian finds faults in $package" >&2; exit 1; }

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "$@"; }
# The package lists are read only when a dependency has to be fetched.
apt_get install -y -qq "$package" || { apt_get update -qq && apt_get install -y -qq "$package"; }

mkdir -p build-deb
work=$(mktemp -d "$PWD/build-deb/check.XXXXXX")
program=
finish() {
  if [ -n "$program" ]; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  cd / && rm -rf "$work"
  apt_get remove -y -qq kvizbor >/dev/null || echo "check-deb: could not remove the package kvizbor" >&2
}
trap finish EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }

[ "$(command -v kvizbor)" = /usr/bin/kvizbor ] || fail "kvizbor is not installed in /usr/bin"
[ "$(command -v kvizbor-cfg)" = /usr/bin/kvizbor-cfg ] || fail "kvizbor-cfg is not installed in /usr/bin"
for file in /usr/share/applications/kvizbor.desktop /usr/share/applications/kvizbor-lab.desktop \
            /usr/share/man/man1/kvizbor-lab.1.gz /usr/share/applications/kvizbor-editor.desktop \
            /usr/bin/kvizbor-editor /usr/share/man/man1/kvizbor-editor.1.gz /usr/share/icons/hicolor/scalable/apps/kvizbor.svg \
            /usr/share/xsessions/kvizbor.desktop /usr/bin/kvizbor-session \
            /usr/share/doc/kvizbor/teacher.md /usr/share/doc/kvizbor/examples/demo.settings \
            /usr/bin/kvizbor-collect /lib/systemd/system/kvizbor-collect.service \
            /usr/lib/sysusers.d/kvizbor.conf /usr/lib/tmpfiles.d/kvizbor.conf \
            /usr/share/man/man8/kvizbor-collect.8.gz /usr/share/doc/kvizbor/examples/collect.conf; do
  [ -f "$file" ] || fail "$file is missing"
done
# The collector is installed, with its user and folder where systemd makes them, but not enabled.
kvizbor-collect --help >/dev/null || fail "kvizbor-collect does not start from PATH"
[ ! -e /etc/systemd/system/multi-user.target.wants/kvizbor-collect.service ] ||
  fail "the collector is enabled at installation"
if command -v systemd-sysusers >/dev/null; then
  getent passwd kvizbor >/dev/null || fail "the system user kvizbor was not made"
  [ "$(stat -c %U:%a /var/lib/kvizbor)" = kvizbor:750 ] || fail "/var/lib/kvizbor is not kvizbor's, 0750"
fi

# A TEST folder on this disk, set up the way the teacher's guide says.
mkdir -p "$work/TEST"
cd "$work/TEST"
kvizbor-cfg init ZX_TEMA5 > settings || fail "kvizbor-cfg init failed"
kvizbor-cfg write /usr/share/doc/kvizbor/examples/demo.settings ZX_TEMA5.CFG || fail "kvizbor-cfg write failed"
QT_QPA_PLATFORM=offscreen kvizbor &
program=$!
for ((waited = 0; waited < 600; waited++)); do
  [ -e ZX_TEMA5.0AS ] && break
  kill -0 "$program" 2>/dev/null || { wait "$program" || true; program=; fail "kvizbor ended before it took its lock"; }
  sleep 0.1
done
[ -f ZX_TEMA5.0AS ] || fail "kvizbor took no lock file in $PWD within a minute"
kill -0 "$program" 2>/dev/null || { wait "$program" || true; program=; fail "kvizbor ended after it took its lock"; }
# The report and its archive: Qt's SQLite driver comes with the package's dependencies.
kvizbor-report "$work/TEST" --db "$work/archive.db" -o "$work/report" >/dev/null ||
  fail "kvizbor-report failed"
[ -f "$work/archive.db" ] && [ -f "$work/report/report.html" ] || fail "kvizbor-report wrote no archive or page"
# The live view opens that archive with the installed drivers and stays up until it is closed.
QT_QPA_PLATFORM=offscreen kvizbor-lab --db "$work/archive.db" 2>"$work/lab.err" &
lab=$!
sleep 3
kill -0 "$lab" 2>/dev/null || { wait "$lab" || true; fail "kvizbor-lab ended at once: $(cat "$work/lab.err")"; }
kill "$lab"; wait "$lab" 2>/dev/null || true

# A test of one's own as the guide makes it: a GIFT file imported, packed with the installed
# program and started from its TEST folder, where it takes the lock file of its own test code.
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=
[ "$(command -v kvizbor-bank)" = /usr/bin/kvizbor-bank ] || fail "kvizbor-bank is not installed in /usr/bin"
mkdir -p "$work/own/TEST"
cd "$work/own"
for q in 1 2 3 4 5; do printf '::В%s::Колко е %s + 1? {=%s ~0 ~9}\n\n' $q $q $((q + 1)); done > proba.gift
kvizbor-bank import proba.gift -o bank --id PROBA || fail "kvizbor-bank import failed"
kvizbor-bank pack bank -o TEST/proba || fail "kvizbor-bank pack failed"
printf 'test_id = PROBA\nversion = 1.36\n' > settings
kvizbor-cfg write settings TEST/PROBA.CFG || fail "kvizbor-cfg write failed for PROBA"
cd TEST
QT_QPA_PLATFORM=offscreen ./proba &
program=$!
for _ in $(seq 100); do [ -f PROBA.0AS ] && break; sleep 0.1; done
[ -f PROBA.0AS ] || fail "the packed program took no lock file in $PWD"
echo "check-deb: $package installs, kvizbor, kvizbor-cfg, kvizbor-report, kvizbor-lab and kvizbor-collect start from PATH, kvizbor-bank packs a test, the collector is installed disabled"
