#include "window/main_window.h"

#include "common/test_limits.h"
#include "window/accessibility.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace kvizbor {
namespace {

// The connection to the X server when the window is shown on one, else null. Under X11 a
// window manager may move, resize, maximise and minimise the window, as the window's Motif
// hints allow it. (The offscreen platform also answers as X11, without a connection.)
xcb_connection_t* x11_connection()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The Motif hints that tell an X11 window manager what it may do with the window: close it
// (the close acts as "Изход") and maximise it (which the window asks for itself when it was
// restored), never move, resize or minimise it; and draw no decorations of its own, so there is
// no title bar to drag and no button to press. Qt's hints for a caption allow moving and resizing.
void limit_window_manager(const QWidget& window)
{
    xcb_connection_t* connection = x11_connection();
    if (!connection)
        return;
    static constexpr char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!reply)
        return;
    const xcb_atom_t hints_atom = reply->atom;
    std::free(reply);
    enum : std::uint32_t { Functions_Given = 1, Decorations_Given = 2, Maximise = 16, Close = 32 };
    const std::array<std::uint32_t, 5> hints{Functions_Given | Decorations_Given, Maximise | Close,
                                             0, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), hints_atom, hints_atom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
}

} // namespace

Test_Nach::Test_Nach(Question_Bank bank, Services services, bool live_timers, QWidget* parent)
    : QMainWindow(parent), bank_(std::move(bank)), services_(services), live_timers_(live_timers),
      twips_per_pixel_(1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX()),
      c_(build_main_controls(*this, twips_per_pixel_))
{
    setObjectName(QStringLiteral("Test_Nach"));
    setWindowTitle(QStringLiteral("Заглавие") + QString(31, u' '));
    // No control box, no minimise or maximise button, nothing to move the window by.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    connect_events();
}

void Test_Nach::connect_events()
{
    connect(c_.mnuKrajtest, &QAction::triggered, this, &Test_Nach::mnuKrajtest_Click);
    connect(c_.mnu_cwiat_fint, &QAction::triggered, this, &Test_Nach::mnu_cwiat_fint_Click);
    for (int i = 0; i <= 5; ++i)
        connect(c_.cmdTest[i], &QPushButton::clicked, this, [this, i] { cmdTest_Click(i); });
    for (int i = 1; i <= 6; ++i) {
        connect(c_.Otgowor_E[i], &QRadioButton::clicked, this, [this, i] { Otgowor_E_Click(i); });
        connect(c_.Otgowor_M[i], &QCheckBox::clicked, this, [this, i] { Otgowor_M_Click(i); });
    }
    // An argument stays within what a batch of results is sized for: what the student types or
    // pastes beyond it is not taken.
    connect(c_.Text_otg[7], &QPlainTextEdit::textChanged, this, [box = c_.Text_otg[7]] {
        const int excess = box->document()->characterCount() - 1 - Most_Argument_Characters;
        if (excess <= 0 || box->isReadOnly())
            return;
        QTextCursor cursor = box->textCursor();
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
    });
    connect_help_menu();
    connect_clock();
    connect_pictures();
}

Test_Nach::~Test_Nach() = default;

QSize Test_Nach::client_size() const
{
    return c_.client->size();
}

void Test_Nach::closeEvent(QCloseEvent* event)
{
    // The window manager's close acts as the "Изход" command, so the lock and results stay in
    // order.
    event->ignore();
    mnuKrajtest_Click();
}

bool Test_Nach::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show: // the native window exists and is not yet mapped
        limit_window_manager(*this);
        break;
    case QEvent::WindowStateChange:
    case QEvent::Move:
    case QEvent::Resize:
        // Undone once Qt has taken in the whole change, which arrives as several events.
        if (x11_connection() && isVisible() && !keep_in_place_pending_) {
            keep_in_place_pending_ = true;
            QTimer::singleShot(0, this, &Test_Nach::keep_in_place);
        }
        break;
    default: break;
    }
    return QMainWindow::event(event);
}

void Test_Nach::keep_in_place()
{
    keep_in_place_pending_ = false;
    if (ended_ || !isVisible())
        return;
    const QRect available = screen()->availableGeometry();
    if (windowState() != Qt::WindowMaximized) {
        setWindowState(Qt::WindowMaximized); // also brings a minimised window back
        activateWindow();
    }
    if (frameGeometry() != available)
        setGeometry(available);
}

QString Test_Nach::real_path(const QString& test_path) const
{
    return file_in_folder(state_.test_folder, test_path.section(u'\\', -1));
}

void Test_Nach::end_program(int status)
{
    if (status == 0) {
        // The window goes away without a word of its own: a screen reader, taken to the
        // question counter, says why.
        QWidget* counter =
            c_.Text_Dru[1]->hasFocus() ? static_cast<QWidget*>(c_.Text_otg[0]) : c_.Text_Dru[1];
        const bool written = state_.settings[setting::results_output] > 0 &&
                             state_.counters.Current_Question != 0 && !state_.results_lost;
        announce(counter, attempt_end_words(written));
    }
    ended_ = true;
    c_.Timer1->stop();
    c_.Timer2->stop();
    if (!state_.results_lost) {
        if (const Result<> finished = lock_.finish(); !finished) {
            lock_end_failure(finished.reason());
            status = Lock_Failure_Status;
        }
    }
    services_.end.end(status);
}

} // namespace kvizbor
