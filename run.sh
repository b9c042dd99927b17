#!/usr/bin/env bash
# Installs what is missing, builds kvizbor and starts it on the shipped test from a demo folder
# demo/TEST with the demo configuration. Without a display it runs under Xvfb and saves a
# screenshot of the opened window.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

mkdir -p demo/TEST
# The demo folder is for trying the program out: a lock left by an ended demo run is cleared.
rm -f demo/TEST/ZX_TEMA5.0AS
build/tools/kvizbor-cfg/kvizbor-cfg write tools/kvizbor-cfg/examples/demo.settings demo/TEST/ZX_TEMA5.CFG
cd demo/TEST
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ../../build/src/kvizbor
fi

shot="$(cd ../.. && pwd)/build/kvizbor-screenshot.png"
echo "No display: starting kvizbor under Xvfb; a screenshot will be saved to build/kvizbor-screenshot.png"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  ../../build/src/kvizbor & program=$!
  # The screenshot once the window and its texts are drawn (an empty screen has one colour).
  for ((waited = 0; waited < 120; waited++)); do
    sleep 0.5
    import -window root "$0"
    [ "$(convert "$0" -format %k info:)" -ge 100 ] && break
  done
  echo "Screenshot saved: $0"
  echo "kvizbor is running under Xvfb (process $program); press Ctrl+C to end it."
  wait $program' "$shot"
