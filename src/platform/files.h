#pragma once
// Files in the folder \TEST\: names matched without regard to letter case, appends that reach
// the disk whole, and the single-run lock file. New files take their rights from the umask, so
// a teacher can let every student account write the same results file.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kvizbor {

// The file of that name in folder, matched without regard to letter case; a name that is not
// there yet gets its upper-case form.
QString file_in_folder(const QString& folder, const QString& name);

// Appends bytes with one write, then syncs the file, and the folder when the file is new.
// Returns the reason when anything failed; the file then holds what it held before.
std::optional<QString> append_synced(const QString& path, QByteArrayView bytes);

// Deletes a file and syncs its folder; returns the reason when it failed.
std::optional<QString> remove_synced(const QString& path);

// The lock file, held open with an exclusive lock from its creation to the end of the program.
// It stays empty on disk while a run is in progress, so a killed run leaves it empty.
class Lock_File {
public:
    Lock_File() = default;
    Lock_File(const Lock_File&) = delete;
    Lock_File& operator=(const Lock_File&) = delete;
    ~Lock_File();  // a kill or a crash leaves the empty file behind

    // Creates or empties the file and takes the lock, retrying a few times; the reason on failure.
    // The file's name reaches the disk with sync_folder(), which the program calls once its
    // window is on the screen, or at the latest when the run ends.
    std::optional<QString> create(const QString& path);
    bool is_open() const { return fd_ >= 0; }
    // Syncs the folder once after create(); the reason when that failed.
    std::optional<QString> sync_folder();
    bool folder_synced() const { return folder_synced_; }

    // Orderly end without the exit command: the line of a finished run reaches the disk.
    void finish();
    // The exit command: close the file and delete it.
    void remove();

private:
    void close_file();
    int fd_ = -1;
    QString path_;
    bool folder_synced_ = false;
};

}  // namespace kvizbor
