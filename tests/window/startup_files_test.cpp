// The files the start looks at before the window opens: a configuration file that another
// program keeps locked, and the results file that a journal repairs.

#include "window_fixture.h"

#include "platform/files.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

class window_startup_files : public Window_Test {
protected:
    QString results() const { return test_path(QStringLiteral("ZX_TEMA507.CSV")); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The journal of a batch for the results file as it is now, at start.
    QByteArray journal_of(qint64 start, QByteArrayView batch) const
    {
        struct stat status {};
        ::stat(QFile::encodeName(results()).constData(), &status);
        return journal_bytes({quint64(status.st_dev), quint64(status.st_ino), start}, batch);
    }
    // The earlier attempt's file, last written minutes before the start, with the journal of
    // a header that a kill stopped before any of it reached the file.
    void killed_before_the_header(int minutes)
    {
        write(results(), "earlier attempt\r\n");
        write(journal_path(results()), journal_of(17, "header of the killed run\r\n"));
        QFile file(results());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(clock.moment.addSecs(-60 * minutes),
                                     QFileDevice::FileModificationTime));
    }
};

// Another process holds an exclusive lock on the configuration file for as long as it lives.
class Held_Lock {
public:
    explicit Held_Lock(const QString& path)
    {
        holder_.start(QStringLiteral("flock"), {QStringLiteral("-x"), path, QStringLiteral("-c"),
                                                QStringLiteral("echo held; exec sleep 120")});
        const QDeadlineTimer deadline(30000);
        while (!holder_.canReadLine() && holder_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            holder_.waitForReadyRead(100);
    }
    ~Held_Lock()
    {
        holder_.kill();
        holder_.waitForFinished();
    }
    bool held() { return holder_.readLine().trimmed() == "held"; }

private:
    QProcess holder_;
};

} // namespace

TEST_F(window_startup_files, a_configuration_locked_by_another_program_stops_in_bounded_time)
{
    write_config({});
    Held_Lock lock(test_path(QStringLiteral("ZX_TEMA5.CFG")));
    ASSERT_TRUE(lock.held());
    QElapsedTimer waited;
    waited.start();
    start();
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(messages.codes(), std::vector<int>{1});
    EXPECT_LT(waited.elapsed(), 60000); // bounded, well below a test's timeout even under load
}

// The repeat interval counts from the last attempt's write, not from the repair that finishes
// a killed run's batch at this start: the start after the kill meets the lock of the broken run.
TEST_F(window_startup_files, the_repeat_interval_counts_from_the_last_write_not_from_a_repair)
{
    struct Case {
        const char* name;
        bool broken_run_lock;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"the killed run's lock is there", true, {10}},
        {"the lock was cleared by the teacher", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_config({{36, 1}, {32, 7}, {38, 1}}); // 40 minutes between two attempts
        killed_before_the_header(50);
        if (c.broken_run_lock)
            write(test_path(QStringLiteral("ZX_TEMA5.0AS")), {});
        const QDateTime written = QFileInfo(results()).lastModified();
        messages.shown.clear();
        start();
        EXPECT_EQ(messages.codes(), c.codes);
        EXPECT_EQ(QFileInfo(results()).lastModified(), written);
        EXPECT_FALSE(QFileInfo::exists(journal_path(results())));
        next_run();
    }
}

// A journal beside the results file that is not its own is kept aside, the results file stays
// as it was, the student is told (naming both files) and goes on.
TEST_F(window_startup_files, a_journal_that_is_not_the_files_own_is_kept_aside_and_told)
{
    write_config({{36, 1}, {32, 7}});
    const QByteArray earlier("earlier attempt\r\n");
    write(results(), earlier);
    write(journal_path(results()), journal_of(3, "forged attempt\r\n"));
    start();
    EXPECT_FALSE(end.status);
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(results()))) << text.toStdString();
    EXPECT_TRUE(
        text.contains(QDir::toNativeSeparators(journal_path(results()) + QStringLiteral(".1"))))
        << text.toStdString();
    QFile file(results());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    EXPECT_FALSE(QFileInfo::exists(journal_path(results())));
}
