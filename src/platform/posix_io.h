#pragma once
// The POSIX calls that every reader and writer of our files makes alike: whole reads and writes
// at an offset, continued after a short count or a signal; the sync of a folder, which makes the
// names made, renamed or removed in it durable; a descriptor that closes itself; errno in words.

#include "common/outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

namespace kvizbor {

// The system's words for an errno value.
QString errno_text(int error);

// A descriptor closed when it goes out of scope. A failed close is not reported: every byte that
// matters has been synced before.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&&) = delete;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// All of bytes at offset; false, with errno set, when a write fails.
bool write_all_at(int fd, QByteArrayView bytes, qint64 offset);

// length bytes from offset, fewer when the file ends first; nothing, with errno set, when
// reading fails.
std::optional<QByteArray> read_at(int fd, qint64 offset, qint64 length);

// fsync of the folder itself; the reason when it failed.
Result<> sync_folder(const QString& folder);

} // namespace kvizbor
