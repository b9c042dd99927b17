#include "window/main_window.h"

#include "grading/results.h"
#include "platform/drive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace kvizbor {
namespace {

// Setting 38: the minimum time between two attempts, in seconds.
qint64 repeat_interval_seconds(std::int16_t repeat_interval)
{
    switch (repeat_interval) {
    case 1: return 2400;
    case 2: return 5400;
    case 3: return 12 * 3600;
    case 4: return 24 * 3600;
    case 5: return 7 * 24 * 3600;
    case 6: return 30 * 24 * 3600;
    default: return 0;
    }
}

} // namespace

void Test_Nach::Check_Drive()
{
    const Drive drive = current_drive();
    state_.Drive_Type = drive.type;
    state_.test_folder = drive.test_folder;
    if (!drive.doubt.isEmpty())
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(drive.doubt));
    if (state_.Drive_Type != Fixed)
        services_.messages.show({std::nullopt, Program_Title, Drive_Warning, Box_Style::Ok_Only});
}

std::uint8_t Test_Nach::ReportFileStatus(const QString& path)
{
    return QFileInfo(path).isFile() ? 0 : 1;
}

void Test_Nach::Check_Lock()
{
    const QString file = real_path(state_.Lock_Path);
    // A link is not judged by what it points to: Create_Lock refuses it.
    if (ReportFileStatus(file) != 0 || QFileInfo(file).isSymLink())
        return;
    // The line of a finished run is replaced by Create_Lock, in one step with taking the lock.
    if (QFileInfo(file).size() == 0)
        return Fatal_Stop(10);
}

void Test_Nach::Create_Lock()
{
    if (state_.Drive_Type != Fixed)
        return;
    const QString file = real_path(state_.Lock_Path);
    const Lock_File::Outcome outcome = lock_.create(file);
    if (outcome == Lock_File::Outcome::Run_In_Progress)
        return Fatal_Stop(10); // another copy started at the same moment and won
    if (outcome == Lock_File::Outcome::Failed)
        lock_failure(lock_.failure_reason());
}

void Test_Nach::Sync_Lock_Folder()
{
    if (ended_)
        return;
    if (const Result<> synced = lock_.sync_folder(); !synced)
        lock_failure(synced.reason());
}

void Test_Nach::lock_failure(const QString& reason)
{
    const QString file = real_path(state_.Lock_Path);
    const QString text = lock_failure_text(QDir::toNativeSeparators(file), reason,
                                           QDir::toNativeSeparators(state_.test_folder));
    services_.messages.show({std::nullopt, Catalogue_Title, text, Box_Style::Stop});
    end_program(Lock_Failure_Status);
}

void Test_Nach::lock_end_failure(const QString& reason)
{
    const QString file = QDir::toNativeSeparators(real_path(state_.Lock_Path));
    std::fprintf(stderr, "kvizbor: %s: %s\n", qPrintable(file), qPrintable(reason));
    services_.messages.show(
        {std::nullopt, Catalogue_Title, lock_end_failure_text(file, reason), Box_Style::Stop});
}

void Test_Nach::Check_Repeat_Interval()
{
    if (state_.settings[setting::results_output] > 0) {
        Build_Results_Path();
        repair_results_file();
    }
    const qint64 interval = repeat_interval_seconds(state_.settings[setting::repeat_interval]);
    if (interval == 0)
        return;
    const QString file = real_path(state_.Results_Path);
    if (ReportFileStatus(file) != 0)
        return;
    const qint64 age = services_.clock.now().toSecsSinceEpoch() -
                       QFileInfo(file).lastModified().toSecsSinceEpoch();
    if (age < interval)
        Fatal_Stop(20);
}

void Test_Nach::Build_Results_Path()
{
    const auto name = results_file_name(state_.info.Test_Id, state_.settings);
    state_.Results_Path = name ? QStringLiteral("\\TEST\\") + *name : QString();
}

void Test_Nach::mnuKrajtest_Click()
{
    if (state_.Argument_Flag != 0 && !c_.Text_otg[7]->isReadOnly())
        bank_.set_argument(state_.counters.Current_Question, box_text(c_.Text_otg[7]));
    Confirm_Exit();
}

void Test_Nach::Confirm_Exit()
{
    if (Greska_Otgowor1(2) != QStringLiteral("Yes"))
        return;
    // The results reach the disk before the lock file goes, so that a kill in between still
    // leaves the empty lock file of a broken run, never a registered attempt without a trace.
    if (state_.settings[setting::results_output] > 0)
        Write_Results_Records();
    int status = 0;
    if (state_.Drive_Type == Fixed && !state_.results_lost) {
        if (const Result<> removed = lock_.remove(); !removed) {
            lock_end_failure(removed.reason());
            status = Lock_Failure_Status;
        }
    }
    end_program(status);
}

void Test_Nach::Finish_Program()
{
    if (state_.settings[setting::results_output] > 0)
        Write_Results_Records();
    end_program(0);
}

} // namespace kvizbor
