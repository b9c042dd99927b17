#pragma once
// The arithmetic of the tile-by-tile reveal of an explanation picture: the tile size, which
// tile a step reveals in a stored effect, and the rhythm of the reveal timer. Pure functions
// over the values passed in; never touches a widget or a picture's pixels.

#include "content/question_bank.h"

#include <array>
#include <cstdint>

namespace kvizbor {

constexpr int Reveal_Grid = 10; // tiles per row and per column
constexpr int Reveal_Tiles = Reveal_Grid * Reveal_Grid;
constexpr int Reveal_Last_Step = Reveal_Tiles; // the step that ends a reveal

struct Tile_Size {
    int width = 0; // twips
    int height = 0;
};

// The area is the picture or the viewer, whichever is smaller in each direction, rounded to a
// whole number (halves to even); a tile is a tenth of it with the remainder dropped.
Tile_Size reveal_tile_size(double picture_width, double picture_height, double viewer_width,
                           double viewer_height);

struct Tile_Place {
    int column = 0;
    int row = 0;
    int index() const { return row * Reveal_Grid + column; }
};

// The tile that reveals at step (1 to 100) in the effect's list Rev_Graf(effect): the last of
// items 0 to 99 whose number equals the step; column and row 0 when none does.
Tile_Place reveal_tile(const Question_Bank& bank, int effect, int step);

// Items 0 to 99 of Rev_Graf(effect) read as step numbers (0 for an item that holds no whole
// number from 0 to 100).
std::array<int, Reveal_Tiles> effect_steps(const Question_Bank& bank, int effect);

// The interval of the reveal timer after the tick that made the step count Reveal_Step: 2 ms
// longer while the count is below 52, 2 ms shorter from then on.
int next_reveal_interval(int interval, std::int32_t Reveal_Step);

} // namespace kvizbor
