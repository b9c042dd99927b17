#pragma once
// The archive of a class's results: the exact bytes each program appended to its results file,
// one row a batch, in SQLite (one machine, or the teacher's own files) or PostgreSQL (a lab, a
// school), with one schema. Rows are only ever added: storing is idempotent, so a retry after a
// kill or a lost connection never doubles a row, and nothing here updates or deletes one. The
// report rebuilds each file's bytes from its batches and reads them with the results reader, so
// nothing about a results line is known here beyond where a batch begins.

#include "common/outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kvizbor {

// Where the archive is: a SQLite file, or a PostgreSQL database.
struct Archive_Address {
    enum class Kind { sqlite, postgresql };
    Kind kind = Kind::sqlite;
    QString path; // SQLite: the database file
    // PostgreSQL: host name, address, or the folder of a Unix socket ("/run/postgresql").
    QString host;
    int port = 5432;
    QString user;
    QString database;
    // Empty: libpq looks for it itself, in ~/.pgpass or the file PGPASSFILE names.
    QString password;

    // For messages: the path, or the URL without its password.
    QString shown() const;
};

// A path means SQLite; "postgresql://user[:password]@host[:port]/dbname[?host=/socket/folder]"
// means PostgreSQL. A password_file, when given, holds the password alone on its first line and
// wins over none in the URL.
Result<Archive_Address> parse_archive_address(const QString& path_or_url,
                                              const QString& password_file = {});

// One batch: machine, file, its byte offset in the file, and the SHA-256 of the file's bytes from
// 0 to the end of the batch. A file deleted and made anew starts a new chain, so it is a new
// stream; the same batch sent again is the same row.
struct Batch_Key {
    QString machine; // the collector's machine name; empty for files the teacher read
    QString file;    // the results file as the collector's configuration names it; empty as above
    qint64 offset = 0;
    QByteArray chain; // 32 bytes

    friend bool operator==(const Batch_Key&, const Batch_Key&) = default;
};

struct Archived_Batch {
    Batch_Key key;
    QByteArray previous_chain; // the chain of the batch before it in its file; empty at offset 0
    QByteArray bytes;          // as the file holds them, Windows-1251, whole lines with CR LF
    QDateTime stored_at;       // set by the archive when stored (UTC)
    QString read_from;         // files the teacher read: the path it was read from
};

// Where the batches of a file's bytes are. A header line and a summary line each begin a batch;
// question and argument lines belong to the batch before them, and lines before the first header
// make a batch of their own. Bytes after the last CR LF (a line still being written) are no batch.
struct Batch_Span {
    enum class Kind { header, summary, other };
    qint64 offset = 0;
    qint64 size = 0;
    Kind kind = Kind::other;
};
std::vector<Batch_Span> split_batches(QByteArrayView bytes);

// The batches of a file's bytes with their keys, as split_batches splits them.
std::vector<Archived_Batch> batches_of(const QString& machine, const QString& file,
                                       QByteArrayView bytes);

// What the collector found changed in a file below what it had archived.
struct Tampering_Event {
    QString machine;
    QString file;
    QDateTime time; // when it was seen (UTC)
    QString what;   // e.g. "съкратен от 1234 на 800 байта"

    friend bool operator==(const Tampering_Event&, const Tampering_Event&) = default;
};

// What a collector saw of one watched test: its lock file and results file.
struct Watched_File {
    enum class State {
        idle,       // no lock file: no run, or a run that ended with the exit command
        running,    // the lock file is held by a running program
        broken_off, // the lock file is left empty and no program holds it
        finished,   // the lock file holds its line: the run ended in order
    };
    QString file; // the results file as the configuration names it
    State state = State::idle;

    friend bool operator==(const Watched_File&, const Watched_File&) = default;
};

// A collector's report that it is alive, with what it sees. It replaces the machine's last one
// (in PostgreSQL through a function: the collectors' role may not delete); machines() gives
// each machine's latest.
struct Machine_Status {
    QString machine;
    QDateTime heard_at; // UTC
    std::vector<Watched_File> files;

    friend bool operator==(const Machine_Status&, const Machine_Status&) = default;
};

// A file's bytes rebuilt from its batches, in order, for the results reader.
struct Archived_Stream {
    QString machine;
    QString file;      // as the collector names it; for files the teacher read, empty
    QString read_from; // for files the teacher read: the path of the copy that ended it
    QByteArray bytes;
};

// Every stream the batches make: each chain from offset 0 to a batch that nothing continues. A
// file and its longer copy share their common batches; a branch is a stream of its own.
std::vector<Archived_Stream> rebuild_streams(std::span<const Archived_Batch> batches);
// The same streams one at a time, so that only one is in memory beside the batches.
void for_each_stream(std::span<const Archived_Batch> batches,
                     const std::function<void(Archived_Stream&&)>& take);

// A line of a results file that differs from the same line of its archived stream.
struct Line_Difference {
    qint64 line = 0;  // from 1
    QString archived; // null: the archive holds no such line
    QString in_file;  // null: the file has no such line

    friend bool operator==(const Line_Difference&, const Line_Difference&) = default;
};

// Line by line, in Windows-1251 as both hold them; nothing when the file is what was archived.
std::vector<Line_Difference> differing_lines(QByteArrayView archived, QByteArrayView file);

class Archive {
public:
    enum class Mode { read_only, read_write };

    // Opens the archive; read_write creates a missing SQLite file and its schema (and opens one
    // the user may only read for reading). A writer
    // waits up to `wait` for another one to finish. The reason says in Bulgarian what is wrong
    // and where.
    static Result<std::unique_ptr<Archive>>
    open(const Archive_Address& address, Mode mode,
         std::chrono::seconds wait = std::chrono::seconds(20));
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // In one transaction; a batch already there is left as it is. The value tells, per batch,
    // whether it was new.
    Result<std::vector<bool>> store(std::span<const Archived_Batch> batches);
    Result<> record(const Tampering_Event& event);
    Result<> report_status(const Machine_Status& status);
    // Whether this connection may store: a role that only reads, or an SQLite file the user
    // may only read, may not.
    Result<bool> may_store();

    // The teacher's side: everything, in the order stored.
    Result<std::vector<Archived_Batch>> batches();
    // The collectors' batches alone (not those of files the teacher stored).
    Result<std::vector<Archived_Batch>> collected_batches();
    // The collectors' batches stored at since or later, in the order stored: what a view of
    // the day asks for, however many years the archive holds.
    Result<std::vector<Archived_Batch>> collected_batches_since(const QDateTime& since);
    Result<std::vector<Tampering_Event>> tampering_events();
    Result<std::vector<Machine_Status>> machines(); // each machine's latest report

    const Archive_Address& address() const { return address_; }

private:
    struct Connection;
    Archive(Archive_Address address, std::unique_ptr<Connection> connection,
            std::chrono::seconds wait);
    Result<std::vector<Archived_Batch>> select_batches(const QString& where_and_order,
                                                       const QVariantList& values = {});

    Archive_Address address_;
    std::chrono::seconds wait_;
    Mode mode_ = Mode::read_write;
    std::unique_ptr<Connection> connection_;
};

} // namespace kvizbor
