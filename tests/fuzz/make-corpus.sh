#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora in tests/fuzz/corpus/ from the project's real files:
#   fuzz_config         the configuration files kvizbor-cfg writes from its example settings
#   fuzz_settings_text  those example settings and the commented text of kvizbor-cfg init
#   fuzz_bank           the shipped bank, and its metadata and first five questions with pictures
#                       and one reveal effect
#   fuzz_results        the results files of the separator scenarios, one of them cut short
#   fuzz_question_import  the GIFT file of the pack test, the shipped bank exported as GIFT and
#                       a small Aiken file (the first byte chooses the format: 0 GIFT, 1 Aiken)
# kvizbor-cfg is built in the normal build folder BUILD (default build-fuzzhelp).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-fuzzhelp}
fuzz=$root/tests/fuzz
corpus=$fuzz/corpus

cmake -S "$root" -B "$build" -G Ninja -DKVIZBOR_WERROR=ON >/dev/null
cmake --build "$build" --target kvizbor-cfg kvizbor-bank >/dev/null
cfg=$build/tools/kvizbor-cfg/kvizbor-cfg
bank_tool=$build/tools/kvizbor-bank/kvizbor-bank

# Each seed is written over in place: the fuzzers' findings committed beside the seeds stay.
mkdir -p "$corpus"/fuzz_config "$corpus"/fuzz_settings_text "$corpus"/fuzz_bank \
         "$corpus"/fuzz_question_import "$corpus"/fuzz_results
for settings in "$root"/tools/kvizbor-cfg/examples/*.settings; do
  name=$(basename "$settings" .settings)
  cp "$settings" "$corpus/fuzz_settings_text/$name.settings"
  "$cfg" write "$settings" "$corpus/fuzz_config/$name.cfg" 2>/dev/null
done
"$cfg" init ZX_TEMA5 >"$corpus/fuzz_settings_text/init.settings"

shipped=$root/banks/zx_tema5
"$fuzz/pack_bank.py" "$shipped" "$corpus/fuzz_bank/zx_tema5.bank"

# The metadata and five questions, the first with both pictures, and the one reveal effect
# they need.
small=$(mktemp -d)
trap 'rm -rf "$small"' EXIT
mkdir "$small/pictures"
awk '/^\[/ { keep = ($0 == "[List_awtori(0)]") } keep' "$shipped/test.txt" |
  sed 's/^|21$/|5/' >"$small/test.txt"
cp "$shipped"/q0[2-5].txt "$small/"
sed 's/^Test_GraW = "0"$/Test_GraW = "1"/; s/^Test_GraO = "0"$/Test_GraO = "1"/' \
  "$shipped/q01.txt" >"$small/q01.txt"
head -c 4 "$shipped/pictures/W00.jpg" >"$small/pictures/W01.jpg"
printf '\x89PNG\r\n\x1a\n' >"$small/pictures/O01.png"
{
  printf '[Rev_Graf(0)]\n|1\n[Rev_Graf(1)]\n'
  for row in 0 1 2 3 4 5 6 7 8 9; do
    printf ':'
    for column in 1 2 3 4 5 6 7 8 9 10; do printf ' %d' $((row * 10 + column)); done
    printf '\n'
  done
  printf '|1 - 1 - row by row from the top left corner\n'
} >"$small/effects.txt"
"$bank_tool" check "$small"
"$fuzz/pack_bank.py" "$small" "$corpus/fuzz_bank/five_with_pictures.bank"

imports=$corpus/fuzz_question_import
{ printf '\0'; cat "$root/tests/pack/sample.gift"; } >"$imports/sample.gift"
"$bank_tool" export "$shipped" -o "$small/zx_tema5.gift" >/dev/null
{ printf '\0'; cat "$small/zx_tema5.gift"; } >"$imports/zx_tema5.gift"
{
  printf '\1'
  for q in 1 2 3 4 5; do printf 'Колко е %d + 1?\nA. %d\nB) 0\nC. 9\nANSWER: A\n\n' $q $((q + 1)); done
} >"$imports/five.aiken"

expected=$root/tests/scenarios/expected
cp "$expected/results_csv_bank_order.CSV" "$corpus/fuzz_results/csv.CSV"
cp "$expected/results_nul_separator.TXT" "$corpus/fuzz_results/nul.TXT"
head -c 600 "$expected/results_tab_separator.TXT" >"$corpus/fuzz_results/tab_torn.TXT"

du -sb "$corpus"
