// The real editor window, driven as a teacher drives it: a test of six questions with a picture
// written from an empty window, reordered, undone and redone, saved and packed; the saved bank
// passes kvizbor-bank check and the packed program, run through the driver, shows what was
// typed. Faults stand beside their fields and block packing; unsaved work comes back after a
// crash, and closing with unsaved work asks.

#include "editor_window_fixture.h"

#include "config/settings_text.h"
#include "content/bank_files.h"
#include "editor/bank_folders.h"
#include "editor/bank_hold.h"
#include "editor/recovery.h"
#include "editor/test_edits.h"

#include "support/qstring_printer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QSysInfo>
#include <QTest>

#include <functional>
#include <set>

using namespace kvizbor;

// The suite's name, which every CTest name of the folder begins with.
using editor_window = Editor_Fixture;

namespace {

struct Typed_Question {
    QString text;
    QStringList answers;
    std::vector<bool> right;
    QString weight;
    QString explanation;
};

const Typed_Question typed[6] = {
    {QStringLiteral("Колко е 2 + 2?"),
     {u"3"_qs, u"4"_qs, u"5"_qs},
     {false, true, false},
     u"1"_qs,
     u"Верен отговор: 4\nЗащото 2 + 2 = 4."_qs},
    {QStringLiteral("Коя фигура е на картината?"),
     {u"кръг"_qs, u"квадрат"_qs, u"триъгълник"_qs},
     {false, true, false},
     u"2"_qs,
     u"Верен отговор: квадрат"_qs},
    {QStringLiteral("Кои числа са четни?"),
     {u"2"_qs, u"3"_qs, u"8"_qs},
     {true, false, true},
     u"0.5"_qs,
     {}},
    {QStringLiteral("Столицата на България е"),
     {u"Пловдив"_qs, u"  София"_qs, u"Варна"_qs},
     {false, true, false},
     u"1"_qs,
     u"Верен отговор: София"_qs},
    {QStringLiteral("Кое е просто число?"),
     {u"9"_qs, u"15"_qs, u"7"_qs},
     {false, false, true},
     u"1"_qs,
     {}},
    {QStringLiteral("Най-дългата река е"),
     {u"Дунав"_qs, u"Нил"_qs, u"Искър"_qs},
     {false, true, false},
     u"1.5"_qs,
     {}},
};

QByteArray picture_file(const QString& path)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    EXPECT_TRUE(image.save(path, "PNG"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Runs the driver on the packed program in a TEST folder of its own: the student registers and
// goes through every question; gives the state after registration and after each move.
std::vector<QJsonObject> drive_through(const QString& program, const QString& work,
                                       const QString& test_id, int questions)
{
    const QString folder = work + QStringLiteral("/drive/TEST");
    QDir().mkpath(folder);
    const Settings_Parse settings = parse_settings_text(
        QStringLiteral("test_id = %1\nallow_going_back = 1\nmove_on_unanswered = 1\n"
                       "results_output = 0\n")
            .arg(test_id)
            .toUtf8());
    EXPECT_TRUE(settings.ok());
    QFile cfg(folder + u'/' + test_id + QStringLiteral(".CFG"));
    EXPECT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(write_config_file(settings.content));
    cfg.close();
    QString script = QStringLiteral("start\ntype Text_Dru(0) Ана\ntype klas(0) 3\ntype klas(1) "
                                    "7а\nclick cmdTest(0)\nstate\n");
    for (int q = 1; q < questions; ++q)
        script += QStringLiteral("click cmdTest(4)\nstate\n");
    QProcess drive;
    drive.setWorkingDirectory(folder);
    drive.start(QStringLiteral(KVIZBOR_DRIVE), {QStringLiteral("--bank"), program});
    drive.write(script.toUtf8() + "quit\n");
    drive.closeWriteChannel();
    EXPECT_TRUE(drive.waitForFinished(60000));
    std::vector<QJsonObject> states;
    for (const QByteArray& line : drive.readAllStandardOutput().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event[u"event"].toString() == u"state")
            states.push_back(event);
        else if (!line.isEmpty())
            ADD_FAILURE() << line.toStdString();
    }
    return states;
}

QString control_text(const QJsonObject& state, const QString& name)
{
    return state[u"controls"][name][u"text"].toString();
}

// A test of five questions alike, as few as a test may have.
Authored_Test small_test(const QString& topic)
{
    Authored_Test test = with_answer_count(new_test(), 2);
    test.subject = QStringLiteral("Предмет");
    test.topic = topic;
    test.author = QStringLiteral("Автор");
    test.Test_Id = QStringLiteral("EDNO");
    test.questions.front().text = QStringLiteral("Въпрос?");
    test.questions.front().answers = {u"да"_qs, u"не"_qs};
    test.questions.front().right = {true, false};
    test.questions.resize(5, test.questions.front());
    return test;
}

} // namespace

TEST_F(editor_window, a_teacher_writes_a_test_of_six_questions_and_packs_it)
{
    type(QStringLiteral("subject"), QStringLiteral("География"));
    type(QStringLiteral("topic"), QStringLiteral("Тест на тема „Всичко по малко“"));
    type(QStringLiteral("author"), QStringLiteral("Автор: М. Иванова"));
    type(QStringLiteral("test_id"), QStringLiteral("VSICHKO"));
    get<QSpinBox>(QStringLiteral("answer_count"))->setFocus();
    QTest::keyClick(get<QSpinBox>(QStringLiteral("answer_count")), Qt::Key_Down);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(u"по 3 отговора"));

    const QString picture = path(QStringLiteral("figure.png"));
    const QByteArray picture_bytes = picture_file(picture);
    // The questions are written in another order, then put right: the last one first.
    const int written_order[6] = {5, 0, 1, 2, 3, 4};
    for (int step = 0; step < 6; ++step) {
        if (step > 0)
            QTest::mouseClick(get<QPushButton>(QStringLiteral("add_question")), Qt::LeftButton);
        const Typed_Question& q = typed[written_order[step]];
        type(QStringLiteral("question_text"), q.text);
        for (int a = 0; a < 3; ++a) {
            type(QStringLiteral("answer(%1)").arg(a), q.answers[a]);
            if (q.right[std::size_t(a)])
                QTest::mouseClick(get<QCheckBox>(QStringLiteral("right(%1)").arg(a)),
                                  Qt::LeftButton);
        }
        type(QStringLiteral("weight"), q.weight);
        type(QStringLiteral("explanation"), q.explanation);
        if (written_order[step] == 1) {
            prompts.choices.push_back(picture);
            QTest::mouseClick(get<QPushButton>(QStringLiteral("choose_picture")), Qt::LeftButton);
        }
    }
    ASSERT_EQ(window->test().questions.size(), 6u);
    EXPECT_EQ(window->test().questions[0].text, typed[5].text);
    EXPECT_TRUE(window->marks().empty()) << marks_at(window->marks(), {}).toStdString();

    // The first question moves down to the end: five steps of "Надолу".
    get<QListWidget>(QStringLiteral("questions"))->setCurrentRow(0);
    for (int step = 0; step < 5; ++step)
        QTest::mouseClick(get<QPushButton>(QStringLiteral("move_down")), Qt::LeftButton);
    for (int q = 0; q < 6; ++q)
        EXPECT_EQ(window->test().questions[std::size_t(q)].text, typed[q].text) << q;

    // Undo takes back the moves one by one, and the typing into a field as one step; redo
    // brings all back.
    const Authored_Test done = window->test();
    for (int step = 0; step < 5; ++step)
        QTest::keySequence(window.get(), QKeySequence::Undo);
    EXPECT_EQ(window->test().questions[0].text, typed[5].text);
    for (int step = 0; step < 5; ++step)
        QTest::keySequence(window.get(), QKeySequence::Redo);
    EXPECT_EQ(written_bank(window->test(), {}, {}).files.files,
              written_bank(done, {}, {}).files.files);
    get<QListWidget>(QStringLiteral("questions"))->setCurrentRow(2);
    type(QStringLiteral("weight"), QStringLiteral("175"));
    EXPECT_EQ(window->test().questions[2].weight, u"175");
    QTest::keySequence(get<QWidget>(QStringLiteral("weight")), QKeySequence::Undo);
    EXPECT_EQ(window->test().questions[2].weight, u"0.5") << "the field's typing is one step";
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("weight"))->text(), u"0.5");
    QTest::keySequence(window.get(), QKeySequence::Redo);
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("weight"))->text(), u"175");
    QTest::keySequence(window.get(), QKeySequence::Undo);
    EXPECT_EQ(written_bank(window->test(), {}, {}).files.files,
              written_bank(done, {}, {}).files.files);
    EXPECT_EQ(window->test().questions[1].picture, picture_bytes);

    // Saved as a bank folder that kvizbor-bank check accepts.
    const QString folder = path(QStringLiteral("vsichko"));
    prompts.choices.push_back(folder);
    action(QStringLiteral("action_save"))->trigger();
    EXPECT_TRUE(window->undo_stack().isClean());
    QProcess check;
    check.start(QStringLiteral(KVIZBOR_BANK_TOOL), {QStringLiteral("check"), folder});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();

    // Packed, and run as the student sees it.
    const QString program = path(QStringLiteral("vsichko-test"));
    prompts.choices.push_back(program);
    ASSERT_TRUE(action(QStringLiteral("action_pack"))->isEnabled());
    action(QStringLiteral("action_pack"))->trigger();
    ASSERT_FALSE(prompts.told.isEmpty());
    EXPECT_TRUE(prompts.told.back().contains(u"програмата носи теста VSICHKO (6 въпроса)"))
        << prompts.told.back().toStdString();
    const std::vector<QJsonObject> states = drive_through(program, work->path(), u"VSICHKO"_qs, 6);
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[0][u"caption"].toString(), u"Тест на тема „Всичко по малко“");
    for (int q = 0; q < 6; ++q) {
        SCOPED_TRACE(q + 1);
        const QJsonObject& state = states[std::size_t(q)];
        EXPECT_TRUE(control_text(state, u"Text_otg(0)"_qs).endsWith(typed[q].text))
            << control_text(state, u"Text_otg(0)"_qs).toStdString();
        // An answer box holds the answer after the program's blanks.
        for (int a = 0; a < 3; ++a) {
            const QString shown = control_text(state, QStringLiteral("Text_otg(%1)").arg(a + 1));
            EXPECT_TRUE(shown.endsWith(typed[q].answers[a]) &&
                        shown.chopped(typed[q].answers[a].size()).trimmed().isEmpty())
                << shown.toStdString();
        }
        EXPECT_EQ(state[u"vars"][u"Picture_Mode"].toInt(), q == 1 ? 1 : 0);
    }
}

TEST_F(editor_window, unsaved_work_comes_back_after_a_crash)
{
    type(QStringLiteral("topic"), QStringLiteral("Тема за възстановяване"));
    type(QStringLiteral("answer(1)"), QStringLiteral("втори"));
    const QString recovery = window->recovery_path(); // written after each change
    const Result<Unsaved_Work> kept = read_recovery(recovery);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->test.questions[0].answers[1], u"втори");

    window.reset(); // no close, no question: as a crash leaves it
    ASSERT_TRUE(QFile::exists(recovery));
    prompts.replies.push_back(Reply::Yes);
    restart();
    window->offer_recovery();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(window->test().topic, u"Тема за възстановяване");
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("answer(1)"))->text(), u"втори");
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_FALSE(QFile::exists(recovery)) << "offered once";

    // Closing asks: Отказ keeps the window and its work, Не closes and leaves nothing behind.
    prompts.replies.push_back(Reply::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    const QString own = window->recovery_path();
    EXPECT_TRUE(QFile::exists(own));
    prompts.replies.push_back(Reply::No);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(QFile::exists(own));
    window.reset();
    restart();
    window->offer_recovery();
    EXPECT_EQ(prompts.asked.size(), 3) << "nothing more was offered";
}

TEST_F(editor_window, the_preview_runs_the_real_test_in_a_private_folder)
{
    const QString folder = path(QStringLiteral("bank"));
    Authored_Test test = small_test(u"Опит"_qs);
    test.subject = QStringLiteral("Предмет ");
    test.Test_Id = QStringLiteral("OPIT");
    ASSERT_TRUE(save_bank_folder(test, places.effects, folder).empty());
    ASSERT_TRUE(window->open_folder(folder));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    action(QStringLiteral("action_try"))->trigger();
    ASSERT_NE(window->preview(), nullptr) << prompts.told.join(u'\n').toStdString();
    QProcess* preview = window->preview();
    const QString test_folder = preview->workingDirectory();
    EXPECT_TRUE(test_folder.startsWith(places.preview_folder)) << test_folder.toStdString();
    EXPECT_TRUE(QFile::exists(test_folder + QStringLiteral("/OPIT.CFG")));
    EXPECT_FALSE(window->centralWidget()->isEnabled()) << "the editor waits for the preview";
    EXPECT_FALSE(action(QStringLiteral("action_try"))->isEnabled());
    // The test window takes its lock in the private folder, none in the bank's.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(test_folder + QStringLiteral("/OPIT.0AS")), 30000);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.0AS")}).isEmpty());

    preview->kill(); // as the student's window closing
    QTRY_VERIFY_WITH_TIMEOUT(window->preview() == nullptr, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(test_folder), 10000);
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("action_try"))->isEnabled());
}

// Every control a teacher can reach has a name a screen reader reads out, in Bulgarian.
TEST_F(editor_window, every_control_has_an_accessible_name)
{
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(window.get()) ||
            control->objectName().startsWith(u"qt_"))
            continue;
        if (qobject_cast<QAbstractScrollArea*>(control->parentWidget()))
            continue; // the viewport of a list or a text box: the box itself is named
        EXPECT_FALSE(control->accessibleName().isEmpty())
            << control->metaObject()->className() << " " << control->objectName().toStdString();
    }
}

// Alt and the underlined letter go to one field or button each (no letter is given twice), and
// Tab reaches every one.
TEST_F(editor_window, every_control_is_reached_from_the_keyboard)
{
    std::map<QChar, QString> taken;
    const auto take = [&](const QString& text) {
        const qsizetype at = text.indexOf(u'&');
        if (at < 0 || at + 1 >= text.size())
            return;
        const QChar letter = text[at + 1].toLower();
        EXPECT_FALSE(taken.contains(letter))
            << text.toStdString() << " and " << taken[letter].toStdString();
        taken[letter] = text;
    };
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() != nullptr)
            take(label->text());
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        take(button->text());

    // From the keyboard alone: Tab reaches every field and button of the form.
    std::set<QString> reached;
    get<QWidget>(QStringLiteral("subject"))->setFocus();
    for (int press = 0; press < 80; ++press) {
        reached.insert(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* name :
         {"subject",        "topic",         "author",        "test_id",       "instructions",
          "answer_count",   "questions",     "add_question",  "copy_question", "remove_question",
          "move_up",        "move_down",     "question_text", "answer(0)",     "right(0)",
          "answer(3)",      "right(3)",      "weight",        "explanation",   "picture",
          "choose_picture", "remove_picture"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(name))) << name;
}

// A GIFT file comes in through the menu as unsaved work, and goes out as GIFT again.
TEST_F(editor_window, questions_come_in_and_go_out_as_gift)
{
    const QString gift = path(QStringLiteral("drobi.gift"));
    QFile source(gift);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    for (int q = 1; q <= 5; ++q)
        source.write(QStringLiteral("Колко е %1 + 1? {=%2 ~0 ~10}\n\n").arg(q).arg(q + 1).toUtf8());
    source.close();
    prompts.choices.push_back(gift);
    action(QStringLiteral("action_import"))->trigger();
    ASSERT_EQ(window->test().questions.size(), 5u) << prompts.told.join(u'\n').toStdString();
    EXPECT_EQ(window->test().questions[2].answers, (QStringList{u"4"_qs, u"0"_qs, u"10"_qs}));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->marks().empty());

    const QString out = path(QStringLiteral("out.gift"));
    prompts.choices.push_back(out);
    action(QStringLiteral("action_export"))->trigger();
    QFile exported(out);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(exported.readAll()), gift_text(window->test()));
}

TEST_F(editor_window, two_editors_never_have_one_bank_open)
{
    // Saving replaces the folder whole: a second editor on it would throw away the first's work.
    const QString folder = path(QStringLiteral("bank"));
    ASSERT_TRUE(save_bank_folder(small_test(u"Първи редактор"_qs), places.effects, folder).empty());
    ASSERT_TRUE(window->open_folder(folder));

    Scripted_Prompts other_prompts;
    Editor_Places other_places = places;
    other_places.recovery_folder = path(QStringLiteral("other-recovery"));
    Editor_Window other(other_prompts, other_places);
    // Through another spelling of the same folder too.
    for (const QString& spelling : {folder, folder + QStringLiteral("/../bank/")}) {
        EXPECT_FALSE(other.open_folder(spelling));
        ASSERT_FALSE(other_prompts.told.isEmpty());
        EXPECT_TRUE(other_prompts.told.back().contains(u"отворена в друг редактор"))
            << other_prompts.told.back().toStdString();
    }
    EXPECT_EQ(other.test().topic, QString()) << "the refused bank is not shown";

    // Saving another test over it is refused and leaves the bank as the first editor has it.
    const auto bank_text = [&] {
        QFile file(folder + QStringLiteral("/test.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bank_text();
    ASSERT_FALSE(before.isEmpty());
    other_prompts.choices.push_back(folder);
    other.findChild<QAction*>(QStringLiteral("action_save_as"))->trigger();
    EXPECT_TRUE(other_prompts.told.back().startsWith(u"Банката не е записана"));
    EXPECT_EQ(bank_text(), before);

    // Once the first editor leaves the bank, the second opens it.
    action(QStringLiteral("action_new"))->trigger();
    ASSERT_TRUE(other.open_folder(folder)) << other_prompts.told.join(u'\n').toStdString();
    EXPECT_EQ(other.test().topic, u"Първи редактор");
    other_prompts.replies.push_back(Reply::No);
    other.close();
}

TEST_F(editor_window, the_bank_of_an_editor_that_died_opens)
{
    const QString folder = path(QStringLiteral("bank"));
    ASSERT_TRUE(save_bank_folder(small_test(u"Тема"_qs), places.effects, folder).empty());
    // The lock a killed editor leaves: its process is gone.
    QFile lock(bank_hold_path(folder));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("4194305\nkvizbor-editor\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    EXPECT_TRUE(window->open_folder(folder)) << prompts.told.join(u'\n').toStdString();
}
