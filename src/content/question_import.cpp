// Importing a question file: the file's lines read by the GIFT or the Aiken reader, the checks
// of the whole test, and the test's data from the options or the defaults.

#include "content/question_import.h"

#include "content/import_reading.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace kvizbor {
namespace {

using namespace import_reading;

// Turns the bytes of a question file into an Authored_Test and a list of faults. One Importer
// decodes the lines, is handed to the GIFT or Aiken reader, then checks the test as a whole,
// collecting the faults of all these steps on the way. The test's data is settled afterwards,
// field by field: the caller's option first, then what the file says, then a default.
const QString default_author = QStringLiteral("Автор на теста: учител");

} // namespace

std::optional<Question_Format> format_of(const QString& file_name)
{
    const QString suffix = QFileInfo(file_name).suffix().toLower();
    if (suffix == u"gift")
        return Question_Format::Gift;
    if (suffix == u"txt")
        return Question_Format::Aiken;
    return std::nullopt;
}

QString test_id_from_name(const QString& name)
{
    // Indexed by the distance from А, so the order must follow the 32 code points А to Я,
    // including Ы and Э, which Bulgarian lacks. Щ is at 25 and gives SHT.
    static const std::array<const char*, 32> latin = {
        "A", "B", "V", "G", "D", "E", "ZH", "Z",  "I",  "Y",   "K", "L", "M", "N", "O",  "P",
        "R", "S", "T", "U", "F", "H", "TS", "CH", "SH", "SHT", "A", "Y", "Y", "E", "YU", "YA"};
    QString id;
    // A replaced character adds "_" only when the code does not already end in one: "Тест 1, клас"
    // gives TEST_1_KLAS, the comma and the blank sharing one. Underscores of the name itself are
    // all kept here.
    for (const QChar c : name.toUpper()) {
        if (c >= u'А' && c <= u'Я')
            id += QLatin1StringView(latin[c.unicode() - u'А']);
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')
            id += c;
        else if (!id.endsWith(u'_'))
            id += u'_';
    }
    // Leading underscores go before the cut so that they use up none of the 30 places; trailing
    // ones go after it, since the cut itself can leave one at the end.
    while (id.startsWith(u'_'))
        id.remove(0, 1);
    id = id.left(30);
    while (id.endsWith(u'_'))
        id.chop(1);
    return id.isEmpty() ? QStringLiteral("TEST") : id;
}

Result<QStringList> instruction_lines(const QByteArray& source, const QString& path)
{
    Importer importer(path);
    const std::vector<Source_Line> lines = importer.decode(source);
    if (!importer.faults.empty())
        return Failure{error_text(importer.faults.front())};
    QStringList texts;
    for (const Source_Line& line : lines)
        texts.append(line.text);
    // Lines of nothing but blanks count as blank. Those at the start or between other lines stay.
    while (!texts.isEmpty() && texts.back().trimmed().isEmpty())
        texts.removeLast();
    return texts;
}

Import_Result import_questions(const QByteArray& source, const QString& path,
                               Question_Format format, const Test_Options& options)
{
    Importer importer(path);
    const std::vector<Source_Line> lines = importer.decode(source);
    std::vector<Read_Question> questions;
    QString category;
    Test_Options in_file; // what the file says of the test; the options win over it
    // A file that is not UTF-8 has no lines to read: its one fault stands alone.
    if (importer.faults.empty()) {
        if (format == Question_Format::Gift) {
            Gift_Read read = read_gift(importer, lines);
            questions = std::move(read.questions);
            category = read.category;
            in_file = std::move(read.data);
        } else {
            questions = read_aiken(importer, lines);
        }
        importer.check_whole_test(questions, lines);
    }

    Import_Result result;
    const QString base = QFileInfo(path).completeBaseName();
    Authored_Test& test = result.test;
    // value_or asks only whether a value was given, so an option holding an empty text still wins
    // over the file and the default.
    test.subject = options.subject.value_or(in_file.subject.value_or(QStringLiteral("Тест")));
    if (!test.subject.endsWith(u' '))
        test.subject += u' ';
    test.topic = options.topic.value_or(in_file.topic.value_or(
        QStringLiteral("Тест на тема „%1“").arg(category.isEmpty() ? base : category)));
    test.author = options.author.value_or(in_file.author.value_or(default_author));
    test.Test_Id = options.Test_Id.value_or(in_file.Test_Id.value_or(test_id_from_name(base)));
    test.instructions =
        options.instructions.value_or(in_file.instructions.value_or(default_instructions()));
    if (!is_valid_test_id(test.Test_Id)) {
        // Each character is tried as a code of its own to find one to show. When all pass, the
        // fault lies in the code as a whole, such as its length, and no character is named.
        const auto wrong = std::find_if_not(test.Test_Id.begin(), test.Test_Id.end(),
                                            [](QChar c) { return is_valid_test_id(QString(c)); });
        importer.fault(
            0, QStringLiteral(
                   "кодът на теста (--id или // kvizbor-code:) дава имената на файловете му: до "
                   "30 латински букви, цифри, _ и -, без интервали") +
                   (wrong == test.Test_Id.end()
                        ? QString()
                        : QStringLiteral(" (знакът „%1“ не може да стои в него)").arg(*wrong)));
    }
    for (Read_Question& read : questions)
        test.questions.push_back(std::move(read.question));
    result.faults = std::move(importer.faults);
    std::stable_sort(result.faults.begin(), result.faults.end(),
                     [](const Bank_Error& a, const Bank_Error& b) { return a.line < b.line; });
    return result;
}

} // namespace kvizbor
