// A results file against what the archive holds of it.

#include "archive/archive.h"

#include "common/code_page.h"

namespace kvizbor {
namespace {

// The lines without their CR LF; a last line without one is a line too.
std::vector<QByteArrayView> lines_of(QByteArrayView bytes)
{
    std::vector<QByteArrayView> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

} // namespace

std::vector<Line_Difference> differing_lines(QByteArrayView archived, QByteArrayView file)
{
    const std::vector<QByteArrayView> kept = lines_of(archived);
    const std::vector<QByteArrayView> now = lines_of(file);
    std::vector<Line_Difference> differences;
    for (std::size_t i = 0; i < std::max(kept.size(), now.size()); ++i) {
        const bool in_archive = i < kept.size();
        const bool in_file = i < now.size();
        if (in_archive && in_file && kept[i] == now[i])
            continue;
        differences.push_back({qint64(i + 1), in_archive ? from_1251(kept[i]) : QString(),
                               in_file ? from_1251(now[i]) : QString()});
    }
    return differences;
}

} // namespace kvizbor
