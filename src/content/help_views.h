#pragma once
// The texts of the Help menu's views, written into the comment box Text_otg(7). Pure functions
// of the bank and the settings: they never touch a widget or Help_Status.
// The program's line break is CR LF ("\r\n") in every text it builds for a text box.

#include "common/settings.h"
#include "content/question_bank.h"

#include <QString>

#include <cstdint>

namespace kvizbor {

inline const QString line_break = QStringLiteral("\r\n");

// Show_Instructions: a blank, then a line break and the item for every item of List_awtori(1).
QString instructions_text(const Question_Bank& bank);

// Show_List: a blank, then every item of list 0 of the family (e = 0) or item 0 of list e,
// each followed by a line break.
QString list_text(const Question_Bank& bank, List_Family family, std::uint8_t e);

// Show_Mode: the mode description. question_count_item is item 4 of List_awtori(0) as the bank
// holds it, not the clamped Question_Count.
QString mode_text(const Test_Settings& settings, const QString& question_count_item,
                  std::uint8_t Min_Questions);

} // namespace kvizbor
