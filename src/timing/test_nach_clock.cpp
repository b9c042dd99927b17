// The one-second clock: counts the seconds, refreshes the time label and the time column, holds
// back a student who moves too fast, offers to move on when a question's time is up and ends
// the test when the whole-test time is up. The rules are in timing/time_texts.h.

#include "common/text.h"
#include "timing/time_texts.h"
#include "ui/test_nach.h"

#include <QPainter>

#include <array>
#include <limits>

namespace kvizbor {
namespace {

constexpr int Flash_Points = 30000;
constexpr int Flash_Draw_Width = 15;

// The 16 colours of the CGA palette, by colour number.
constexpr std::array<QRgb, 16> cga_palette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

using Points_By_Colour = std::array<QList<QPointF>, cga_palette.size()>;

// Random points over an area, each in a colour number Round(r × draw width) Mod 255.
Points_By_Colour flash_points(Random_Source& random, QSize area)
{
    Points_By_Colour points;
    for (auto& list : points)
        list.reserve(Flash_Points / static_cast<int>(points.size()) * 2);
    for (int i = 0; i < Flash_Points; ++i) {
        const double x = random.next() * area.width();
        const double y = random.next() * area.height();
        const auto colour = round_half_even(random.next() * Flash_Draw_Width) % 255;
        points[static_cast<std::size_t>(colour)].append(QPointF(x, y));
    }
    return points;
}

// The coloured points over the whole client area, for as long as the widget lives.
class Flash_Overlay final : public QWidget {
public:
    Flash_Overlay(QWidget* area, Points_By_Colour points) : QWidget(area), points_(std::move(points))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (std::size_t colour = 0; colour < points_.size(); ++colour) {
            painter.setPen(QPen(QColor(cga_palette[colour]), Flash_Draw_Width, Qt::SolidLine,
                                Qt::RoundCap));
            painter.drawPoints(points_[colour].constData(), static_cast<int>(points_[colour].size()));
        }
    }

private:
    Points_By_Colour points_;
};

// Clears the flag however the tick ends.
class Tick_Guard {
public:
    explicit Tick_Guard(bool& running) : running_(running) { running_ = true; }
    ~Tick_Guard() { running_ = false; }
    Tick_Guard(const Tick_Guard&) = delete;
    Tick_Guard& operator=(const Tick_Guard&) = delete;

private:
    bool& running_;
};

}  // namespace

void Test_Nach::connect_clock()
{
    if (!live_timers_)
        return;
    c_.Timer1->setTimerType(Qt::PreciseTimer);  // a coarse timer would let the seconds drift
    connect(c_.Timer1, &QTimer::timeout, this, &Test_Nach::Timer1_Timer);
}

void Test_Nach::Timer1_Timer()
{
    // A live tick can arrive while this one waits in a message box (message 8, or a box of the
    // move or the end it leads to). It is dropped: the clock stands while the student answers,
    // and a second message 8 never opens over the first.
    if (state_.tick_running)
        return;
    const Tick_Guard guard(state_.tick_running);
    const Test_Settings& settings = state_.settings;
    Attempt_Counters& counters = state_.counters;

    ++state_.Limit_Seconds;
    ++state_.Test_Seconds;
    Show_Time_Label();
    if (settings[13] > 0)
        Step_Time_Column();

    if (penalty_due(settings, counters.Max_Reached, state_.Test_Seconds)) {
        if (counters.Penalty_Start == 0)
            counters.Penalty_Start = static_cast<std::int16_t>(state_.Test_Seconds);
        Show_Penalty();
    } else {
        c_.Text_Dru[4]->hide();
        c_.cmdTest[4]->setEnabled(true);
        counters.Penalty_Start = 0;
    }

    if (time_up_offer_due(settings, state_.Limit_Seconds, state_.Time_Limit_Seconds,
                          counters.Max_Reached, state_.info.Question_Count) &&
        Greska_Otgowor1(8) == QStringLiteral("Yes")) {
        state_.Limit_Seconds = 0;
        Next_Question();
        if (ended_)
            return;
    }

    if (whole_test_time_up(settings, state_.Limit_Seconds, state_.Time_Limit_Seconds))
        Finish_Program();
}

void Test_Nach::Show_Time_Label()
{
    // Before the first question there is no question to count the second for.
    const int q = state_.counters.Current_Question;
    std::int16_t* seconds = q >= 1 ? &state_.Question_Seconds[static_cast<std::size_t>(q - 1)] : nullptr;
    if (seconds && *seconds < std::numeric_limits<std::int16_t>::max())
        ++*seconds;

    const auto label = time_label(state_.settings, seconds ? *seconds : 0, state_.Limit_Seconds);
    if (!label)
        return;
    QLabel* time = c_.Label1[0];
    time->setFrameStyle(label->bordered ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    time->setText(label->caption);
    if (label->bordered)
        time->adjustSize();
}

void Test_Nach::Step_Time_Column()
{
    const Time_Column_Move move = kvizbor::Step_Time_Column(state_.geometry, state_.settings[13],
                                                            state_.Time_Limit_Seconds);
    Shape_Widget* clock = c_.Shape_Lenta[0];
    Shape_Widget* elapsed = c_.Shape_Lenta[1];
    clock->setVisible(move.shown);
    elapsed->setVisible(move.shown);
    if (!move.drawn)
        return;

    const float measured_at = state_.clock_measured_at;
    clock->resize(clock->width(), bar_pixels(move.clock_height, measured_at, Qt::Vertical));
    elapsed->setGeometry(elapsed->x(), bar_pixels(move.elapsed_top, measured_at, Qt::Vertical),
                         elapsed->width(), bar_pixels(move.elapsed_height, measured_at, Qt::Vertical));
}

void Test_Nach::Reset_Time_Column()
{
    const auto height = static_cast<float>(client_size().height() * twips_per_pixel_);
    const auto& rows = state_.Layout_Ratios;
    kvizbor::Reset_Time_Column(state_.geometry, state_.settings[34], height,
                               rows[state_.First_Bar_Row], rows[state_.First_Bar_Row + 1u],
                               state_.Time_Limit_Seconds);
    // A whole-test limit leaves the column as it was measured; otherwise it is measured now.
    if (state_.settings[34] <= 0)
        state_.clock_measured_at = height;
}

void Test_Nach::Show_Penalty()
{
    // The source is made at registration, before the clock first ticks.
    if (state_.counters.Penalty_Start == state_.Test_Seconds && random_) {
        Flash_Overlay flash(c_.client, flash_points(*random_, c_.client->size()));
        flash.show();
        flash.raise();
        flash.repaint();
    }

    Attempt_Counters& counters = state_.counters;
    c_.Text_Dru[4]->show();
    c_.cmdTest[4]->setEnabled(false);
    c_.Text_Dru[4]->setText(penalty_text(state_.settings, counters.Max_Reached,
                                         state_.Test_Seconds, counters.Penalty_Start));

    state_.Limit_Seconds = 0;
    if (counters.Current_Question >= 1)
        state_.Question_Seconds[static_cast<std::size_t>(counters.Current_Question - 1)] = 0;
    Reset_Time_Column();
}

}  // namespace kvizbor
