#include "editor/bank_hold.h"

#include <QDir>
#include <QFileInfo>

namespace kvizbor {

QString bank_hold_path(const QString& folder)
{
    // The same folder reached through a link or a relative path has the same lock.
    const QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString place = parent.isEmpty() ? info.absolutePath() : parent;
    return QDir(place).filePath(u'.' + info.fileName() + QStringLiteral(".kvizbor-editor.lock"));
}

Result<> Bank_Hold::take(const QString& folder)
{
    const QString path = bank_hold_path(folder);
    if (lock_ != nullptr && lock_->fileName() == path) {
        folder_ = folder;
        return {};
    }
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0); // only a dead editor's lock is stale, however old a live one is
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, program;
            lock->getLockInfo(&pid, &host, &program);
            return Failure{
                QStringLiteral("Банката %1 е отворена в друг редактор (процес %2 на %3). "
                               "Затворете я там или я запишете в друга папка.")
                    .arg(QDir::toNativeSeparators(folder), QString::number(pid), host)};
        }
        lock.reset(); // no lock can be made here: nothing to hold
    }
    release();
    folder_ = folder;
    lock_ = std::move(lock);
    return {};
}

void Bank_Hold::release()
{
    lock_.reset();
    folder_.clear();
}

} // namespace kvizbor
