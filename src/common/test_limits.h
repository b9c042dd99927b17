#pragma once
// How large a test can be. The bank reader refuses a bank outside these, the importer a question
// file, and the settings' advice names them.

namespace kvizbor {

constexpr int Fewest_Questions = 5;
constexpr int Most_Questions = 70;
constexpr int Fewest_Answers = 2;
constexpr int Most_Answers = 6;

// What a student can type: the number and class boxes take at most a line edit's own limit,
// an argument at most Most_Argument_Characters.
constexpr int Most_Typed_Characters = 32767;
constexpr int Most_Argument_Characters = 32767;

// The largest batch of results lines the program appends, twice over: the summary line, and for
// each question its line (the test's code, the three student fields and short figures) and its
// argument, each typed character becoming at most three bytes (a line end, a guarding mark).
constexpr long long Most_Batch_Bytes =
    2LL * (4096 + Most_Questions * (4096 + 3LL * (2 * Most_Typed_Characters + 40) +
                                    3LL * Most_Argument_Characters));

} // namespace kvizbor
