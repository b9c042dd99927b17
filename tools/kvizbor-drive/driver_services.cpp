/*
 * Answers the window's message boxes and pop-ups from the script's queues and writes events. Each
 * request takes at most one entry from the front of its queue, decides, and reports the decision.
 */
#include "driver_services.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>

#include <cstdio>
#include <cstdlib>

namespace kvizbor::drive {

void emit_event(const QByteArray& json_object)
{
    std::fwrite(json_object.constData(), 1, static_cast<size_t>(json_object.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so a reader sees each event at once and _Exit loses none.
    std::fflush(stdout);
}

QByteArray json(const QJsonValue& value)
{
    // The value is wrapped in an array because a QJsonDocument holds only an array or an object.
    // Cutting the brackets off ["hi"] leaves "hi", quoted and escaped.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

Box_Answer Queued_Messages::show(const Box_Request& request)
{
    const bool yes_no = request.style == Box_Style::Yes_No;
    QString answer = yes_no ? QStringLiteral("No") : QStringLiteral("OK");
    if (!answers.empty()) {
        // The entry is used up even if it does not fit: "Maybe" for a Yes/No box is dropped and
        // the answer stays "No".
        const QString queued = answers.front();
        answers.pop_front();
        if (yes_no && (queued == QStringLiteral("Yes") || queued == QStringLiteral("No")))
            answer = queued;
    }
    emit_event("{\"event\":\"message\",\"code\":" +
               (request.code ? QByteArray::number(*request.code) : QByteArray("null")) +
               ",\"title\":" + json(request.title) + ",\"text\":" + json(request.text) +
               ",\"style\":" + QByteArray::number(static_cast<int>(request.style)) +
               ",\"answer\":" + json(answer) + "}");
    if (!yes_no)
        return Box_Answer::Ok;
    return answer == QStringLiteral("Yes") ? Box_Answer::Yes : Box_Answer::No;
}

QAction* Queued_Popups::popup(QMenu& menu, QPoint)
{
    QJsonArray items;
    for (QAction* item : menu.actions()) {
        if (item->isVisible() && !item->isSeparator())
            items.append(item->objectName());
    }
    QAction* chosen = nullptr;
    if (!picks.empty()) {
        const QString wanted = picks.front();
        picks.pop_front();
        for (QAction* item : menu.actions()) {
            // Hidden or disabled items cannot be chosen; the pick is spent all the same.
            if (item->objectName() == wanted && item->isVisible() && item->isEnabled())
                chosen = item;
        }
    }
    emit_event("{\"event\":\"popup\",\"menu\":" + json(menu.objectName()) +
               ",\"items\":" + json(items) +
               ",\"chosen\":" + (chosen ? json(chosen->objectName()) : QByteArray("null")) + "}");
    if (chosen)
        chosen->trigger(); // as a real pop-up does when an item is chosen
    return chosen;
}

void Reporting_End::end(int status)
{
    emit_event("{\"event\":\"exit\",\"status\":" + QByteArray::number(status) + "}");
    std::_Exit(status);
}

} // namespace kvizbor::drive
