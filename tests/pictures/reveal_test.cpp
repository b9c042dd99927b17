// The reveal's arithmetic: the tile size, the tile of a step, and the rhythm of the timer.

#include "pictures/reveal.h"

#include <gtest/gtest.h>

using namespace kvizbor;

TEST(pictures_reveal_tiles, the_area_is_the_smaller_of_picture_and_viewer_rounded_then_a_tenth)
{
    struct Row {
        double picture_width, picture_height, viewer_width, viewer_height;
        int tile_width, tile_height;
    };
    const Row rows[] = {
        {4500, 4500, 3405, 3345, 340, 334}, // larger than the viewer: the viewer's area
        {1800, 1500, 3405, 3345, 180, 150}, // smaller: the picture's own area
        {1800, 4500, 3405, 3345, 180, 334}, // each direction on its own
        {3405, 3345, 3405, 3345, 340, 334}, // as large as the viewer
        {9.5, 10.5, 3405, 3345, 1, 1},      // rounded (halves to even) before the division
        {8.5, 19.4, 3405, 3345, 0, 1},
        {0, 0, 3405, 3345, 0, 0}, // a picture that did not decode
    };
    for (const Row& row : rows) {
        const Tile_Size tile = reveal_tile_size(row.picture_width, row.picture_height,
                                                row.viewer_width, row.viewer_height);
        EXPECT_EQ(tile.width, row.tile_width) << row.picture_width;
        EXPECT_EQ(tile.height, row.tile_height) << row.picture_height;
    }
}

TEST(pictures_reveal_tiles, a_step_reveals_the_last_tile_that_holds_its_number)
{
    QStringList items(Reveal_Tiles, QStringLiteral("0"));
    items[0] = QStringLiteral("1");
    items[37] = QStringLiteral("2");
    items[12] = QStringLiteral("3");
    items[95] = QStringLiteral("3");   // a second tile with the same step: the later one wins
    items[50] = QStringLiteral("4.5"); // no whole number matches no step
    items[51] = QStringLiteral("x");
    items.append(QStringLiteral("описание"));
    Question_Bank bank;
    bank.set_list(List_Family::Rev_Graf, 7, items);

    struct Row {
        int step, column, row;
    };
    const Row rows[] = {{1, 0, 0}, {2, 7, 3}, {3, 5, 9}, {4, 0, 0}, {5, 0, 0}, {100, 0, 0}};
    for (const Row& row : rows) {
        const Tile_Place place = reveal_tile(bank, 7, row.step);
        EXPECT_EQ(place.column, row.column) << row.step;
        EXPECT_EQ(place.row, row.row) << row.step;
        EXPECT_EQ(place.index(), row.row * 10 + row.column) << row.step;
    }
    // An effect the bank lacks reveals every step in the upper left tile.
    EXPECT_EQ(reveal_tile(bank, 8, 1).index(), 0);
}

TEST(pictures_reveal_rhythm, the_delays_grow_to_the_fifty_first_tile_then_shrink)
{
    struct Row {
        int interval, step_after_tick, next;
    };
    const Row rows[] = {{0, 1, 2}, {100, 51, 102}, {102, 52, 100}, {4, 101, 2}, {10, 200, 8}};
    for (const Row& row : rows)
        EXPECT_EQ(next_reveal_interval(row.interval, row.step_after_tick), row.next)
            << row.step_after_tick;

    // The whole first reveal of a run: the first tick starts it, ticks 2 to 101 paint steps 1 to
    // 100; the delays before them add up to 5.2 seconds, and 2 ms more stay for the next reveal.
    int interval = 0;
    int total = 0;
    for (int step = 1; step <= 101; ++step) {
        interval = next_reveal_interval(interval, step);
        if (step <= 100)
            total += interval;
    }
    EXPECT_EQ(total, 5200);
    EXPECT_EQ(interval, 2);
}
