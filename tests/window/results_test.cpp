// The results file as the real window writes it: whole files byte for byte for each separator,
// answers shuffled on screen and written back in bank order, an earlier file kept, a failed
// write reported and offered again, and the end on the first question.

#include "results_student.h"

#include "common/code_page.h"

#include <QDir>

#include <cerrno>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

// Gives the tests a small bank with known keys and weights, and builds the expected bytes of a
// whole file, so a test can state every line that the window has to write.
class window_results : public Student_Window {
protected:
    // Five questions; question 2 weighs 1.5 and question 3 takes an argument.
    static void five_questions(Question_Bank& bank)
    {
        // set_list takes a whole list, so the entries are copied and only entry 4, the number of
        // questions, is changed.
        QStringList metadata;
        for (int i = 0; i < bank.item_count(List_Family::List_awtori, 0); ++i)
            metadata << bank.item(List_Family::List_awtori, 0, i);
        metadata[4] = QStringLiteral("5");
        bank.set_list(List_Family::List_awtori, 0, metadata);
        // Entry 0 is a placeholder, because questions count from 1 and bank_key() reads the list
        // at that number. In "0010001" answer_correctly() gets no further than the four answers
        // shown, so it marks answer 3 and leaves the last 1, the argument, to the test.
        bank.set_list(List_Family::Otgowori, 0,
                      {QString(), QStringLiteral("0100000"), QStringLiteral("0100000"),
                       QStringLiteral("0010001"), QStringLiteral("0010000"),
                       QStringLiteral("1000000")});
        // The weights run parallel to the keys, again with entry 0 unused. They add up to 5.5, the
        // divisor of the percentage.
        bank.set_list(List_Family::Otgowori, 1,
                      {QString(), QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("1"),
                       QStringLiteral("1"), QStringLiteral("1")});
    }

    // Every line ends in CR LF, the last one too, and the text is turned into code page 1251
    // before the comparison. A separator of U+0000 is a real character to join, so it stands
    // between the fields like the others.
    static QByteArray file_of(const std::vector<QStringList>& lines, QChar separator)
    {
        QString text;
        for (const QStringList& fields : lines)
            text += fields.join(separator) + QStringLiteral("\r\n");
        return to_1251(text);
    }
};

// Puts the four fields that repeat on each question's line before the seven given in rest. Those
// seven fall under the last seven headings of the summary line: question, answer, validity,
// weight, seconds, tries, hints.
QStringList question(const QString& rest)
{
    return QStringList{QStringLiteral("ZX_TEMA5"), QStringLiteral("10б"), QStringLiteral(" 7"),
                       QStringLiteral("Петров  Иван")} +
           rest.split(u'|');
}

} // namespace

TEST_F(window_results, whole_files_for_each_separator)
{
    struct Case {
        int setting_36;
        QString file;
        QChar separator;
    };
    // The setting decides both the extension and the separator; 3 and 5 share one file name.
    const Case cases[] = {
        {1, QStringLiteral("ZX_TEMA507.CSV"), u','},
        {3, QStringLiteral("ZX_TEMA507.TXT"), u'\t'},
        {5, QStringLiteral("ZX_TEMA507.TXT"), u'\0'},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.setting_36);
        write_config({{36, run.setting_36}, {32, 7}, {1, 1}},
                     {{30, QStringLiteral("Среден (3.00)")}, {50, QStringLiteral("Добър (4.00)")}});
        start_with(five_questions);
        register_student(QStringLiteral("Петров, Иван"), QStringLiteral(" 7"),
                         QStringLiteral("10б"));
        // Registration has put a space in place of the comma, whichever separator is set, hence
        // the two spaces in the name.
        EXPECT_EQ(c().Text_Dru[0]->text(), QStringLiteral("Петров  Иван"));
        const QString order = s().order.Answer_Order;
        // Position 1 shows bank answer 3 and position 4 shows bank answer 1. The wrong answer to
        // question 2 is therefore a click on the fourth control, yet the file must hold 1000.
        ASSERT_EQ(order, QStringLiteral("3241"));

        // The ticks come before the first move, so all three seconds count for question 1 and the
        // other lines show 0.
        tick(3);
        answer_correctly();
        next();
        EXPECT_EQ(answer_wrongly(), 1);
        next();
        answer_correctly();
        // Each line of the argument becomes a line of its own after question 3, without the
        // student's fields. The one that begins with "=" gets an apostrophe in front, so a
        // spreadsheet does not take it for a formula.
        set_box_text(c().Text_otg[7], QStringLiteral("=SUM(A1)\r\nвтори ред"));
        next();
        exit_test(); // on question 4, unanswered
        ASSERT_EQ(end.status, 0);

        // Questions 1 and 3 are right, so the result is 2 / 5.5 = 36%, and 36 takes the grade text
        // set for 30, not the one for 50. Validity is 1 for right, -1 for wrong and 0 for
        // unanswered; question 5, never reached, still gets its line.
        const QByteArray expected = file_of(
            {{QStringLiteral("Име на теста"), QStringLiteral("клас"), QStringLiteral("№ в клас"),
              QStringLiteral("Име презиме фамилия"), QString(), QStringLiteral(" Дата "),
              QStringLiteral("12-22-2026"), QStringLiteral(" Час "), QStringLiteral("09:30:05"),
              QStringLiteral(" Вид пермутация "), order, QStringLiteral(" Допълнителни ")},
             {QStringLiteral("% успеваемост: "), QStringLiteral(" 36%"),
              QStringLiteral("Словесна оценка "), QStringLiteral("Среден (3.00)"),
              QStringLiteral(" Въпрос "), QStringLiteral(" Отговор "),
              QStringLiteral(" Валидност "), QStringLiteral("Тежест "), QStringLiteral(" Секунди "),
              QStringLiteral("Опити"), QStringLiteral(" указания")},
             question(QStringLiteral(" 1|0100  | 1_0100  | 1| 3| 1|_00000")),
             question(QStringLiteral(" 2|1000  |-1_0100  | 1.5| 0| 1|_00000")),
             question(QStringLiteral(" 3|0010  | 1_0010  | 1| 0| 1|_00000")),
             {QStringLiteral("'=SUM(A1)")},
             {QStringLiteral("втори ред")},
             question(QStringLiteral(" 4|0000  | 0_0010  | 1| 0| 0|_00000")),
             question(QStringLiteral(" 5|0000  | 0_1000  | 1| 0| 0|_00000"))},
            run.separator);
        EXPECT_EQ(file_bytes(run.file), expected);
        EXPECT_EQ(c().Text_Dru[2]->text(), QStringLiteral(" 36%"));
        EXPECT_EQ(s().Answer_Codes[2], QStringLiteral("1000  ")); // bank order from here on
        // The old window goes before the next round builds another. The file must go too: results
        // are appended to an existing file, and the third case writes to the same name as the
        // second.
        window.reset();
        QFile::remove(test_path(run.file));
    }
}

TEST_F(window_results, an_earlier_file_is_only_appended_to)
{
    const QByteArray earlier = "earlier results\r\n";
    // The name differs from the window's own only in case. The last check needs a file system that
    // tells case apart, or it would find this very file.
    QFile old(test_path(QStringLiteral("zx_tema500.csv")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(earlier);
    // Closing flushes the earlier bytes to disk before the window looks for the file.
    old.close();
    write_config({{36, 1}});
    start();
    register_student();
    exit_test();

    const QByteArray now = file_bytes(QStringLiteral("zx_tema500.csv"));
    EXPECT_TRUE(now.startsWith(earlier));
    EXPECT_GT(now.size(), earlier.size());
    EXPECT_FALSE(QFile::exists(test_path(QStringLiteral("ZX_TEMA500.CSV"))));
}

TEST_F(window_results,
       the_end_on_the_first_question_writes_every_line_and_before_registration_nothing)
{
    write_config({{36, 1}});
    start();
    // Nobody has registered yet, so the test ends without creating a file.
    exit_test();
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(QFile::exists(test_path(QStringLiteral("ZX_TEMA500.CSV"))));
    window.reset();

    start();
    register_student();
    exit_test();
    const QList<QByteArray> lines = file_bytes(QStringLiteral("ZX_TEMA500.CSV")).split('\n');
    EXPECT_EQ(lines.size(), 2 + 21 + 1); // header, summary, 21 questions, nothing after the end
    // The comma is the separator and the space after it belongs to the field " 0%".
    EXPECT_TRUE(lines[1].startsWith(to_1251(QStringLiteral("% успеваемост: , 0%"))));
}

namespace {

// Answers a failed write's box: clears the way for the retry, or declines it.
class Retrying_Messages final : public Message_Service {
public:
    // Only a box without a catalogue code can be a failed write; any other is recorded and
    // answered "No". The obstacle is removed before "Yes" is returned, so the retry finds the way
    // clear.
    Box_Answer show(const Box_Request& request) override
    {
        shown.push_back(request);
        if (request.code || !clear_way)
            return Box_Answer::No;
        clear_way();
        return Box_Answer::Yes;
    }
    std::function<void()> clear_way;
    std::vector<Box_Request> shown;
};

} // namespace

TEST_F(window_results, a_failed_write_names_the_file_and_the_reason_and_is_offered_again)
{
    const QString blocked = test_path(QStringLiteral("ZX_TEMA500.CSV"));
    ASSERT_TRUE(folder.mkdir(QStringLiteral("ZX_TEMA500.CSV"))); // a folder where the file goes
    write_config({{36, 1}});
    Retrying_Messages boxes;
    boxes.clear_way = [&] { QDir(blocked).removeRecursively(); };
    // The bank stays as shipped; the empty edit is there only to pass the boxes.
    start_with([](Question_Bank&) {}, &boxes);
    register_student();

    // The first write comes at registration. One box means that the retry succeeded, and the
    // attempt then goes on to question 1.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].code);
    EXPECT_EQ(boxes.shown[0].style, Box_Style::Yes_No);
    EXPECT_TRUE(boxes.shown[0].text.contains(blocked));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Това е папка, а не обикновен файл.")));
    EXPECT_TRUE(file_bytes(QStringLiteral("ZX_TEMA500.CSV"))
                    .startsWith(to_1251(QStringLiteral("Име на теста"))));
    EXPECT_EQ(s().counters.Current_Position, 1);
}

TEST_F(window_results, a_declined_retry_goes_on_and_the_end_is_told_again)
{
    ASSERT_TRUE(folder.mkdir(QStringLiteral("ZX_TEMA500.CSV")));
    write_config({{36, 1}});
    start();
    register_student();
    EXPECT_EQ(messages.codes(), std::vector<int>{0}); // the box outside the catalogue, "No"
    EXPECT_TRUE(c().Timer1->isActive());

    // Code 2 is the question whether to leave, which takes the queued "Yes". The closing write
    // then fails again and its box is told once more, but the test still ends with status 0.
    exit_test();
    EXPECT_EQ(messages.codes(), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(end.status, 0);
}
