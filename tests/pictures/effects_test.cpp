// The thirty reveal effects of the shipped bank: each a permutation of the steps 1 to 100 with
// its description, and each drawing the pattern its description names.

#include "pictures/reveal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace kvizbor;

namespace {

// The index is the effect number, so the empty entry 0 only shifts the others into place. The
// number inside a text is not that index: effects 1 to 20 carry it plus 25 (effect 1 begins with
// 26), while 21 to 30 begin with their own. Each text is compared whole with the bank's, so its
// spelling, mixed alphabets and missing dash must stay as they are.
const std::array<const char*, 31> Descriptions = {
    "",
    "26 - централен пясъчен часовник - започва отгоре",
    "27 - запълване по 4-те основни триъгълници",
    "28 - по 4-те основни квадрата по часовникова стрелка",
    "29 - по 4-те основни квадрата, тръгвам по центъра и обикалям по основен диагонал",
    "30 - буквата Ш се изчертава първо",
    "31 - две хоризонтални насрешни стрелки",
    "32 - в началото 4 малки кръста, покрива след това ромб",
    "33 - тръгва от средата, разделя прозореца на 4 квадрата, прави затворническа решетка",
    "34 - dyrwo",
    "35 - debela tlysta bukwa sigma",
    "36 - dwta znaka po-golqmo I rawno I po-malko I rawno",
    "37 - trojka stawa shestica, posle osmica",
    "38 - 4 kwadrata sys strana =3 chasti",
    "39 - wloveni kwadrati",
    "40 hanojski kuli",
    "41 - chasha sys stolche",
    "42 - neshko kato lirata na pechkata ot parnoto",
    "43 - gyba s petna",
    "44 - zybci na kula",
    "45 - trizybec",
    "21 - 6 - от горен десен ъгъл, началото на реда е горе",
    "22 - 7 - от горен десен ъгъл, началото на реда се променя, т.е. Номерацията върви "
    "последователно",
    "23 - 8 - от долен ляв ъгъл, началото на реда е горе",
    "24 - 9 - от долен ляв ъгъл, началото на реда се променя, т.е. Номерацията върви "
    "последователно",
    "25 - 10 - горен ляв - долен десен ъгъл",
    "26 - 11 - горен десен - долен ляв ъгъл",
    "27 - 12 - от 4-те ъгъла към вътрешността",
    "28 - 13 - големи чували с начало горен ляв ъгъл",
    "29 - 14 - от вътрешността към 4-те ъгъла",
    "30 - 15 от външните страни средите",
};

class pictures_reveal_effects : public ::testing::Test {
protected:
    // The bank is loaded once and shared by the tests of the suite. A failed load leaves through
    // ASSERT_TRUE before the assignment, so bank_ stays null and the delete in TearDownTestSuite
    // has nothing to do.
    static void SetUpTestSuite()
    {
        Bank_Error error;
        auto loaded = load_bank(QStringLiteral(KVIZBOR_SHIPPED_BANK), &error);
        ASSERT_TRUE(loaded) << error_text(error).toStdString();
        bank_ = new Question_Bank(std::move(*loaded));
    }
    static void TearDownTestSuite() { delete bank_; }

    // The tiles of an effect in the order of their steps.
    static std::vector<int> order(int effect)
    {
        // The bank stores a step for each tile; this turns the table round into a tile for each
        // step, with step s at index s - 1. In effect 21 step 1 stands at index 9, so order(21)[0]
        // is 9. A step that is absent would give 100, which is no tile.
        const auto steps = effect_steps(*bank_, effect);
        std::vector<int> tiles;
        for (int step = 1; step <= Reveal_Tiles; ++step)
            tiles.push_back(
                static_cast<int>(std::find(steps.begin(), steps.end(), step) - steps.begin()));
        return tiles;
    }
    // Returned as a set, so a test can say which tiles come first without fixing their order among
    // themselves. The count must not exceed Reveal_Tiles.
    static std::set<int> first(int effect, int count)
    {
        const std::vector<int> tiles = order(effect);
        return {tiles.begin(), tiles.begin() + count};
    }

    static Question_Bank* bank_;
};

Question_Bank* pictures_reveal_effects::bank_ = nullptr;

// Tiles are numbered row by row, ten to a row, from the upper left: rectangle(4, 4, 2, 2) gives
// 44, 45, 54 and 55.
std::set<int> rectangle(int top, int left, int rows, int columns)
{
    std::set<int> tiles;
    for (int r = top; r < top + rows; ++r)
        for (int c = left; c < left + columns; ++c)
            tiles.insert(r * 10 + c);
    return tiles;
}

} // namespace

TEST_F(pictures_reveal_effects, there_are_thirty_each_a_permutation_with_its_description)
{
    // Item 0 of list 0 holds the number of effects as text; the effects themselves are lists 1 to
    // 30.
    EXPECT_EQ(bank_->item(List_Family::Rev_Graf, 0, 0), QStringLiteral("30"));
    std::set<std::array<int, Reveal_Tiles>> distinct;
    for (int effect = 1; effect <= 30; ++effect) {
        SCOPED_TRACE(effect);
        // A hundred steps at items 0 to 99, then the description at item 100.
        EXPECT_EQ(bank_->item_count(List_Family::Rev_Graf, effect), 101);
        auto steps = effect_steps(*bank_, effect);
        // The steps go into the set before they are sorted. Sorted first, all the effects would
        // look alike and the set would end with one entry instead of 30.
        distinct.insert(steps);
        // Sorted, a permutation of 1 to 100 must read i + 1 at each index i, which rules out gaps,
        // repeats and numbers out of range at once.
        std::sort(steps.begin(), steps.end());
        for (int i = 0; i < Reveal_Tiles; ++i)
            ASSERT_EQ(steps[i], i + 1);
        EXPECT_EQ(bank_->item(List_Family::Rev_Graf, effect, 100),
                  QString::fromUtf8(Descriptions[effect]));
    }
    EXPECT_EQ(distinct.size(), 30u);
}

TEST_F(pictures_reveal_effects, effects_21_25_and_1_begin_as_written)
{
    // Laid out as the picture is, ten tiles to a line. The steps run down diagonals from the upper
    // right: 1 at tile 9, then 2 and 3 at tiles 8 and 19, then 4, 5 and 6 at tiles 7, 18 and 29.
    const std::array<int, Reveal_Tiles> effect_21 = {
        46, 37, 29, 22, 16, 11, 7,  4,  2,  1,  56,  47, 38, 30, 23, 17, 12, 8,  5,  3,
        65, 57, 48, 39, 31, 24, 18, 13, 9,  6,  73,  66, 58, 49, 40, 32, 25, 19, 14, 10,
        80, 74, 67, 59, 50, 41, 33, 26, 20, 15, 86,  81, 75, 68, 60, 51, 42, 34, 27, 21,
        91, 87, 82, 76, 69, 61, 52, 43, 35, 28, 95,  92, 88, 83, 77, 70, 62, 53, 44, 36,
        98, 96, 93, 89, 84, 78, 71, 63, 54, 45, 100, 99, 97, 94, 90, 85, 79, 72, 64, 55};
    EXPECT_EQ(effect_steps(*bank_, 21), effect_21);

    // Column c of the top row holds the square of c + 1, from 1 at the upper left to 100 at the
    // upper right, which is therefore the last tile revealed.
    const auto effect_25 = effect_steps(*bank_, 25);
    EXPECT_EQ(std::vector<int>(effect_25.begin(), effect_25.begin() + 10),
              (std::vector<int>{1, 4, 9, 16, 25, 36, 49, 64, 81, 100}));
    EXPECT_EQ(first(1, 10), rectangle(0, 0, 1, 10)); // the whole top row, then the hourglass
}

TEST_F(pictures_reveal_effects, the_first_tiles_lie_where_the_description_says)
{
    const std::set<int> corners = {0, 9, 90, 99};
    const std::set<int> centre = rectangle(4, 4, 2, 2);
    // Two tiles in the middle of each side: 4 and 5 above, 49 and 59 right, 94 and 95 below, 40
    // and 50 left.
    const std::set<int> side_middles = {4, 5, 49, 59, 94, 95, 40, 50};
    struct Row {
        int effect, count;
        std::set<int> tiles;
    };
    const Row rows[] = {
        {3, 25, rectangle(0, 0, 5, 5)}, // the upper left square first
        {4, 25, rectangle(0, 0, 5, 5)},
        {4, 1, {44}},                   // from the centre
        {13, 9, rectangle(1, 1, 3, 3)}, // a square of 3 × 3
        {14, 36,
         [] { // the outer square
             // The full 100 tiles less the inner 8 by 8 leave 36, the count given for this row.
             std::set<int> ring = rectangle(0, 0, 10, 10);
             for (const int inner : rectangle(1, 1, 8, 8))
                 ring.erase(inner);
             return ring;
         }()},
        {21, 1, {9}}, // from the upper right
        {22, 1, {9}},
        {23, 1, {90}}, // from the lower left
        {24, 1, {90}},
        {25, 1, {0}}, // from the upper left
        {26, 1, {9}},
        {27, 4, corners},
        {28, 1, {0}},
        {29, 4, centre},
        {30, 8, side_middles},
    };
    for (const Row& row : rows)
        EXPECT_EQ(first(row.effect, row.count), row.tiles) << "effect " << row.effect;
    // Effect 29 runs outwards, so beside starting in the centre it must end in a corner.
    EXPECT_TRUE(corners.contains(order(29).back()));
}

TEST_F(pictures_reveal_effects, consecutive_numbering_moves_to_a_neighbouring_tile)
{
    // Effect 21 would not pass here: its step 3 lies at tile 19 and its step 4 at tile 7, two
    // columns away.
    for (const int effect : {22, 24}) {
        const std::vector<int> tiles = order(effect);
        for (int step = 1; step < Reveal_Tiles; ++step) {
            const int a = tiles[step - 1], b = tiles[step];
            // The larger of the column and row distances is at most 1, so a diagonal move counts
            // as neighbouring too.
            EXPECT_LE(std::max(std::abs(a % 10 - b % 10), std::abs(a / 10 - b / 10)), 1)
                << "effect " << effect << " step " << step;
        }
    }
}

TEST_F(pictures_reveal_effects, effect_26_mirrors_effect_25)
{
    const auto left = effect_steps(*bank_, 25);
    const auto right = effect_steps(*bank_, 26);
    // The index keeps the row and reverses the column: tile 37 is compared with tile 32.
    for (int i = 0; i < Reveal_Tiles; ++i)
        EXPECT_EQ(right[i / 10 * 10 + 9 - i % 10], left[i]) << i;
}
