#include "attempt/random_source.h"

namespace kvizbor {

Seeded_Random_Source::Seeded_Random_Source(std::uint32_t seed) : generator_(seed) {}

float Seeded_Random_Source::next()
{
    constexpr float two_to_24 = 16777216.0f;
    return static_cast<float>(generator_() >> 8) / two_to_24;
}

int draw(Random_Source& random, int range)
{
    // Exact in double: in single precision r × k + 1 can round up to k + 1 (r near 1, k = 2).
    return static_cast<int>(static_cast<double>(random.next()) * range + 1.0);
}

} // namespace kvizbor
