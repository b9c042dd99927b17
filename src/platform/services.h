#pragma once
// The platform services the window reaches through: message boxes, pop-up menus, the end of
// the program, the clock and the random seed. One real implementation each (real_services.h);
// the driver and the window tests give their own.

#include "common/catalogue.h"

#include <QDateTime>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>

class QAction;
class QMenu;

namespace kvizbor {

enum class Box_Answer { Ok, Yes, No };

struct Box_Request {
    std::optional<std::uint8_t> code; // none for the drive warning
    QString title;
    QString text; // lines joined by CR LF
    Box_Style style = Box_Style::Plain;
};

class Message_Service {
public:
    virtual ~Message_Service() = default;
    // Shows a modal box and returns the button the user pressed.
    virtual Box_Answer show(const Box_Request& request) = 0;
};

class Popup_Service {
public:
    virtual ~Popup_Service() = default;
    // Opens menu as a pop-up at pos; the chosen item is triggered as usual and returned, or
    // nullptr.
    virtual QAction* popup(QMenu& menu, QPoint pos) = 0;
};

class End_Service {
public:
    virtual ~End_Service() = default;
    // Ends the program with status; the window has closed its files in order before.
    virtual void end(int status) = 0;
};

class Clock_Service {
public:
    virtual ~Clock_Service() = default;
    virtual QDateTime now() const = 0;
};

struct Services {
    Message_Service& messages;
    Popup_Service& popups;
    End_Service& end;
    Clock_Service& clock;
    std::optional<std::uint32_t> seed; // fixed random seed; none seeds from the time of day
};

} // namespace kvizbor
