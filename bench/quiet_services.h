#pragma once
// Services for a benchmark's window: every box closed with its default button, no pop-up
// chosen, an end that is only noted, and the real clock.

#include "platform/services.h"
#include "window/real_services.h"

namespace kvizbor::bench {

struct Quiet_Messages final : Message_Service {
    Box_Answer show(const Box_Request& request) override
    {
        return request.style == Box_Style::Yes_No ? Box_Answer::No : Box_Answer::Ok;
    }
};

struct No_Popups final : Popup_Service {
    QAction* popup(QMenu&, QPoint) override { return nullptr; }
};

struct Recorded_End final : End_Service {
    void end(int) override {}
};

using Now = Real_Clock_Service;

} // namespace kvizbor::bench
