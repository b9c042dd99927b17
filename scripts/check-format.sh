#!/usr/bin/env bash
# CI: every C++ file of the repository is formatted as the root .clang-format says.
# `cmake --build build --target format` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "check-format: every C++ file follows .clang-format"
