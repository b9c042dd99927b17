/*
 * Keeps a test's lists and encoded pictures in maps keyed by family or set and entry number, and
 * reads them leniently: a lookup that misses gives an empty text, 0 or an empty byte array. The
 * setters replace a whole entry, while set_argument changes one item of a list in place.
 * make_test_info then derives the metadata from list 0 of List_awtori, so that list has to be set
 * before it is called.
 */
#include "content/question_bank.h"

#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvizbor {
namespace {

constexpr int Answer_Slot_Item = 7;

// A count of Test_Info: clamping first keeps the rounding inside the byte's range.
std::uint8_t clamped_count(const QString& text, int low, int high)
{
    // Example with limits 5 and 70: "300" is clamped to 70 and "4.6" to 5 before rounding, so the
    // cast never sees a value outside the byte.
    const double number = std::clamp(leading_number(text), double(low), double(high));
    return static_cast<std::uint8_t>(round_half_even(number));
}

} // namespace

QString Question_Bank::item(List_Family family, int entry, int item) const
{
    const auto list = lists_.find({family, entry});
    if (list == lists_.end() || item < 0 || item >= list->second.size())
        return {};
    return list->second[item];
}

int Question_Bank::item_count(List_Family family, int entry) const
{
    const auto list = lists_.find({family, entry});
    return list == lists_.end() ? 0 : int(list->second.size());
}

void Question_Bank::set_argument(int q, const QString& text)
{
    // The subscript creates an empty list when the question has none, and the loop pads it to
    // index 7.
    QStringList& answers = lists_[{List_Family::Distrak, q}];
    while (answers.size() <= Answer_Slot_Item)
        answers.append(QString());
    answers[Answer_Slot_Item] = text;
}

int Question_Bank::picture_kind(Picture_Set set, int entry) const
{
    const auto kinds = picture_kinds_.find(set);
    if (kinds == picture_kinds_.end() || entry < 0 || entry >= kinds->second.size())
        return 0;
    bool ok = false;
    const double number = kinds->second[entry].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 0;
    // Converting a double beyond the range of int is undefined, hence the clamp before the cast.
    constexpr double most = std::numeric_limits<int>::max();
    const auto kind = int(round_half_even(std::clamp(number, -most, most)));
    // 0.3 rounds to 0, which would read as no picture, so a positive number is raised to at least
    // 1.
    return number > 0 ? std::max(kind, 1) : kind;
}

QByteArray Question_Bank::picture(Picture_Set set, int entry) const
{
    const auto encoded = pictures_.find({set, entry});
    return encoded == pictures_.end() ? QByteArray() : encoded->second;
}

void Question_Bank::set_list(List_Family family, int entry, QStringList items)
{
    lists_[{family, entry}] = std::move(items);
}

void Question_Bank::set_picture_kinds(Picture_Set set, QStringList items)
{
    picture_kinds_[set] = std::move(items);
}

void Question_Bank::set_picture(Picture_Set set, int entry, QByteArray encoded)
{
    pictures_[{set, entry}] = std::move(encoded);
}

QString error_text(const Bank_Error& error)
{
    const QString place =
        error.line > 0 ? error.file + u':' + QString::number(error.line) : error.file;
    return place + QStringLiteral(": ") + error.text;
}

Test_Info make_test_info(const Question_Bank& bank)
{
    const auto metadata = [&](int item) { return bank.item(List_Family::List_awtori, 0, item); };
    return Test_Info{
        .subject = metadata(0),
        .topic = metadata(1),
        .author = metadata(2),
        .Test_Id = metadata(3).toUpper(),
        .Question_Count = clamped_count(metadata(4), 5, 70),
        .Answer_Count = clamped_count(metadata(5), 2, 6),
    };
}

} // namespace kvizbor
