#pragma once
// An editor holds the bank folder it shows. Saving replaces the folder whole, so two editors on
// one folder would each silently throw away what the other saved; the hold lets only one of
// them have it. The hold is a lock file beside the folder (the folder itself is replaced on
// every save), and the lock of an editor that died is taken over.

#include "common/outcome.h"

#include <QLockFile>
#include <QString>

#include <memory>

namespace kvizbor {

class Bank_Hold {
public:
    Bank_Hold() = default; // holds nothing

    // Holds folder, releasing what was held before. Fails, keeping what it held, when another
    // running editor holds folder; the reason names that editor's process and machine. A
    // folder where no lock can be made (a read-only place) is not held, and nobody can save
    // there either.
    Result<> take(const QString& folder);
    void release();
    const QString& folder() const { return folder_; }

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
};

// The lock file that holds folder: ".NAME.kvizbor-editor.lock" beside it.
QString bank_hold_path(const QString& folder);

} // namespace kvizbor
