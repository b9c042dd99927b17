#include "window/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace kvizbor {

Test_Nach::Test_Nach(Question_Bank bank, Services services, bool live_timers, QWidget* parent)
    : QMainWindow(parent),
      bank_(std::move(bank)),
      services_(services),
      live_timers_(live_timers),
      twips_per_pixel_(1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX()),
      c_(build_main_controls(*this, twips_per_pixel_))
{
    setObjectName(QStringLiteral("Test_Nach"));
    setWindowTitle(QStringLiteral("Заглавие") + QString(31, u' '));
    setWindowIcon(QIcon(QStringLiteral(":/icons/kvizbor.png")));
    // A caption without control box, minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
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
    // The window manager's close acts as the "Изход" command, so the lock and results stay in order.
    event->ignore();
    mnuKrajtest_Click();
}

QString Test_Nach::real_path(const QString& test_path) const
{
    return file_in_folder(state_.test_folder, test_path.section(u'\\', -1));
}

void Test_Nach::end_program(int status)
{
    ended_ = true;
    c_.Timer1->stop();
    c_.Timer2->stop();
    if (!state_.results_lost)
        lock_.finish();
    services_.end.end(status);
}

}  // namespace kvizbor
