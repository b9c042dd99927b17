// A results write that fails at the end of the test: the box names the file and the reason and
// offers the write again; a retry after the fault is gone writes the records once and whole,
// a refusal leaves the file as it was before the write.

#include "window_fixture.h"

#include "content/question_bank.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

const QString Failed_Write = QStringLiteral("Резултатите не бяха записани във файла");

// Answers every box with its default, and a failed write as the case says, after calling fix.
class Failure_Messages final : public Message_Service {
public:
    Box_Answer show(const Box_Request& request) override
    {
        shown.push_back(request);
        if (!request.text.startsWith(Failed_Write))
            return request.style == Box_Style::Yes_No ? Box_Answer::No : Box_Answer::Ok;
        if (fix)
            fix();
        return retry ? Box_Answer::Yes : Box_Answer::No;
    }
    std::vector<Box_Request> shown;
    std::function<void()> fix;
    bool retry = false;
};

// Only the soft limit moves, so that it can be raised again without privileges.
void limit_file_size(rlim_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

class Fault_Results : public Window_Test {
protected:
    void SetUp() override
    {
        Window_Test::SetUp();
        getrlimit(RLIMIT_FSIZE, &saved_limit_);
        saved_signal_ = std::signal(SIGXFSZ, SIG_IGN); // as the program's own main does
    }
    void TearDown() override
    {
        setrlimit(RLIMIT_FSIZE, &saved_limit_);
        std::signal(SIGXFSZ, saved_signal_);
        Window_Test::TearDown();
    }

    // The results on, the end at the fifth question; the window answers through failures.
    void start_attempt()
    {
        write_config({{6, 1}, {8, 1}, {31, 5}, {36, 1}});
        Bank_Error error;
        auto bank = load_bank(compiled_bank_folder, &error);
        ASSERT_TRUE(bank);
        window = std::make_unique<Test_Nach>(std::move(*bank),
                                             Services{failures, popups, end, clock, 12345u}, false);
        window->Form_Load();
        window->show_maximised();
        register_student();
        for (int i = 1; i <= 4; ++i) {
            window->controls().Otgowor_M[1]->click();
            window->controls().cmdTest[4]->click();
        }
        window->controls().Otgowor_M[1]->click();
    }
    void end_test() { window->controls().cmdTest[4]->click(); }

    QByteArray results() const
    {
        QFile file(test_path(QStringLiteral("ZX_TEMA500.CSV")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Failure_Messages failures;

private:
    rlimit saved_limit_{};
    void (*saved_signal_)(int) = SIG_DFL;
};

// The suite's name carries the prefix of the fault tests in CTest.
using window_fault_results = Fault_Results;

} // namespace

TEST_F(window_fault_results, a_retry_after_the_fault_is_gone_writes_the_records_once)
{
    start_attempt();
    const QByteArray header = results();
    limit_file_size(static_cast<rlim_t>(header.size() + 100));
    failures.retry = true;
    failures.fix = [] { limit_file_size(RLIM_INFINITY); };
    end_test();

    ASSERT_EQ(failures.shown.size(), 1u);
    const QString text = failures.shown[0].text;
    EXPECT_EQ(failures.shown[0].style, Box_Style::Yes_No);
    EXPECT_TRUE(text.contains(test_path(QStringLiteral("ZX_TEMA500.CSV")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("File too large"))) << text.toStdString();
    EXPECT_EQ(end.status, 0);

    const QByteArray file = results();
    ASSERT_TRUE(file.startsWith(header));
    const QList<QByteArray> lines = file.mid(header.size()).split('\n');
    ASSERT_EQ(lines.size(), 1 + 21 + 1); // the summary, 21 question lines, nothing after the last
    EXPECT_TRUE(lines.back().isEmpty());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_TRUE(lines[1].startsWith("ZX_TEMA5,") && lines[21].contains(", 21,"));
}

TEST_F(window_fault_results, a_refused_retry_leaves_the_file_as_before_the_write)
{
    start_attempt();
    const QByteArray header = results();
    limit_file_size(static_cast<rlim_t>(header.size() + 100));
    end_test();

    ASSERT_EQ(failures.shown.size(), 1u);
    EXPECT_TRUE(failures.shown[0].text.startsWith(Failed_Write));
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(results(), header);

    // Lost results leave the empty lock of a broken run: the next start waits for the teacher.
    window.reset();
    EXPECT_EQ(QFileInfo(test_path(QStringLiteral("ZX_TEMA5.0AS"))).size(), 0);
}
