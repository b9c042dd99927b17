#!/usr/bin/env bash
# Retakes the pictures of the teacher's guide from the real window: runs the xwindow tests of a
# build folder (Xvfb, 1280 x 800) and copies the screens the guide shows.
#   docs/images/take.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "${1:?usage: docs/images/take.sh BUILD_FOLDER}")
here=$(cd "$(dirname "$0")" && pwd)
ctest --test-dir "$build" -R '^(xwindow_|lab_xwindow$)' --output-on-failure
shots=$build/xwindow-screenshots
cp "$shots"/attempt-02-registration.png "$here"/registration.png
cp "$shots"/attempt-03-question-1.png "$here"/question.png
cp "$shots"/attempt-07-exit-question.png "$here"/exit.png
# Message 10 comes before the window: only the box is worth showing.
convert "$shots"/lock-02-message-10.png -trim +repage -bordercolor black -border 12 "$here"/message-10.png
# The live view: its window alone, without the empty screen around it.
convert "$shots"/lab-view.png -trim +repage "$here"/lab-view.png
# The editor, from an empty window to a packed test.
for shot in empty faults picture reordered save-dialog packed; do
  cp "$shots"/editor-*-"$shot".png "$here"/editor-"$shot".png
done
ls -l "$here"/*.png
