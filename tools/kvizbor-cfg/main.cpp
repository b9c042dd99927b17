// kvizbor-cfg: the teacher's tool for configuration files. It turns a commented settings text
// into the binary file the program reads, and shows such a file as text again. It never leaves
// a half-written file behind: the file is written beside its final name and renamed. It speaks
// Bulgarian, like the program; the setting names stay as they are in the text.

#include "config/config_file.h"
#include "config/settings_text.h"
#include "content/question_bank.h"
#include "content/shipped_bank.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace kvizbor;

// Converts a test's settings between text and the binary configuration file, in three commands
// that main picks by name and number of arguments. init formats a default content, write parses
// text and saves it, and show decodes a file and formats it again, so all three meet in
// Config_Content. Settings text goes to stdout and messages go to stderr, which keeps redirected
// output usable. Errors end a command with status 1, while warnings are printed and the work goes
// on.
constexpr char usage[] =
    "Употреба:\n"
    "  kvizbor-cfg init [КОД_НА_ТЕСТА]   извежда текст с всички настройки, обяснени в бележки\n"
    "  kvizbor-cfg write НАСТРОЙКИ CFG   записва конфигурационния файл CFG по текста НАСТРОЙКИ\n"
    "                                    („-“ вместо НАСТРОЙКИ чете стандартния вход)\n"
    "  kvizbor-cfg show CFG              извежда конфигурационния файл CFG като текст\n"
    "  kvizbor-cfg --help                извежда тази помощ\n"
    "Ръководството за учителя: /usr/share/doc/kvizbor/teacher.md, раздел 4.\n";

// Adds no line end, unlike complain. The byte count is passed along, so the output does not stop
// at a zero byte.
void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

void complain(const QString& text)
{
    print(stderr, QStringLiteral("kvizbor-cfg: ") + text + u'\n');
}

// Output to stdout is buffered, so a full disk or a closed pipe may show only at the flush.
// Commands that print a result return through here, so that a lost result does not end with status
// 0.
int finish_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        complain(QStringLiteral("стандартният изход не може да се пише"));
        return 1;
    }
    return 0;
}

// "FILE:LINE: kind: text", or "FILE: kind: text" for the whole file; kind is "грешка" or
// "предупреждение".
void report(const QString& file, const Settings_Message& message, const char* kind)
{
    const QString where =
        message.line > 0 ? QStringLiteral("%1:%2").arg(file).arg(message.line) : file;
    // The arg call with several strings fills all places in one pass, so a "%1" inside the message
    // text is left alone.
    print(stderr, QStringLiteral("%1: %2: %3\n").arg(where, QString::fromUtf8(kind), message.text));
}

// Errors and warnings together, by line; messages about the whole file come last.
void report_in_line_order(const QString& file, const Settings_Parse& parsed)
{
    // Holds pointers into parsed, which outlives this vector; the messages are not copied.
    std::vector<std::pair<const Settings_Message*, const char*>> all;
    for (const Settings_Message& message : parsed.errors)
        all.emplace_back(&message, "грешка");
    for (const Settings_Message& message : parsed.warnings)
        all.emplace_back(&message, "предупреждение");
    const auto order = [](const auto& entry) {
        return entry.first->line > 0 ? entry.first->line : std::numeric_limits<int>::max();
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const auto& a, const auto& b) { return order(a) < order(b); });
    for (const auto& [message, kind] : all)
        report(file, *message, kind);
}

std::optional<QByteArray> read_input(const QString& path)
{
    QFile file;
    // "-" stands for standard input. Both write and show read through here, so it works for either
    // of them.
    const bool opened = path == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                     : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        complain(QStringLiteral("%1 не може да се прочете: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and returns whatever it got, so without this test a
    // broken read would pass for a shorter file.
    if (file.error() != QFileDevice::NoError) {
        complain(QStringLiteral("%1 не може да се прочете: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

// The test compiled into this build: its identifier and number of questions.
std::optional<Known_Test> compiled_test()
{
    kvizbor_init_shipped_bank();
    Bank_Error error;
    const std::optional<Question_Bank> bank = load_bank(compiled_bank_folder, &error);
    // A bank that does not load is no error for the caller: the parser and the advice then receive
    // an empty optional instead of a known test.
    if (!bank)
        return std::nullopt;
    const Test_Info info = make_test_info(*bank);
    return Known_Test{info.Test_Id, info.Question_Count};
}

int run_init(const QString& test_id)
{
    const Config_Content content = init_content(test_id);
    // Only the first problem is shown, and nothing has reached stdout by then.
    if (const auto problems = content_problems(content); !problems.empty()) {
        complain(problems.front());
        return 1;
    }
    print(stdout, format_settings_text(content));
    return finish_output();
}

int run_write(const QString& settings_path, const QString& cfg_path)
{
    const auto text = read_input(settings_path);
    if (!text)
        return 1;
    const Settings_Parse parsed = parse_settings_text(*text, compiled_test());
    report_in_line_order(settings_path, parsed);
    // Warnings alone do not stop the writing; they have been printed by now together with the
    // errors.
    if (!parsed.ok()) {
        complain(QStringLiteral("%1 не е записан").arg(cfg_path));
        return 1;
    }

    // Text 0 gives the file name: "reki" expects REKI.CFG. The comparison ignores case, so
    // reki.cfg passes in silence, while test.cfg brings a warning and is still written.
    const QString expected = parsed.content.texts[0].toUpper() + QStringLiteral(".CFG");
    if (QFileInfo(cfg_path).fileName().compare(expected, Qt::CaseInsensitive) != 0)
        report(
            cfg_path,
            {0, QStringLiteral("програмата търси своя файл като %1 в папката TEST").arg(expected)},
            "предупреждение");

    QSaveFile file(cfg_path);
    const QByteArray bytes = write_config_file(parsed.content);
    // The order matters: commit puts the new file in place and is reached only when every byte was
    // accepted. After an earlier failure the QSaveFile is dropped uncommitted, and an existing
    // file keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        complain(QStringLiteral("%1 не може да се запише: %2").arg(cfg_path, file.errorString()));
        return 1;
    }
    return 0;
}

int run_show(const QString& cfg_path)
{
    const auto bytes = read_input(cfg_path);
    if (!bytes)
        return 1;
    // Checked before decoding, so a file that is not a whole number of records gets a message
    // about its length and not about a damaged record.
    if (!config_length_usable(bytes->size())) {
        complain(QStringLiteral("%1: дължината му от %2 байта не е цял брой записи от по %3 "
                                "байта")
                     .arg(cfg_path)
                     .arg(bytes->size())
                     .arg(Config_Record_Size));
        return 1;
    }
    const Config_Data data = read_config_records(*bytes, u"");
    if (data.damaged) {
        complain(QStringLiteral("%1: повреден: запис %2: %3")
                     .arg(cfg_path)
                     .arg(data.damaged_record)
                     .arg(data.damage_reason));
        return 1;
    }
    const Config_Content content = content_of(data);
    // Content that write would refuse is still shown, with warnings, so that the teacher can
    // correct the text.
    for (const QString& problem : content_problems(content))
        report(cfg_path, {0, problem + QStringLiteral(" (write ще откаже този текст)")},
               "предупреждение");
    for (const Settings_Message& advice : settings_advice(content, compiled_test()))
        report(cfg_path, advice, "предупреждение");
    print(stdout,
          QStringLiteral("# Прочетено от %1\n").arg(cfg_path) + format_settings_text(content));
    return finish_output();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    // value() gives an empty string when the argument is missing, so a bare call matches no
    // command and ends at the usage text. In the same way, init without an identifier passes an
    // empty one on.
    const QString command = args.value(0);
    if (command == u"init" && args.size() <= 2)
        return run_init(args.value(1));
    if (command == u"write" && args.size() == 3)
        return run_write(args[1], args[2]);
    if (command == u"show" && args.size() == 2)
        return run_show(args[1]);
    if (command == u"help" || command == u"--help" || command == u"-h") {
        print(stdout, QString::fromUtf8(usage));
        return finish_output();
    }
    // Also reached by a known command with the wrong number of arguments. Here the help goes to
    // stderr with status 2, whereas help that was asked for goes to stdout.
    print(stderr, QString::fromUtf8(usage));
    return 2;
}
