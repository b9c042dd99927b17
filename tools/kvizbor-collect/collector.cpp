#include "collector.h"

#include "collect/intake.h"
#include "collect/lock_state.h"
#include "collect/stable_read.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <sys/stat.h>

namespace kvizbor {
namespace {

constexpr int scan_interval_ms = 2000;
constexpr int status_interval_ms = 5000;
constexpr int status_soon_ms = 100; // a start or an end reaches the live view this soon
constexpr int busy_retry_ms = 20;
constexpr int busy_tries = 50; // then the periodic scan looks again
constexpr qint64 settle_ms = 1000;
constexpr int first_backoff_ms = 250;
constexpr int last_backoff_ms = 5000;

QTextStream& log()
{
    static QTextStream stream(stderr);
    return stream;
}

bool is_results_name(const QString& name)
{
    return name.endsWith(QLatin1String(".CSV"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".TXT"), Qt::CaseInsensitive);
}

QString folder_of(const QString& path)
{
    return QFileInfo(path).path();
}

} // namespace

Collector::Collector(Collect_Config config, QString machine, Archive_Address address)
    : config_(std::move(config)), machine_(std::move(machine)), address_(std::move(address)),
      backoff_ms_(first_backoff_ms)
{
    work_timer_.setSingleShot(true);
    retry_timer_.setSingleShot(true);
    status_soon_timer_.setSingleShot(true);
    scan_timer_.setInterval(scan_interval_ms);
    status_timer_.setInterval(status_interval_ms);
    connect(&work_timer_, &QTimer::timeout, this, &Collector::work);
    connect(&retry_timer_, &QTimer::timeout, this, [this] {
        if (connect_archive())
            work();
    });
    connect(&scan_timer_, &QTimer::timeout, this, [this] {
        for (const QString& folder : config_.folders)
            dirty_folders_.insert(folder);
        work();
    });
    connect(&status_timer_, &QTimer::timeout, this, &Collector::report_status);
    connect(&status_soon_timer_, &QTimer::timeout, this, &Collector::report_status);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &Collector::changed);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &Collector::changed);
}

void Collector::start()
{
    const Stored_Cursors stored = load_cursors(config_.state);
    for (const QString& damaged : stored.damaged)
        log() << QStringLiteral("Повреден курсор %1: файлът му се чете отначало.\n").arg(damaged);
    for (const Cursor& cursor : stored.cursors)
        cursors_[cursor.file] = cursor;
    for (const QString& folder : config_.folders) {
        if (!watcher_.addPath(folder))
            complain(folder, QStringLiteral("Папката %1 не може да се наблюдава; проверява се на "
                                            "всеки %2 s.")
                                 .arg(folder)
                                 .arg(scan_interval_ms / 1000));
        dirty_folders_.insert(folder);
    }
    log().flush();
    scan_timer_.start();
    status_timer_.start();
    if (connect_archive())
        work();
}

void Collector::changed(const QString& path)
{
    const QString folder = config_.folders.contains(path) ? path : folder_of(path);
    dirty_folders_.insert(folder);
    // At once, even when a busy file's retry is pending: the journal's removal is this event.
    work_timer_.start(0);
    if (!status_soon_timer_.isActive())
        status_soon_timer_.start(status_soon_ms);
}

bool Collector::connect_archive()
{
    if (archive_)
        return true;
    Result<std::unique_ptr<Archive>> opened = Archive::open(address_, Archive::Mode::read_write);
    if (!opened) {
        archive_failed(opened.reason());
        return false;
    }
    archive_ = std::move(opened).value();
    backoff_ms_ = first_backoff_ms;
    if (complaints_.erase(QStringLiteral("archive")) > 0)
        log() << QStringLiteral("Архивът %1 е достъпен отново.\n").arg(address_.shown());
    log().flush();
    for (const QString& folder : config_.folders)
        dirty_folders_.insert(folder);
    report_status();
    return archive_ != nullptr;
}

// The connection is dropped and made anew: after a server restart or a cut network the old one
// would only fail again.
void Collector::archive_failed(const QString& reason)
{
    archive_.reset();
    complain(QStringLiteral("archive"), QStringLiteral("Архивът %1 не е достъпен (нов опит до "
                                                       "%2 s): %3")
                                            .arg(address_.shown())
                                            .arg(last_backoff_ms / 1000)
                                            .arg(reason));
    retry_timer_.start(backoff_ms_);
    backoff_ms_ = std::min(backoff_ms_ * 2, last_backoff_ms);
}

QStringList Collector::results_files(const QString& folder) const
{
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (is_results_name(name))
            files.append(dir.filePath(name));
    }
    // A file that is gone is still looked at once: its deletion is recorded.
    for (const auto& [file, cursor] : cursors_) {
        if (folder_of(file) == folder && !files.contains(file))
            files.append(file);
    }
    return files;
}

void Collector::work()
{
    // While the archive is away only the back-off tries it again: an event must not wait out
    // another connection's time-out.
    if (!archive_ && (retry_timer_.isActive() || !connect_archive()))
        return;
    const QSet<QString> folders = std::exchange(dirty_folders_, {});
    bool busy = false;
    for (const QString& folder : folders) {
        // A folder made anew (or made only now) is watched again.
        if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir())
            watcher_.addPath(folder);
        for (const QString& file : results_files(folder)) {
            const Taken taken = take_in_file(file);
            if (taken == Taken::archive_down) {
                dirty_folders_.unite(folders);
                return;
            }
            if (taken == Taken::busy && ++busy_tries_[file] < busy_tries) {
                dirty_folders_.insert(folder);
                busy = true;
            } else if (taken == Taken::done) {
                busy_tries_.erase(file);
            }
            if (QFileInfo::exists(file) && !watcher_.files().contains(file))
                watcher_.addPath(file);
        }
        // A lock file's line, written at an orderly end, changes no folder.
        for (const QFileInfo& lock :
             QDir(folder).entryInfoList({QStringLiteral("*.0AS")}, QDir::Files)) {
            if (!watcher_.files().contains(lock.filePath()))
                watcher_.addPath(lock.filePath());
        }
    }
    if (busy)
        work_timer_.start(busy_retry_ms);
}

Collector::Taken Collector::take_in_file(const QString& file)
{
    struct stat status {};
    std::optional<Seen> now;
    if (::lstat(QFile::encodeName(file).constData(), &status) == 0)
        now = Seen{{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)},
                   status.st_size,
                   status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec};
    const auto seen = seen_.find(file);
    const auto cursor = cursors_.find(file);
    // A change within the change time's granularity could keep size and time alike: a file
    // changed a moment ago is read again even when it looks the same.
    const bool settled =
        now && now->change_ns / 1'000'000 < QDateTime::currentMSecsSinceEpoch() - settle_ms;
    if (settled && seen != seen_.end() && seen->second == *now && cursor != cursors_.end())
        return Taken::done;
    if (!now && cursor == cursors_.end())
        return Taken::done;

    const Result<Stable_Read> read = read_stable(file);
    if (!read) {
        complain(file, read.reason());
        return Taken::done;
    }
    if (read->busy)
        return cursor == cursors_.end() ? Taken::busy : look_below_cursor(file, cursor->second);
    complaints_.erase(file);

    const std::optional<Cursor> known =
        cursor == cursors_.end() ? std::nullopt : std::optional(cursor->second);
    const std::optional<Snapshot> snapshot =
        read->present ? std::optional(read->snapshot) : std::nullopt;
    const Intake intake = take_in(file, known, snapshot);

    // The batches first, then the cursor: a kill in between sends them again, and the archive
    // keeps a batch it already holds as it is.
    if (intake.to > intake.from) {
        const std::vector<Archived_Batch> batches =
            collected_batches(machine_, file, read->snapshot.bytes, intake.from, intake.to);
        if (const auto stored = archive_->store(batches); !stored) {
            archive_failed(stored.reason());
            return Taken::archive_down;
        }
    }
    if (intake.tampering) {
        if (const Result<> recorded =
                record_once(file, known ? &*known : nullptr, *intake.tampering);
            !recorded) {
            archive_failed(recorded.reason());
            return Taken::archive_down;
        }
    }
    const bool unchanged = intake.next && known && *intake.next == *known;
    const Result<> saved = unchanged     ? Result<>()
                           : intake.next ? save_cursor(config_.state, *intake.next)
                                         : forget_cursor(config_.state, file);
    if (!saved) {
        // The old cursor stays valid; the next scan stores the same batches again and retries.
        complain(QStringLiteral("state"), saved.reason());
        return Taken::done;
    }
    complaints_.erase(QStringLiteral("state"));
    recorded_.erase(file);
    if (intake.next) {
        cursors_[file] = *intake.next;
        if (now)
            seen_[file] = *now;
        else
            seen_.erase(file);
    } else {
        cursors_.erase(file);
        seen_.erase(file);
    }
    return Taken::done;
}

// An append in progress, or a journal planted to look like one, keeps the file from being read
// whole; a change below the cursor is recorded all the same, so no journal can hide one.
Collector::Taken Collector::look_below_cursor(const QString& file, const Cursor& cursor)
{
    const Result<std::optional<Snapshot>> prefix = read_prefix(file, cursor.offset());
    if (!prefix || !*prefix)
        return Taken::busy; // the next pass sees what became of it
    if (const std::optional<QString> what = change_below(cursor, **prefix)) {
        if (const Result<> recorded = record_once(file, &cursor, *what); !recorded) {
            archive_failed(recorded.reason());
            return Taken::archive_down;
        }
    }
    return Taken::busy;
}

// One change below a cursor is recorded once: again neither by a retry after a failed cursor
// write nor when the journal that held it up is gone and the file is read whole; a later
// change, against the cursor that follows, is recorded anew.
Result<> Collector::record_once(const QString& file, const Cursor* against, const QString& what)
{
    const QByteArray cursor = against ? against->digest() : QByteArray();
    const auto last = recorded_.find(file);
    if (last != recorded_.end() && last->second == cursor)
        return {};
    const Result<> recorded =
        archive_->record({machine_, file, QDateTime::currentDateTimeUtc(), what});
    if (recorded) {
        recorded_[file] = cursor;
        log() << QStringLiteral("Променен файл с резултати %1: %2\n").arg(file, what);
        log().flush();
    }
    return recorded;
}

void Collector::report_status()
{
    if (!archive_)
        return;
    Machine_Status status{machine_, QDateTime::currentDateTimeUtc(), {}};
    for (const QString& folder : config_.folders) {
        const QDir dir(folder);
        const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden);
        QStringList locks = names.filter(QRegularExpression(
            QStringLiteral("\\.0AS$"), QRegularExpression::CaseInsensitiveOption));
        for (const QString& name : names) {
            if (!is_results_name(name))
                continue;
            // The results file of a test is its Test_Id, a file number and the extension.
            const auto lock = std::find_if(locks.begin(), locks.end(), [&](const QString& l) {
                return name.startsWith(l.chopped(4), Qt::CaseInsensitive);
            });
            Watched_File::State state = Watched_File::State::idle;
            if (lock != locks.end())
                state = observe_lock(dir.filePath(*lock));
            status.files.push_back({dir.filePath(name), state});
        }
        for (const QString& lock : locks) {
            const bool has_results = std::any_of(names.begin(), names.end(), [&](const QString& n) {
                return is_results_name(n) && n.startsWith(lock.chopped(4), Qt::CaseInsensitive);
            });
            if (!has_results) // the run has not registered yet: no results file so far
                status.files.push_back({dir.filePath(lock), observe_lock(dir.filePath(lock))});
        }
    }
    if (const Result<> reported = archive_->report_status(status); !reported)
        archive_failed(reported.reason());
}

void Collector::complain(const QString& key, const QString& text)
{
    auto& last = complaints_[key];
    if (last == text)
        return;
    last = text;
    log() << text << '\n';
    log().flush();
}

} // namespace kvizbor
