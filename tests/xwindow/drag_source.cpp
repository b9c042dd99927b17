// Another program on the student's screen that offers a text to drag: a small window at a given
// place that starts a drag of the text when pressed. It prints one line for every answer of the
// window under the pointer ("status 1" accepts the drop, "status 0" refuses it) and, when the
// drag ends, the action taken ("dropped copy" or "dropped none"). A TEXT that is a file:// address
// is offered as that file too. It runs on, so that a target
// that took the drop can still read the text, until it is ended.
//
//   xwindow-drag-source LEFT TOP TEXT

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

// The XdndStatus messages that the target window sends to the drag source.
class Status_Watch final : public QAbstractNativeEventFilter {
public:
    explicit Status_Watch(xcb_connection_t* connection) : status_(atom(connection, "XdndStatus")) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == status_)
            say((client->data.data32[1] & 1) != 0 ? "status 1" : "status 0");
        return false;
    }

private:
    xcb_atom_t status_;
};

class Source final : public QLabel {
public:
    explicit Source(const QString& text) : QLabel(text), text_(text) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* offer = new QMimeData;
        offer->setText(text_);
        if (text_.startsWith(QStringLiteral("file://"))) // a file, as a file manager drags it
            offer->setUrls({QUrl(text_)});
        drag->setMimeData(offer);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        say(action == Qt::CopyAction ? "dropped copy" : "dropped none");
    }

private:
    QString text_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: xwindow-drag-source LEFT TOP TEXT\n");
        return 2;
    }
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "xwindow-drag-source needs an X server\n");
        return 2;
    }
    Status_Watch watch(x11->connection());
    application.installNativeEventFilter(&watch);

    Source source(QString::fromLocal8Bit(argv[3]));
    source.setWindowTitle(QStringLiteral("xwindow drag source"));
    source.setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint);
    source.setStyleSheet(QStringLiteral("background: yellow; padding: 8px"));
    source.move(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    source.show();
    return QApplication::exec();
}
