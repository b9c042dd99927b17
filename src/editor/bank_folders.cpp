// Bank folders for the editor: opened through the loader, saved through the writer.

#include "editor/bank_folders.h"

#include "common/test_limits.h"
#include "content/bank_files.h"
#include "content/question_bank.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace kvizbor {
namespace {

// Opens a bank folder as an editable test and saves such a test back without leaving a
// half-written bank in place of an old one. Opening also writes the test out again in memory,
// loads that and compares it with the original, so that the parts the editor's form of the test
// cannot carry are named in hidden_parts. Saving writes straight into a new or empty folder, but
// replaces an existing bank by a swap with a finished draft.
constexpr int Most_Items = 8; // the longest list a question has: Distrak, items 0 to 7

// Whether the two banks differ in an item of entry: a list, a picture kind or a picture.
bool entry_differs(const Question_Bank& a, const Question_Bank& b, int entry)
{
    constexpr std::array families = {List_Family::Text_wyp, List_Family::Distrak,
                                     List_Family::Text_Opis};
    for (const List_Family family : families) {
        // An item that a list lacks reads as the empty text, so a list of 5 items equals one of 8
        // whose last three are empty. Going up to the longer count also catches items beyond the
        // usual eight.
        const int items =
            std::max({a.item_count(family, entry), b.item_count(family, entry), Most_Items});
        for (int item = 0; item < items; ++item)
            if (a.item(family, entry, item) != b.item(family, entry, item))
                return true;
    }
    // Otgowori is laid out the other way round: its lists are 0 and 1, and the entry is the item
    // within them.
    for (int list = 0; list <= 1; ++list)
        if (a.item(List_Family::Otgowori, list, entry) !=
            b.item(List_Family::Otgowori, list, entry))
            return true;
    for (const Picture_Set set : {Picture_Set::Test_GraW, Picture_Set::Test_GraO})
        if (a.picture_kind(set, entry) != b.picture_kind(set, entry) ||
            a.picture(set, entry) != b.picture(set, entry))
            return true;
    return false;
}

QStringList differing_parts(const Question_Bank& original, const Question_Bank& shown)
{
    QStringList parts;
    bool whole_test = false;
    for (int list = 0; list <= 1; ++list) {
        const int items = std::max(original.item_count(List_Family::List_awtori, list),
                                   shown.item_count(List_Family::List_awtori, list));
        for (int item = 0; item < items; ++item)
            whole_test |= original.item(List_Family::List_awtori, list, item) !=
                          shown.item(List_Family::List_awtori, list, item);
    }
    // Entry 0 belongs to no single question, so a difference there is reported with the test's
    // metadata; questions start at 1.
    if (whole_test || entry_differs(original, shown, 0))
        parts.append(QStringLiteral("тестът като цяло"));
    for (int q = 1; q <= Most_Questions; ++q)
        if (entry_differs(original, shown, q))
            parts.append(QStringLiteral("въпрос %1").arg(q));
    return parts;
}

} // namespace

Result<Opened_Bank> open_bank_folder(const QString& folder)
{
    const Bank_Files files = read_bank_folder(folder);
    if (const std::vector<Bank_Error> faults = check_bank(files); !faults.empty()) {
        QStringList lines;
        for (const Bank_Error& fault : faults)
            lines.append(error_text(fault));
        return Failure{lines.join(u'\n')};
    }
    // The dereference, and at() below, which throws for a name that is not there, both lean on
    // check_bank having found no fault in these same files.
    const Question_Bank bank = *load_bank(files, nullptr);
    Opened_Bank opened{authored_from_bank(bank), files.files.at(QStringLiteral("effects.txt")), {}};
    // Nothing is written to the folder here: written_bank gives the files in memory, and load_bank
    // reads them as it would a saved bank.
    const Written_Bank written = written_bank(opened.test, opened.effects, folder);
    if (const std::optional<Question_Bank> shown = load_bank(written.files, nullptr))
        opened.hidden_parts = differing_parts(bank, *shown);
    return opened;
}

std::vector<Bank_Error> save_bank_folder(const Authored_Test& test, const QByteArray& effects,
                                         const QString& given_folder)
{
    // Without a trailing slash, absolutePath() below gives the parent folder. For "banks/a/" it
    // would give "banks/a" itself, and the draft would land inside the bank it is to replace.
    const QString folder = QDir::cleanPath(given_folder);
    const QFileInfo target(folder);
    if (!target.exists() ||
        (target.isDir() &&
         QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        return write_bank_folder(test, effects, folder);
    const auto refused = [&](const QString& text) {
        return std::vector<Bank_Error>{Bank_Error{folder, 0, text}};
    };
    if (!target.isDir() || !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("test.txt"))))
        return refused(QStringLiteral("папката не е банка с въпроси и не е празна: изберете нова "
                                      "папка, за да не се загуби нищо от нея"));

    // The new bank is made beside the old one, then the two change places in one step.
    QTemporaryDir draft(target.absolutePath() + QStringLiteral("/.kvizbor-save-XXXXXX"));
    if (!draft.isValid())
        return refused(QStringLiteral("не може да се пише в папката %1: %2")
                           .arg(target.absolutePath(), draft.errorString()));
    // The bank is a folder inside the draft, not the draft itself, so after the swap the old bank
    // lies within the draft and is removed with it.
    const QString fresh = draft.filePath(QStringLiteral("bank"));
    std::vector<Bank_Error> faults = write_bank_folder(test, effects, fresh);
    // The draft's path means nothing to the teacher and is gone on return, so the faults are made
    // to name the folder that was asked for.
    for (Bank_Error& fault : faults)
        fault.file.replace(fresh, folder);
    if (!faults.empty())
        return faults;
    // RENAME_EXCHANGE needs both paths to exist on one filesystem, which is why the draft is made
    // in the target's parent. When it fails, the old bank is still in its place.
    if (::renameat2(AT_FDCWD, QFile::encodeName(fresh).constData(), AT_FDCWD,
                    QFile::encodeName(folder).constData(), RENAME_EXCHANGE) != 0)
        return refused(QStringLiteral("банката не може да се замени: ") +
                       QString::fromLocal8Bit(std::strerror(errno)));
    return {}; // the draft now holds the old bank and goes with it
}

} // namespace kvizbor
