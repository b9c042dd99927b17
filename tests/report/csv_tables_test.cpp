#include "report_files.h"

#include "results_lines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

// Checks the byte order mark and returns the text after its three bytes, so expected strings start
// at the column names. The checks are EXPECT because gtest's ASSERT macros need a function that
// returns void.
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
    ASSERT_TRUE(write_csv_tables(folder, report));

    EXPECT_EQ(table(folder, "tests.csv"),
              QStringLiteral("test,attempts,unfinished,mean,median,sd,skewness,kurtosis,alpha,sem,"
                             "alpha_low,alpha_high\r\n"
                             "ZX_TEMA5,2,1,75.0000,75.0000,35.3553,,,,,,\r\n"));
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
            "ZX_TEMA5,1,10а,7,'=2+2,1,2,right,0.5,12,1,0\r\n"
            "ZX_TEMA5,1,10а,7,'=2+2,2,,none,1,3,1,1\r\n"
            "ZX_TEMA5,2,10б,12,\"Иван \"\"Ваньо\"\" Петров\",1,2,right,0.5,30,1,0\r\n"
            "ZX_TEMA5,2,10б,12,\"Иван \"\"Ваньо\"\" Петров\",2,1 2,wrong,1,0,1,0\r\n"));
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
    ASSERT_TRUE(write_csv_tables(folder, report));
    ASSERT_TRUE(write_html_page(folder, report));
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

// The tables' and the page's own forms of a date and a time, as Qt's formatter gives them.
TEST(report_tables, dates_and_times_as_shown)
{
    for (const QDate date : {QDate(2026, 12, 22), QDate(2027, 1, 5), QDate(1, 2, 3),
                             QDate(9999, 12, 31), QDate(10000, 1, 1), QDate()}) {
        EXPECT_EQ(iso_date(date), date.toString(Qt::ISODate)) << date.toJulianDay();
        EXPECT_EQ(shown_date(date), date.toString(QStringLiteral("dd.MM.yyyy")))
            << date.toJulianDay();
    }
    for (const QTime time : {QTime(9, 30, 5), QTime(0, 0, 0), QTime(23, 59, 59), QTime()})
        EXPECT_EQ(iso_time(time), time.toString(Qt::ISODate)) << time.msecsSinceStartOfDay();
    EXPECT_EQ(shown_date(QDate(2027, 1, 5)), u"05.01.2027");
}

// A file that is no results file, a line that cannot be read and an attempt read from two
// copies: each is listed under its own title, the copy not among what could not be read. The
// names of the files are shown as they are, "%1" and all.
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
                                        {QStringLiteral("b%1/ZX_TEMA500.CSV"), whole + orphan},
                                        {QStringLiteral("notes.txt"), "a shopping list\n"}});
    drop_repeated_attempts(read.attempts, read.problems);
    const std::vector<Test_Statistics> tests = statistics_by_test(read.attempts);
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const Report report{read.attempts, read.problems, tests, 3, QString()};
    ASSERT_TRUE(write_html_page(folder, report));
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
    EXPECT_TRUE(lines[0].startsWith(u"b%1/ZX_TEMA500.CSV:4: ")) << lines[0].toStdString();
    ASSERT_EQ(copies.size(), 1) << page.toStdString();
    EXPECT_TRUE(copies[0].startsWith(u"b%1/ZX_TEMA500.CSV:1: същият опит"))
        << copies[0].toStdString();
}

// A question the weaker students answer right more often than the stronger: most likely a
// wrong key, flagged apart from a low discrimination. The alpha of three attempts comes with its
// interval (1 - 4·F(2, 4) at 0.975 and 0.025, by fixture_figures.py's f_quantile), which says how
// little they tell.
TEST(report_tables, a_negative_discrimination_and_the_alpha_of_few_attempts)
{
    const std::vector<std::vector<test::Fixture_Question>> attempts = {
        {{"0100", "1000"}, {"1000", "1000"}, {"1000", "1000"}},
        {{"1000", "1000"}, {"0100", "1000"}, {"0100", "1000"}},
        {{"1000", "1000"}, {"0100", "1000"}, {"0100", "1000"}},
    };
    QByteArray bytes;
    int minute = 0;
    for (const auto& questions : attempts) {
        bytes += test::header_bytes(u',', QTime(9, minute++, 0)) +
                 test::records_bytes(
                     u',', {QStringLiteral("Иван"), QStringLiteral("10а"), QStringLiteral("7")}, 50,
                     questions);
    }
    const auto [read, problems] = test::read_bytes(bytes);
    const std::vector<Test_Statistics> tests = statistics_by_test(read);
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const Report report{read, problems, tests, 1, QString()};
    ASSERT_TRUE(write_csv_tables(folder, report));
    ASSERT_TRUE(write_html_page(folder, report));
    const QStringList rows = table(folder, "questions.csv").split(QStringLiteral("\r\n"));
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith(u"ZX_TEMA5,1,1,0.6667,0.5774,-1.0000,"))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(u",negative_discrimination")) << rows[1].toStdString();
    QFile page_file(folder.filePath(QStringLiteral("report.html")));
    ASSERT_TRUE(page_file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(page_file.readAll());
    EXPECT_TRUE(page.contains(u"вероятно грешен ключ"));
    EXPECT_FALSE(page.contains(u"слабо разграничава"));
    EXPECT_TRUE(page.contains(u"<td>-3,00 (95 %: от -41,60 до 0,90)</td>")) << page.toStdString();
    EXPECT_TRUE(page.contains(u"интервалът (по Фелдт)"));
    EXPECT_TRUE(table(folder, "tests.csv").endsWith(u",-3.0000,0.0000,-41.5964,0.8981\r\n"))
        << table(folder, "tests.csv").toStdString();
}

// A link planted in the report's folder where a table or the page goes is refused, and what it
// points to stays as it was; a regular file there is replaced whole, and nothing else is left.
TEST(report_tables, output_files_are_never_written_through_a_link)
{
    const Report report{{}, {}, {}, 0, QString()};
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    ASSERT_TRUE(folder.mkdir(QStringLiteral("report")));
    const QDir out(folder.filePath(QStringLiteral("report")));
    const QString victim = folder.filePath(QStringLiteral("victim.txt"));
    QFile victim_file(victim);
    ASSERT_TRUE(victim_file.open(QIODevice::WriteOnly));
    victim_file.write("the teacher's notes");
    victim_file.close();
    for (const char* name : {"tests.csv", "responses.csv", "report.html"}) {
        const QString path = out.filePath(QLatin1StringView(name));
        ASSERT_TRUE(QFile::link(victim, path)) << name;
        const Result<> refused = QLatin1StringView(name) == u"report.html"
                                     ? write_html_page(out, report)
                                     : write_csv_tables(out, report);
        ASSERT_FALSE(refused) << name;
        EXPECT_TRUE(refused.reason().contains(u"символна връзка"))
            << refused.reason().toStdString();
        EXPECT_TRUE(refused.reason().contains(path)) << refused.reason().toStdString();
        ASSERT_TRUE(victim_file.open(QIODevice::ReadOnly));
        EXPECT_EQ(victim_file.readAll(), "the teacher's notes") << name;
        victim_file.close();
        ASSERT_TRUE(QFile::remove(path));
    }
    ASSERT_TRUE(write_csv_tables(out, report));
    ASSERT_TRUE(write_html_page(out, report));
    ASSERT_TRUE(write_csv_tables(out, report)); // over the files of the first report
    EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"attempts.csv", "questions.csv", "report.html", "responses.csv",
                           "tests.csv"}));
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("tests.csv"))).permissions() &
                QFileDevice::ReadOther);
}

TEST(report_tables, a_folder_that_cannot_be_written)
{
    const Report report{{}, {}, {}, 0, QString()};
    const Result<> written = write_csv_tables(QDir(QStringLiteral("/proc/no-such-folder")), report);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.reason().contains(u"tests.csv")) << written.reason().toStdString();
}

} // namespace
} // namespace kvizbor
