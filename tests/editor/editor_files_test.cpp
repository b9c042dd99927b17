// The editor's files: the recovery file brings back the whole work, only a dead editor's file
// is offered, and a bank folder opens and saves through the loader and the writer, so that a
// bank saved unchanged is the same bank, byte for byte.

#include "support/qstring_printer.h"

#include "content/bank_files.h"
#include "editor/bank_folders.h"
#include "editor/recovery.h"
#include "editor/test_edits.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

// Exercises the editor's work on disk in temporary folders, from the recovery file to the saved
// bank. The tests share one sample test, and several of them judge a result by its bytes: a folder
// is read into a map and compared with what the writer makes in memory, or with an earlier reading
// of the same folder. Order matters inside each test, since later steps spoil, replace or fail to
// replace the files that earlier ones left.
const QByteArray effects = "[Rev_Graf(0)]\n|1\n";
const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + "a picture";

// Five questions whose texts are easy to damage on the way to disk and back: blanks at either end,
// quotation marks, and an empty line in the middle of an explanation.
Authored_Test sound_test()
{
    Authored_Test test = new_test();
    test.subject = QStringLiteral("Предмет ");
    test.topic = QStringLiteral("Тема");
    test.author = QStringLiteral("Автор");
    test.Test_Id = QStringLiteral("PROBA");
    // The questions that a new test brings along are dropped, so that the loop alone decides how
    // many there are; each one is added at the end, where back() finds it.
    test.questions.clear();
    for (int q = 1; q <= 5; ++q) {
        test = with_new_question(test, test.questions.size());
        Authored_Question& question = test.questions.back();
        question.text = QStringLiteral("Въпрос %1?").arg(q);
        question.answers = {QStringLiteral("да"), QStringLiteral("не"), QStringLiteral("може "),
                            QStringLiteral("\"x\"")};
        // Question 3 gets two right answers, {false, true, true, false}; the others have one. It
        // is also the one at index 2, which gets the picture below.
        question.right = {false, true, q == 3, false};
        question.weight = QStringLiteral("0.5");
        question.explanation = {QStringLiteral("Ред 1"), QString(), QStringLiteral("  ред 3")};
    }
    test.questions[2].picture = png;
    return test;
}

// Keys are paths relative to the folder, so the map can be compared directly with the writer's
// files. Hidden files and subfolders are read too, and a stray file therefore shows up as a
// difference.
std::map<QString, QByteArray> folder_files(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files[QDir(folder).relativeFilePath(file.fileName())] = file.readAll();
    }
    return files;
}

// Two tests count as equal when the writer turns both into the same files; a difference the writer
// does not put into a file goes unnoticed here.
void expect_same(const Authored_Test& a, const Authored_Test& b)
{
    EXPECT_EQ(written_bank(a, effects, {}).files.files, written_bank(b, effects, {}).files.files);
}

} // namespace

TEST(editor_recovery, brings_back_the_whole_work)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    Recovery_File file(folder);
    Unsaved_Work work{sound_test(), effects, QStringLiteral("/a/bank")};
    work.test.questions[4].picture = work.test.questions[2].picture; // kept once
    ASSERT_TRUE(file.write(work));
    const Result<Unsaved_Work> back = read_recovery(file.path());
    ASSERT_TRUE(back) << back.reason().toStdString();
    expect_same(back->test, work.test);
    EXPECT_EQ(back->test.questions[2].picture, png);
    EXPECT_EQ(back->effects, effects);
    EXPECT_EQ(back->folder, work.folder);
    // Questions 3 and 5 hold the same picture, yet a single picture file is expected.
    EXPECT_EQ(QDir(Recovery_File::pictures_of(file.path())).entryList(QDir::Files).size(), 1);
    // The mask keeps just the two read bits, and both must be clear on the folder itself.
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions())
        << "the right answers are the teacher's alone";

    // A file cut short or of another kind does not open; nor one whose picture is gone.
    QFile whole(file.path());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray text = whole.readAll();
    whole.close();
    // In turn: an empty file, one that lost its last five bytes, one with another format name, and
    // one with the right name but none of the work.
    for (const QByteArray& broken :
         {QByteArray(), text.chopped(5), QByteArray("{\"format\":\"x\"}"),
          QByteArray("{\"format\":\"kvizbor-editor recovery 1\"}")}) {
        // Opening for writing empties the file first, so each spoilt text stands alone. The
        // pictures stay in place, which leaves the text as the reason for the failure.
        QFile spoilt(file.path());
        ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly));
        spoilt.write(broken);
        spoilt.close();
        EXPECT_FALSE(read_recovery(file.path()));
    }
    // A good file has to be back before the pictures go, or the next failure would prove nothing
    // about them.
    ASSERT_TRUE(file.write(work));
    QDir(Recovery_File::pictures_of(file.path())).removeRecursively();
    EXPECT_FALSE(read_recovery(file.path()));
    file.discard();
    EXPECT_FALSE(QFile::exists(file.path()));
}

TEST(editor_recovery, only_a_dead_editors_file_is_offered)
{
    QTemporaryDir dir;
    {
        // The inner block ends the live recovery file's object before the folder is listed at the
        // end.
        Recovery_File mine(dir.path());
        ASSERT_TRUE(mine.write(Unsaved_Work{sound_test(), effects, {}}));
        EXPECT_TRUE(abandoned_recoveries(dir.path()).isEmpty()) << "held by a live editor";
        // A killed editor leaves its file and a lock whose process is gone.
        QFile::copy(mine.path(), dir.filePath(QStringLiteral("work-dead.recovery")));
        // The lock bears the recovery file's name with ".lock" added, and holds a process number,
        // a program name and this machine's name, one to a line.
        QFile lock(dir.filePath(QStringLiteral("work-dead.recovery.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999999\nkvizbor-editor\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // Both recovery files lie in the folder now, the live one and the copy; exactly the copy
        // must be listed.
        const QStringList offered = abandoned_recoveries(dir.path());
        ASSERT_EQ(offered, QStringList{dir.filePath(QStringLiteral("work-dead.recovery"))});
        remove_recovery(offered.front());
        mine.discard();
    }
    // Hidden files are listed too, so removing and discarding must have taken the locks along with
    // the recovery files.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(editor_bank_folder, save_replaces_a_bank_and_nothing_else)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("bank"));
    Authored_Test test = sound_test();
    ASSERT_TRUE(save_bank_folder(test, effects, folder).empty());
    // The second version is smaller in places: five questions less the last leave four, answers
    // drop to two, and the picture goes. The resize then copies question 1 to make five again. A
    // file left over from the first save would break the exact comparison below.
    test = with_answer_count(without_question(test, 4), 2);
    test.questions[2].picture.clear();
    test.questions.resize(5, test.questions[0]);
    ASSERT_TRUE(save_bank_folder(test, effects, folder).empty());
    EXPECT_EQ(folder_files(folder), written_bank(test, effects, folder).files.files);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("bank")})
        << "no draft is left beside it";

    Authored_Test faulty = test;
    faulty.questions[1].weight = QStringLiteral("много");
    const std::vector<Bank_Error> faults = save_bank_folder(faulty, effects, folder);
    ASSERT_EQ(faults.size(), 1u);
    // The fault is at index 1, and files are counted from one with two digits, hence q02.
    EXPECT_EQ(faults[0].file, folder + QStringLiteral("/q02.txt"));
    EXPECT_EQ(folder_files(folder), written_bank(test, effects, folder).files.files)
        << "a faulty test leaves the saved bank as it was";

    const QString other = dir.filePath(QStringLiteral("notes"));
    QDir().mkpath(other);
    // The unnamed QFile creates an empty file and closes it at the end of the statement. A folder
    // with such a file is no bank, so saving there must give one error and leave the file alone.
    QFile(other + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(save_bank_folder(test, effects, other).size(), 1u);
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
}

TEST(editor_bank_folder, an_imported_bank_saved_unchanged_is_the_same_bytes)
{
    QTemporaryDir dir;
    const QString gift = dir.filePath(QStringLiteral("ч1.gift"));
    QFile source(gift);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // The questions differ in form: a weight and a title, comments on answers, a general
    // explanation, shared percentages for two right answers, escaped signs and leading blanks.
    // Each "\\" here is a single backslash in the file.
    source.write("// weight: 2\n::a::Кое е вярно? {=Едно ~Две #Не. ~Три}\n\n"
                 "Кое число? {=1 ~2 ~3 ####Верен отговор: 1}\n\nКои? {~%50%а ~%50%б ~%-100%в}\n\n"
                 "Кое? {=x ~y ~z}\n\nЗнаци \\{ \\} \\= ? {=a\\:\\:b ~c ~  d}\n");
    source.close();
    const QString folder = dir.filePath(QStringLiteral("bank"));
    QProcess tool;
    tool.start(QStringLiteral(KVIZBOR_BANK_TOOL),
               {QStringLiteral("import"), gift, QStringLiteral("-o"), folder,
                QStringLiteral("--id"), QStringLiteral("proba_1")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // Read before the editor code saves into this same folder; afterwards the imported bytes would
    // no longer be there to compare.
    const std::map<QString, QByteArray> imported = folder_files(folder);

    const Result<Opened_Bank> opened = open_bank_folder(folder);
    ASSERT_TRUE(opened) << opened.reason().toStdString();
    // Nothing may be reported as hidden from the editor in this bank.
    EXPECT_TRUE(opened->hidden_parts.isEmpty()) << opened->hidden_parts.join(u' ').toStdString();
    ASSERT_TRUE(save_bank_folder(opened->test, opened->effects, folder).empty());
    EXPECT_EQ(folder_files(folder), imported);
}

TEST(editor_bank_folder, opening_tells_what_the_editor_does_not_show)
{
    const Result<Opened_Bank> shipped = open_bank_folder(QStringLiteral(KVIZBOR_SHIPPED_BANK));
    ASSERT_TRUE(shipped) << shipped.reason().toStdString();
    // The shipped bank has its introduction, argument texts and placeholder answers.
    EXPECT_TRUE(shipped->hidden_parts.contains(u"тестът като цяло"));
    EXPECT_TRUE(shipped->hidden_parts.contains(u"въпрос 1"));

    QTemporaryDir dir;
    const Result<Opened_Bank> missing = open_bank_folder(dir.filePath(QStringLiteral("none")));
    // A missing folder must give a reason, not an empty bank.
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.reason().contains(u"не съществува"));
}
