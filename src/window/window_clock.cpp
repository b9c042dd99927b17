// The one-second clock: counts the seconds, refreshes the time label and the time column, holds
// back a student who moves too fast, offers to move on when a question's time is up and ends
// the test when the whole-test time is up. The rules are in timing/time_texts.h.

#include "common/text.h"
#include "timing/time_texts.h"
#include "window/accessibility.h"
#include "window/main_window.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <future>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace kvizbor {
namespace {

constexpr int Flash_Points = 30000;
constexpr int Flash_Draw_Width = 15;

// The 16 colours of the CGA palette, by colour number.
constexpr std::array<QRgb, 16> cga_palette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Half the width of each pixel row of one point at the drawing width: a disc 15 pixels across.
constexpr std::array<int, Flash_Draw_Width> dot_rows = {2, 4, 5, 6, 6, 7, 7, 7,
                                                        7, 7, 6, 6, 5, 4, 2};

// Rows of pixels whose points are drawn together, so that the rows stay in the cache.
constexpr int Flash_Band = 16;

struct Flash_Point {
    int x = 0;
    int y = 0;
    QRgb colour = 0;
};

// The random numbers of one flash, three a point, in the order the points take them.
std::vector<float> flash_draws(Random_Source& random)
{
    std::vector<float> draws(std::size_t{Flash_Points} * 3);
    for (float& draw : draws)
        draw = random.next();
    return draws;
}

// Random places over the area, each in colour number Round(r × draw width) Mod 255.
std::vector<Flash_Point> flash_points(const std::vector<float>& draws, QSize area)
{
    std::vector<Flash_Point> points(Flash_Points);
    auto draw = draws.begin();
    for (Flash_Point& point : points) {
        point.x = static_cast<int>(*draw++ * static_cast<float>(area.width()));
        point.y = static_cast<int>(*draw++ * static_cast<float>(area.height()));
        const auto colour = round_half_even(*draw++ * Flash_Draw_Width) % 255;
        point.colour = 0xFF000000u | cga_palette[static_cast<std::size_t>(colour)];
    }
    return points;
}

// The points by bands of rows from the top, in their own order within a band.
std::vector<Flash_Point> by_bands(const std::vector<Flash_Point>& points, int height)
{
    std::vector<std::size_t> start(static_cast<std::size_t>(height / Flash_Band) + 2);
    for (const Flash_Point& point : points)
        ++start[static_cast<std::size_t>(point.y / Flash_Band) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<Flash_Point> sorted(points.size());
    for (const Flash_Point& point : points)
        sorted[start[static_cast<std::size_t>(point.y / Flash_Band)]++] = point;
    return sorted;
}

// The window's background with every point drawn on it at the drawing width. The pixels are
// written directly: a painter's wide round points would take many frames, and the flash must
// come and go within one.
QImage flash_image(const std::vector<Flash_Point>& points, QSize area, QColor background)
{
    QImage image(area, QImage::Format_RGB32);
    image.fill(background);
    QRgb* const pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    constexpr int half = Flash_Draw_Width / 2;
    for (const Flash_Point& point : by_bands(points, area.height())) {
        const int first = std::max(0, half - point.y);
        const int last = std::min(Flash_Draw_Width - 1, area.height() - 1 - point.y + half);
        for (int row = first; row <= last; ++row) {
            const int reach = dot_rows[static_cast<std::size_t>(row)];
            QRgb* const line = pixels + (point.y - half + row) * stride;
            std::fill(line + std::max(0, point.x - reach),
                      line + std::min(area.width() - 1, point.x + reach) + 1, point.colour);
        }
    }
    return image;
}

// The coloured points over the whole client area, for as long as the widget lives. It is
// opaque, so that showing it repaints nothing beneath it.
class Flash_Overlay final : public QWidget {
public:
    Flash_Overlay(QWidget* area, QImage points) : QWidget(area), points_(std::move(points))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(area->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, points_);
    }

private:
    QImage points_;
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

} // namespace

// The next flash, made ahead: drawing its discs over the whole client area takes longer than a
// tick may, so a worker draws them while the student answers. Its random numbers are taken from
// the source when it is prepared, which gives the same numbers as taking them at the flash: once
// the order is made, nothing else draws from the source.
struct Prepared_Flash {
    std::vector<float> draws;
    QSize area;
    QRgb background = 0;
    std::future<QImage> picture; // of draws over area; its destruction waits for the worker
};

void Test_Nach::prepare_flash()
{
    auto flash = std::make_shared<Prepared_Flash>();
    flash->draws = flash_draws(*random_);
    flash->area = c_.client->size();
    flash->background = c_.client->palette().color(QPalette::Window).rgb();
    flash->picture = std::async(std::launch::async, [made = flash.get()] {
        return flash_image(flash_points(made->draws, made->area), made->area,
                           QColor(made->background));
    });
    next_flash_ = std::move(flash);
}

void Test_Nach::connect_clock()
{
    if (!live_timers_)
        return;
    c_.Timer1->setTimerType(Qt::PreciseTimer); // a coarse timer would let the seconds drift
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
    if (settings[setting::time_column] > 0)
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

    if (whole_test_time_up(settings, state_.Limit_Seconds, state_.Time_Limit_Seconds)) {
        Finish_Program();
        return;
    }
    if (!next_flash_ && random_ && settings[setting::penalty_delay] > 0)
        prepare_flash();
}

void Test_Nach::Show_Time_Label()
{
    // Before the first question there is no question to count the second for.
    const int q = state_.counters.Current_Question;
    std::int16_t* seconds =
        q >= 1 ? &state_.Question_Seconds[static_cast<std::size_t>(q - 1)] : nullptr;
    if (seconds && *seconds < std::numeric_limits<std::int16_t>::max())
        ++*seconds;

    const auto label = time_label(state_.settings, seconds ? *seconds : 0, state_.Limit_Seconds);
    if (!label)
        return;
    QLabel* time = c_.Label1[0];
    time->setFrameStyle(label->bordered ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    time->setText(label->caption);
    set_spoken_name(time, label->spoken);
    if (label->bordered)
        time->adjustSize();
}

void Test_Nach::Step_Time_Column()
{
    const Time_Column_Move move = kvizbor::Step_Time_Column(
        state_.geometry, state_.settings[setting::time_column], state_.Time_Limit_Seconds);
    Shape_Widget* clock = c_.Shape_Lenta[0];
    Shape_Widget* elapsed = c_.Shape_Lenta[1];
    clock->setVisible(move.shown);
    elapsed->setVisible(move.shown);
    if (!move.drawn)
        return;

    const float measured_at = state_.clock_measured_at;
    clock->resize(clock->width(), bar_pixels(move.clock_height, measured_at, Qt::Vertical));
    elapsed->setGeometry(elapsed->x(), bar_pixels(move.elapsed_top, measured_at, Qt::Vertical),
                         elapsed->width(),
                         bar_pixels(move.elapsed_height, measured_at, Qt::Vertical));
}

void Test_Nach::Reset_Time_Column()
{
    const auto height = static_cast<float>(client_size().height() * twips_per_pixel_);
    const auto& rows = state_.Layout_Ratios;
    kvizbor::Reset_Time_Column(state_.geometry, state_.settings[setting::time_for_test_minutes],
                               height, rows[state_.First_Bar_Row], rows[state_.First_Bar_Row + 1u],
                               state_.Time_Limit_Seconds);
    // A whole-test limit leaves the column as it was measured; otherwise it is measured now.
    if (state_.settings[setting::time_for_test_minutes] <= 0)
        state_.clock_measured_at = height;
}

void Test_Nach::Show_Penalty()
{
    // The source is made at registration, before the clock first ticks.
    if (state_.counters.Penalty_Start == state_.Test_Seconds && random_) {
        if (!next_flash_)
            prepare_flash();
        const std::shared_ptr<Prepared_Flash> prepared = std::exchange(next_flash_, nullptr);
        QImage picture = prepared->picture.get();
        const QSize area = c_.client->size();
        const QColor background = c_.client->palette().color(QPalette::Window);
        if (prepared->area != area || prepared->background != background.rgb()) // changed since
            picture = flash_image(flash_points(prepared->draws, area), area, background);
        Flash_Overlay flash(c_.client, std::move(picture));
        flash.show();
        flash.raise();
        flash.repaint();
    }

    Attempt_Counters& counters = state_.counters;
    c_.Text_Dru[4]->show();
    c_.cmdTest[4]->setEnabled(false);
    c_.Text_Dru[4]->setText(penalty_text(state_.settings, counters.Max_Reached, state_.Test_Seconds,
                                         counters.Penalty_Start));

    state_.Limit_Seconds = 0;
    if (counters.Current_Question >= 1)
        state_.Question_Seconds[static_cast<std::size_t>(counters.Current_Question - 1)] = 0;
    Reset_Time_Column();
}

} // namespace kvizbor
