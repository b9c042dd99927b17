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
    // Single precision throughout: r below 1 keeps r × k below k for any range below 2^24.
    return static_cast<int>(random.next() * static_cast<float>(range) + 1.0f);
}

}  // namespace kvizbor
