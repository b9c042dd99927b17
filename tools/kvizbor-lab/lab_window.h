#pragma once
// kvizbor-lab's window: the live view of the lesson, one row a machine and the tampering events,
// read again from the archive every few seconds. Thin: the rows and their texts are src/lab's.

#include "archive/archive.h"
#include "lab/lab_view.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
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

    // The archive is opened on the first refresh and again after it could not be: the view may
    // be started before the collector made the archive or while the server is down.
    Lab_Window(Archive_Address address, QDateTime lesson_start,
               Clock clock = &QDateTime::currentDateTime, QWidget* parent = nullptr);
    ~Lab_Window() override;

    // Reads the archive again and shows what it holds now; the timer calls it too.
    void refresh();

private:
    void build();
    void show_view(const Lab_View& view, const QDateTime& now);
    void show_machines(const Lab_View& view, const QDateTime& now);
    void show_tampering(const Lab_View& view, const QDateTime& now);
    void schedule_next(qint64 took_ms);
    Result<Lab_View> read(const QDateTime& now);

    const Archive_Address address_;
    std::unique_ptr<Archive> archive_;
    const QDateTime lesson_start_;
    const Clock clock_;
    QDateTime shown_at_; // of the view on screen; invalid before the first read

    QTimer timer_;
    QLabel* counts_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* machines_ = nullptr;
    QLabel* tampering_title_ = nullptr;
    QTableWidget* tampering_ = nullptr;
};

} // namespace kvizbor
