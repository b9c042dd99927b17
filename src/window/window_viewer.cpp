// The picture viewer: the question or explanation picture one to one in Picture_T, moved by
// its scroll bars, and the window Test_GraO that shows the whole picture.

#include "window/main_window.h"

#include "attempt/order.h"
#include "pictures/viewer_range.h"

#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <cmath>
#include <future>

namespace kvizbor {
namespace {

const QString Picture_Window_Caption = QStringLiteral("Максимален размер на графиката");

int to_pixels(double twips, double twips_per_pixel)
{
    return static_cast<int>(std::lround(twips / twips_per_pixel));
}

void set_range(QScrollBar* bar, const Scroll_Range& range)
{
    bar->setMaximum(range.maximum);
    bar->setSingleStep(range.small_change);
    bar->setPageStep(range.large_change);
}

// Test_GraO: a tool window with its picture box Grafika(0) at left 50, top 50. The box lies on
// a scrolled page, so that a picture larger than the screen can still be seen whole.
QWidget* make_picture_window(QWidget* owner)
{
    auto* window = new QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("Test_GraO"));
    window->setWindowTitle(Picture_Window_Caption);
    auto* area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("page"));
    area->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(area);
    auto* box = new Picture_Box(page);
    box->setObjectName(QStringLiteral("Grafika(0)"));
    // Without a window manager (the test's own login session) the window has no frame to
    // close it by: a click on the picture closes it.
    QObject::connect(box, &Picture_Box::clicked, window, &QWidget::close);
    area->setWidget(page);
    return window;
}

// Shows source in the picture window at full size: the window is 150 twips wider and 350 higher
// than the picture, as far as the screen allows, and opens centred.
void show_in_picture_window(QWidget* window, const QImage& source, double twips_per_pixel)
{
    const QPoint margin(to_pixels(50, twips_per_pixel), to_pixels(50, twips_per_pixel));
    const QSize size =
        source.size() + QSize(to_pixels(150, twips_per_pixel), to_pixels(350, twips_per_pixel));
    auto* area = window->findChild<QScrollArea*>(QStringLiteral("page"));
    auto* box = window->findChild<Picture_Box*>(QStringLiteral("Grafika(0)"));
    box->setGeometry(QRect(margin, source.size()));
    box->set_own_picture(source);
    area->widget()->resize(size);

    const QRect screen = window->screen()->availableGeometry();
    const QSize shown = size.boundedTo(screen.size());
    window->setFixedSize(shown);
    area->setGeometry(QRect(QPoint(), shown));
    QRect frame(QPoint(), shown);
    frame.moveCenter(screen.center());
    window->move(frame.topLeft());
    window->show();
    window->raise();
}

} // namespace

void Test_Nach::connect_pictures()
{
    connect(c_.Picture_T, &Picture_Box::clicked, this, &Test_Nach::Picture_T_Click);
    for (QScrollBar* bar : {c_.HScroll_T, c_.VScroll_T})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (state_.Picture_Mode != 0)
                Paint_Viewer();
        });
    if (live_timers_) {
        c_.Timer2->setTimerType(Qt::PreciseTimer); // its intervals are a few milliseconds
        connect(c_.Timer2, &QTimer::timeout, this, &Test_Nach::Timer2_Timer);
    }
}

const QImage& Test_Nach::source_picture()
{
    static const QImage none;
    const Picture_Set set =
        state_.Picture_Mode == 2 ? Picture_Set::Test_GraO : Picture_Set::Test_GraW;
    const int entry = state_.counters.Current_Question;
    if (state_.Picture_Mode == 0)
        return none;
    if (source_.set != set || source_.entry != entry) {
        const bool decoded_ahead = set == Picture_Set::Test_GraW && next_picture_.entry == entry &&
                                   next_picture_.image.valid();
        // A picture that does not decode counts as an empty one: nothing is shown, nothing breaks.
        source_ = {set, entry,
                   decoded_ahead ? next_picture_.image.get()
                                 : QImage::fromData(bank_.picture(set, entry))};
    }
    return source_.image;
}

void Test_Nach::decode_next_picture()
{
    const Attempt_Counters& n = state_.counters;
    if (n.Current_Position >= state_.info.Question_Count)
        return;
    const int next =
        Locate_Question(n.Current_Position + 1, state_.settings, state_.order.Order_Multiplier,
                        state_.order.Order_Offset, state_.info.Question_Count);
    if ((next_picture_.entry == next && next_picture_.image.valid()) ||
        bank_.picture_kind(Picture_Set::Test_GraW, next) <= 0)
        return;
    next_picture_.entry = next;
    next_picture_.image =
        std::async(std::launch::async, [bytes = bank_.picture(Picture_Set::Test_GraW, next)] {
            return QImage::fromData(bytes);
        });
}

void Test_Nach::Show_Question_Picture()
{
    // A move to another question ends a reveal still running on the one before.
    if (c_.Timer2->isActive())
        end_reveal();
    c_.Picture_T->hide();
    state_.Picture_Mode = 0;
    if (bank_.picture_kind(Picture_Set::Test_GraW, state_.counters.Current_Question) > 0) {
        state_.Picture_Mode = 1;
        Load_Viewer_Picture();
        Paint_Viewer();
        c_.Picture_T->show();
    }
    // Started once the move is done, so that the move does not wait for a new thread.
    QTimer::singleShot(0, this, &Test_Nach::decode_next_picture);
}

void Test_Nach::Load_Viewer_Picture()
{
    double width = 0;
    double height = 0;
    if (state_.Picture_Mode == 1 || state_.Picture_Mode == 2) {
        const QImage& source = source_picture();
        c_.Picture_T->set_own_picture(source);
        width = source.width() * twips_per_pixel_;
        height = source.height() * twips_per_pixel_;
    }
    set_range(c_.HScroll_T, viewer_scroll_range(width, c_.Picture_T->width() * twips_per_pixel_));
    set_range(c_.VScroll_T, viewer_scroll_range(height, c_.Picture_T->height() * twips_per_pixel_));
}

void Test_Nach::Refit_Viewer()
{
    // A reveal paints its own tiles and loads the whole picture only at its end.
    if (state_.Picture_Mode == 0 || c_.Timer2->isActive())
        return;
    Load_Viewer_Picture();
    Paint_Viewer();
}

void Test_Nach::Paint_Viewer()
{
    if (state_.Picture_Mode == 0)
        return;
    const QRect from(to_pixels(c_.HScroll_T->value(), twips_per_pixel_),
                     to_pixels(c_.VScroll_T->value(), twips_per_pixel_), c_.Picture_T->width(),
                     c_.Picture_T->height());
    c_.Picture_T->copy_in(source_picture(), from,
                          QPoint(c_.VScroll_T->width(), c_.HScroll_T->height()));
}

void Test_Nach::Picture_T_Click()
{
    if (state_.Picture_Mode == 0)
        return;
    const QImage& source = source_picture();
    if (picture_fits(c_.Picture_T->width(), c_.Picture_T->height(), source.width(),
                     source.height()))
        return;

    if (!picture_window_)
        picture_window_ = make_picture_window(this);
    show_in_picture_window(picture_window_, source, twips_per_pixel_);
    Paint_Viewer();
}

} // namespace kvizbor
