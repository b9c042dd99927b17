/*
 * Drives a real main window with scripted services inside a folder of its own per test. SetUp
 * makes that folder current; start() loads the compiled bank, builds the window around the
 * fixture's services and runs Form_Load. Boxes and menus the window then opens land in the two
 * scripted classes, which log them and take their reactions from queues that tests fill
 * beforehand.
 */
#include "window_fixture.h"

#include "content/question_bank.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace kvizbor::testing {

Box_Answer Scripted_Messages::show(const Box_Request& request)
{
    shown.push_back(request);
    const Box_Answer fallback =
        request.style == Box_Style::Yes_No ? Box_Answer::No : Box_Answer::Ok;
    if (answers.empty())
        return fallback;
    const Box_Answer answer = answers.front();
    answers.pop_front();
    // A plain box uses up a queued answer too, though it returns Ok. With one answer queued, an Ok
    // box followed by a Yes_No box leaves the second with the default No.
    return request.style == Box_Style::Yes_No ? answer : Box_Answer::Ok;
}

std::vector<int> Scripted_Messages::codes() const
{
    std::vector<int> result;
    for (const Box_Request& request : shown)
        result.push_back(request.code.value_or(0));
    return result;
}

QAction* Scripted_Popups::popup(QMenu& menu, QPoint)
{
    opened.push_back(menu.objectName());
    if (picks.empty())
        return nullptr;
    // The pick is spent even if no item matches. Submenu items are not searched.
    const QString wanted = picks.front();
    picks.pop_front();
    for (QAction* item : menu.actions()) {
        if (item->objectName() == wanted && item->isVisible() && item->isEnabled()) {
            item->trigger();
            return item;
        }
    }
    return nullptr;
}

void Window_Test::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have slashes in their names: "A/Suite.Case/0" becomes the single folder
    // "A_Suite.Case_0".
    const QString name =
        QStringLiteral("%1.%2").arg(info->test_suite_name(), info->name()).replace(u'/', u'_');
    QDir work(QStringLiteral(KVIZBOR_WORK_FOLDER));
    QDir(work.filePath(name)).removeRecursively();
    ASSERT_TRUE(work.mkpath(name + QStringLiteral("/TEST")));
    folder = QDir(work.filePath(name + QStringLiteral("/TEST")));
    previous_folder_ = QDir::currentPath();
    QDir::setCurrent(folder.path());
}

void Window_Test::TearDown()
{
    // The window goes first, while relative paths still lead into the test folder.
    window.reset();
    QDir::setCurrent(previous_folder_);
}

void Window_Test::write_config(const std::vector<std::pair<int, int>>& settings,
                               const std::vector<Grade_Entry>& grades, const QString& test_id)
{
    Config_Content content = default_content();
    content.texts[0] = test_id;
    // Numbers are not range-checked here, so callers must pass valid indexes.
    for (const auto& [number, value] : settings)
        content.settings[static_cast<std::size_t>(number)] = static_cast<std::int16_t>(value);
    content.grades = grades;
    QFile file(test_path(QStringLiteral("ZX_TEMA5.CFG")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(write_config_file(content));
}

Test_Nach& Window_Test::start()
{
    Bank_Error error;
    auto bank = load_bank(compiled_bank_folder, &error);
    EXPECT_TRUE(bank) << error.text.toStdString();
    window = std::make_unique<Test_Nach>(std::move(*bank),
                                         Services{messages, popups, end, clock, 12345u}, false);
    window->Form_Load();
    // A load that ended the program leaves the window unshown.
    if (!window->ended())
        window->show_maximised();
    return *window;
}

void Window_Test::next_run()
{
    window.reset();
    QFile::remove(test_path(QStringLiteral("ZX_TEMA5.0AS")));
}

void Window_Test::register_student(const QString& name, const QString& number, const QString& klas)
{
    const Main_Controls& c = window->controls();
    c.Text_Dru[0]->setText(name);
    c.klas[0]->setEditText(number);
    c.klas[1]->setEditText(klas);
    c.cmdTest[0]->click();
}

} // namespace kvizbor::testing
