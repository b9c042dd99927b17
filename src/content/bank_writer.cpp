// Writing a test as a bank folder in the format of banks/README.md, and reading a loaded bank
// back into the same shape for the export.

#include "content/authored_test.h"
#include "content/bank_files.h"

#include "common/test_limits.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace kvizbor {

// Returns true only once commit() has put the whole file at path. Any earlier failure, such as a
// short write on a full disk, ends the chain before commit(), so what stood at path stays
// untouched and reason gets the cause. Permissions are set before commit(), so the file never
// appears at path without them.
bool write_file(const QString& path, const QByteArray& bytes, QString& reason,
                std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
        (!permissions || file.setPermissions(*permissions)) && file.commit())
        return true;
    reason = file.errorString();
    return false;
}

QStringList default_instructions()
{
    return {
        QStringLiteral("Добре дошли!"),
        QStringLiteral("1. Напишете името си, номера си в класа и класа си и натиснете бутона "
                       "„Въведи“. Въпросите се показват едва след това."),
        QStringLiteral("2. Прочетете въпроса и отбележете отговора, който смятате за верен. "
                       "Когато до отговорите има квадратчета, верните отговори може да са повече "
                       "от един."),
        QStringLiteral("3. С бутона със стрелка напред преминавате към следващия въпрос, а с "
                       "бутона със стрелка назад се връщате към предходния, когато това е "
                       "разрешено."),
        QStringLiteral("4. Завършвате теста от менюто „Изход“, след като потвърдите избора си."),
        QStringLiteral("Желаем Ви успех!"),
    };
}

// One character for each possible answer, '1' where right is true: {false, true} gives "01"
// followed by zeros. The length is fixed at Most_Answers + 1 whatever the size of right; entries
// past Most_Answers are ignored, so the last character stays '0'.
QString answer_key(const std::vector<bool>& right)
{
    QString key(Most_Answers + 1, u'0');
    for (std::size_t i = 0; i < right.size() && i < std::size_t(Most_Answers); ++i)
        if (right[i])
            key[qsizetype(i)] = u'1';
    return key;
}

// Gives an empty list on success, else the faults, with the target folder left without a partial
// bank. The order is: refuse a folder in use, write a draft, check it, then rename it into place.
std::vector<Bank_Error> write_bank_folder(const Authored_Test& test, const QByteArray& effects,
                                          const QString& given_folder)
{
    const QString folder = QDir::cleanPath(given_folder); // "bank/" names the folder bank
    const QFileInfo target(folder);
    const auto refused = [&](const QString& text) {
        return std::vector<Bank_Error>{Bank_Error{folder, 0, text}};
    };
    // Hidden entries count too, so a folder holding only a dot file is refused; a missing or empty
    // folder passes.
    if (target.exists() &&
        (!target.isDir() ||
         !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        return refused(QStringLiteral("папката вече съществува и не е празна: изберете нова "
                                      "папка, за да не се загуби нищо от нея"));
    // The parent also holds the draft, which keeps the final rename within one directory.
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        return refused(QStringLiteral("папката %1 не може да се създаде").arg(parent));

    // The bank is made beside its folder, so that a fault or a full disk leaves no half bank.
    QTemporaryDir draft(parent + QStringLiteral("/.kvizbor-bank-XXXXXX"));
    if (!draft.isValid())
        return refused(
            QStringLiteral("не може да се пише в папката %1: %2").arg(parent, draft.errorString()));
    QString reason;
    // Does nothing once reason is set, so after a fault the remaining files are skipped.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        return reason.isEmpty() && write_file(draft.filePath(name), bytes, reason);
    };
    const Written_Bank written = written_bank(test, effects, folder);
    for (const auto& [name, bytes] : written.files.files) {
        // For "pictures/a.png" the section is "pictures", which must exist in the draft before the
        // file can be opened.
        if (name.contains(u'/') && !QDir(draft.path()).mkpath(name.section(u'/', 0, -2)))
            reason =
                QStringLiteral("папката %1 не може да се създаде").arg(name.section(u'/', 0, -2));
        write(name, bytes);
    }
    if (!reason.isEmpty())
        return refused(QStringLiteral("банката не може да се запише: ") + reason);

    // The check reads the draft back from disk; its faults then get the target's path, since the
    // draft is deleted on return.
    std::vector<Bank_Error> faults = check_bank(draft.path());
    for (Bank_Error& fault : faults)
        fault.file.replace(draft.path(), folder);
    if (!faults.empty())
        return faults;
    // Only a folder found empty above gets here, and it goes last, after the draft has passed its
    // check.
    if (target.exists() && !QDir(folder).removeRecursively())
        return refused(QStringLiteral("празната папка не може да се замени"));
    if (!QDir().rename(draft.path(), folder))
        return refused(QStringLiteral("банката не може да се премести в папката"));
    // Earlier returns leave auto-removal on, which clears the draft; now it has moved and its old
    // path is no longer ours to delete.
    draft.setAutoRemove(false);
    return {};
}

// Questions and answers count from 1 in the bank, while the vectors filled here count from 0.
Authored_Test authored_from_bank(const Question_Bank& bank)
{
    const Test_Info info = make_test_info(bank);
    Authored_Test test;
    test.subject = bank.item(List_Family::List_awtori, 0, 0);
    test.topic = info.topic;
    test.author = info.author;
    test.Test_Id = bank.item(List_Family::List_awtori, 0, 3); // as written, for a new bank
    for (int item = 0; item < bank.item_count(List_Family::List_awtori, 1); ++item)
        test.instructions.append(bank.item(List_Family::List_awtori, 1, item));
    for (int q = 1; q <= info.Question_Count; ++q) {
        Authored_Question question;
        question.text = bank.item(List_Family::Text_wyp, q, 1);
        const QString key = bank.item(List_Family::Otgowori, 0, q);
        for (int answer = 1; answer <= info.Answer_Count; ++answer) {
            question.answers.append(bank.item(List_Family::Distrak, q, answer));
            // For key "0100", answer 2 reads the character at 1 and is right. A key shorter than
            // the answers gives an empty mid(), hence false, so right stays as long as answers.
            question.right.push_back(key.mid(answer - 1, 1) == u"1");
        }
        question.weight = bank.item(List_Family::Otgowori, 1, q);
        // Starts at 1: item 0 of the list is not taken into the explanation.
        for (int item = 1; item < bank.item_count(List_Family::Text_Opis, q); ++item)
            question.explanation.append(bank.item(List_Family::Text_Opis, q, item));
        if (bank.picture_kind(Picture_Set::Test_GraW, q) > 0)
            question.picture = bank.picture(Picture_Set::Test_GraW, q);
        test.questions.push_back(std::move(question));
    }
    return test;
}

} // namespace kvizbor
