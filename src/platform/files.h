#pragma once
// Files in the folder \TEST\: names matched without regard to letter case, appends that reach
// the disk as whole batches whatever the instant of a kill or a power cut, and the single-run
// lock file. The results and lock files must be regular files in the folder: a symbolic link,
// FIFO, device or folder of that name is refused, never followed or waited on. New files take
// their rights from the umask, so a teacher can let every student account write the same
// results file.

#include "common/outcome.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace kvizbor {

// The file of that name in folder, matched without regard to letter case; a name that is not
// there yet gets its upper-case form.
QString file_in_folder(const QString& folder, const QString& name);

// Takes an exclusive flock on fd, waiting at most patience for another holder to let go; the
// reason when it was not taken.
Result<> lock_exclusive(int fd, std::chrono::milliseconds patience);

// The journal that guards the appends to results_path, beside it.
QString journal_path(const QString& results_path);

// The results file that a batch goes into, and where: its device, its inode and its length
// before the batch.
struct Journal_Target {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 start = 0;
};

// The journal of the batch that goes into a results file at target: a mark, the target, the
// length, the batch and the SHA-256 of all before it. Whole, it tells a repair what to finish
// in that file, and only in that one.
QByteArray journal_bytes(const Journal_Target& target, QByteArrayView batch);

// One batch of lines for the end of a results file. The batch is journaled before it is
// appended (see files.cpp), so the file only ever gains it whole.
class Results_Batch {
public:
    Results_Batch(QString path, QByteArray bytes);

    // Appends the batch and syncs the file and the folder; nothing once all of it is on the
    // disk, the reason when anything failed. A try after a failed one first looks whether the
    // batch already reached the file, so a retry never writes it twice.
    Result<> append();
    // A journal that an append found beside the file and that was not the file's own, kept
    // aside under this name; empty when there was none.
    const QString& journal_set_aside() const { return journal_set_aside_; }

private:
    QString path_;
    QByteArray bytes_;
    std::optional<qint64> start_; // the file's length before the batch, once known
    QString journal_set_aside_;
};

// Completes an append that a kill or a power cut broke off, from its journal; nothing to do
// when there is no journal or another copy is writing the file just now. A journal whose batch
// does not fit what the file holds (planted, copied from another file, or far larger than any
// batch) is not applied: it is kept aside, and its new name is the result. The reason when the
// repair failed; the journal then stays for the next try.
Result<QString> repair_results(const QString& results_path);

// The lock file, held open with an exclusive lock from its creation to the end of the program.
// It stays empty on disk while a run is in progress, so a killed run leaves it empty.
class Lock_File {
public:
    enum class Outcome {
        Taken,
        Run_In_Progress, // another copy holds it, or an empty file shows a broken run
        Failed,          // it cannot be made; failure_reason() says why
    };

    Lock_File() = default;
    Lock_File(const Lock_File&) = delete;
    Lock_File& operator=(const Lock_File&) = delete;
    ~Lock_File(); // a kill or a crash leaves the empty file behind

    // Takes the lock, creating the file or replacing the line of a finished run. When several
    // copies start together exactly one takes it; the others find a run in progress. The file's
    // name reaches the disk with sync_folder(), which the program calls once its window is on
    // the screen, or at the latest when the run ends.
    Outcome create(const QString& path);
    const QString& failure_reason() const { return reason_; }
    bool is_open() const { return fd_ >= 0; }
    // Syncs the folder once after create(); the reason when that failed.
    Result<> sync_folder();
    bool folder_synced() const { return folder_synced_; }

    // Orderly end without the exit command: the line of a finished run reaches the disk. The
    // reason when it did not, so that the file would read as a broken run.
    Result<> finish();
    // The exit command: delete the file and close it. The reason when the file, or its
    // deletion, may still be on the disk.
    Result<> remove();

private:
    void close_file();
    int fd_ = -1;
    QString path_;
    QString reason_;
    bool folder_synced_ = false;
};

} // namespace kvizbor
