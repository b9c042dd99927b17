/*
 * Computes the size, place and pacing of the tiles that uncover a picture. The stored list leads
 * from tile to step, so reveal_tile reads it through effect_steps on each call and searches it the
 * other way round.
 */
#include "pictures/reveal.h"

#include "common/text.h"

#include <cmath>

namespace kvizbor {

Tile_Size reveal_tile_size(double picture_width, double picture_height, double viewer_width,
                           double viewer_height)
{
    const double area_width = picture_width < viewer_width ? picture_width : viewer_width;
    const double area_height = picture_height < viewer_height ? picture_height : viewer_height;
    // A width of 1004.6 rounds to 1005 and gives tiles 100 wide, so the last 5 belong to no tile.
    return {static_cast<int>(round_half_even(area_width) / Reveal_Grid),
            static_cast<int>(round_half_even(area_height) / Reveal_Grid)};
}

std::array<int, Reveal_Tiles> effect_steps(const Question_Bank& bank, int effect)
{
    std::array<int, Reveal_Tiles> steps{};
    for (int i = 0; i < Reveal_Tiles; ++i) {
        // Only a whole step number can equal a step; anything else matches none.
        const double number = leading_number(bank.item(List_Family::Rev_Graf, effect, i));
        // Items such as 2.5 or 101 become 0, which no step from 1 to 100 matches.
        const bool whole = std::trunc(number) == number && number >= 0 && number <= Reveal_Tiles;
        steps[i] = whole ? static_cast<int>(number) : 0;
    }
    return steps;
}

Tile_Place reveal_tile(const Question_Bank& bank, int effect, int step)
{
    Tile_Place place;
    const std::array<int, Reveal_Tiles> steps = effect_steps(bank, effect);
    // The search runs to the end so that the last match wins; item 37 gives column 7, row 3.
    for (int i = 0; i < Reveal_Tiles; ++i)
        if (steps[i] == step)
            place = {i % Reveal_Grid, i / Reveal_Grid};
    return place;
}

int next_reveal_interval(int interval, std::int32_t Reveal_Step)
{
    return Reveal_Step < 52 ? interval + 2 : interval - 2;
}

} // namespace kvizbor
