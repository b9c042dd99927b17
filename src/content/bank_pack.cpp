#include "content/bank_pack.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdint>

namespace kvizbor {
namespace {

constexpr qsizetype Marker_Size = 24;
constexpr qsizetype Offset_Size = 8;
constexpr qsizetype Seal_Size = 8;
constexpr qsizetype Slot_Fields = Offset_Size + Seal_Size;

// The slot of this program. kvizbor-bank finds it in a copy of the program by its marker and
// writes the place of the bank into it, with a seal that only a pack writes; volatile, so that
// the compiler reads the bytes of the file instead of folding them in. The seal of a program
// that carries no bank is a fixed text: a slot whose place was damaged to 0 then still has a
// pack's seal, and never passes for a program without a bank.
struct Pack_Slot {
    char marker[Marker_Size];
    unsigned char offset[Offset_Size];
    unsigned char seal[Seal_Size];
};
[[gnu::used]] const volatile Pack_Slot carried_pack_slot = {
    {'k', 'v', 'i', 'z', 'b', 'o', 'r', ':', 'p', 'a', 'c', 'k',
     'e', 'd', '-', 'b', 'a', 'n', 'k', ':', 's', 'l', 'o', 't'},
    {},
    {'n', 'o', ' ', 'b', 'a', 'n', 'k', '.'}};
const QByteArray Empty_Slot = QByteArray(Offset_Size, '\0') + QByteArrayLiteral("no bank.");

// The marker, copied from the slot at run time, so that the program holds it only once.
QByteArray slot_marker()
{
    QByteArray marker(Marker_Size, '\0');
    for (qsizetype i = 0; i < Marker_Size; ++i)
        marker[i] = carried_pack_slot.marker[std::size_t(i)];
    return marker;
}

// The slot's fields as this program carries them: the place of the bank and the seal.
QByteArray own_slot_fields()
{
    QByteArray fields(Slot_Fields, '\0');
    for (qsizetype i = 0; i < Offset_Size; ++i)
        fields[i] = char(carried_pack_slot.offset[std::size_t(i)]);
    for (qsizetype i = 0; i < Seal_Size; ++i)
        fields[Offset_Size + i] = char(carried_pack_slot.seal[std::size_t(i)]);
    return fields;
}

const QByteArray Envelope_Mark = QByteArrayLiteral("KVZBANK2");
constexpr qsizetype Hash_Size = 32;
constexpr qsizetype Envelope_Size = 8 + 8 + Hash_Size;

// Low byte first, whatever the machine's own order: 300 in 4 bytes becomes 44, 1, 0, 0. Bits above
// size bytes are dropped.
void put_number(QByteArray& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

std::uint64_t get_number(QByteArrayView bytes, qsizetype at, int size)
{
    std::uint64_t value = 0;
    // The cast to unsigned char matters: where char is signed, a byte from 0x80 up would widen to
    // a negative number and set all the higher bits of value. The caller makes sure that at + size
    // lies within bytes.
    for (int i = 0; i < size; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

QByteArray sha256(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The slot's fields of a program whose bank begins at offset: the place, then a seal made of it.
QByteArray packed_slot_fields(std::uint64_t offset)
{
    QByteArray fields;
    put_number(fields, offset, Offset_Size);
    return fields + sha256(QByteArrayLiteral("kvizbor pack seal ") + fields).first(Seal_Size);
}

// The envelope's checksum covers the slot's fields and the length too, so a change to any of
// them is a damage, never another reading of the program.
QByteArray envelope_hash(QByteArrayView slot_fields, QByteArrayView length, QByteArrayView archive)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(slot_fields);
    hash.addData(length);
    hash.addData(archive);
    return hash.result();
}

const QString damaged = QStringLiteral(
    "тестът, който програмата носи, е повреден или непълен (файлът е скъсен или променен): "
    "програмата не задава тест; направете я отново с kvizbor-bank pack");

// The bank behind the envelope that the slot's fields point to. file_size is the whole file's
// length; read gives length bytes at a position.
template <typename Read>
std::optional<Bank_Files> open_envelope(const QString& root, const QByteArray& slot_fields,
                                        std::uint64_t file_size, Read read, QString* reason)
{
    const auto fail = [&](const QString& text) {
        if (reason != nullptr)
            *reason = text;
        return std::nullopt;
    };
    const std::uint64_t offset = get_number(slot_fields, 0, Offset_Size);
    if (slot_fields != packed_slot_fields(offset))
        return fail(damaged);
    if (file_size < offset || file_size - offset < std::uint64_t(Envelope_Size))
        return fail(damaged);
    const QByteArray envelope = read(qint64(offset), Envelope_Size);
    if (envelope.size() != Envelope_Size || !envelope.startsWith(Envelope_Mark))
        return fail(damaged);
    const std::uint64_t length = get_number(envelope, 8, 8);
    if (length != file_size - offset - std::uint64_t(Envelope_Size))
        return fail(damaged);
    const QByteArray archive = read(qint64(offset) + Envelope_Size, qint64(length));
    if (std::uint64_t(archive.size()) != length ||
        envelope_hash(slot_fields, envelope.sliced(8, 8), archive) != envelope.mid(16))
        return fail(damaged);
    std::optional<Bank_Files> files = read_bank_archive(archive, root);
    if (!files)
        return fail(damaged);
    return files;
}

// A file of the bank's top folder or of pictures/. Checked by hand: a packed program reads its
// archive at every start.
bool is_bank_file_name(QStringView name)
{
    // "pictures/a.png" leaves "a.png" and passes; "pictures/" leaves nothing, and
    // "pictures/x/a.png" still holds a slash, so both are refused.
    const QStringView file = name.startsWith(u"pictures/") ? name.sliced(9) : name;
    return !file.isEmpty() && !file.contains(u'/');
}

// The fields of the program's slot; none when it has no slot.
std::optional<QByteArray> slot_fields(QByteArrayView program)
{
    const qsizetype slot = program.indexOf(slot_marker());
    if (slot < 0 || program.size() - slot < Marker_Size + Slot_Fields)
        return std::nullopt;
    return program.sliced(slot + Marker_Size, Slot_Fields).toByteArray();
}

// Where the program itself ends: at its end when it carries no bank, else where its bank's
// envelope begins. A damaged slot no longer tells that place: it is the first envelope whose
// length reaches the end of the file.
std::optional<std::uint64_t> program_end(QByteArrayView program, qsizetype fields_at)
{
    if (program.sliced(fields_at, Slot_Fields) == Empty_Slot)
        return std::uint64_t(program.size());
    const auto envelope_at = [&](qsizetype at) {
        return at > fields_at && program.size() - at >= Envelope_Size &&
               program.sliced(at).startsWith(Envelope_Mark) &&
               get_number(program, at + 8, 8) == std::uint64_t(program.size() - at - Envelope_Size);
    };
    const std::uint64_t offset = get_number(program, fields_at, Offset_Size);
    if (offset < std::uint64_t(program.size()) && envelope_at(qsizetype(offset)))
        return offset;
    for (qsizetype at = program.indexOf(Envelope_Mark, fields_at); at >= 0;
         at = program.indexOf(Envelope_Mark, at + 1)) {
        if (envelope_at(at))
            return std::uint64_t(at);
    }
    return std::nullopt;
}

} // namespace

QByteArray bank_archive(const Bank_Files& files)
{
    QByteArray archive;
    // Layout: a 4-byte count, then for each file a 4-byte name length, the UTF-8 name, an 8-byte
    // size and the bytes. A single "q01.txt" of 5 bytes gives 4 + 4 + 7 + 8 + 5 = 28 bytes. Names
    // that is_bank_file_name refuses would make the archive unreadable.
    put_number(archive, files.files.size(), 4);
    for (const auto& [name, bytes] : files.files) {
        const QByteArray encoded_name = name.toUtf8();
        put_number(archive, std::uint64_t(encoded_name.size()), 4);
        archive += encoded_name;
        put_number(archive, std::uint64_t(bytes.size()), 8);
        archive += bytes;
    }
    return archive;
}

std::optional<Bank_Files> read_bank_archive(QByteArrayView archive, const QString& root)
{
    Bank_Files files{root, true, {}, {}};
    qsizetype at = 0;
    // Hands out the next size bytes. A size that does not fit puts at one past the end, and there
    // it stays, since even a size of 0 no longer fits. So the callers can take several pieces and
    // test at once afterwards.
    const auto take = [&](qsizetype size) {
        const bool fits = size >= 0 && size <= archive.size() - at;
        const qsizetype start = at;
        at = fits ? at + size : archive.size() + 1;
        return fits ? archive.sliced(start, size) : QByteArrayView();
    };
    const auto number = [&](int size) {
        const QByteArrayView bytes = take(size);
        return at > archive.size() ? 0 : get_number(bytes, 0, size);
    };
    const std::uint64_t count = number(4);
    for (std::uint64_t i = 0; i < count && at <= archive.size(); ++i) {
        const QString name = QString::fromUtf8(take(qsizetype(number(4))));
        const std::uint64_t size = number(8);
        // A size beyond the archive becomes -1, which take refuses, instead of being narrowed to a
        // signed type first.
        const QByteArrayView bytes =
            take(size > std::uint64_t(archive.size()) ? -1 : qsizetype(size));
        if (at > archive.size() || !is_bank_file_name(name) || name.contains(u"..") ||
            files.files.contains(name))
            return std::nullopt;
        files.files[name] = bytes.toByteArray();
    }
    // Refuses bytes left over after the last file, and also an archive too short to hold the
    // count, where at is already past the end.
    if (at != archive.size())
        return std::nullopt;
    return files;
}

bool is_packed_program(QByteArrayView program)
{
    const std::optional<QByteArray> fields = slot_fields(program);
    return fields && *fields != Empty_Slot;
}

std::optional<QByteArray> make_packed_program(QByteArrayView program, const Bank_Files& bank,
                                              QString* reason)
{
    const QByteArray marker = slot_marker();
    const qsizetype slot = program.indexOf(marker);
    if (slot < 0 || program.indexOf(marker, slot + 1) >= 0) {
        if (reason != nullptr)
            *reason = QStringLiteral("файлът не е програмата kvizbor (липсва мястото за тест)");
        return std::nullopt;
    }
    const qsizetype fields_at = slot + Marker_Size;
    if (program.size() - fields_at < Slot_Fields) {
        if (reason != nullptr)
            *reason = QStringLiteral("файлът не е програмата kvizbor (липсва мястото за тест)");
        return std::nullopt;
    }
    const std::optional<std::uint64_t> end = program_end(program, fields_at);
    if (!end) {
        if (reason != nullptr)
            *reason = QStringLiteral("програмата носи повреден тест и не се вижда къде свършва "
                                     "самата тя: вземете инсталираната програма kvizbor");
        return std::nullopt;
    }
    const std::uint64_t old_offset = *end;

    QByteArray packed = program.first(qsizetype(old_offset)).toByteArray();
    const QByteArray fields = packed_slot_fields(old_offset);
    packed.replace(fields_at, Slot_Fields, fields);
    const QByteArray archive = bank_archive(bank);
    QByteArray length;
    put_number(length, std::uint64_t(archive.size()), 8);
    packed += Envelope_Mark + length + envelope_hash(fields, length, archive) + archive;
    return packed;
}

std::optional<Bank_Files> read_packed_program(const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason != nullptr)
            *reason = QStringLiteral("файлът не може да се прочете: ") + file.errorString();
        return std::nullopt;
    }
    return read_packed_program(file.readAll(), path, reason);
}

std::optional<Bank_Files> read_packed_program(QByteArrayView program, const QString& root,
                                              QString* reason)
{
    const std::optional<QByteArray> fields = slot_fields(program);
    if (!fields || *fields == Empty_Slot) {
        if (reason != nullptr)
            *reason = QStringLiteral("файлът не е програма, която носи тест (kvizbor-bank pack)");
        return std::nullopt;
    }
    const auto read = [&](qint64 at, qint64 length) {
        return program.sliced(qsizetype(at), qsizetype(length)).toByteArray();
    };
    return open_envelope(root, *fields, std::uint64_t(program.size()), read, reason);
}

std::optional<Question_Bank> load_program_bank(Bank_Error* error)
{
    const QByteArray fields = own_slot_fields();
    if (fields == Empty_Slot)
        return load_bank(compiled_bank_folder, error);
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QFile file(QStringLiteral("/proc/self/exe"));
    QString reason = damaged;
    std::optional<Bank_Files> files;
    if (file.open(QIODevice::ReadOnly)) {
        const auto read = [&](qint64 at, qint64 length) {
            return file.seek(at) ? file.read(length) : QByteArray();
        };
        files = open_envelope(self, fields, std::uint64_t(file.size()), read, &reason);
    }
    if (!files) {
        if (error != nullptr)
            *error = Bank_Error{self, 0, reason};
        return std::nullopt;
    }
    return load_bank(*files, error);
}

std::optional<Question_Bank> load_bank_or_pack(const QString& path, Bank_Error* error)
{
    // Whatever is not a regular file, a missing path included, goes to load_bank, which reports
    // its own faults.
    if (!QFileInfo(path).isFile())
        return load_bank(path, error);
    QString reason;
    const std::optional<Bank_Files> files = read_packed_program(path, &reason);
    if (!files) {
        if (error != nullptr)
            *error = Bank_Error{path, 0, reason};
        return std::nullopt;
    }
    return load_bank(*files, error);
}

} // namespace kvizbor
