// The answer column and the strip: the step arithmetic is the rules', this file only shows and
// moves the shapes it names.

#include "grading/grading.h"
#include "window/main_window.h"

namespace kvizbor {

void Test_Nach::Step_Answer_Column()
{
    const int correct =
        count_correct(state_.Answer_Codes, state_.Answer_Keys, state_.info.Question_Count);
    const Answer_Column_Step step = kvizbor::Step_Answer_Column(
        state_.geometry, state_.counters.Bar_Steps, state_.counters.Current_Position,
        state_.Min_Questions, correct);
    if (!step.drawn)
        return;

    for (int i = 2; i <= 4; ++i)
        c_.Shape_Lenta[i]->setVisible(step.tally_shown);
    if (step.tally_shown)
        c_.Label1[2]->show();

    // Tops and heights only: the column keeps the left and width the layout gives it.
    const float measured_at = state_.bars_measured_at[1];
    const auto place = [&](Shape_Widget* shape, const Vertical_Span& span) {
        shape->setGeometry(shape->x(), bar_pixels(span.top, measured_at, Qt::Vertical),
                           shape->width(), bar_pixels(span.height, measured_at, Qt::Vertical));
    };
    place(c_.Shape_Lenta[3], step.correct);
    if (step.remaining_height) {
        Shape_Widget* remaining = c_.Shape_Lenta[4];
        remaining->resize(remaining->width(),
                          bar_pixels(*step.remaining_height, measured_at, Qt::Vertical));
    }
    if (step.wrong)
        place(c_.Shape_Lenta[2], *step.wrong);
}

void Test_Nach::Step_Strip()
{
    c_.Shape_Lenta[5]->show();
    c_.Shape_Lenta[6]->show();
    const Strip_Move move = kvizbor::Step_Strip(state_.geometry, state_.Time_Limit_Seconds);
    if (!move.drawn)
        return;

    const float measured_at = state_.bars_measured_at[0];
    Shape_Widget* strip = c_.Shape_Lenta[5];
    Shape_Widget* fill = c_.Shape_Lenta[6];
    strip->setGeometry(bar_pixels(move.strip_left, measured_at, Qt::Horizontal), strip->y(),
                       bar_pixels(move.strip_width, measured_at, Qt::Horizontal), strip->height());
    fill->resize(bar_pixels(move.fill_width, measured_at, Qt::Horizontal), fill->height());
}

} // namespace kvizbor
