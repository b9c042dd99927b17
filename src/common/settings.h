#pragma once
// The run's settings table and grading scale, read once from the configuration file.

#include <QString>

#include <array>
#include <cstdint>

namespace kvizbor {

// Setting n, wherever it is named, is entry n.
using Test_Settings = std::array<std::int16_t, 70>;

struct Grade_Entry {
    std::uint8_t threshold = 0;  // a percentage
    QString text;                // the verbal grade
};

// Entry 0 is the fixed lowest grade; entries 1 to last come from the configuration file.
struct Grading_Scale {
    std::array<Grade_Entry, 16> entries{};
    int last = 0;
};

}  // namespace kvizbor
