#include "collect/intake.h"

#include "common/code_page.h"

#include <QCryptographicHash>

#include <algorithm>

namespace kvizbor {
namespace {

constexpr qsizetype shown_bytes = 48;

qsizetype whole_end(QByteArrayView bytes, qsizetype from)
{
    const qsizetype last = QByteArrayView(bytes).lastIndexOf(QByteArrayView("\r\n"));
    return last < 0 || last + 2 < from ? from : last + 2;
}

qsizetype common_prefix(QByteArrayView a, QByteArrayView b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia - a.begin();
}

// Bytes as a reader sees them: Windows-1251 text, line ends and separators made visible, cut
// short when long.
QString shown(QByteArrayView bytes)
{
    QString text = from_1251(bytes.first(std::min(bytes.size(), shown_bytes)));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QChar(u'\0'), QStringLiteral("\\0"));
    if (bytes.size() > shown_bytes)
        text += QStringLiteral("…");
    return text;
}

// A change, and whether the file is still the one archived.
QString described(const QString& what, bool same_file)
{
    return same_file ? what : QStringLiteral("заменен (нов i-възел); ") + what;
}

Intake shipping(const QString& file, const File_Identity& identity, QByteArrayView bytes,
                qsizetype from)
{
    const qsizetype to = whole_end(bytes, from);
    return {std::nullopt, from, to, Cursor{file, identity, bytes.first(to).toByteArray()}};
}

} // namespace

QString describe_change(QByteArrayView archived, QByteArrayView now)
{
    if (now.size() < archived.size() && archived.startsWith(now))
        return QStringLiteral("съкратен от %1 на %2 байта").arg(archived.size()).arg(now.size());
    const qsizetype first = common_prefix(archived, now);
    if (first == archived.size())
        return QStringLiteral("байтовете до %1 са същите").arg(archived.size());
    // The changed span ends where the archived bytes and the file end alike again.
    qsizetype same_end = 0;
    const qsizetype limit = std::min(archived.size(), now.size()) - first;
    while (same_end < limit &&
           archived[archived.size() - 1 - same_end] == now[now.size() - 1 - same_end])
        ++same_end;
    const QByteArrayView was = archived.sliced(first, archived.size() - same_end - first);
    const QByteArrayView is = now.sliced(first, now.size() - same_end - first);
    return QStringLiteral("променени байтове %1–%2: беше «%3» сега «%4»")
        .arg(first)
        .arg(first + std::max<qsizetype>(was.size(), 1) - 1)
        .arg(shown(was), shown(is));
}

Intake take_in(const QString& file, const std::optional<Cursor>& cursor,
               const std::optional<Snapshot>& snapshot)
{
    if (!snapshot) {
        Intake gone;
        if (cursor && cursor->offset() > 0)
            gone.tampering =
                QStringLiteral("изтрит (архивирани бяха %1 байта)").arg(cursor->offset());
        return gone;
    }
    const QByteArrayView bytes = snapshot->bytes;
    if (!cursor)
        return shipping(file, snapshot->identity, bytes, 0);
    const bool same_file = cursor->identity == snapshot->identity;
    if (cursor->offset() == 0 || (same_file && bytes.startsWith(cursor->shadow)))
        return shipping(file, snapshot->identity, bytes, cursor->offset());

    // Nothing of the changed file is shipped: its present bytes are whoever changed them, not
    // the program. The cursor moves to their end, and only what is appended after it is taken.
    const qsizetype end = whole_end(bytes, 0);
    Intake changed = shipping(file, snapshot->identity, bytes, end);
    changed.tampering = described(describe_change(cursor->shadow, bytes), same_file);
    return changed;
}

std::optional<QString> change_below(const Cursor& cursor, const Snapshot& prefix)
{
    const bool same_file = cursor.identity == prefix.identity;
    if (same_file && prefix.bytes == cursor.shadow)
        return std::nullopt;
    return described(describe_change(cursor.shadow, prefix.bytes), same_file);
}

std::vector<Archived_Batch> collected_batches(const QString& machine, const QString& file,
                                              QByteArrayView bytes, qint64 from, qint64 to)
{
    const auto chain = [&](qint64 end) {
        return end == 0 ? QByteArray()
                        : QCryptographicHash::hash(bytes.first(end), QCryptographicHash::Sha256);
    };
    std::vector<Archived_Batch> batches;
    for (const Batch_Span& span : split_batches(bytes.sliced(from, to - from))) {
        const qint64 offset = from + span.offset;
        Archived_Batch batch;
        batch.key = {machine, file, offset, chain(offset + span.size)};
        batch.previous_chain = chain(offset);
        batch.bytes = bytes.sliced(offset, span.size).toByteArray();
        batches.push_back(std::move(batch));
    }
    return batches;
}

} // namespace kvizbor
