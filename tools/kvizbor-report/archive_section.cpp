// The page's part about the archive: the tampering events the collectors recorded and the lines
// of the files read that differ from what was archived of them.

#include "report_files.h"

namespace kvizbor {
namespace {

// Names of machines and files and the lines themselves come from outside the page, so each goes
// through here before it enters the HTML.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A null string means that one side has no such line, an empty one that the line is there but
// blank: the first gives "(няма такъв ред)", the second "«»".
QString shown_line(const QString& line)
{
    return line.isNull() ? QStringLiteral("(няма такъв ред)")
                         : QStringLiteral("«%1»").arg(escaped(line));
}

} // namespace

// With an archive the tampering part is made even without events and then says "Няма."; the list
// of differences appears only when there are some. With neither, the page gets nothing.
QString archive_section(const Report& report)
{
    if (!report.archive && report.differences.empty())
        return {};
    QString html = QStringLiteral(
        "<section class=\"problems\" id=\"tampering\"><h2>Промени във файловете с резултати "
        "след архивирането им</h2>\n<p class=\"note\">Архивът пази записаното такова, каквото "
        "програмата го е записала; тук са промените, които услугата на машината е видяла по-"
        "късно.</p>\n");
    if (report.tampering.empty()) {
        html += QStringLiteral("<p>Няма.</p>\n");
    } else {
        html += QStringLiteral("<table><thead><tr><th>Машина</th><th>Файл</th><th>Кога</th>"
                               "<th>Какво</th></tr></thead><tbody>\n");
        // All four values go into one arg() call, which fills the places in a single pass. In
        // chained calls a "%2" inside a file's name would be taken for a place to fill.
        for (const Tampering_Event& e : report.tampering)
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                        .arg(escaped(e.machine), escaped(e.file),
                             e.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                             escaped(e.what));
        html += QStringLiteral("</tbody></table>\n");
    }
    html += QStringLiteral("</section>\n");
    if (report.differences.empty())
        return html;
    html += QStringLiteral(
        "<section class=\"problems\" id=\"differences\"><h2>Редове на файловете, различни от "
        "архива</h2>\n<p class=\"note\">Прочетените файлове са сравнени с архивираното от "
        "машините; отчетът е по файловете.</p>\n<ul class=\"problems\">\n");
    // The line number is made a string first because the arg() that takes several values accepts
    // only strings.
    for (const File_Difference& d : report.differences)
        html += QStringLiteral("<li>%1:%2 (в архива %3): в архива %4, във файла %5</li>\n")
                    .arg(escaped(d.file), QString::number(d.line.line), escaped(d.archived_as),
                         shown_line(d.line.archived), shown_line(d.line.in_file));
    html += QStringLiteral("</ul></section>\n");
    return html;
}

} // namespace kvizbor
