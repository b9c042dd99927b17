/*
 * Shows boxes and menus through Qt and ends the process on request. Each box or menu holds its
 * caller in a nested event loop until it closes, so timers and other events still run meanwhile.
 * The choice comes back as the return value, and nothing is kept between calls.
 */
#include "window/real_services.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace kvizbor {

namespace {

// The focus goes back where it was when a box closes, so a screen reader carries on there.
class Focus_Keeper {
public:
    Focus_Keeper() : focus_(QApplication::focusWidget()) {}
    ~Focus_Keeper()
    {
        // The pointer is null if the widget was destroyed while the box was open.
        if (focus_ && focus_->isEnabled() && focus_->isVisible())
            focus_->setFocus(Qt::OtherFocusReason);
    }
    Focus_Keeper(const Focus_Keeper&) = delete;
    Focus_Keeper& operator=(const Focus_Keeper&) = delete;

private:
    QPointer<QWidget> focus_;
};

} // namespace

Box_Answer Real_Message_Service::show(const Box_Request& request)
{
    // Declared before the box, so it is destroyed after it and moves the focus once the box is
    // gone.
    const Focus_Keeper focus;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setText(QString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const bool stop_icon =
        request.style == Box_Style::Stop || request.style == Box_Style::Stop_Plain;
    box.setIcon(stop_icon ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (request.style == Box_Style::Yes_No) {
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Не"), QMessageBox::NoRole);
        // With No as default and escape button, Esc or closing the box counts as No.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? Box_Answer::Yes : Box_Answer::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return Box_Answer::Ok;
}

// Takes pos in screen coordinates and gives null when the menu closes without a choice.
QAction* Real_Popup_Service::popup(QMenu& menu, QPoint pos)
{
    return menu.exec(pos);
}

// std::exit does not unwind the stack, so destructors of the callers' locals never run.
void Real_End_Service::end(int status)
{
    std::fflush(nullptr);
    std::exit(status);
}

} // namespace kvizbor
