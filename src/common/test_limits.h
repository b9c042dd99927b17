#pragma once
// How large a test can be. The bank reader refuses a bank outside these, the importer a question
// file, and the settings' advice names them.

namespace kvizbor {

constexpr int Fewest_Questions = 5;
constexpr int Most_Questions = 70;
constexpr int Fewest_Answers = 2;
constexpr int Most_Answers = 6;

} // namespace kvizbor
