// The viewer's arithmetic: scroll ranges for a picture and the test whether it fits.

#include "pictures/viewer_range.h"

#include <gtest/gtest.h>

using namespace kvizbor;

TEST(pictures_viewer, a_scroll_bar_covers_the_difference_when_it_exceeds_ten_twips)
{
    struct Row {
        double picture, viewer;
        int maximum, change;
    };
    const Row rows[] = {
        {5405, 3405, 2000, 200}, // 2000 twips larger
        {5400, 3405, 1995, 199}, // a tenth with the remainder dropped
        {3416, 3405, 11, 1},
        {3415, 3405, 10, 1},   // 10 larger is not more than 10: the small range
        {3415.5, 3405, 10, 1}, // 10.5 is more than 10, and rounds (halves to even) to 10
        {3416.5, 3405, 12, 1},
        {3405, 3405, 10, 1}, // as large as the viewer
        {1800, 3405, 10, 1}, // smaller
        {0, 3405, 10, 1},    // no picture
    };
    for (const Row& row : rows) {
        const Scroll_Range range = viewer_scroll_range(row.picture, row.viewer);
        EXPECT_EQ(range.maximum, row.maximum) << row.picture;
        EXPECT_EQ(range.small_change, row.change) << row.picture;
        EXPECT_EQ(range.large_change, row.change) << row.picture;
    }
}

TEST(pictures_viewer, a_picture_fits_only_when_the_viewer_is_larger_both_ways)
{
    struct Row {
        double picture_width, picture_height;
        bool fits;
    };
    const Row rows[] = {
        {3390, 3330, true},  {3405, 3330, false}, // exactly as wide as the viewer
        {3390, 3345, false},                      // exactly as high
        {3405, 3345, false}, {5000, 100, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(picture_fits(3405, 3345, row.picture_width, row.picture_height), row.fits)
            << row.picture_width << " x " << row.picture_height;
}
