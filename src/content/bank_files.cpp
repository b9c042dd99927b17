// The bank files of a test in the format of banks/README.md, line by line with the part of the
// test each line holds.

#include "content/bank_files.h"

#include "common/test_limits.h"

#include <QDir>

namespace kvizbor {
namespace {

// One file's text, with the place of every line that holds a part of the test.
class Bank_Text {
public:
    // Counts the line before noting its place, so the first line is number 1. The text must hold
    // no line break of its own, or lines_ falls behind text_ and every later place is off.
    void line(const QString& text, std::optional<Authored_Place> place = std::nullopt)
    {
        ++lines_;
        if (place)
            places_[lines_] = *place;
        text_ += text + u'\n';
    }
    void comment_block(const QString& text)
    {
        // Split so that each part is counted, the empty ones between two line breaks too.
        for (const QString& part : text.split(u'\n'))
            line(part);
    }
    // One list item: verbatim after "|", or between quotes when it ends with a blank, which
    // many editors would drop unseen.
    void item(const QString& item, std::optional<Authored_Place> place = std::nullopt)
    {
        // The test for empty comes first because back() needs at least one character; an empty
        // item is written as a bare "|".
        if (!item.isEmpty() && item.back().isSpace())
            line(u'"' + item + u'"', place);
        else
            line(u'|' + item, place);
    }
    // A list section; the header line's place is the first item's (a list too short is told at
    // its header).
    void list(const QString& name, const QStringList& items,
              const std::vector<Authored_Place>& item_places,
              std::optional<Authored_Place> header_place = std::nullopt)
    {
        line(u'[' + name + u']', header_place);
        // item_places may be shorter than items, even empty; the items past its end are written
        // without a place.
        for (qsizetype i = 0; i < items.size(); ++i)
            item(items[i], std::size_t(i) < item_places.size()
                               ? std::optional(item_places[std::size_t(i)])
                               : std::nullopt);
        line(QString());
    }

    const QString& text() const { return text_; }
    const std::map<int, Authored_Place>& places() const { return places_; }

private:
    QString text_;
    int lines_ = 0;
    // Keyed by line number from 1; a line that holds no part of the test has no entry.
    std::map<int, Authored_Place> places_;
};

// Question number 0 stands for the test as a whole.
Authored_Place test_place(Authored_Field field)
{
    return Authored_Place{0, field, 0};
}

Bank_Text test_file(const Authored_Test& test)
{
    Bank_Text text;
    text.comment_block(QStringLiteral("# Тестът като цяло; форматът е описан в banks/README.md.\n\n"
                                      "# Предмет, тема, автор, код на теста, брой въпроси, брой "
                                      "отговори на въпрос."));
    // The count is taken from the first question, and front() must not be called on an empty list.
    // The other questions are not compared with it here.
    const qsizetype answers = test.questions.empty() ? 0 : test.questions.front().answers.size();
    text.list(QStringLiteral("List_awtori(0)"),
              {test.subject, test.topic, test.author, test.Test_Id,
               QString::number(test.questions.size()), QString::number(answers)},
              {test_place(Authored_Field::Subject), test_place(Authored_Field::Topic),
               test_place(Authored_Field::Author), test_place(Authored_Field::Test_Id),
               test_place(Authored_Field::Question_Count),
               test_place(Authored_Field::Answer_Count)});
    text.line(QStringLiteral("# Указания при стартиране."));
    // All instructions share one place, and the header has it too, so that a fault about an empty
    // list still leads to the instructions.
    text.list(QStringLiteral("List_awtori(1)"), test.instructions,
              std::vector(std::size_t(test.instructions.size()),
                          test_place(Authored_Field::Instructions)),
              test_place(Authored_Field::Instructions));
    text.list(QStringLiteral("Text_wyp"), {QStringLiteral("Въведение"), test.topic},
              {test_place(Authored_Field::Other), test_place(Authored_Field::Topic)});
    text.list(QStringLiteral("Distrak"), {QStringLiteral("Използвана литература")}, {});
    text.list(QStringLiteral("Text_Opis"), {QStringLiteral("Информация за материала на теста")},
              {});
    text.comment_block(QStringLiteral("[Otgowori]\n"
                                      "key = \"Ключ: знаци 1 до 6 за отговорите (1 - верен, 0 - "
                                      "неверен), знак 7 за аргументацията\"\n"
                                      "weight = \"Тежест на въпроса при оценяване\"\n\n"
                                      "[Grafika_Spi]\n"
                                      "Test_GraW = \"0\"\n"
                                      "Test_GraO = \"Картини към обясненията: вид 0 - няма, над "
                                      "0 - има\""));
    return text;
}

Bank_Text question_file(const Authored_Question& question, int number)
{
    const auto at = [&](Authored_Field field, int index = 0) {
        return Authored_Place{number, field, index};
    };
    Bank_Text text;
    text.line(QStringLiteral("# Въпрос %1").arg(number));
    text.line(QString());
    text.list(QStringLiteral("Text_wyp"), {QString(), question.text},
              {at(Authored_Field::Text), at(Authored_Field::Text)}, at(Authored_Field::Text));
    // The first place belongs to the empty item 0; without it every answer's place would sit one
    // line too early. The index in a place counts answers from 0.
    std::vector<Authored_Place> answer_places{at(Authored_Field::Answers)};
    for (qsizetype i = 0; i < question.answers.size(); ++i)
        answer_places.push_back(at(Authored_Field::Answer, int(i)));
    text.list(QStringLiteral("Distrak"), QStringList{QString()} + question.answers, answer_places,
              at(Authored_Field::Answers));
    text.list(
        QStringLiteral("Text_Opis"), QStringList{QString()} + question.explanation,
        std::vector(std::size_t(question.explanation.size() + 1), at(Authored_Field::Explanation)));
    text.line(QStringLiteral("[Otgowori]"), at(Authored_Field::Right));
    text.line(QStringLiteral("key = \"%1\"").arg(answer_key(question.right)),
              at(Authored_Field::Right));
    text.line(QStringLiteral("weight = \"%1\"").arg(question.weight), at(Authored_Field::Weight));
    text.line(QString());
    text.line(QStringLiteral("[Grafika_Spi]"), at(Authored_Field::Picture));
    // written_bank adds the picture file by the same test for empty, so the two must change
    // together.
    text.line(QStringLiteral("Test_GraW = \"%1\"").arg(question.picture.isEmpty() ? 0 : 1),
              at(Authored_Field::Picture));
    text.line(QStringLiteral("Test_GraO = \"0\""));
    return text;
}

// Two digits at least, 7 giving q07.txt; place_of reads the number back from the two characters
// after the "q".
QString question_file_name(int number)
{
    return QStringLiteral("q%1.txt").arg(number, 2, 10, QChar(u'0'));
}

} // namespace

// Tells the type by the eight bytes that open every PNG file; whatever starts otherwise is named
// jpg.
QString picture_file_name(int question, const QByteArray& picture)
{
    const bool png = picture.startsWith("\x89PNG\r\n\x1A\n");
    return QStringLiteral("pictures/W%1.%2")
        .arg(question, 2, 10, QChar(u'0'))
        .arg(png ? QStringLiteral("png") : QStringLiteral("jpg"));
}

// Builds the whole bank in memory and writes nothing to disk; root is only recorded. Each text is
// stored under its name together with the places of its lines, which lets place_of lead a fault
// found in the bank back to the part of the test it came from.
Written_Bank written_bank(const Authored_Test& test, const QByteArray& effects, const QString& root)
{
    Written_Bank written;
    written.files.root = root;
    written.files.found = true;
    // Files and places must use the same name. Only test.txt and the question files go through
    // here, so places holds one entry more than there are questions, and place_of counts on that.
    const auto add = [&](const QString& name, const Bank_Text& text) {
        written.files.files[name] = text.text().toUtf8();
        written.places[name] = text.places();
    };
    add(QStringLiteral("test.txt"), test_file(test));
    for (std::size_t i = 0; i < test.questions.size(); ++i) {
        const int number = int(i + 1);
        const Authored_Question& question = test.questions[i];
        add(question_file_name(number), question_file(question, number));
        if (!question.picture.isEmpty())
            written.files.files[picture_file_name(number, question.picture)] = question.picture;
    }
    written.files.files[QStringLiteral("effects.txt")] = effects;
    return written;
}

Authored_Place place_of(const Written_Bank& written, const Bank_Error& fault)
{
    // QDir drops a slash at the end of root, so exactly one is added. A file name that does not
    // start with root is looked up as it stands.
    const QString root = QDir(written.files.root).path() + u'/';
    const QString name = fault.file.startsWith(root) ? fault.file.mid(root.size()) : fault.file;
    if (const auto file = written.places.find(name); file != written.places.end()) {
        if (const auto line = file->second.find(fault.line); line != file->second.end())
            return line->second;
    }
    // A question's own file or its picture, W07.png: the digits name the question.
    const QString base = name.section(u'/', -1);
    // A question file must lie directly in the root and a picture in pictures/; other names
    // starting with these letters do not count.
    if ((base.startsWith(u'q') && name == base) ||
        (base.startsWith(u'W') && name.startsWith(QStringLiteral("pictures/")))) {
        bool number_ok = false;
        const int number = base.mid(1, 2).toInt(&number_ok);
        // The size of places is the number of questions plus one for test.txt: with 10 questions
        // it is 11, so 10 passes and 11 does not.
        if (number_ok && number >= 1 && number <= Most_Questions &&
            std::size_t(number) < written.places.size())
            return Authored_Place{
                number, base.startsWith(u'W') ? Authored_Field::Picture : Authored_Field::Other, 0};
        // A readable number without a question, such as 0 or 11 of 10, is put down to the question
        // count.
        if (number_ok)
            return Authored_Place{0, Authored_Field::Question_Count, 0};
    }
    return Authored_Place{};
}

} // namespace kvizbor
