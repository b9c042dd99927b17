#pragma once
// The driver's platform services: message boxes answered from the script's queue, pop-up menus
// that take the queued item, and an end that reports the exit status.

#include "platform/services.h"

#include <QJsonValue>

#include <QStringList>

#include <deque>

namespace kvizbor::drive {

// Writes one event line (a JSON object) to standard output.
void emit_event(const QByteArray& json_object);
// A value as JSON text.
QByteArray json(const QJsonValue& value);

class Queued_Messages final : public Message_Service {
public:
    Box_Answer show(const Box_Request& request) override;
    std::deque<QString> answers;
};

class Queued_Popups final : public Popup_Service {
public:
    QAction* popup(QMenu& menu, QPoint pos) override;
    std::deque<QString> picks;
};

// The time of day a script fixes with --clock, so that results files can be compared whole.
class Fixed_Clock final : public Clock_Service {
public:
    explicit Fixed_Clock(QDateTime moment) : moment_(std::move(moment)) {}
    QDateTime now() const override { return moment_; }

private:
    QDateTime moment_;
};

class Reporting_End final : public End_Service {
public:
    [[noreturn]] void end(int status) override;
};

} // namespace kvizbor::drive
