// The tile-by-tile reveal of an explanation picture, one tile per tick of Timer2, while the
// clock stands still.

#include "window/main_window.h"

#include "attempt/order.h"
#include "pictures/reveal.h"

#include <cmath>

namespace kvizbor {
namespace {

int to_pixels(double twips, double twips_per_pixel)
{
    return static_cast<int>(std::lround(twips / twips_per_pixel));
}

} // namespace

void Test_Nach::Start_Reveal()
{
    // The loaded bank always has at least one effect; without any, no tile would match.
    state_.Reveal_Effect =
        state_.Effect_Count == 0
            ? 0
            : static_cast<std::int16_t>(
                  ordered_number(state_.counters.Current_Question, state_.order.Order_Multiplier,
                                 state_.order.Order_Offset, state_.Effect_Count));
    c_.Picture_T->set_own_picture(QImage());
    state_.Painted_Tiles.clear();
    c_.Timer1->stop();
    // Timer2 is enabled here with the interval it has; before the first reveal that is 0, which
    // the tick below makes 2 before the event loop could see a timer of interval 0.
    c_.Timer2->start();
    state_.Reveal_Step = 0;
    Timer2_Timer();
    c_.Picture_T->show();
}

void Test_Nach::Timer2_Timer()
{
    if (!c_.Timer2->isActive())
        return;
    for (QWidget* control :
         {static_cast<QWidget*>(c_.cmdTest[4]), static_cast<QWidget*>(c_.HScroll_T),
          static_cast<QWidget*>(c_.VScroll_T), static_cast<QWidget*>(c_.Picture_T)})
        control->setEnabled(false);
    if (state_.Reveal_Step > 0)
        Paint_Reveal_Tile(static_cast<std::uint8_t>(state_.Reveal_Step));
    ++state_.Reveal_Step;
    c_.Timer2->setInterval(next_reveal_interval(c_.Timer2->interval(), state_.Reveal_Step));
}

void Test_Nach::Paint_Reveal_Tile(std::uint8_t Step)
{
    const QImage& source = source_picture();
    const Tile_Size tile = reveal_tile_size(
        source.width() * twips_per_pixel_, source.height() * twips_per_pixel_,
        c_.Picture_T->width() * twips_per_pixel_, c_.Picture_T->height() * twips_per_pixel_);
    const Tile_Place place = reveal_tile(bank_, state_.Reveal_Effect, Step);
    state_.Painted_Tiles.push_back(static_cast<std::uint8_t>(place.index()));

    // Both edges of a tile are converted, so that neighbouring tiles meet without a gap.
    const auto edge = [this](int twips) { return to_pixels(twips, twips_per_pixel_); };
    const int left = edge(tile.width * place.column);
    const int top = edge(tile.height * place.row);
    const QRect from(left, top, edge(tile.width * (place.column + 1)) - left,
                     edge(tile.height * (place.row + 1)) - top);
    c_.Picture_T->copy_in(source, from,
                          from.topLeft() + QPoint(c_.VScroll_T->width(), c_.HScroll_T->height()));

    if (Step == Reveal_Last_Step) {
        end_reveal();
        Load_Viewer_Picture();
        Paint_Viewer();
    }
}

void Test_Nach::end_reveal()
{
    c_.Timer2->stop();
    c_.Timer1->start();
    for (QWidget* control :
         {static_cast<QWidget*>(c_.HScroll_T), static_cast<QWidget*>(c_.VScroll_T),
          static_cast<QWidget*>(c_.Picture_T)})
        control->setEnabled(true);
}

} // namespace kvizbor
