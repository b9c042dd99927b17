#pragma once
// The recovery file that keeps a teacher's unsaved work through a crash or a kill: the test as
// it stands, written whole or not at all after every change, and offered at the next start.
// Each running editor keeps its own file, held by a lock; a file whose lock nobody holds is the
// work of an editor that died. The pictures lie in a folder beside the file, each written once
// under its checksum before a file names it, so that a key typed costs the text, not the
// pictures.

#include "common/outcome.h"
#include "content/authored_test.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <memory>
#include <vector>

namespace kvizbor {

struct Unsaved_Work {
    Authored_Test test;
    QByteArray effects; // the bank's effects.txt
    QString folder;     // the bank folder it was opened from or saved to; empty for a new test
};

// The work a recovery file holds, with its pictures from the folder beside it.
Result<Unsaved_Work> read_recovery(const QString& path);

// The recovery file of this editor, in folder (made when missing).
class Recovery_File {
public:
    explicit Recovery_File(const QString& folder);
    ~Recovery_File(); // leaves the file: only discard() removes it

    Result<> write(const Unsaved_Work& work);
    // The work is saved or given up: nothing to recover.
    void discard();
    // The folder of the pictures: the file's path with ".pictures".
    static QString pictures_of(const QString& path);
    const QString& path() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// The recovery files in folder that no running editor holds, newest first.
QStringList abandoned_recoveries(const QString& folder);
// Removes an abandoned recovery file once it was offered.
void remove_recovery(const QString& path);

} // namespace kvizbor
