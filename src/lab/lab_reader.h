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

#include <memory>

namespace kvizbor {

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
