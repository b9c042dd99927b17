// kvizbor-bench-handlers: the window's event handlers timed one call at a time on the real
// window (offscreen, real widgets, a TEST folder under the current folder on a fixed disk), and
// the bank loader. Each figure is the time of the handler alone: what a benchmark does to get
// the window into the state it needs is not timed (manual time).
//
// usage: kvizbor-bench-handlers [Google Benchmark flags]   (bench.py runs it; see bench/README.md)

#include "config/settings_text.h"
#include "content/question_bank.h"
#include "content/shipped_bank.h"
#include "platform/files.h"
#include "platform/services.h"
#include "quiet_services.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

using namespace kvizbor;

namespace {

const QString Seventy_Bank = QStringLiteral(KVIZBOR_SEVENTY_BANK);
// The size of one batch of records, as Write_Results_Records measured it, for its reference.
qint64 records_batch_bytes = 0;

using namespace kvizbor::bench;

using Settings = std::vector<std::pair<int, int>>;

// A registered attempt in a TEST folder of its own, as a student has it after "Въведи".
class Bench_Window {
public:
    Bench_Window(const QString& bank_folder, const QString& name, const Settings& settings)
    {
        Bank_Error error;
        auto bank = load_bank(bank_folder, &error);
        if (!bank)
            qFatal("%s", qPrintable(error_text(error)));
        const Test_Info info = make_test_info(*bank);

        QDir work(QDir::currentPath());
        work.mkpath(name + QStringLiteral("/TEST"));
        folder_ = QDir(work.filePath(name + QStringLiteral("/TEST")));
        Config_Content content = default_content();
        content.texts[0] = info.Test_Id;
        for (const auto& [number, value] : settings)
            content.settings[static_cast<std::size_t>(number)] = static_cast<std::int16_t>(value);
        QFile config(folder_.filePath(info.Test_Id + QStringLiteral(".CFG")));
        if (!config.open(QIODevice::WriteOnly) || config.write(write_config_file(content)) < 0)
            qFatal("cannot write %s", qPrintable(config.fileName()));
        config.close();
        QFile::remove(folder_.filePath(info.Test_Id + QStringLiteral(".0AS"))); // as a teacher does

        QDir::setCurrent(folder_.path());
        window_ = std::make_unique<Test_Nach>(std::move(*bank),
                                              Services{messages_, popups_, end_, now_, 1u}, false);
        window_->Form_Load();
        window_->show_maximised();
        QApplication::processEvents();
        const Main_Controls& c = window_->controls();
        c.Text_Dru[0]->setText(QStringLiteral("Иван Петров"));
        c.klas[0]->setEditText(QStringLiteral("7"));
        c.klas[1]->setEditText(QStringLiteral("10б"));
        c.cmdTest[0]->click();
        QApplication::processEvents();
        QDir::setCurrent(work.path());
        if (window_->ended() || window_->state().counters.Current_Question != 1)
            qFatal("the bench window did not start its attempt");
    }

    Test_Nach& operator*() { return *window_; }
    Test_Nach* operator->() { return window_.get(); }
    const QDir& folder() const { return folder_; }

    // Marks the first answer of the question on screen and moves to the next one.
    void answer_and_move()
    {
        window_->controls().Otgowor_M[1]->click();
        window_->Next_Question();
    }

private:
    Quiet_Messages messages_;
    No_Popups popups_;
    Recorded_End end_;
    Now now_;
    QDir folder_;
    std::unique_ptr<Test_Nach> window_;
};

// The time of one call, for manual timing.
template <typename Call> double seconds_of(Call&& call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The timed calls of one benchmark run. Each is the run's iteration time, and, when
// KVIZBOR_BENCH_CALLS names a file, one line "benchmark microseconds" appended to it at the end
// of the run: bench.py --load takes the median and the 95th percentile of single calls from it,
// where Google Benchmark's aggregates only know the means of whole repetitions.
class Timed_Calls {
public:
    Timed_Calls(benchmark::State& state, QByteArray name) : state_(state), name_(std::move(name)) {}
    Timed_Calls(const Timed_Calls&) = delete;
    Timed_Calls& operator=(const Timed_Calls&) = delete;
    ~Timed_Calls()
    {
        const QString path = qEnvironmentVariable("KVIZBOR_BENCH_CALLS");
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::Append | QIODevice::Text))
            return;
        QByteArray lines;
        for (const double seconds : seconds_)
            lines += name_ + ' ' + QByteArray::number(seconds * 1e6, 'f', 3) + '\n';
        file.write(lines);
    }

    template <typename Call> void time(Call&& call)
    {
        const double seconds = seconds_of(std::forward<Call>(call));
        state_.SetIterationTime(seconds);
        seconds_.push_back(seconds);
    }

private:
    benchmark::State& state_;
    QByteArray name_;
    std::vector<double> seconds_;
};

// Every setting that makes the one-second clock and the moves do their most work.
const Settings busy_attempt = {{6, 1}, {9, 1}, {10, 1}, {13, 1}, {15, 1}, {33, 60}, {40, 3}};

// Keeps the client's resize away from the window, so that the timed Resize moves every control.
class Swallow_Resize final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Resize; }
};

void Resize(benchmark::State& state)
{
    Bench_Window window(compiled_bank_folder, QStringLiteral("resize"), busy_attempt);
    QWidget* client = window->controls().client;
    const std::array<QSize, 2> sizes = {client->size(), client->size() * 3 / 4};
    QWidget* question = window->controls().Text_otg[0];
    Swallow_Resize swallow;
    std::size_t turn = 0;
    Timed_Calls calls(state, "Resize");
    for (auto _ : state) {
        client->installEventFilter(&swallow);
        client->resize(sizes[++turn % 2]);
        client->removeEventFilter(&swallow);
        const QRect before = question->geometry();
        calls.time([&] { window->Resize(); });
        if (question->geometry() == before)
            state.SkipWithError("Resize did not move the controls");
        QApplication::processEvents(); // the frame between two events, not timed
    }
}

void Timer1_Timer(benchmark::State& state)
{
    Bench_Window window(compiled_bank_folder, QStringLiteral("tick"), busy_attempt);
    Timed_Calls calls(state, "Timer1_Timer");
    for (auto _ : state) {
        calls.time([&] { window->Timer1_Timer(); });
        QApplication::processEvents();
    }
}

// Next_Question onto a new question of the 70-question bank; state.range(0) 1: only onto the
// questions with a picture (every tenth), 0: only onto the others.
void Next_Question(benchmark::State& state)
{
    const bool picture = state.range(0) == 1;
    const auto name = QStringLiteral("next");
    auto window = std::make_unique<Bench_Window>(Seventy_Bank, name, busy_attempt);
    Timed_Calls calls(state, picture ? "Next_Question/picture:1" : "Next_Question/picture:0");
    for (auto _ : state) {
        const auto target = [&] { return (*window)->state().counters.Current_Position + 1; };
        while (target() % 10 == 0 ? !picture : picture) {
            if (target() >= 70)
                window = std::make_unique<Bench_Window>(Seventy_Bank, name, busy_attempt);
            else
                window->answer_and_move();
        }
        (*window)->controls().Otgowor_M[1]->click();
        QApplication::processEvents();
        // Even the fastest student reads a question a while before moving on: the window may
        // get the next one ready meanwhile.
        QThread::msleep(100);
        calls.time([&] { (*window)->Next_Question(); });
        QApplication::processEvents();
    }
}

// The tick in which a penalty delay begins: Show_Penalty with its flash of 30000 points.
void Penalty_Flash(benchmark::State& state)
{
    const Settings penalty = {{6, 1}, {7, 1}, {9, 1}, {35, 400}};
    const auto name = QStringLiteral("penalty");
    auto window = std::make_unique<Bench_Window>(Seventy_Bank, name, penalty);
    Timed_Calls calls(state, "Penalty_Flash");
    for (auto _ : state) {
        if ((*window)->state().counters.Max_Reached >= 66)
            window = std::make_unique<Bench_Window>(Seventy_Bank, name, penalty);
        const Attempt_Counters& counters = (*window)->state().counters;
        // Past the last delay: a tick in which none is due ends it.
        window->answer_and_move();
        (*window)->Timer1_Timer();
        while (counters.Max_Reached % 5 != 0)
            window->answer_and_move();
        QApplication::processEvents();
        // Ticks are a second apart, and a fast student still takes a while over five
        // questions: a quarter of a second is what the window has at least to make its flash.
        QThread::msleep(250);
        calls.time([&] { (*window)->Timer1_Timer(); });
        if (counters.Penalty_Start != (*window)->state().Test_Seconds)
            state.SkipWithError("no penalty delay began in the timed tick");
        QApplication::processEvents();
    }
}

// Write_Results_Records of the 70-question bank with arguments: the summary, 70 question lines
// and their argument lines in one append and its sync.
void Write_Results_Records(benchmark::State& state)
{
    Bench_Window window(Seventy_Bank, QStringLiteral("records"), {{6, 1}, {20, 1}, {36, 1}});
    for (int i = 0; i < 12; ++i)
        window.answer_and_move();
    const QString results = window.folder().filePath(QStringLiteral("ARITM7000.CSV"));
    const qint64 header = QFileInfo(results).size();
    qint64 batch = 0;
    Timed_Calls calls(state, "Write_Results_Records");
    for (auto _ : state) {
        QFile::resize(results, header); // the file as the attempt's header left it
        calls.time([&] { window->Write_Results_Records(); });
        batch = QFileInfo(results).size() - header;
    }
    records_batch_bytes = batch;
    state.counters["bytes"] = static_cast<double>(batch);
}

// The reference of the records: as many bytes appended with one write and fdatasync.
void Append_And_Sync(benchmark::State& state)
{
    if (records_batch_bytes == 0) {
        state.SkipWithError("Write_Results_Records runs first and gives the size of a batch");
        return;
    }
    QDir work(QDir::currentPath());
    work.mkpath(QStringLiteral("append/TEST"));
    const QByteArray path = QFile::encodeName(work.filePath(QStringLiteral("append/TEST/RAW.CSV")));
    const QByteArray bytes(records_batch_bytes, 'x');
    Timed_Calls calls(state, "Append_And_Sync");
    for (auto _ : state) {
        ::truncate(path.constData(), 0);
        calls.time([&] {
            const int fd =
                ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 ||
                ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size() ||
                ::fdatasync(fd) != 0)
                state.SkipWithError("the reference append failed");
            ::close(fd);
        });
    }
}

void Load_Bank(benchmark::State& state, const QString& folder, const char* name)
{
    Timed_Calls calls(state, name);
    for (auto _ : state) {
        Bank_Error error;
        std::optional<Question_Bank> bank;
        calls.time([&] { bank = load_bank(folder, &error); });
        if (!bank)
            state.SkipWithError("the bank did not load");
        benchmark::DoNotOptimize(bank);
    }
}

} // namespace

BENCHMARK(Resize)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(Timer1_Timer)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(Next_Question)
    ->ArgName("picture")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(60);
BENCHMARK(Penalty_Flash)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(Write_Results_Records)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(Append_And_Sync)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK_CAPTURE(Load_Bank, seventy, Seventy_Bank, "Load_Bank/seventy")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(Load_Bank, shipped, compiled_bank_folder, "Load_Bank/shipped")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvizbor_init_shipped_bank();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
