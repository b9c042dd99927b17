#pragma once
// Reads the live view from the archive on a thread of its own, so that a long query or a school
// server that does not answer never stops the window, its keys or a screen reader. It opens the
// archive on the first read and again after a read failed: the view may be opened before the
// collector made the archive or while the server is down.

#include "archive/archive.h"
#include "lab/lab_view.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace kvizbor {

// When to read again after a read that took `took`: every 2 s, and after a read that was answered
// never sooner than four times its length later, so that reading a large archive (maybe a
// school's server that many teachers share) takes at most a fifth of the time. A read that failed
// is tried again after 2 s whatever it took: waiting for a server that is down costs it nothing,
// and the view should come back as soon as the server does.
std::chrono::milliseconds next_read_after(std::chrono::milliseconds took, bool answered);

class Lab_Reader final : public QObject {
    Q_OBJECT
public:
    Lab_Reader(Archive_Address address, QDateTime lesson_start);
    ~Lab_Reader() override;

    // Answers with view_read or read_failed.
    Q_SLOT void read(const QDateTime& now);

    Q_SIGNAL void view_read(const kvizbor::Lab_View& view, const QDateTime& now);
    Q_SIGNAL void read_failed(const QString& reason, const QDateTime& now);

private:
    Result<Lab_View> read_view(const QDateTime& now);

    const Archive_Address address_;
    const QDateTime lesson_start_;
    std::unique_ptr<Archive> archive_;
};

} // namespace kvizbor
