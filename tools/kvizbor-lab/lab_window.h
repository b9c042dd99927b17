#pragma once
// kvizbor-lab's window: the live view of the lesson, one row a machine and the tampering events,
// read again from the archive every few seconds. Thin: the rows and their texts are src/lab's.

#include "archive/archive.h"
#include "lab/lab_reader.h"
#include "lab/lab_view.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QTableWidget;

namespace kvizbor {

class Lab_Window final : public QMainWindow {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Columns of the machines' table, in order.
    enum Column {
        machine,
        class_name,
        number,
        student,
        registered,
        state,
        result,
        attempts,
        tampering,
        heard,
        column_count
    };

    // The archive is read on a thread of its own (see Lab_Reader).
    Lab_Window(Archive_Address address, QDateTime lesson_start,
               Clock clock = &QDateTime::currentDateTime, QWidget* parent = nullptr);
    ~Lab_Window() override;

    // Asks for the archive to be read again now (the timer asks every few seconds); refreshed
    // follows once the answer is shown. A read already under way is the one answered.
    void refresh();
    Q_SIGNAL void refreshed();

private:
    void build();
    void show_view(const Lab_View& view, const QDateTime& now);
    void show_machines(const Lab_View& view, const QDateTime& now);
    void show_tampering(const Lab_View& view, const QDateTime& now);
    void view_read(const Lab_View& view, const QDateTime& now);
    void read_failed(const QString& reason, const QDateTime& now);
    void read_done(bool answered);

    const QString archive_shown_;
    const QDateTime lesson_start_;
    const Clock clock_;
    QDateTime shown_at_; // of the view on screen; invalid before the first read

    QThread reader_thread_;
    Lab_Reader* reader_ = nullptr; // lives in reader_thread_, deleted when it ends
    bool reading_ = false;
    QElapsedTimer read_took_;
    QTimer timer_;
    QLabel* counts_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* machines_ = nullptr;
    QLabel* tampering_title_ = nullptr;
    QTableWidget* tampering_ = nullptr;
};

} // namespace kvizbor
