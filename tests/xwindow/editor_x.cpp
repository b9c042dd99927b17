// The real editor window on an X server with Openbox, driven where only a real screen will do:
// a picture file dragged from another program onto the question's picture, a question dragged
// to another place in the list, and Qt's own file dialogs answered from the keyboard to save the
// bank and to make the program. The other fields are filled in as in the offscreen tests.
// Screenshots of every step go to the shots folder (the teacher's guide shows them).
//
//   editor-x WORK SHOTS DRAG_SOURCE PROGRAM BANK_TOOL
// Exits 0 when every check held, 1 with the failures on stderr.

#include "editor_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace kvizbor;

namespace {

int failures = 0;

void check(bool condition, const QString& what)
{
    if (!condition) {
        ++failures;
        std::fprintf(stderr, "editor-x: %s\n", what.toUtf8().constData());
    }
}

// Waits, with the event loop running, until probe holds or the time is up.
bool wait_until(const std::function<bool()>& probe, int milliseconds = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!probe()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Runs a command to its end with the event loop running, so that the window answers the X
// events the command makes.
int run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    wait_until([&] { return process.state() == QProcess::NotRunning; }, 60000);
    return process.exitCode();
}

// The keys for the window $w, sent again while it stays open: a key sent while the window
// manager still moves the focus may go to another window.
QString retried_keys(const QString& keys)
{
    return QStringLiteral("for try in 1 2 3 4 5; do xdotool windowfocus --sync $w; sleep 0.3; ") +
           keys +
           QStringLiteral("; sleep 2; xdotool getwindowname $w >/dev/null 2>&1 || exit 0; "
                          "done; exit 1");
}

// A press at from, a move to to in small steps and a release, as a hand drags: started on its
// own, since a drag inside this program runs an event loop of its own until the drop.
void start_drag(QObject* owner, QPoint from, QPoint to)
{
    QString gesture =
        QStringLiteral("xdotool mousemove %1 %2 mousedown 1").arg(from.x()).arg(from.y());
    for (int step = 1; step <= 12; ++step)
        gesture += QStringLiteral(" && sleep 0.08 && xdotool mousemove %1 %2")
                       .arg(from.x() + (to.x() - from.x()) * step / 12)
                       .arg(from.y() + (to.y() - from.y()) * step / 12);
    gesture += QStringLiteral(" && sleep 0.3 && xdotool mouseup 1");
    auto* process = new QProcess(owner);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral("sh"), {QStringLiteral("-c"), gesture});
}

class Scene {
public:
    Scene(QString shots, Editor_Window& window) : shots_(std::move(shots)), window_(window) {}

    QString shot_path(const QString& name)
    {
        return QStringLiteral("%1/editor-%2-%3.png")
            .arg(shots_)
            .arg(++number_, 2, 10, QChar(u'0'))
            .arg(name);
    }
    void shot(const QString& name)
    {
        QTest::qWait(400); // painted
        run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), shot_path(name)});
    }

    template <typename T> T* get(const QString& name)
    {
        T* widget = window_.findChild<T*>(name);
        if (!widget)
            check(false, QStringLiteral("no control ") + name);
        return widget;
    }

    // Text as typed keys, sent to the field.
    void type(const QString& name, const QString& text)
    {
        QWidget* field = get<QWidget>(name);
        field->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->selectAll();
        else if (auto* box = qobject_cast<QPlainTextEdit*>(field))
            box->selectAll();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(field, Qt::Key_Return);
            for (const QChar c : lines[i]) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &press);
            }
        }
    }

    QPoint centre_of(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    // A question, answers a to c with the one right answer given.
    void write_question(const QString& text, const QStringList& answers, int right,
                        const QString& explanation)
    {
        type(QStringLiteral("question_text"), text);
        for (int a = 0; a < 3; ++a) {
            type(QStringLiteral("answer(%1)").arg(a), answers[a]);
            get<QCheckBox>(QStringLiteral("right(%1)").arg(a))->setChecked(a == right);
        }
        type(QStringLiteral("explanation"), explanation);
    }

    // Answers the file dialog that opens next: waits for it, takes its picture, types the path.
    void answer_file_dialog(const QString& title, const QString& path, const QString& shot_name)
    {
        const QString shot = shot_path(shot_name);
        auto* answer = new QProcess(&window_);
        answer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        answer->start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("w=$(xdotool search --sync --onlyvisible --name \"^$1$\" | head -1) && "
                            "sleep 1 && import -window root \"$3\" && ") +
                 retried_keys(
                     QStringLiteral("xdotool key --clearmodifiers ctrl+a && "
                                    "xdotool type --delay 20 \"$2\" && xdotool key Return")),
             QStringLiteral("sh"), title, path, shot});
    }

private:
    QString shots_;
    Editor_Window& window_;
    int number_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTranslator qt_texts; // the dialogs in Bulgarian, as kvizbor-editor shows them
    if (qt_texts.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);
    if (argc != 6) {
        std::fprintf(stderr, "usage: editor-x WORK SHOTS DRAG_SOURCE PROGRAM BANK_TOOL\n");
        return 2;
    }
    const QStringList arguments = QApplication::arguments();
    const QString work = arguments[1], shots = arguments[2], drag_source = arguments[3];
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QDir().mkpath(shots);

    QTimer::singleShot(150000, [] { // a failure to report, not a hang to time out
        std::fprintf(stderr, "editor-x: gave up after 150 s\n");
        std::_Exit(1);
    });
    QProcess openbox;
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QTest::qWait(1000);

    QFile effects(QStringLiteral(KVIZBOR_SHIPPED_BANK "/effects.txt"));
    effects.open(QIODevice::ReadOnly);
    Dialog_Prompts prompts(nullptr);
    Editor_Window window(prompts,
                         {work + QStringLiteral("/recovery"), work + QStringLiteral("/cache"),
                          arguments[4], effects.readAll()});
    window.setGeometry(0, 0, 1280, 800);
    window.show();
    check(QTest::qWaitForWindowExposed(&window), QStringLiteral("the window was not shown"));
    Scene scene(shots, window);
    scene.shot(QStringLiteral("empty"));

    scene.type(QStringLiteral("subject"), QStringLiteral("География"));
    scene.type(QStringLiteral("topic"), QStringLiteral("Тест на тема „Реки и планини“"));
    scene.type(QStringLiteral("author"), QStringLiteral("Автор на теста: М. Иванова"));
    scene.type(QStringLiteral("test_id"), QStringLiteral("REKI"));
    scene.get<QSpinBox>(QStringLiteral("answer_count"))->setValue(3);
    scene.type(QStringLiteral("question_text"),
               QStringLiteral("Коя е най-дългата река в България?"));
    scene.type(QStringLiteral("answer(0)"), QStringLiteral("Искър"));
    scene.shot(QStringLiteral("faults"));
    scene.write_question(
        QStringLiteral("Коя е най-дългата река в България?"),
        {QStringLiteral("Искър"), QStringLiteral("Марица"), QStringLiteral("Янтра")}, 0,
        QStringLiteral("Верен отговор: Искър\nИскър е дълъг 368 km."));
    const std::vector<std::pair<QString, QStringList>> more = {
        {QStringLiteral("Кой е най-високият връх на Балканския полуостров?"),
         {QStringLiteral("Мусала"), QStringLiteral("Вихрен"), QStringLiteral("Ботев")}},
        {QStringLiteral("В кое море се влива Дунав?"),
         {QStringLiteral("Черно море"), QStringLiteral("Егейско море"),
          QStringLiteral("Адриатическо")}},
        {QStringLiteral("Коя планина е на картината?"),
         {QStringLiteral("Рила"), QStringLiteral("Пирин"), QStringLiteral("Странджа")}},
        {QStringLiteral("През кой град тече Марица?"),
         {QStringLiteral("Пловдив"), QStringLiteral("Русе"), QStringLiteral("Варна")}},
        {QStringLiteral("Най-голямото езеро в България е"),
         {QStringLiteral("Бургаското"), QStringLiteral("Сребърна"), QStringLiteral("Смолянското")}},
    };
    for (const auto& [text, answers] : more) {
        QTest::mouseClick(scene.get<QPushButton>(QStringLiteral("add_question")), Qt::LeftButton);
        scene.write_question(text, answers, 0, QStringLiteral("Верен отговор: ") + answers[0]);
    }

    // A picture file dragged from another program onto the picture of question 4.
    scene.get<QListWidget>(QStringLiteral("questions"))->setCurrentRow(3);
    const QString picture = work + QStringLiteral("/rila.png");
    {
        QImage image(200, 140, QImage::Format_RGB32);
        image.fill(QColor(0x87, 0xce, 0xeb));
        QPainter painter(&image);
        painter.setBrush(QColor(0x55, 0x6b, 0x2f));
        painter.drawPolygon(QPolygon(
            {QPoint(0, 140), QPoint(70, 30), QPoint(120, 90), QPoint(150, 50), QPoint(200, 140)}));
        painter.end();
        image.save(picture, "PNG");
    }
    QProcess source;
    source.start(drag_source, {QStringLiteral("1000"), QStringLiteral("740"),
                               QStringLiteral("file://") + picture});
    check(source.waitForStarted(), QStringLiteral("the drag source did not start"));
    QTest::qWait(1500);
    const QPoint target = scene.centre_of(scene.get<QScrollArea>(QStringLiteral("picture")));
    start_drag(&window, QPoint(1030, 755), target);
    check(wait_until([&] { return !window.test().questions[3].picture.isEmpty(); }),
          QStringLiteral("the dropped picture did not become question 4's"));
    source.kill();
    source.waitForFinished();
    scene.shot(QStringLiteral("picture"));

    // The last question dragged to the top of the list.
    auto* list = scene.get<QListWidget>(QStringLiteral("questions"));
    const QPoint from = list->viewport()->mapToGlobal(list->visualItemRect(list->item(5)).center());
    const QRect first = list->visualItemRect(list->item(0));
    const QPoint to = list->viewport()->mapToGlobal(QPoint(first.center().x(), first.top() + 2));
    start_drag(&window, from, to);
    check(wait_until(
              [&] { return window.test().questions[0].text.startsWith(u"Най-голямото езеро"); }),
          QStringLiteral("the dragged question is not first: ") + window.test().questions[0].text);
    check(window.test().questions[1].text.startsWith(u"Коя е най-дългата"),
          QStringLiteral("the other questions moved"));
    scene.shot(QStringLiteral("reordered"));

    // Saved through Qt's file dialog, answered from the keyboard.
    const QString folder = work + QStringLiteral("/reki");
    scene.answer_file_dialog(QStringLiteral("Запиши банката в нова папка"), folder,
                             QStringLiteral("save-dialog"));
    window.findChild<QAction*>(QStringLiteral("action_save"))->trigger();
    check(window.undo_stack().isClean(), QStringLiteral("the test was not saved"));
    check(run(arguments[5], {QStringLiteral("check"), folder}) == 0,
          QStringLiteral("kvizbor-bank check refuses the saved bank"));

    // The program made through the dialog; the message that says so is answered with Return.
    const QString program = work + QStringLiteral("/reki-test");
    scene.answer_file_dialog(QStringLiteral("Направи програма"), program,
                             QStringLiteral("pack-dialog"));
    auto* answer_message = new QProcess(&window);
    answer_message->start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("w=$(xdotool search --sync --onlyvisible --name \"^$1$\" | head -1) && "
                        "sleep 1 && import -window root \"$2\" && ") +
             retried_keys(QStringLiteral("xdotool key Return")),
         QStringLiteral("sh"), QStringLiteral("Редактор на тестове"),
         scene.shot_path(QStringLiteral("packed"))});
    window.findChild<QAction*>(QStringLiteral("action_pack"))->trigger();
    check(QFile::exists(program), QStringLiteral("no program was made"));
    answer_message->waitForFinished(30000);

    window.close();
    openbox.terminate();
    openbox.waitForFinished();
    return failures == 0 ? 0 : 1;
}
