#pragma once
// A random source that gives a fixed script of values, for checking the exact draws made.

#include "attempt/random_source.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace kvizbor::testing {

// The value whose draw of the range gives n.
inline float value_for(int n, int range)
{
    return (static_cast<float>(n) - 0.5f) / static_cast<float>(range);
}

class Scripted_Random final : public Random_Source {
public:
    explicit Scripted_Random(std::vector<float> values) : values_(std::move(values)) {}

    // Running past the script is a fault of the code under test, and ends a loop that would
    // otherwise never stop.
    float next() override
    {
        if (used_ == values_.size())
            throw std::out_of_range("random script exhausted");
        return values_[used_++];
    }

    std::size_t unused() const { return values_.size() - used_; }

private:
    std::vector<float> values_;
    std::size_t used_ = 0;
};

} // namespace kvizbor::testing
