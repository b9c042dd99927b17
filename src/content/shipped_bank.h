#pragma once
// The question bank compiled into the program (the static library kvizbor_shipped_bank, made
// from the bank folder the build was configured with). Its resources live under ":/bank";
// call this once before load_bank(compiled_bank_folder, ...). It never reads a file.

void kvizbor_init_shipped_bank();
