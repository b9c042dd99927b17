#pragma once
// A program that carries its own test, made without a compiler: the installed program with a
// checked bank appended behind it. The program holds a slot that tells where the bank begins
// (0 in a program that carries none); behind the program come a fixed envelope (a mark, the
// length and the SHA-256 of the bank) and the bank's files. A packed program whose length or
// checksum does not match its envelope is damaged and never runs a test. The checksum covers
// the slot too, and the slot of a program without a bank holds a seal of its own: a damaged
// slot never makes a packed program run the compiled-in test or another bank.

#include "content/question_bank.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kvizbor {

// The bank's files as one block of bytes, and back; none when the block is malformed.
QByteArray bank_archive(const Bank_Files& files);
std::optional<Bank_Files> read_bank_archive(QByteArrayView archive, const QString& root);

// The program with the bank behind it. program may itself be packed: its old bank is left
// out. Gives the bytes, or none with the reason when the program has no slot for a bank.
std::optional<QByteArray> make_packed_program(QByteArrayView program, const Bank_Files& bank,
                                              QString* reason);

// Whether bytes are a program that an earlier pack made: its slot tells where a bank begins.
// The bank behind it may be damaged; the program kvizbor as installed is no packed program.
bool is_packed_program(QByteArrayView program);

// The bank that the packed program's bytes carry, its files named under root; none with the
// reason when the bytes are no packed program or their bank is damaged or cut short.
std::optional<Bank_Files> read_packed_program(QByteArrayView program, const QString& root,
                                              QString* reason);
// The same for the file at path.
std::optional<Bank_Files> read_packed_program(const QString& path, QString* reason);

// The bank of the running program: the one it carries, or else the compiled-in ":/bank"
// (kvizbor_init_shipped_bank() must have run). A damaged bank it carries is a fault.
std::optional<Question_Bank> load_program_bank(Bank_Error* error);

// A bank folder, or the bank that a packed program carries.
std::optional<Question_Bank> load_bank_or_pack(const QString& path, Bank_Error* error);

} // namespace kvizbor
