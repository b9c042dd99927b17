#pragma once
// The attempt's source of chance: single-precision values in [0, 1) and the draw of a range.
// It never seeds itself: whoever makes the source chooses the seed (the window from the time
// of day, tests and the driver a fixed number).

#include <cstdint>
#include <random>

namespace kvizbor {

class Random_Source {
public:
    virtual ~Random_Source() = default;
    // A value r with 0 <= r < 1; never 1, or a draw would leave its range.
    virtual float next() = 0;
};

// 24 random bits over 2^24: every value is exact in single precision and below 1.
class Seeded_Random_Source final : public Random_Source {
public:
    explicit Seeded_Random_Source(std::uint32_t seed);
    float next() override;

private:
    std::mt19937 generator_;
};

// A draw of range k: Int(r × k + 1) from a fresh r, a whole number from 1 to k.
int draw(Random_Source& random, int range);

} // namespace kvizbor
