// The proportional layout: the capture records, for every control of the row table, the client
// size divided by its place and size; every Resize divides the client size by them again.
// Measures are twips; pixels appear only where a widget is read or moved.

#include "window/main_window.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kvizbor {
namespace {

enum Ratio_Column { Left_Ratio = 0, Top_Ratio = 1, Width_Ratio = 2, Height_Ratio = 3 };

// client ÷ measure; a measure that rounded to 0 pixels keeps an endless ratio, which scales
// back to 0 on every resize.
float ratio(float client, float measure)
{
    return measure != 0.0f ? client / measure : std::numeric_limits<float>::infinity();
}

float scaled(float client, float ratio)
{
    return std::isinf(ratio) ? 0.0f : client / ratio;
}

// The controls of the row table in row order, each array from its lowest index to its bound.
std::vector<QWidget*> layout_rows(const Main_Controls& c, const Control_Bounds_Table& bounds)
{
    std::vector<QWidget*> rows;
    const auto add = [&rows](const auto& array, int first, int bound) {
        const int last = std::min<int>(bound, static_cast<int>(array.size()) - 1);
        for (int i = first; i <= last; ++i)
            rows.push_back(array[static_cast<std::size_t>(i)]);
    };
    add(c.Text_otg, 0, bounds[1]);
    add(c.cmdTest, 0, bounds[2]);
    add(c.Otgowor_E, 1, bounds[3]);
    add(c.Otgowor_M, 1, bounds[8]);
    add(c.Label1, 0, bounds[4]);
    add(c.Text_Dru, 0, bounds[5]);
    add(c.klas, 0, bounds[6]);
    add(c.Frame, 1, bounds[9]);
    rows.push_back(c.Picture_T);
    rows.push_back(c.HScroll_T);
    rows.push_back(c.VScroll_T);
    add(c.Shape_Lenta, 0, bounds[7]);
    return rows;
}

QSizeF client_twips(const QWidget* client, double twips_per_pixel)
{
    return QSizeF(client->size()) * twips_per_pixel;
}

QRectF twips_geometry(const QWidget* control, double twips_per_pixel)
{
    const QRectF g(control->geometry());
    return {g.x() * twips_per_pixel, g.y() * twips_per_pixel, g.width() * twips_per_pixel,
            g.height() * twips_per_pixel};
}

int pixels(double twips, double twips_per_pixel)
{
    return static_cast<int>(std::lround(twips / twips_per_pixel));
}

// Sends every resize of the client area to the window's Resize.
class Resize_Watch final : public QObject {
public:
    explicit Resize_Watch(Test_Nach& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            window_.Resize();
        return QObject::eventFilter(watched, event);
    }

private:
    Test_Nach& window_;
};

} // namespace

int Test_Nach::bar_pixels(float twips, float measured_at, Qt::Orientation direction) const
{
    const QSizeF client = client_twips(c_.client, twips_per_pixel_);
    const double now = direction == Qt::Horizontal ? client.width() : client.height();
    return pixels(measured_at > 0.0f ? twips * now / measured_at : twips, twips_per_pixel_);
}

void Test_Nach::Capture_Layout()
{
    const std::vector<QWidget*> rows = layout_rows(c_, state_.Control_Bounds);
    Q_ASSERT(rows.size() <= state_.Layout_Ratios.size());
    const QSizeF client = client_twips(c_.client, twips_per_pixel_);
    const auto W = static_cast<float>(client.width());
    const auto H = static_cast<float>(client.height());
    const auto record = [&](std::size_t row, const QRectF& at) {
        state_.Layout_Ratios[row] = {
            ratio(W, static_cast<float>(at.x())), ratio(H, static_cast<float>(at.y())),
            ratio(W, static_cast<float>(at.width())), ratio(H, static_cast<float>(at.height()))};
    };

    const std::size_t text_rows = static_cast<std::size_t>(state_.Control_Bounds[1]) + 1;
    for (std::size_t row = 0; row < text_rows; ++row)
        record(row, twips_geometry(rows[row], twips_per_pixel_));

    if (state_.settings[setting::single_answer_buttons] == 1)
        c_.Frame[2]->hide();
    else
        c_.Frame[1]->hide();

    // With fewer than six answers the comment box moves up into the free answer rows and grows
    // by one answer box.
    const int answers = state_.info.Answer_Count;
    if (answers < 6) {
        const QRectF top_from = twips_geometry(c_.Text_otg[answers == 5 ? 6 : 5], twips_per_pixel_);
        const double height = twips_geometry(c_.Text_otg[6], twips_per_pixel_).height() +
                              twips_geometry(c_.Text_otg[7], twips_per_pixel_).height();
        state_.Layout_Ratios[7][Top_Ratio] = ratio(H, static_cast<float>(top_from.y()));
        state_.Layout_Ratios[7][Height_Ratio] = ratio(H, static_cast<float>(height));
    }

    const auto first_shape = rows.size() - static_cast<std::size_t>(state_.Control_Bounds[7]) - 1;
    for (std::size_t row = text_rows; row < first_shape; ++row)
        record(row, twips_geometry(rows[row], twips_per_pixel_));
    state_.First_Bar_Row = static_cast<std::uint8_t>(first_shape);

    // The bars' shapes are measured by their designed twips, the units the bars count in: read
    // back from whole pixels, the red part's 20 units would be 15, and it would give way after
    // 15 right answers instead of 20.
    Bar_Shapes shapes{};
    for (std::size_t row = first_shape; row < rows.size(); ++row) {
        const QRectF at = designed_twips(rows[row]);
        record(row, at);
        if (const std::size_t i = row - first_shape; i < shapes.size())
            shapes[i] = {static_cast<float>(at.x()), static_cast<float>(at.y()),
                         static_cast<float>(at.width()), static_cast<float>(at.height())};
    }
    capture_bar_geometry(state_.geometry, shapes, state_.info.Question_Count,
                         state_.Time_Limit_Seconds);
    state_.bars_measured_at = {W, H};
    state_.clock_measured_at = H;

    // From here on the window follows its client area's size.
    state_.layout_captured = true;
    c_.client->installEventFilter(new Resize_Watch(*this));
}

void Test_Nach::Resize()
{
    if (!state_.layout_captured)
        return; // nothing recorded yet: the controls stay where they are
    const QSizeF client = client_twips(c_.client, twips_per_pixel_);
    const auto W = static_cast<float>(client.width());
    const auto H = static_cast<float>(client.height());
    const auto to_pixels = [this](float twips) { return pixels(twips, twips_per_pixel_); };
    const std::vector<QWidget*> rows = layout_rows(c_, state_.Control_Bounds);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto& r = state_.Layout_Ratios[row];
        QWidget* control = rows[row];
        const int height = qobject_cast<QComboBox*>(control)
                               ? control->height() // a combo box's height follows its font
                               : to_pixels(scaled(H, r[Height_Ratio]));
        control->setGeometry(to_pixels(scaled(W, r[Left_Ratio])),
                             to_pixels(scaled(H, r[Top_Ratio])),
                             to_pixels(scaled(W, r[Width_Ratio])), height);
    }
    // The start picture was loaded against the designed viewer, before the first Resize.
    Refit_Viewer();
}

} // namespace kvizbor
