#include "report_files.h"

#include "results_lines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

QString table(const QDir& folder, const char* name)
{
    QFile file(folder.filePath(QLatin1StringView(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << name;
    return QString::fromUtf8(bytes.mid(3));
}

// Two attempts of two questions and a header alone: every kind of cell of the four tables.
TEST(report_tables, cells_of_every_kind)
{
    QByteArray bytes =
        test::header_bytes(u',') +
        test::records_bytes(u',',
                            {QStringLiteral("=2+2"), QStringLiteral("10а"), QStringLiteral(" 7")},
                            50, {{"0100", "0100", "0.5", 12}, {"0000", "1000", "1", 3, "20000"}});
    bytes += test::header_bytes(u',', QTime(10, 0, 0)) +
             test::records_bytes(u',',
                                 {QStringLiteral("Иван \"Ваньо\" Петров"), QStringLiteral("10б"),
                                  QStringLiteral("12")},
                                 100, {{"0100", "0100", "0.5", 30}, {"1100", "1000", "1", 0}});
    bytes += test::header_bytes(u',', QTime(11, 0, 0));
    const auto [attempts, problems] =
        test::read_bytes(bytes, QStringLiteral("klas/ZX_TEMA500.CSV"));
    ASSERT_TRUE(problems.empty());
    const std::vector<Test_Statistics> tests = statistics_by_test(attempts);

    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const Report report{attempts, problems, tests, 1, QString()};
    ASSERT_FALSE(write_csv_tables(folder, report));

    EXPECT_EQ(
        table(folder, "tests.csv"),
        QStringLiteral("test,attempts,unfinished,mean,median,sd,skewness,kurtosis,alpha,sem\r\n"
                       "ZX_TEMA5,2,1,75.0000,75.0000,35.3553,,,,\r\n"));
    // Question 1 right in both: no discrimination. Question 2 right in neither; its wrong answer
    // 2 was chosen as often as its right answer 1, not more often: no distractor.
    EXPECT_EQ(table(folder, "questions.csv"),
              QStringLiteral(
                  "test,question,weight,facility,sd,discrimination,efficiency,no_answer,option1,"
                  "option2,option3,option4,option5,option6,mean_seconds,median_seconds,aid_share,"
                  "flags\r\n"
                  "ZX_TEMA5,1,0.5,1.0000,0.0000,,,0.0000,0.0000,1.0000,0.0000,0.0000,,,21.0000,"
                  "21.0000,0.0000,easy\r\n"
                  "ZX_TEMA5,2,1,0.0000,0.0000,,,0.5000,0.5000,0.5000,0.0000,0.0000,,,1.5000,1.5000,"
                  "0.5000,hard\r\n"));
    EXPECT_EQ(
        table(folder, "attempts.csv"),
        QStringLiteral(
            "test,file,class,number,name,date,time,percent,grade,seconds,aid_used,finished\r\n"
            "ZX_TEMA5,klas/ZX_TEMA500.CSV,10а,7,'=2+2,2026-12-22,09:30:05,50,Добър "
            "(4.00),15,1,1\r\n"
            "ZX_TEMA5,klas/ZX_TEMA500.CSV,10б,12,\"Иван \"\"Ваньо\"\" Петров\",2026-12-22,"
            "10:00:00,100,Добър (4.00),30,0,1\r\n"
            "ZX_TEMA5,klas/ZX_TEMA500.CSV,,,,2026-12-22,11:00:00,,,,,0\r\n"));
    EXPECT_EQ(
        table(folder, "responses.csv"),
        QStringLiteral(
            "test,attempt,class,number,name,question,answer,result,weight,seconds,tries,aid\r\n"
            "ZX_TEMA5,1,10а,7,'=2+2,1,0100,right,0.5,12,1,0\r\n"
            "ZX_TEMA5,1,10а,7,'=2+2,2,0000,none,1,3,1,1\r\n"
            "ZX_TEMA5,2,10б,12,\"Иван \"\"Ваньо\"\" Петров\",1,0100,right,0.5,30,1,0\r\n"
            "ZX_TEMA5,2,10б,12,\"Иван \"\"Ваньо\"\" Петров\",2,1100,wrong,1,0,1,0\r\n"));
}

// A student's text as the results file guards it, and the count of the "?" aid: the tables
// keep every guard, the page shows the text as typed; a count of none is 0 in both.
TEST(report_tables, the_student_s_text_and_the_aid_in_tables_and_page)
{
    struct Case {
        const char* name;
        const char* in_table;
        const char* help; // of the one question
        const char* aid;
    };
    const Case cases[] = {
        {"=2+2;-1", "'=2+2;'-1", "20000", "1"},
        {"Иван;@X", "Иван;'@X", "00000", "0"},
        {"Мария; -1", "Мария; -1", "00000", "0"},
    };
    QByteArray bytes;
    int minute = 0;
    for (const Case& c : cases) {
        bytes += test::header_bytes(u',', QTime(9, minute++, 0)) +
                 test::records_bytes(
                     u',', {QString::fromUtf8(c.name), QStringLiteral("10а"), QStringLiteral("7")},
                     100, {{"0100", "0100", "1", 5, c.help}});
    }
    const auto [attempts, problems] = test::read_bytes(bytes);
    ASSERT_EQ(attempts.size(), std::size(cases));
    const std::vector<Test_Statistics> tests = statistics_by_test(attempts);
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const Report report{attempts, problems, tests, 1, QString()};
    ASSERT_FALSE(write_csv_tables(folder, report));
    ASSERT_FALSE(write_html_page(folder, report));
    const QStringList rows = table(folder, "attempts.csv").split(QStringLiteral("\r\n"));
    QFile page_file(folder.filePath(QStringLiteral("report.html")));
    ASSERT_TRUE(page_file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(page_file.readAll());
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString aid = QLatin1StringView(c.aid);
        const QStringList row_of_name =
            rows.filter(QStringLiteral(",7,%1,2026-12-22,").arg(QString::fromUtf8(c.in_table)));
        ASSERT_EQ(row_of_name.size(), 1) << c.name << "\n" << rows.join(u'\n').toStdString();
        EXPECT_TRUE(row_of_name[0].endsWith(QStringLiteral(",5,%1,1").arg(aid)))
            << row_of_name[0].toStdString();
        const qsizetype row = page.indexOf(QStringLiteral("<td>%1</td>").arg(name));
        ASSERT_GE(row, 0) << c.name;
        const QString row_text = page.mid(row, page.indexOf(u"</tr>", row) - row);
        EXPECT_TRUE(row_text.endsWith(QStringLiteral("<td class=\"n\">%1</td>").arg(aid)))
            << c.name << ": " << row_text.toStdString();
    }
}

// A file that is no results file, a line that cannot be read and an attempt read from two
// copies: each is listed under its own title, the copy not among what could not be read.
TEST(report_tables, the_page_lists_each_kind_of_problem_apart)
{
    const QByteArray whole =
        test::header_bytes(u',') +
        test::records_bytes(u',',
                            {QStringLiteral("Иван"), QStringLiteral("10а"), QStringLiteral("7")},
                            100, {{"0100", "0100", "1", 5}});
    // The copy in b/ has a result line without its header after the attempt.
    const QByteArray orphan = whole.mid(whole.indexOf('\n') + 1);
    test::Read read = test::read_files({{QStringLiteral("a/ZX_TEMA500.CSV"), whole},
                                        {QStringLiteral("b/ZX_TEMA500.CSV"), whole + orphan},
                                        {QStringLiteral("notes.txt"), "a shopping list\n"}});
    drop_repeated_attempts(read.attempts, read.problems);
    const std::vector<Test_Statistics> tests = statistics_by_test(read.attempts);
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const Report report{read.attempts, read.problems, tests, 3, QString()};
    ASSERT_FALSE(write_html_page(folder, report));
    QFile page_file(folder.filePath(QStringLiteral("report.html")));
    ASSERT_TRUE(page_file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(page_file.readAll());
    // The entries of the section with the title, each as "where: a word of the text".
    const auto section = [&](QStringView title) {
        const qsizetype start = page.indexOf(QStringLiteral("<h2>%1</h2>").arg(title));
        if (start < 0)
            return QStringList();
        const QString text = page.mid(start, page.indexOf(u"</section>", start) - start);
        QStringList entries;
        for (qsizetype at = 0; (at = text.indexOf(u"<li>", at)) >= 0; ++at)
            entries.append(text.mid(at + 4, text.indexOf(u"</li>", at) - at - 4));
        return entries;
    };
    const QStringList files = section(u"Файлове, които не можаха да се прочетат");
    const QStringList lines = section(u"Редове, които не можаха да се прочетат");
    const QStringList copies = section(u"Опити, прочетени повече от веднъж");
    ASSERT_EQ(files.size(), 1) << page.toStdString();
    EXPECT_TRUE(files[0].startsWith(u"notes.txt: не е файл с резултати")) << files[0].toStdString();
    ASSERT_EQ(lines.size(), 1) << page.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"b/ZX_TEMA500.CSV:4: ")) << lines[0].toStdString();
    ASSERT_EQ(copies.size(), 1) << page.toStdString();
    EXPECT_TRUE(copies[0].startsWith(u"b/ZX_TEMA500.CSV:1: същият опит"))
        << copies[0].toStdString();
}

TEST(report_tables, a_folder_that_cannot_be_written)
{
    const Report report{{}, {}, {}, 0, QString()};
    const auto error = write_csv_tables(QDir(QStringLiteral("/proc/no-such-folder")), report);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(u"tests.csv")) << error->toStdString();
}

} // namespace
} // namespace kvizbor
