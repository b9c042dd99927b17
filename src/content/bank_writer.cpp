// Writing a test as a bank folder in the format of banks/README.md, and reading a loaded bank
// back into the same shape for the export.

#include "content/authored_test.h"

#include "common/test_limits.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace kvizbor {
namespace {

// One list item: verbatim after "|", or between quotes when it ends with a blank, which many
// editors would drop unseen.
QString item_line(const QString& item)
{
    // "abc " is written as "abc " in quotes, while "abc" becomes |abc and an empty item a lone |.
    if (!item.isEmpty() && item.back().isSpace())
        return u'"' + item + QStringLiteral("\"\n");
    return u'|' + item + u'\n';
}

// Items carry no number in the file: their order is their index, so an empty item must still be
// written to keep the later ones in place.
QString list_section(const QString& name, const QStringList& items)
{
    QString text = u'[' + name + QStringLiteral("]\n");
    for (const QString& item : items)
        text += item_line(item);
    return text + u'\n';
}

QString test_file(const Authored_Test& test)
{
    QString text = QStringLiteral("# Тестът като цяло; форматът е описан в banks/README.md.\n\n"
                                  "# Предмет, тема, автор, код на теста, брой въпроси, брой "
                                  "отговори на въпрос.\n");
    // The first question's answer count is written for the whole test; a test without questions
    // gets 0.
    const qsizetype answers = test.questions.empty() ? 0 : test.questions.front().answers.size();
    text += list_section(QStringLiteral("List_awtori(0)"),
                         {test.subject, test.topic, test.author, test.Test_Id,
                          QString::number(test.questions.size()), QString::number(answers)});
    text += QStringLiteral("# Указания при стартиране.\n");
    text += list_section(QStringLiteral("List_awtori(1)"), test.instructions);
    text += list_section(QStringLiteral("Text_wyp"), {QStringLiteral("Въведение"), test.topic});
    text += list_section(QStringLiteral("Distrak"), {QStringLiteral("Използвана литература")});
    text += list_section(QStringLiteral("Text_Opis"),
                         {QStringLiteral("Информация за материала на теста")});
    // These two sections hold named values, not list items, so they are written out directly
    // instead of through list_section.
    text += QStringLiteral("[Otgowori]\n"
                           "key = \"Ключ: знаци 1 до 6 за отговорите (1 - верен, 0 - неверен), "
                           "знак 7 за аргументацията\"\n"
                           "weight = \"Тежест на въпроса при оценяване\"\n\n"
                           "[Grafika_Spi]\n"
                           "Test_GraW = \"0\"\n"
                           "Test_GraO = \"Картини към обясненията: вид 0 - няма, над 0 - има\"\n");
    return text;
}

QString question_file(const Authored_Question& question, int number)
{
    // The number appears only in this heading; write_bank_folder puts the same number into the
    // file's name.
    QString text = QStringLiteral("# Въпрос %1\n\n").arg(number);
    // The empty first item holds place 0 in each of the three lists, so that the question text is
    // item 1 and answers and explanation start at 1, where authored_from_bank looks for them.
    text += list_section(QStringLiteral("Text_wyp"), {QString(), question.text});
    text += list_section(QStringLiteral("Distrak"), QStringList{QString()} + question.answers);
    text +=
        list_section(QStringLiteral("Text_Opis"), QStringList{QString()} + question.explanation);
    text += QStringLiteral("[Otgowori]\nkey = \"%1\"\nweight = \"%2\"\n\n")
                .arg(answer_key(question.right), question.weight);
    text += QStringLiteral("[Grafika_Spi]\nTest_GraW = \"0\"\nTest_GraO = \"0\"\n");
    return text;
}

} // namespace

bool write_file(const QString& path, const QByteArray& bytes, QString& reason,
                std::optional<QFileDevice::Permissions> permissions)
{
    // QSaveFile writes to a temporary file and puts it in place of path only at commit. If a step
    // before that fails, the chain stops, the temporary file is dropped and a file already at path
    // stays as it was. The permissions are set before commit, so the new file appears with them.
    // reason is changed only on failure.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
        (!permissions || file.setPermissions(*permissions)) && file.commit())
        return true;
    reason = file.errorString();
    return false;
}

// The numbers 1 to 4 are part of the texts, so adding or removing a step means renumbering by
// hand.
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

QString answer_key(const std::vector<bool>& right)
{
    // The key always has Most_Answers + 1 characters. Answers right, wrong, right give a key that
    // begins with 101 and goes on with zeros. The loop stops before the last character, which
    // therefore stays 0, and entries beyond Most_Answers are ignored.
    QString key(Most_Answers + 1, u'0');
    for (std::size_t i = 0; i < right.size() && i < std::size_t(Most_Answers); ++i)
        if (right[i])
            key[qsizetype(i)] = u'1';
    return key;
}

// Builds the bank in a draft folder, checks it there and only then moves it to its place. An empty
// result means success; otherwise the result holds either one refusal or the faults that
// check_bank found. The early returns leave the draft to QTemporaryDir, which deletes it.
std::vector<Bank_Error> write_bank_folder(const Authored_Test& test, const QByteArray& effects,
                                          const QString& given_folder)
{
    const QString folder = QDir::cleanPath(given_folder); // "bank/" names the folder bank
    const QFileInfo target(folder);
    const auto refused = [&](const QString& text) {
        return std::vector<Bank_Error>{Bank_Error{folder, 0, text}};
    };
    // Hidden is added so that a folder holding nothing but hidden files does not count as empty.
    if (target.exists() &&
        (!target.isDir() ||
         !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        return refused(QStringLiteral("папката вече съществува и не е празна: изберете нова "
                                      "папка, за да не се загуби нищо от нея"));
    // Relies on the cleaned path: for "bank/" with its slash, absolutePath would give the folder
    // bank itself, and the draft would be made inside its own target.
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        return refused(QStringLiteral("папката %1 не може да се създаде").arg(parent));

    // The bank is made beside its folder, so that a fault or a full disk leaves no half bank.
    QTemporaryDir draft(parent + QStringLiteral("/.kvizbor-bank-XXXXXX"));
    if (!draft.isValid())
        return refused(
            QStringLiteral("не може да се пише в папката %1: %2").arg(parent, draft.errorString()));
    QString reason;
    // The first failure fills reason, and the writes after it are skipped, so the fault reported
    // is the first one.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        return reason.isEmpty() && write_file(draft.filePath(name), bytes, reason);
    };
    write(QStringLiteral("test.txt"), test_file(test).toUtf8());
    for (std::size_t i = 0; i < test.questions.size(); ++i)
        write(QStringLiteral("q%1.txt").arg(i + 1, 2, 10, QChar(u'0')),
              question_file(test.questions[i], int(i + 1)).toUtf8());
    write(QStringLiteral("effects.txt"), effects);
    if (!reason.isEmpty())
        return refused(QStringLiteral("банката не може да се запише: ") + reason);

    // The check reads the written files back, before anything at the target is touched. Its faults
    // name files in the draft, which is deleted on return, so the paths are changed to where the
    // files would have been.
    std::vector<Bank_Error> faults = check_bank(draft.path());
    for (Bank_Error& fault : faults)
        fault.file.replace(draft.path(), folder);
    if (!faults.empty())
        return faults;
    // Only an empty folder gets this far. It has to go first, as the rename does not replace an
    // existing folder.
    if (target.exists() && !QDir(folder).removeRecursively())
        return refused(QStringLiteral("празната папка не може да се замени"));
    if (!QDir().rename(draft.path(), folder))
        return refused(QStringLiteral("банката не може да се премести в папката"));
    // After the rename the draft's old path is no longer in use, so its destructor has nothing
    // left to remove.
    draft.setAutoRemove(false);
    return {};
}

// The reverse of test_file and question_file, with the bank's lists in place of files.
// Instructions are read from item 0, but question texts, answers and explanations from item 1, as
// place 0 of those lists is the empty item.
Authored_Test authored_from_bank(const Question_Bank& bank)
{
    const Test_Info info = make_test_info(bank);
    Authored_Test test;
    test.subject = bank.item(List_Family::List_awtori, 0, 0);
    test.topic = info.topic;
    test.author = info.author;
    test.Test_Id = info.Test_Id;
    for (int item = 0; item < bank.item_count(List_Family::List_awtori, 1); ++item)
        test.instructions.append(bank.item(List_Family::List_awtori, 1, item));
    // Questions count from 1, and q serves as the list's index for texts and answers but as the
    // item's index for key and weight.
    for (int q = 1; q <= info.Question_Count; ++q) {
        Authored_Question question;
        question.text = bank.item(List_Family::Text_wyp, q, 1);
        const QString key = bank.item(List_Family::Otgowori, 0, q);
        for (int answer = 1; answer <= info.Answer_Count; ++answer) {
            question.answers.append(bank.item(List_Family::Distrak, q, answer));
            // The reverse of answer_key: with four answers, a key that begins with 1010 gives
            // right, wrong, right, wrong. Past the end of a short key mid gives an empty string,
            // so those answers count as wrong.
            question.right.push_back(key.mid(answer - 1, 1) == u"1");
        }
        question.weight = bank.item(List_Family::Otgowori, 1, q);
        for (int item = 1; item < bank.item_count(List_Family::Text_Opis, q); ++item)
            question.explanation.append(bank.item(List_Family::Text_Opis, q, item));
        test.questions.push_back(std::move(question));
    }
    return test;
}

} // namespace kvizbor
