/*
 * Derives scroll bar figures for one direction at a time and tells whether a picture fits.
 */
#include "pictures/viewer_range.h"

#include "common/text.h"

#include <cmath>

namespace kvizbor {

Scroll_Range viewer_scroll_range(double picture_extent, double viewer_extent)
{
    const double difference = picture_extent - viewer_extent;
    if (difference <= 10)
        return {};
    const int maximum = static_cast<int>(round_half_even(std::abs(difference)));
    // A difference of 255 gives steps of 25; anything above 10 rounds to at least 10, so a step is
    // never 0.
    return {maximum, maximum / 10, maximum / 10};
}

bool picture_fits(double viewer_width, double viewer_height, double picture_width,
                  double picture_height)
{
    return viewer_width > picture_width && viewer_height > picture_height;
}

} // namespace kvizbor
