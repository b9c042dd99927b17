#pragma once
// The collector's event loop: it watches the TEST folders, takes every whole batch the program
// appends into the archive, advances the durable cursors, records tampering and reports what it
// sees. The decisions are the rules of src/collect/; this class only wires them to the file
// system's events, the timers and the archive.

#include "archive/archive.h"
#include "collect/collect_config.h"
#include "collect/cursor.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <map>
#include <memory>

namespace kvizbor {

class Collector : public QObject {
    Q_OBJECT
public:
    Collector(Collect_Config config, QString machine, Archive_Address address);
    void start();

private:
    // The last state in which a file was taken in whole; an unchanged file is not read again.
    struct Seen {
        File_Identity identity;
        qint64 size = 0;
        qint64 change_ns = 0;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    enum class Taken { done, busy, archive_down };

    void changed(const QString& path);
    void work();
    Taken take_in_file(const QString& file);
    Taken look_below_cursor(const QString& file, const Cursor& cursor);
    Result<> record_once(const QString& file, const Cursor* against, const QString& what);
    bool connect_archive();
    void archive_failed(const QString& reason);
    void report_status();
    QStringList results_files(const QString& folder) const;
    void complain(const QString& key, const QString& text);

    Collect_Config config_;
    QString machine_;
    Archive_Address address_;
    std::unique_ptr<Archive> archive_;
    QFileSystemWatcher watcher_;
    QTimer work_timer_;        // coalesces the events of one moment into one pass
    QTimer scan_timer_;        // the fallback for events inotify missed or could not give
    QTimer status_timer_;      // the live view hears from us at least this often
    QTimer status_soon_timer_; // after a change in a folder
    QTimer retry_timer_;       // the back-off while the archive cannot be reached
    int backoff_ms_;
    QSet<QString> dirty_folders_;
    std::map<QString, Cursor> cursors_;
    std::map<QString, Seen> seen_;
    std::map<QString, int> busy_tries_;
    std::map<QString, QByteArray> recorded_; // per file: the cursor a change was recorded against
    std::map<QString, QString> complaints_;  // the last message per subject, not repeated
};

} // namespace kvizbor
