// kvizbor-bank: the teacher's tool for a test of their own, and the build's check of a bank.
// Every fault is printed as FILE:LINE: message; the exit status is 1 when there is one, 0 when
// all went well, 2 for a wrong command line. A command that fails writes nothing.

#include "common/command_line.h"
#include "common/outcome.h"
#include "content/authored_test.h"
#include "content/program_file.h"
#include "content/question_bank.h"
#include "content/question_import.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <map>

using namespace kvizbor;

namespace {

// Runs one command on a question bank and turns its outcome into the exit status. main takes the
// command word off the line, and parse sorts the words of import, export and pack into one
// argument and a map of options. The commands collect faults as a list of Bank_Error and load or
// announce a bank only once that list came back empty. Results go to stdout, while faults go to
// stderr through report, whose return value becomes the exit status.
constexpr int Faulty = 1;

// The options listed here are also spelled out in the table of allowed options in main; a new
// option has to be added in both places, or it is either refused or undocumented.
const QString help_text = QStringLiteral(
    "Употреба: kvizbor-bank КОМАНДА ...\n"
    "Тестът на програмата kvizbor е банка с въпроси: папка с текстови файлове.\n"
    "\n"
    "Команди:\n"
    "  check ПАПКА              проверява банката в ПАПКА и извежда всяка грешка\n"
    "  import ФАЙЛ -o ПАПКА     прави банка от файл с въпроси във формат GIFT или Aiken\n"
    "  export ПАПКА -o ФАЙЛ     записва въпросите на банката като файл GIFT\n"
    "  pack ПАПКА -o ФАЙЛ       прави програма, която носи теста от ПАПКА\n"
    "\n"
    "Настройки на import:\n"
    "  --format gift|aiken      форматът на файла (иначе по окончанието: .gift или .txt)\n"
    "  --subject ТЕКСТ          предметът, в заглавието на прозореца (\"Тест\")\n"
    "  --topic ТЕКСТ            темата (\"Тест на тема „ИМЕ НА ФАЙЛА“\")\n"
    "  --author ТЕКСТ           авторът, в менюто „Автори“ (\"Автор на теста: учител\")\n"
    "  --id КОД                 кодът на теста, дава имената на файловете (от името на файла)\n"
    "  --instructions ФАЙЛ      указанията при стартиране, по един ред на елемент\n"
    "Настройка на pack:\n"
    "  --program ПЪТ            програмата kvizbor (иначе тази до kvizbor-bank)\n"
    "\n"
    "Тежестта на въпрос във файл GIFT е 1, освен ако пред него стои ред // weight: 2.\n"
    "Подробности: man kvizbor-bank.");

// Adds the line end itself, so callers pass text without one, and writes UTF-8 whatever the locale
// is.
void print(std::FILE* stream, const QString& text)
{
    std::fputs((text + u'\n').toUtf8().constData(), stream);
}

// The commands and their options are the whole help: only the pointer to it follows the problem.
int usage(const QString& problem)
{
    QTextStream err(stderr);
    return wrong_command_line(err, QStringLiteral("kvizbor-bank"), {}, problem);
}

// Returns Faulty even for an empty list, so callers test the list first and can then leave with
// "return report(faults)".
int report(const std::vector<Bank_Error>& faults)
{
    for (const Bank_Error& fault : faults)
        print(stderr, error_text(fault));
    return Faulty;
}

// Wraps a problem with a file as a whole in a Bank_Error, so that it is printed in the same way as
// a fault in the bank; there is no particular line to point at, hence the 0.
int fail(const QString& file, const QString& text)
{
    return report({Bank_Error{file, 0, text}});
}

// The command's one free argument and its options.
struct Command_Line {
    // Empty means that no argument was given; parse relies on this to notice both a missing and a
    // second one.
    QString argument;
    // Keyed by the option as typed, dashes included. parse lets no line through without "-o",
    // which is why the commands can fetch it with at() and without a check.
    std::map<QString, QString> options;
};

// The command's words as a line; the reason when they are wrong.
Result<Command_Line> parse(const QStringList& words, const QStringList& allowed)
{
    Command_Line line;
    // For "import a.gift -o bank --id REKI" the words here are a.gift, -o, bank, --id, REKI. Index
    // 0 becomes the argument, index 1 takes "bank" from index 2, and index 3 takes "REKI" from
    // index 4, so the loop body runs three times for five words.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // A lone "-" counts as an argument and not as an option.
        if (!word.startsWith(u'-') || word == u"-") {
            if (!line.argument.isEmpty())
                return Failure{QStringLiteral("излишен аргумент: ") + word};
            line.argument = word;
            continue;
        }
        if (!allowed.contains(word))
            return Failure{QStringLiteral("непозната настройка: ") + word};
        if (i + 1 >= words.size())
            return Failure{QStringLiteral("след %1 липсва стойност").arg(word)};
        // The increment steps over the value, so that the next round does not take it for an
        // argument. An option given twice keeps its last value.
        line.options[word] = words[++i];
    }
    if (line.argument.isEmpty() || !line.options.contains(QStringLiteral("-o")))
        return Failure{
            QStringLiteral("командата иска входен файл или папка и -o с мястото на записа")};
    return line;
}

// An empty file gives an empty array, not nullopt; reason is set only when the file cannot be
// opened, so read it only after a nullopt.
std::optional<QByteArray> read_file(const QString& path, QString& reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

int check(const QString& folder)
{
    const Bank_Files files = read_bank_folder(folder);
    // Must come before load_bank below: the loaded bank is dereferenced without a test, which
    // holds only for files that passed this check.
    const std::vector<Bank_Error> faults = check_bank(files);
    if (!faults.empty()) {
        report(faults);
        print(stderr, QStringLiteral("%1: грешки в банката: %2").arg(folder).arg(faults.size()));
        return Faulty;
    }
    const Test_Info info = make_test_info(*load_bank(files, nullptr));
    print(stdout, QStringLiteral("%1: банката е наред: тест %2, %3 въпроса с по %4 отговора")
                      .arg(folder, info.Test_Id)
                      .arg(info.Question_Count)
                      .arg(info.Answer_Count));
    return 0;
}

int import(const Command_Line& line)
{
    const QString& path = line.argument;
    // The ending of the name gives a first guess, which --format overrides. With neither there is
    // no format, and the command stops as a wrong command line before the input is opened.
    std::optional<Question_Format> format = format_of(path);
    if (const auto chosen = line.options.find(QStringLiteral("--format"));
        chosen != line.options.end()) {
        if (chosen->second == u"gift")
            format = Question_Format::Gift;
        else if (chosen->second == u"aiken")
            format = Question_Format::Aiken;
        else
            return usage(QStringLiteral("--format е gift или aiken"));
    }
    if (!format)
        return usage(QStringLiteral("форматът на %1 не личи от окончанието му (.gift или .txt): "
                                    "посочете го с --format gift или --format aiken")
                         .arg(path));
    QString reason;
    const std::optional<QByteArray> source = read_file(path, reason);
    if (!source)
        return fail(path, QStringLiteral("файлът не може да се прочете: ") + reason);

    Test_Options options;
    // Keeps an option that was not given (nullopt) apart from one given with an empty value, so
    // that import_questions can tell the two cases apart.
    const auto option = [&](const char16_t* name) -> std::optional<QString> {
        const auto found = line.options.find(QString::fromUtf16(name));
        return found == line.options.end() ? std::nullopt : std::optional(found->second);
    };
    options.subject = option(u"--subject");
    options.topic = option(u"--topic");
    options.author = option(u"--author");
    options.Test_Id = option(u"--id");
    // The option names a file, not the text itself, so it is read and split here. This happens
    // before anything is written, so a bad instructions file leaves no bank folder behind.
    if (const std::optional<QString> instructions = option(u"--instructions")) {
        const std::optional<QByteArray> text = read_file(*instructions, reason);
        if (!text)
            return fail(*instructions, QStringLiteral("файлът не може да се прочете: ") + reason);
        Result<QStringList> lines = instruction_lines(*text, *instructions);
        if (!lines) {
            // The reason is printed as it stands: it is already a finished message, and
            // instruction_lines was given the file name for it.
            print(stderr, lines.reason());
            return Faulty;
        }
        options.instructions = std::move(lines).value();
    }

    const Import_Result result = import_questions(*source, path, *format, options);
    if (!result.faults.empty()) {
        report(result.faults);
        // GIFT puts its answers in braces, so a brace in a source read as Aiken suggests that the
        // wrong format was chosen. The hint follows the faults and does not change the status.
        if (*format == Question_Format::Aiken && source->contains('{'))
            print(stderr,
                  QStringLiteral("%1: файлът прилича на GIFT: опитайте с --format gift").arg(path));
        return Faulty;
    }
    // The ":/" path is a Qt resource built into the program, so import needs no effects file on
    // disk.
    QFile effects(QStringLiteral(":/kvizbor-bank/effects.txt"));
    effects.open(QIODevice::ReadOnly);
    const QString& folder = line.options.at(QStringLiteral("-o"));
    const std::vector<Bank_Error> faults =
        write_bank_folder(result.test, effects.readAll(), folder);
    if (!faults.empty())
        return report(faults);
    // Reached only after both the import and the writing came back without faults. front() needs
    // at least one question, and its number of answers is printed as the number for the whole
    // test.
    print(stdout, QStringLiteral("%1: банката е записана: тест %2, %3 въпроса с по %4 отговора")
                      .arg(folder, result.test.Test_Id)
                      .arg(result.test.questions.size())
                      .arg(result.test.questions.front().answers.size()));
    return 0;
}

int export_gift(const Command_Line& line)
{
    const Bank_Files files = read_bank_folder(line.argument);
    // A faulty bank is reported before the output path is looked at, and load_bank is dereferenced
    // further down on the strength of this check.
    const std::vector<Bank_Error> faults = check_bank(files);
    if (!faults.empty())
        return report(faults);
    const std::optional<Question_Bank> bank = load_bank(files, nullptr);
    const QString& path = line.options.at(QStringLiteral("-o"));
    // The file may be the teacher's own question file, with titles and comments of its own.
    if (QFileInfo::exists(path))
        return fail(path, QStringLiteral("файлът вече съществува: изберете ново име, за да не се "
                                         "загуби нищо от него"));
    QString reason;
    // The permissions amount to mode 0644: the owner may read and write the file, everyone else
    // may only read it.
    if (!write_file(path, gift_text(authored_from_bank(*bank)).toUtf8(), reason,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther))
        return fail(path, QStringLiteral("файлът не може да се запише: ") + reason);
    print(stdout, QStringLiteral("%1: въпросите са записани във формат GIFT").arg(path));
    return 0;
}

int pack(const Command_Line& line)
{
    const QString& folder = line.argument;
    const Bank_Files files = read_bank_folder(folder);
    const auto given = line.options.find(QStringLiteral("--program"));
    // Without --program the copy comes from the kvizbor program that lies beside this tool.
    const QString program = given != line.options.end() ? given->second : program_beside_this_one();
    const QString& path = line.options.at(QStringLiteral("-o"));
    // There is no separate check_bank call here: the faults returned by pack_program_file are the
    // only gate before the bank is loaded and dereferenced below.
    if (const std::vector<Bank_Error> faults = pack_program_file(files, program, path);
        !faults.empty())
        return report(faults);
    const Test_Info info = make_test_info(*load_bank(files, nullptr));
    print(stdout, packed_program_text(path, info));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    if (words.isEmpty())
        return usage(QStringLiteral("липсва команда"));
    // Removes the command from words, so what remains is just its own arguments and options.
    const QString command = words.takeFirst();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        print(stdout, help_text);
        return 0;
    }
    // Handled before the table because check takes a single folder and no options, whereas parse
    // would insist on "-o".
    if (command == u"check") {
        if (words.size() != 1)
            return usage(QStringLiteral("check иска една папка: kvizbor-bank check ПАПКА"));
        return check(words.front());
    }
    // Says both which commands go through parse and which options each of them accepts. For
    // example, "export bank --id X" is refused, since export allows only "-o".
    static const std::map<QString, QStringList> allowed = {
        {QStringLiteral("import"),
         {QStringLiteral("-o"), QStringLiteral("--format"), QStringLiteral("--subject"),
          QStringLiteral("--topic"), QStringLiteral("--author"), QStringLiteral("--id"),
          QStringLiteral("--instructions")}},
        {QStringLiteral("export"), {QStringLiteral("-o")}},
        {QStringLiteral("pack"), {QStringLiteral("-o"), QStringLiteral("--program")}},
    };
    const auto options = allowed.find(command);
    if (options == allowed.end())
        return usage(QStringLiteral("непозната команда: ") + command);
    const Result<Command_Line> line = parse(words, options->second);
    if (!line)
        return usage(line.reason());
    if (command == u"import")
        return import(*line);
    if (command == u"export")
        return export_gift(*line);
    // Only pack can be left here, as the lookup above let through no other names than the three in
    // the table. A command added to the table needs its own branch above this line, or it would
    // run pack.
    return pack(*line);
}
