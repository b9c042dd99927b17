#pragma once
// The services of the real program: Qt message boxes with Bulgarian buttons, real pop-up
// menus, the system clock, and an end that leaves the process at once.

#include "platform/services.h"

namespace kvizbor {

class Real_Message_Service final : public Message_Service {
public:
    Box_Answer show(const Box_Request& request) override;
};

class Real_Popup_Service final : public Popup_Service {
public:
    QAction* popup(QMenu& menu, QPoint pos) override;
};

class Real_End_Service final : public End_Service {
public:
    [[noreturn]] void end(int status) override;
};

class Real_Clock_Service final : public Clock_Service {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace kvizbor
