#include "window/main_window.h"

#include "config/config_file.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kvizbor {
namespace {

constexpr std::chrono::seconds Config_Lock_Patience{3};

} // namespace

void Test_Nach::Check_Config_File(const QString& path)
{
    const QString file = real_path(path);
    if (ReportFileStatus(file) != 0 || !config_length_usable(QFileInfo(file).size()))
        Fatal_Stop(1);
}

void Test_Nach::Read_Config(const QString& path)
{
    QFile file(real_path(path));
    // A file that cannot be read stops the start, so that an I/O error never runs the test on
    // the defaults, without results.
    if (!file.open(QIODevice::ReadOnly))
        return Fatal_Stop(1);
    // Nobody else writes the file while it is read. A program that keeps it locked for longer
    // than a moment is stopped at like a damaged file, so the student is never left waiting.
    if (const Result<> locked = lock_exclusive(file.handle(), Config_Lock_Patience); !locked) {
        std::fprintf(stderr, "kvizbor: %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(locked.reason()));
        return Fatal_Stop(1);
    }
    const QByteArray content = file.readAll();
    const bool read_whole = file.error() == QFileDevice::NoError;
    file.close();
    if (!read_whole || !config_length_usable(content.size()))
        return Fatal_Stop(1); // changed since Check_Config_File looked

    const Config_Data config = read_config_records(content, state_.info.Test_Id);
    if (config.damaged)
        return Fatal_Stop(1);
    state_.settings = config.settings;
    state_.Config_Texts = config.texts;
    state_.scale = config.scale;
    state_.Min_Questions = Compute_Min_Questions(state_.settings, state_.info.Question_Count);
    if (config.Mismatch_Code != 0)
        return Fatal_Stop(config.Mismatch_Code);

    apply_corrections(state_.settings, state_.Drive_Type);
    if (state_.settings[setting::colour_font_menu] < 1)
        c_.mnu_cwiat_fint->setEnabled(false);
    if (state_.settings[setting::results_output] > 0)
        Check_Repeat_Interval();
}

} // namespace kvizbor
