// The preview's folder: the packed program and a training configuration beside it.

#include "editor/preview.h"

#include "config/settings_text.h"
#include "content/authored_test.h"
#include "content/program_file.h"

#include <QDir>

namespace kvizbor {

QString preview_settings(const QString& test_id)
{
    // Only %1 is filled in, so a literal percent sign followed by a digit must not be added to
    // this text. The text has to stay acceptable to parse_settings_text, or prepare_preview fails
    // with the first error it gives.
    return QStringLiteral("test_id = %1\n"
                          "version = 1.36\n"
                          "allow_going_back = 1\n"
                          "move_on_unanswered = 1\n"
                          "show_grade = 1\n"
                          "explanations = 1\n"
                          "training_mode = 1\n"
                          "min_questions = 5\n"
                          "single_answer_buttons = 1\n"
                          "answer_numbering = 7\n"
                          "results_output = 0\n"
                          "50 = Среден (3.00)\n"
                          "65 = Добър (4.00)\n"
                          "80 = Много добър (5.00)\n"
                          "90 = Отличен (6.00)\n")
        .arg(test_id);
}

Result<QString> prepare_preview(const Bank_Files& bank, const QString& program,
                                const QString& test_folder)
{
    // Loading comes first because the test's id is read from the loaded bank, and that id goes
    // into both the settings and the name of the configuration file. A bank that does not load
    // leaves test_folder untouched.
    const std::optional<Question_Bank> loaded = load_bank(bank, nullptr);
    if (!loaded)
        return Failure{QStringLiteral("тестът има грешки")};
    const QString test_id = make_test_info(*loaded).Test_Id;
    const QString packed = QDir(test_folder).filePath(QStringLiteral("kvizbor-opit"));
    // Only the first fault is passed on, as the result carries a single reason. A failure after
    // this step leaves the packed program in test_folder, to go when the caller removes the
    // folder.
    if (const std::vector<Bank_Error> faults = pack_program_file(bank, program, packed);
        !faults.empty())
        return Failure{error_text(faults.front())};
    const Settings_Parse settings = parse_settings_text(preview_settings(test_id).toUtf8());
    if (!settings.ok())
        return Failure{settings.errors.front().text};
    QString reason;
    if (!write_file(QDir(test_folder).filePath(test_id + QStringLiteral(".CFG")),
                    write_config_file(settings.content), reason))
        return Failure{reason};
    return packed;
}

} // namespace kvizbor
