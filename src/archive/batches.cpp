// Where a results file's batches are, their keys, and the files rebuilt from them.

#include "archive/archive.h"

#include "common/code_page.h"
#include "grading/results.h"

#include <QCryptographicHash>
#include <QHash>

#include <functional>
#include <map>

namespace kvizbor {
namespace {

bool is_separator(char ch)
{
    return ch == ',' || ch == '\t' || ch == '\0';
}

// A line that starts with the title and a separator, as the results reader tells them apart.
bool starts_with_title(QByteArrayView line, QByteArrayView title)
{
    return line.size() > title.size() && line.startsWith(title) && is_separator(line[title.size()]);
}

} // namespace

std::vector<Batch_Span> split_batches(QByteArrayView bytes)
{
    static const QByteArray header = to_1251(results_layout::header_title);
    static const QByteArray summary = to_1251(results_layout::summary_title);
    std::vector<Batch_Span> spans;
    const qsizetype last_end = bytes.lastIndexOf(QByteArrayView("\r\n"));
    if (last_end < 0)
        return spans;
    const qsizetype whole = last_end + 2;
    for (qsizetype start = 0; start < whole;) {
        const qsizetype end = bytes.indexOf('\n', start) + 1; // found: start < whole
        const QByteArrayView line = bytes.sliced(start, end - start);
        const Batch_Span::Kind kind = starts_with_title(line, header)    ? Batch_Span::Kind::header
                                      : starts_with_title(line, summary) ? Batch_Span::Kind::summary
                                                                         : Batch_Span::Kind::other;
        if (spans.empty() || kind != Batch_Span::Kind::other)
            spans.push_back({start, 0, kind});
        spans.back().size = end - spans.back().offset;
        start = end;
    }
    return spans;
}

std::vector<Archived_Batch> batches_of(const QString& machine, const QString& file,
                                       QByteArrayView bytes)
{
    std::vector<Archived_Batch> batches;
    QCryptographicHash chain(QCryptographicHash::Sha256);
    QByteArray previous;
    for (const Batch_Span& span : split_batches(bytes)) {
        const QByteArrayView batch = bytes.sliced(span.offset, span.size);
        chain.addData(batch);
        Archived_Batch& b = batches.emplace_back();
        b.key = {machine, file, span.offset, chain.result()};
        b.previous_chain = previous;
        b.bytes = batch.toByteArray();
        previous = b.key.chain;
    }
    return batches;
}

void for_each_stream(std::span<const Archived_Batch> batches,
                     const std::function<void(Archived_Stream&&)>& take)
{
    // The batches of each (machine, file), in the order their first batch was stored.
    std::map<std::pair<QString, QString>, std::size_t> group_of;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const Batch_Key& key = batches[i].key;
        const auto [at, added] = group_of.try_emplace({key.machine, key.file}, groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(i);
    }
    for (const std::vector<std::size_t>& group : groups) {
        QHash<QByteArray, std::size_t> by_chain;
        QHash<QByteArray, bool> continued;
        for (const std::size_t i : group) {
            by_chain.insert(batches[i].key.chain, i);
            if (!batches[i].previous_chain.isEmpty())
                continued.insert(batches[i].previous_chain, true);
        }
        for (const std::size_t leaf : group) {
            if (continued.contains(batches[leaf].key.chain))
                continue;
            // Back from the last batch to offset 0, or to the first batch there is; never
            // longer than the group, whatever a damaged archive holds.
            std::vector<std::size_t> path{leaf};
            while (path.size() <= group.size() && !batches[path.back()].previous_chain.isEmpty()) {
                const auto before = by_chain.constFind(batches[path.back()].previous_chain);
                if (before == by_chain.cend())
                    break;
                path.push_back(*before);
            }
            Archived_Stream stream;
            stream.machine = batches[leaf].key.machine;
            stream.file = batches[leaf].key.file;
            stream.read_from = batches[leaf].read_from;
            qsizetype size = 0;
            for (const std::size_t i : path)
                size += batches[i].bytes.size();
            stream.bytes.reserve(size);
            for (auto i = path.rbegin(); i != path.rend(); ++i)
                stream.bytes.append(batches[*i].bytes);
            take(std::move(stream));
        }
    }
}

std::vector<Archived_Stream> rebuild_streams(std::span<const Archived_Batch> batches)
{
    std::vector<Archived_Stream> streams;
    for_each_stream(batches, [&](Archived_Stream&& s) { streams.push_back(std::move(s)); });
    return streams;
}

} // namespace kvizbor
