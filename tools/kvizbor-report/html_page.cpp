// report.html: one self-contained page in Bulgarian that reads and prints without a network or
// a script. The tables come sorted by class and name; a few lines of script only let a click on
// a column title sort by that column.

#include "report_files.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kvizbor {
namespace {

// Fills a cell that has no value, so that an undefined figure is not taken for a zero;
// unfinished() puts it where an attempt tells nothing of its student.
const QString dash = QStringLiteral("—");

// Names, titles, file names and reasons pass through here on their way into the page: the signs <,
// >, & and the double quote become entities, so that such text cannot end a cell or an attribute
// in double quotes. A single quote stays as it is, so the attributes here are written with double
// ones.
QString escaped(QStringView text)
{
    return text.toString().toHtmlEscaped();
}

// A figure in the Bulgarian way, with a decimal comma; "—" when undefined.
QString decimal(Figure value, int decimals)
{
    if (!value)
        return dash;
    // Rounded here, not by number(), so that a small negative value is seen to be zero: −0.004
    // with two decimals rounds to −0.0, which equals 0.0, and the next line then prints "0,00"
    // where "-0,00" would come out.
    const double rounded = std::round(*value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', decimals).replace(u'.', u',');
}

// For weights and the labels of a scale, where decimal() would add zeros: up to 12 significant
// digits and none trailing, so 1 stays "1" and 0.5 becomes "0,5".
QString number_text(double value)
{
    return QString::number(value, 'g', 12).replace(u'.', u',');
}

// A coordinate of a chart.
QString at(double value)
{
    // SVG wants a decimal point, so the comma of the other two number functions must not get in
    // here. One decimal is enough for units that are about a pixel wide.
    return QString::number(value, 'f', 1);
}

// Narrow bars get a number under every fifth only, so that the numbers never overlap.
bool labelled(int question, double step)
{
    // The charts give 900 / count as the step, so with 45 questions it is exactly 20 and each gets
    // its number; with 46 it is 19.6, and the numbers left are 1, 5, 10, 15 and so on. It goes by
    // the question's own number, not by its place in the list.
    return step >= 20.0 || question == 1 || question % 5 == 0;
}

// The reasons why a question needs a look, joined by semicolons; empty when no flag is set, and
// questions() colours a row by just that. The limits are written out in the words, so they do not
// follow hard_below and easy_above when those change.
QString flag_text(const Question_Flags& flags)
{
    QStringList reasons;
    if (flags.hard)
        reasons.append(QStringLiteral("твърде труден: лекота под 0,2"));
    if (flags.easy)
        reasons.append(QStringLiteral("твърде лесен: лекота над 0,95"));
    if (flags.low_discrimination)
        reasons.append(QStringLiteral("слабо разграничава: дискриминация под 0,2"));
    if (flags.negative_discrimination)
        reasons.append(QStringLiteral("отрицателна дискриминация: вероятно грешен ключ"));
    for (const int option : flags.distractors)
        reasons.append(
            QStringLiteral("грешният отговор %1 е избиран по-често от верния").arg(option));
    return reasons.join(QStringLiteral("; "));
}

// Alpha with its 95 % interval, which tells how much the alpha of these attempts can say.
QString reliability_text(const Test_Statistics& t)
{
    // The brackets need both ends of the interval. Without them alpha stands alone, and an
    // undefined alpha comes out of decimal() as the dash.
    if (!t.alpha || !t.alpha_low || !t.alpha_high)
        return decimal(t.alpha, 2);
    return QStringLiteral("%1 (95 %: от %2 до %3)")
        .arg(decimal(t.alpha, 2), decimal(t.alpha_low, 2), decimal(t.alpha_high, 2));
}

// The class names are shared with the markup that Page writes, so a name changed here has to
// change there too. On paper a flagged row swaps its background for a thick line at the left edge,
// since browsers often leave backgrounds out of a print; the head of a table is repeated on each
// sheet, and a test starts on a new one.
const char* const style = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; margin: 1.5em auto;
       max-width: 70em; padding: 0 1em; color: #1a1a1a; line-height: 1.4; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.3em; border-bottom: 2px solid #2a5d9f; padding-bottom: 0.2em; margin-top: 2em; }
h3 { font-size: 1.05em; margin: 1.4em 0 0.4em; }
p.lead { color: #444; margin-top: 0; }
table { border-collapse: collapse; margin: 0.3em 0 1em; font-size: 0.9em; }
th, td { border: 1px solid #c8c8c8; padding: 0.2em 0.5em; vertical-align: top; }
th { background: #eef2f8; text-align: left; }
td.n { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
tr.flagged td { background: #fff3e0; }
td.right { font-weight: bold; color: #1b5e20; }
table.figures th { font-weight: normal; }
table.figures td { text-align: right; min-width: 4em; }
.flags { color: #b23c00; min-width: 11em; }
table.questions { font-size: 0.85em; }
figure { margin: 0.5em 0 1.2em; }
div.overview { display: flex; flex-wrap: wrap; gap: 0 3em; align-items: flex-start; }
div.overview p.note { max-width: 30em; }
figcaption { font-size: 0.85em; color: #444; }
svg { max-width: 100%; height: auto; }
svg text { font-family: inherit; font-size: 11px; fill: #333; }
.note { font-size: 0.85em; color: #555; }
ul.problems { font-size: 0.85em; font-family: "DejaVu Sans Mono", monospace; }
th[data-sort] { cursor: pointer; }
@media print {
  body { max-width: none; margin: 0; font-size: 10pt; }
  nav, .screen-only { display: none; }
  section.test { break-before: page; }
  thead { display: table-header-group; }
  tr, figure { break-inside: avoid; }
  th, td { padding: 0.1em 0.3em; }
  table.questions { font-size: 7.5pt; }
  .flags { min-width: 0; }
  tr.flagged td { background: none; }
  tr.flagged td:first-child { border-left: 3px solid #b23c00; }
}
)";

// Sorting by a click on a column title; the page is complete without it. A cell's data-key, where
// it has one, is its value for sorting (a date as YYYY-MM-DD); a column whose values are all
// numbers sorts by number, any other by text with the numbers in it taken by value.
const char* const sort_script = R"(
document.querySelectorAll('th[data-sort]').forEach(function (th) {
  th.addEventListener('click', function () {
    var table = th.closest('table'), body = table.tBodies[0];
    var column = Array.prototype.indexOf.call(th.parentNode.children, th);
    var down = th.getAttribute('aria-sort') === 'ascending';
    var rows = Array.prototype.slice.call(body.rows);
    var keys = rows.map(function (row) {
      var c = row.children[column];
      return (c.hasAttribute('data-key') ? c.getAttribute('data-key') : c.textContent).trim();
    });
    var numeric = keys.every(function (k) { return /^-?[0-9]+([.,][0-9]+)?$/.test(k); });
    var order = rows.map(function (row, i) { return i; });
    order.sort(function (a, b) {
      var r = numeric ? parseFloat(keys[a].replace(',', '.')) - parseFloat(keys[b].replace(',', '.'))
                      : keys[a].localeCompare(keys[b], 'bg', { numeric: true });
      return (down ? -r : r) || a - b;
    });
    order.forEach(function (i) { body.appendChild(rows[i]); });
    table.querySelectorAll('th[data-sort]').forEach(function (h) { h.removeAttribute('aria-sort'); });
    th.setAttribute('aria-sort', down ? 'descending' : 'ascending');
  });
});
)";

// The page goes to its file as it is made, a block of UTF-8 at a time: with a row for every
// attempt, a large school's page would otherwise be held whole.
class Page {
public:
    // Keeps a reference, so the device must be open already and outlive the page. There is no
    // destructor that writes the rest: whoever makes a page has to call flush() at the end.
    explicit Page(QIODevice& file) : file_(file) {}

    // Takes finished markup and escapes nothing: text that is not markup has to go through
    // escaped() first. The u"" literals and the QStrings come here and are turned into UTF-8.
    void add(QStringView text)
    {
        html_ += text.toUtf8();
        written();
    }
    // For the style and the script, which are plain char literals: the bytes go in unchanged up to
    // the closing zero, so they must be UTF-8 already.
    void add(const char* text)
    {
        html_ += text;
        written();
    }
    // What is not yet in the file; a failure shows in the file's commit.
    void flush()
    {
        // The whole buffer goes out, also the part above one block, and the buffer starts again
        // from empty.
        file_.write(html_);
        html_.clear();
    }

    void statistics(const Test_Statistics& t);
    void attempts(std::span<const Read_Attempt* const> attempts);
    void unfinished(std::span<const Read_Attempt* const> attempts);
    void questions(const Test_Statistics& t);
    void histogram(std::span<const Read_Attempt* const> attempts);
    void facility_chart(const Test_Statistics& t);
    void time_chart(const Test_Statistics& t);
    void problems(std::span<const Read_Problem> problems);

private:
    // Called after each addition, so the buffer outgrows a block by no more than the last piece
    // added. A piece is not split between two writes.
    void written()
    {
        if (html_.size() >= block)
            flush();
    }

    // 1,048,576 bytes. The shift is done in qsizetype, the type that size() is compared in.
    static constexpr qsizetype block = qsizetype{1} << 20;
    // Not owned; it belongs to the output file of write_html_page().
    QIODevice& file_;
    QByteArray html_;
};

// The figures of one test as a table of two columns. It is written for a test without finished
// attempts too: what cannot be computed then shows as a dash, while the two counts still tell how
// many attempts there are.
void Page::statistics(const Test_Statistics& t)
{
    // The values are ready text, each with its own number of decimals: one for percentages, two
    // for the coefficients. The labels are UTF-8 bytes and become a QString in the loop.
    const std::pair<const char*, QString> rows[] = {
        {"Завършени опити", QString::number(t.attempts)},
        {"Незавършени опити", QString::number(t.unfinished)},
        {"Среден резултат, %", decimal(t.mean, 1)},
        {"Медиана, %", decimal(t.median, 1)},
        {"Стандартно отклонение, %", decimal(t.sd, 1)},
        {"Асиметрия", decimal(t.skewness, 2)},
        {"Ексцес", decimal(t.kurtosis, 2)},
        {"Надеждност (алфа на Кронбах)", reliability_text(t)},
        {"Стандартна грешка на измерване, %", decimal(t.sem, 1)},
    };
    add(u"<h3>Статистика на теста</h3>\n<table class=\"figures\"><tbody>\n");
    // Labels and values hold percent signs of their own, as in "95 %: от". arg() with both texts
    // at once fills the markers in a single pass and does not search the text it has put in; two
    // calls in a row would search it.
    for (const auto& [label, value] : rows)
        add(QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                .arg(QString::fromUtf8(label), value));
    add(u"</tbody></table>\n");
    // The note explains the interval of alpha, so it is left out when there is no alpha to
    // explain.
    if (t.alpha) {
        add(u"<p class=\"note\">Надеждността е изчислена от тези опити и е толкова по-неточна, "
            u"колкото по-малко са те: в скобите е интервалът (по Фелдт), в който е истинската "
            u"надеждност с вероятност 95 %. Широк интервал, особено такъв, който стига под 0, "
            u"значи, че опитите са твърде малко, за да се съди по тях за надеждността на "
            u"теста.</p>\n");
    }
}

// Writes the rows in the order given: the caller has sorted them already, and the note above the
// table says by what. The titles with data-sort are the ones that the script at the end of the
// page makes clickable.
void Page::attempts(std::span<const Read_Attempt* const> attempts)
{
    add(u"<h3>Опити</h3>\n<p class=\"note screen-only\">Подредени по клас и име; щракване върху "
        u"заглавие на колона подрежда по нея.</p>\n");
    add(u"<table class=\"attempts\"><thead><tr><th data-sort>Клас</th><th data-sort>№</th>"
        u"<th data-sort>Име</th><th data-sort>Дата</th><th data-sort>Час</th>"
        u"<th data-sort>Резултат</th><th data-sort>Оценка</th><th data-sort>Секунди</th>"
        u"<th data-sort>Помощ „?“</th></tr></thead>\n<tbody>\n");
    for (const Read_Attempt* a : attempts) {
        // Ten texts in one call, so a name that holds "%1" is left as it is; "%10" is read as
        // marker ten, not as marker one and a zero. The result stands twice, as "85" in data-key
        // and as "85 %" in the cell: the script's test for numbers would fail on the percent sign,
        // and the column would sort as text. The date likewise has one form for sorting and one
        // for reading.
        add(QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td><td>%3</td>"
                           "<td data-key=\"%4\">%5</td><td>%6</td>"
                           "<td class=\"n\" data-key=\"%7\">%7 %</td><td>%8</td>"
                           "<td class=\"n\">%9</td><td class=\"n\">%10</td></tr>\n")
                .arg(escaped(shown_text(a->class_name)), escaped(shown_text(a->number)),
                     escaped(shown_text(a->name)), iso_date(a->date), shown_date(a->date),
                     iso_time(a->time), QString::number(a->percent), escaped(a->grade),
                     QString::number(a->seconds()), QString::number(a->aid_count())));
    }
    add(u"</tbody></table>\n");
}

void Page::unfinished(std::span<const Read_Attempt* const> attempts)
{
    // Called for each test, so a test without such attempts must leave no heading and no empty
    // table.
    if (attempts.empty())
        return;
    add(u"<h3>Незавършени опити</h3>\n<p class=\"note\">Не влизат в статистиката. Опит само със "
        u"заглавен ред е прекъснат или още тече.</p>\n");
    add(u"<table><thead><tr><th>Файл</th><th>Ред</th><th>Дата</th><th>Час</th><th>Ученик</th>"
        u"<th>Защо</th></tr></thead>\n<tbody>\n");
    for (const Read_Attempt* a : attempts) {
        // The first reason that holds wins: the damage noted in the attempt, then a missing
        // summary, and last too few question lines, with the number of those read. The last is the
        // rest: it is told of an attempt that has its summary and no damage noted.
        QString why = a->damage;
        if (!a->has_summary && why.isEmpty())
            why = QStringLiteral("само заглавен ред: няма резултат");
        else if (why.isEmpty())
            why =
                QStringLiteral("липсват редове на въпроси (прочетени %1)").arg(a->responses.size());
        // Three empty parts join to two spaces, which trimmed() reduces to nothing, and the cell
        // then gets the dash. A part missing in the middle leaves two spaces together, which a
        // browser shows as one.
        const QString student =
            QStringList{shown_text(a->class_name), shown_text(a->number), shown_text(a->name)}
                .join(u' ')
                .trimmed();
        add(QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td><td>%3</td><td>%4</td><td>%5</td>"
                           "<td>%6</td></tr>\n")
                .arg(escaped(a->file), QString::number(a->line), shown_date(a->date),
                     iso_time(a->time), student.isEmpty() ? dash : escaped(student), escaped(why)));
    }
    add(u"</tbody></table>\n");
}

// Head and rows are written apart, so a new column must go into both at the same place: seven
// fixed ones, one for each answer, then four more. With four answers that makes 15. The titles
// have no data-sort, so the script leaves this table in the order of the test's questions.
void Page::questions(const Test_Statistics& t)
{
    add(u"<h3>Въпроси</h3>\n<p class=\"note\">Лекота: делът на верните отговори. Дискриминация: "
        u"корелацията на въпроса с останалата част от теста. Дяловете на отговорите са в реда на "
        u"банката; верните са с удебелен шрифт. Оцветените редове искат поглед от учителя.</p>\n");
    add(u"<table class=\"questions\"><thead><tr><th>№</th><th>Тежест</th><th>Лекота</th><th>σ</th>"
        u"<th>Дискри&shy;минация</th><th>Ефектив&shy;ност</th><th>Без отговор</th>");
    // The titles count the answers from 1, the loop over the shares below from 0: "Отг. 1" stands
    // over options[0].
    for (int k = 1; k <= t.answer_count; ++k)
        add(QStringLiteral("<th>Отг. %1</th>").arg(k));
    add(u"<th>Средно, с</th><th>Медиана, "
        u"с</th><th>„?“</th><th>Внимание</th></tr></thead>\n<tbody>\n");
    for (const Question_Statistics& q : t.questions) {
        const QString flags = flag_text(q.flags);
        // Chained calls of arg() each fill the lowest marker left, so their order has to be row
        // class, number, weight. The class has its space in front with it, and an unflagged row
        // gets a plain tr.
        add(QStringLiteral("<tr%1><td class=\"n\">%2</td><td class=\"n\">%3</td>")
                .arg(flags.isEmpty() ? QString() : QStringLiteral(" class=\"flagged\""))
                .arg(q.question)
                .arg(number_text(q.weight)));
        // The order is that of the titles from "Лекота" to "Без отговор"; nothing but this ties a
        // figure to its column.
        for (const Figure& figure : {q.facility, q.sd, q.discrimination, q.efficiency, q.no_answer})
            add(QStringLiteral("<td class=\"n\">%1</td>").arg(decimal(figure, 2)));
        for (int k = 0; k < t.answer_count; ++k) {
            // Bit k of the key stands for answer k + 1, and more than one bit may be set: a key of
            // 5, binary 101, makes answers 1 and 3 bold.
            const bool right = q.key & (1u << k);
            // "n right" gives the cell two classes, the alignment of a number and the bold green
            // of a right answer. The index is not checked, so options must hold at least
            // answer_count shares.
            add(QStringLiteral("<td class=\"n%1\">%2</td>")
                    .arg(right ? QStringLiteral(" right") : QString(),
                         decimal(q.options[std::size_t(k)], 2)));
        }
        add(QStringLiteral("<td class=\"n\">%1</td><td class=\"n\">%2</td><td class=\"n\">%3</td>"
                           "<td class=\"flags\">%4</td></tr>\n")
                .arg(decimal(q.mean_seconds, 1), decimal(q.median_seconds, 1),
                     decimal(q.aid_share, 2), escaped(flags)));
    }
    add(u"</tbody></table>\n");
}

// Counts the attempts in ten bins of ten percent and draws each as a bar, the fullest one at full
// height.
void Page::histogram(std::span<const Read_Attempt* const> attempts)
{
    std::array<int, 10> bins{};
    // Whole division gives the bin: 89 goes to bin 8 and 90 to bin 9. A result of 100 would give
    // 10, one past the end, so it is held at 9 and the last bin covers 90 to 100; a result outside
    // 0 to 100 lands in the bin at its end.
    for (const Read_Attempt* a : attempts)
        ++bins[std::size_t(std::clamp(a->percent / 10, 0, 9))];
    // At least 1, since the bars are divided by it and with no attempts the largest bin is 0.
    const int highest = std::max(1, *std::max_element(bins.begin(), bins.end()));
    const double left = 40, top = 20, width = 560, height = 180, bar = width / 10;
    // The height of 201 keeps the proportions of the viewBox at a width of 520: 240 × 520 / 620 =
    // 201.3. The coordinates below are in units of the viewBox, not in pixels.
    add(QStringLiteral("<h3>Разпределение на резултатите</h3>\n<figure><svg role=\"img\" "
                       "viewBox=\"0 0 620 240\" width=\"520\" "
                       "height=\"201\"><title>Разпределение на резултатите</title>\n"));
    add(QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#555\"/>\n")
            .arg(at(left), at(top + height), at(left + width)));
    for (std::size_t i = 0; i < bins.size(); ++i) {
        // Multiplied before it is divided, so the whole calculation is in double. With 12 attempts
        // in the fullest bin, a bin of 3 gets 180 × 3 / 12 = 45, and its bar reaches from y = 155
        // down to the axis at 200.
        const double h = height * bins[i] / highest;
        const double x = left + bar * double(i);
        // Three units are left free on either side of a bar, so neighbours stand six apart. The
        // count is written four units above the bar, for an empty bin just above the axis; the
        // range goes 16 below the axis.
        add(QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#2a5d9f\"/>"
                           "<text x=\"%5\" y=\"%6\" text-anchor=\"middle\">%7</text>"
                           "<text x=\"%5\" y=\"%8\" text-anchor=\"middle\">%9</text>\n")
                .arg(at(x + 3), at(top + height - h), at(bar - 6), at(h), at(x + bar / 2),
                     at(top + height - h - 4), QString::number(bins[i]), at(top + height + 16),
                     i == 9 ? QStringLiteral("90–100")
                            : QStringLiteral("%1–%2").arg(i * 10).arg(i * 10 + 9)));
    }
    add(QStringLiteral("<text x=\"%1\" y=\"236\" text-anchor=\"middle\">резултат, %</text>\n")
            .arg(at(left + width / 2)));
    add(u"</svg><figcaption>Брой завършени опити по резултат.</figcaption></figure>\n");
}

// Facility as a bar, discrimination as a dot, on one axis from −0.5 to 1.
void Page::facility_chart(const Test_Statistics& t)
{
    const double count = double(t.questions.size());
    // A step is between 10 and 28 units. 20 questions would get 45 and are held at 28, so the plot
    // is 560 wide; 50 get 18, which makes 900; 120 would get 7.5 and are held at 10, so the plot
    // grows to 1200, and the style's max-width shrinks it to fit the page. With no questions the
    // quotient is infinite and the step is 28.
    const double left = 40, top = 15, step = std::max(10.0, std::min(28.0, 900.0 / count));
    const double width = step * count, height = 200, low = -0.5;
    // From a value to a height on the chart, turned over because y grows downwards in SVG: 1 is at
    // 15, 0 at 148.3 and −0.5 at 215. A discrimination below −0.5 is drawn on the lower edge,
    // while the title of its question still gives the true figure.
    const auto y = [&](double v) {
        return top + height * (1.0 - (std::clamp(v, low, 1.0) - low) / (1.0 - low));
    };
    // The chart is as wide as its questions need. The 36 units past the plot are for the two
    // limits written on the right.
    add(QStringLiteral(
            "<h3>Лекота и дискриминация</h3>\n<figure><svg role=\"img\" viewBox=\"0 0 %1 260\" "
            "width=\"%1\" height=\"260\">"
            "<title>Лекота и дискриминация на въпросите</title>\n")
            .arg(at(left + width + 36)));
    // The scale on the left; the two limits of facility, dashed over the bars, named on the right.
    for (const double v : {1.0, 0.5, 0.0, -0.5}) {
        // The line for zero is darker, as the bars stand on it and the dots of negative
        // discrimination lie below it. Comparing a double with 0.0 is exact here, as the values
        // are the literals of the loop.
        add(QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"%4\"/>"
                           "<text x=\"%5\" y=\"%6\" text-anchor=\"end\">%7</text>\n")
                .arg(at(left), at(y(v)), at(left + width),
                     v == 0.0 ? QStringLiteral("#555") : QStringLiteral("#ccc"), at(left - 4),
                     at(y(v) + 4), number_text(v)));
    }
    for (std::size_t i = 0; i < t.questions.size(); ++i) {
        const Question_Statistics& q = t.questions[i];
        const double x = left + step * double(i);
        const bool flagged = q.flags.any();
        // Bar, dot and title share a group, so a browser shows the title as a tip over both the
        // bar and the dot.
        add(u"<g>");
        // An undefined facility gets no bar, which differs from a bar of height zero in the title:
        // a dash there, not "0,00".
        if (q.facility) {
            // The bar stands on the line for zero, not on the lower edge: a facility of 0.75 has
            // its top at 48.3 and a height of 148.3 − 48.3 = 100. This rests on facility being no
            // less than 0, as a rectangle of negative height is not drawn.
            add(QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>")
                    .arg(at(x + 2), at(y(*q.facility)), at(step - 4), at(y(0) - y(*q.facility)),
                         flagged ? QStringLiteral("#e8a060") : QStringLiteral("#7fa6d6")));
        }
        if (q.discrimination) {
            add(QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"3.5\" fill=\"#1a1a1a\"/>")
                    .arg(at(x + step / 2), at(y(*q.discrimination))));
        }
        add(QStringLiteral("<title>Въпрос %1: лекота %2, дискриминация %3</title></g>")
                .arg(QString::number(q.question), decimal(q.facility, 2),
                     decimal(q.discrimination, 2)));
        // Written after the group is closed, so the number has no tip. A flagged question is
        // marked by the colour of its bar and again by its number, which a question without a
        // facility still has.
        if (labelled(q.question, step)) {
            add(QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\"%3>%4</text>\n")
                    .arg(at(x + step / 2), at(top + height + 16),
                         flagged ? QStringLiteral(" style=\"fill:#b23c00;font-weight:bold\"")
                                 : QString(),
                         QString::number(q.question)));
        }
    }
    // SVG paints in the order of the document, so these lines must come after the bars to lie over
    // them. The lines and their labels follow the two constants, but the caption below has 0,2 and
    // 0,95 written out and must be changed along with them.
    for (const double v : {hard_below, easy_above}) {
        add(QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#b23c00\" "
                           "stroke-dasharray=\"4 3\"/><text x=\"%4\" y=\"%5\">%6</text>\n")
                .arg(at(left), at(y(v)), at(left + width), at(left + width + 3), at(y(v) + 4),
                     number_text(v)));
    }
    add(QStringLiteral("<text x=\"%1\" y=\"256\" text-anchor=\"middle\">въпрос</text>\n")
            .arg(at(left + width / 2)));
    add(u"</svg><figcaption>Стълбът е лекотата на въпроса, точката — дискриминацията му. "
        u"Прекъснатите линии са границите 0,2 и 0,95; оранжевите въпроси искат поглед.</figcaption>"
        u"</figure>\n");
}

void Page::time_chart(const Test_Statistics& t)
{
    // Starts at 1 and not at 0, as heights are divided by it and a test may have no times at all.
    // Means and medians share one maximum, so neither can rise above the plot; an undefined one
    // counts as 0 and changes nothing.
    double longest = 1.0;
    for (const Question_Statistics& q : t.questions)
        longest = std::max({longest, q.mean_seconds.value_or(0), q.median_seconds.value_or(0)});
    const double count = double(t.questions.size());
    // The same left edge and step as in facility_chart(), so that a question has the same x on
    // both charts; change the two together.
    const double left = 40, top = 15, step = std::max(10.0, std::min(28.0, 900.0 / count));
    const double width = step * count, height = 160;
    // Needs no clamp, since no time is above the longest. With 80 seconds as the longest, 20
    // seconds lie at 15 + 160 × 0.75 = 135, and zero at 175.
    const auto y = [&](double v) { return top + height * (1.0 - v / longest); };
    add(QStringLiteral(
            "<h3>Време по въпроси</h3>\n<figure><svg role=\"img\" viewBox=\"0 0 %1 220\" "
            "width=\"%1\" height=\"220\">"
            "<title>Време по въпроси</title>\n")
            .arg(at(left + width + 20)));
    // The scale has two marks, zero and the longest time. The upper label is rounded to whole
    // seconds while its place is not: 83.6 is written as 84.
    add(QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#555\"/>"
                       "<text x=\"%4\" y=\"%5\" text-anchor=\"end\">%6</text>"
                       "<text x=\"%4\" y=\"%7\" text-anchor=\"end\">0</text>\n")
            .arg(at(left), at(y(0)), at(left + width), at(left - 4), at(y(longest) + 4),
                 QString::number(std::lround(longest)), at(y(0) + 4)));
    for (std::size_t i = 0; i < t.questions.size(); ++i) {
        const Question_Statistics& q = t.questions[i];
        const double x = left + step * double(i);
        add(u"<g>");
        if (q.mean_seconds) {
            add(QStringLiteral(
                    "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#5f9e6e\"/>")
                    .arg(at(x + 2), at(y(*q.mean_seconds)), at(step - 4),
                         at(y(0) - y(*q.mean_seconds))));
        }
        // Drawn after the bar, so it shows on top, and one unit wider than the bar at each side,
        // so that it can be seen even where it runs along the bar's top.
        if (q.median_seconds) {
            add(QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#1a1a1a\" "
                               "stroke-width=\"2\"/>")
                    .arg(at(x + 1), at(y(*q.median_seconds)), at(x + step - 1)));
        }
        add(QStringLiteral("<title>Въпрос %1: средно %2 с, медиана %3 с</title></g>")
                .arg(QString::number(q.question), decimal(q.mean_seconds, 1),
                     decimal(q.median_seconds, 1)));
        if (labelled(q.question, step)) {
            add(QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\">%3</text>\n")
                    .arg(at(x + step / 2), at(top + height + 16), QString::number(q.question)));
        }
    }
    add(QStringLiteral("<text x=\"%1\" y=\"216\" text-anchor=\"middle\">въпрос</text>\n")
            .arg(at(left + width / 2)));
    add(u"</svg><figcaption>Секунди по въпрос: стълбът е средното, чертата — медианата."
        u"</figcaption></figure>\n");
}

// One section for each kind of problem that occurred, after the tests, since a problem belongs to
// a file and not to a test.
void Page::problems(std::span<const Read_Problem> problems)
{
    // The views point at string literals, which last as long as the program, so nothing is copied.
    struct Part {
        Read_Problem::Kind kind;
        QStringView title;
        QStringView note;
    };
    // The order here is the order on the page. A kind without an entry would not be shown, so a
    // new one in Read_Problem needs its title and note here.
    const Part parts[] = {
        {Read_Problem::Kind::file, u"Файлове, които не можаха да се прочетат",
         u"Не се отварят или не са файлове с резултати; в отчета няма нищо от тях."},
        {Read_Problem::Kind::lines, u"Редове, които не можаха да се прочетат",
         u"Пропуснати са; опитите, до които се отнасят, са незавършени."},
        {Read_Problem::Kind::copy, u"Опити, прочетени повече от веднъж",
         u"Същият опит е прочетен от няколко копия на файла с резултати; отчетен е веднъж."},
    };
    for (const Part& part : parts) {
        const auto of_part = [&](const Read_Problem& p) { return p.kind == part.kind; };
        // Looks ahead before the heading is written, so that a kind without problems leaves no
        // empty section.
        if (std::none_of(problems.begin(), problems.end(), of_part))
            continue;
        add(QStringLiteral("<section class=\"problems\"><h2>%1</h2>\n<p class=\"note\">%2</p>\n"
                           "<ul class=\"problems\">\n")
                .arg(part.title, part.note));
        for (const Read_Problem& p : problems) {
            if (!of_part(p))
                continue;
            const QString where =
                p.line > 0 ? QStringLiteral("%1:%2").arg(p.file, QString::number(p.line)) : p.file;
            add(QStringLiteral("<li>%1: %2</li>\n").arg(escaped(where), escaped(p.text)));
        }
        add(u"</ul></section>\n");
    }
}

// The links at the top and the headings both take their text from here, so that they name a test
// alike.
QString test_title(const QString& test)
{
    return test.isEmpty() ? QStringLiteral("неизвестен тест") : test;
}

} // namespace

// Writes the page from top to bottom in one pass: head, counts, a section for each test, the
// archive, the problems and the script. The result is a failure when the file cannot be opened or
// committed.
Result<> write_html_page(const QDir& folder, const Report& report)
{
    // Bulgarian order of letters, with runs of digits compared as numbers: class 9А comes before
    // 10А, where a comparison letter by letter would put it after.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setNumericMode(true);
    // The keys are made once for each attempt, as comparing two of them is much cheaper than
    // collating two strings at each step of a sort.
    struct Sort_Key {
        QCollatorSortKey class_name, name, number;
    };
    // By the attempt's place among the report's attempts.
    std::vector<Sort_Key> keys;
    keys.reserve(report.attempts.size());
    for (const Read_Attempt& a : report.attempts) {
        keys.push_back(Sort_Key{collator.sortKey(shown_text(a.class_name)),
                                collator.sortKey(shown_text(a.name)),
                                collator.sortKey(shown_text(a.number))});
    }
    const auto key_of = [&](const Read_Attempt* a) -> const Sort_Key& {
        // The place comes from the distance between pointers, so an attempt must be an element of
        // report.attempts itself. A pointer to a copy, or one kept from before the vector grew,
        // would give a wrong place.
        return keys[std::size_t(a - report.attempts.data())];
    };
    const auto by_class_and_name = [&](const Read_Attempt* a, const Read_Attempt* b) {
        const Sort_Key& x = key_of(a);
        const Sort_Key& y = key_of(b);
        if (const int c = x.class_name.compare(y.class_name))
            return c < 0;
        if (const int c = x.name.compare(y.name))
            return c < 0;
        // The number comes last and decides between two of the same name in one class.
        return x.number.compare(y.number) < 0;
    };

    // Opened before anything is composed, since the page writes to the device as it grows. The
    // file must stay declared before the page, which holds a reference to its device.
    Output_File file(folder, QStringLiteral("report.html"));
    if (Result<> opened = file.open(); !opened)
        return opened;
    Page page(file.device());
    // The policy forbids loading anything and allows the style and the script written in the page
    // itself. An image, font or script added by address would be blocked, so new parts have to be
    // inline.
    page.add(u"<!DOCTYPE html>\n<html lang=\"bg\">\n<head>\n<meta charset=\"utf-8\">\n"
             u"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
             u"style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
             u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             u"<title>Квизбор — резултати и анализ на въпросите</title>\n<style>");
    page.add(style);
    page.add(u"</style>\n</head>\n<body>\n<h1>Резултати и анализ на въпросите</h1>\n");
    int finished = 0;
    // Counted from the attempts themselves; what is left of them is given as unfinished, so the
    // two numbers add up to the total.
    for (const Read_Attempt& a : report.attempts)
        finished += a.finished ? 1 : 0;
    page.add(QStringLiteral("<p class=\"lead\">%1. Опити: %2 (завършени %3, незавършени %4). "
                            "Съставен на %5.</p>\n")
                 .arg(escaped(report.source), QString::number(report.attempts.size()),
                      QString::number(finished),
                      QString::number(report.attempts.size() - std::size_t(finished)),
                      QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    // With a single test there is nothing to choose from. The address of a link is the test's
    // place counted from 1 and must match the id of its section below.
    if (report.tests.size() > 1) {
        page.add(u"<nav><p>Тестове:");
        for (std::size_t i = 0; i < report.tests.size(); ++i)
            page.add(QStringLiteral(" <a href=\"#test-%1\">%2</a>")
                         .arg(QString::number(i + 1), escaped(test_title(report.tests[i].title))));
        page.add(u"</p></nav>\n");
    }
    if (report.tests.empty())
        page.add(u"<p>Няма прочетени опити.</p>\n");
    for (std::size_t i = 0; i < report.tests.size(); ++i) {
        const Test_Statistics& t = report.tests[i];
        // A copy of the pointers, as the report is const and its own order has to stay.
        std::vector<const Read_Attempt*> done = t.finished_attempts;
        std::sort(done.begin(), done.end(), by_class_and_name);
        page.add(QStringLiteral("<section class=\"test\" id=\"test-%1\">\n<h2>Тест %2</h2>\n")
                     .arg(QString::number(i + 1), escaped(test_title(t.title))));
        page.add(u"<div class=\"overview\"><div>");
        page.statistics(t);
        page.add(u"</div>");
        // A test without finished attempts keeps its table of figures and the list of unfinished
        // ones. The chart here and the tables further down would have nothing to show.
        if (!done.empty()) {
            page.add(u"<div>");
            page.histogram(done);
            page.add(u"</div>");
        }
        page.add(u"</div>\n");
        if (!done.empty()) {
            page.attempts(done);
            page.questions(t);
            page.facility_chart(t);
            page.time_chart(t);
        }
        // Outside the condition, so that a test with nothing but unfinished attempts still lists
        // them.
        page.unfinished(t.unfinished_attempts);
        page.add(u"</section>\n");
    }
    // Goes in as markup, without escaping, so archive_section() has to escape the texts it puts
    // in.
    page.add(archive_section(report));
    page.problems(report.problems);
    // Last in the body, since the script looks for the titles of the columns as soon as it runs,
    // and the tables have to be there by then.
    page.add(u"<script>");
    page.add(sort_script);
    page.add(u"</script>\n</body>\n</html>\n");
    // What is left in the buffer, less than one block, reaches the file here. It has to come
    // before the commit, or the page would lack its end.
    page.flush();
    return file.commit();
}

} // namespace kvizbor
