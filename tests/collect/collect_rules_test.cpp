// The collector's pure rules: its configuration, what it ships and what it calls tampering, the
// cursor's stored form, the lock file's state.
#include "collect/collect_config.h"
#include "collect/cursor.h"
#include "collect/intake.h"
#include "collect/lock_state.h"
#include "common/code_page.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

using namespace kvizbor;

namespace {

// Gives a parameterised test the name of its row. GoogleTest accepts letters, digits and
// underscores there and wants the names in one suite distinct, so the name fields of a table must
// keep to that.
template <typename Case> std::string case_name(const testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

struct Config_Case {
    const char* name;
    const char* text;
    const char* failure; // a part of the message; nullptr: accepted
    QStringList folders = {};
    const char* state = "/var/lib/kvizbor";
};

class collect_config : public testing::TestWithParam<Config_Case> {};

TEST_P(collect_config, is_read_or_refused_with_its_line)
{
    const Config_Case& c = GetParam();
    const Result<Collect_Config> config = parse_collect_config(c.text);
    if (c.failure) {
        ASSERT_FALSE(config.ok());
        EXPECT_TRUE(config.reason().contains(QString::fromUtf8(c.failure)))
            << config.reason().toStdString();
        return;
    }
    ASSERT_TRUE(config.ok()) << config.reason().toStdString();
    EXPECT_EQ(config->folders, c.folders);
    EXPECT_EQ(config->state, QString::fromUtf8(c.state));
}

const Config_Case config_cases[] = {
    {"full",
     "# a lab machine\n[collect]\nfolders = /TEST:/home/s/TEST/\n"
     "archive = postgresql://kvizbor_collect@10.0.0.1:5432/kvizbor\n"
     "password_file=/etc/kvizbor/password\nmachine = pc07\nstate = /srv/kv\n",
     nullptr,
     {"/TEST", "/home/s/TEST"},
     "/srv/kv"},
    {"defaults",
     "[collect]\r\nfolders=/TEST\r\narchive=/var/lib/kvizbor/archive.sqlite\r\n",
     nullptr,
     {"/TEST"}},
    {"no_archive", "[collect]\nfolders = /TEST\n", "archive"},
    {"no_folders", "[collect]\narchive = /a.sqlite\n", "folders"},
    {"relative_folder", "[collect]\nfolders = /TEST:TEST\narchive = /a\n", "Ред 2"},
    {"empty_folders", "[collect]\nfolders = ::\narchive = /a\n", "Ред 2"},
    {"unknown_key", "[collect]\nfolders = /TEST\narchive = /a\nfolder = /X\n",
     "Ред 4: непознат ключ „folder“"},
    {"repeated_key", "[collect]\nfolders = /TEST\narchive = /a\narchive = /b\n", "Ред 4"},
    {"outside_section", "folders = /TEST\n[collect]\narchive = /a\n", "Ред 1"},
    {"other_section", "[collect]\nfolders = /TEST\narchive = /a\n[other]\nx = 1\n", "Ред 5"},
    {"no_equals", "[collect]\nfolders /TEST\n", "Ред 2"},
    {"open_section", "[collect\n", "Ред 1"},
    {"relative_state", "[collect]\nfolders=/T\narchive=/a\nstate=var\n", "Ред 4"},
};

INSTANTIATE_TEST_SUITE_P(, collect_config, testing::ValuesIn(config_cases), case_name<Config_Case>);

TEST(collect_config_machine, comes_from_the_setting_or_the_machine_id_file)
{
    Collect_Config config;
    config.machine = QStringLiteral("pc07");
    EXPECT_EQ(machine_name(config, QStringLiteral("/nonexistent")).value(), QStringLiteral("pc07"));
    config.machine.clear();
    EXPECT_FALSE(machine_name(config, QStringLiteral("/nonexistent")).ok());
}

// ---- What is shipped, and what is tampering ----------------------------------------------

// As the program writes them: Windows-1251.
const QByteArray header =
    to_1251(u"Име на теста,клас,№ в клас,Име,, Дата ,01-01-2027, Час ,08:00:00\r\n");
const QByteArray records =
    to_1251(u"% успеваемост: , 80%,Словесна оценка ,Много добър\r\nZX, 1,..\r\n");
const File_Identity first_file{0x801, 11};
const File_Identity other_file{0x801, 12};

// The shadow is the whole content taken in so far, not just a position, which lets a later
// snapshot be compared byte by byte. The cursor's place in the file is the shadow's length.
Cursor cursor_at(const QByteArray& shadow, File_Identity identity = first_file)
{
    return Cursor{QStringLiteral("/TEST/R.CSV"), identity, shadow};
}

// A cursor and a snapshot go in; out come the range to ship, which ends before to, any tampering,
// and the cursor to store next. Equal from and to mean that nothing is shipped, and no snapshot
// means the file is gone.
struct Intake_Case {
    const char* name;
    std::optional<Cursor> cursor;
    std::optional<Snapshot> snapshot;
    const char* tampering; // a part of the description; nullptr: none
    qint64 from;
    qint64 to;
    std::optional<QByteArray> next_shadow; // none: the cursor is dropped
};

class collect_intake : public testing::TestWithParam<Intake_Case> {};

TEST_P(collect_intake, ships_whole_lines_and_tells_changes_below_the_cursor)
{
    const Intake_Case& c = GetParam();
    const Intake intake = take_in(QStringLiteral("/TEST/R.CSV"), c.cursor, c.snapshot);
    if (c.tampering) {
        ASSERT_TRUE(intake.tampering.has_value());
        EXPECT_TRUE(intake.tampering->contains(QString::fromUtf8(c.tampering)))
            << intake.tampering->toStdString();
    } else {
        EXPECT_FALSE(intake.tampering.has_value()) << intake.tampering->toStdString();
    }
    EXPECT_EQ(intake.from, c.from);
    EXPECT_EQ(intake.to, c.to);
    ASSERT_EQ(intake.next.has_value(), c.next_shadow.has_value());
    if (intake.next) {
        EXPECT_EQ(intake.next->shadow, *c.next_shadow);
        // A next cursor is expected only in rows that have a snapshot, so the snapshot can be read
        // here. The new cursor must take over its identity, or the same replacement would be told
        // again on the next look.
        EXPECT_EQ(intake.next->identity, c.snapshot->identity);
    }
}

// These are set while the program starts, in the order they are written in this file: they must
// stay below header and records and above the tables that use them.
const qint64 h = header.size();
const qint64 hr = header.size() + records.size();
// The edit swaps 11 characters for 7, one byte each in Windows-1251, so this text is 4 bytes
// shorter than the original. It still counts as changed and not as cut short, because it is not a
// beginning of the archived bytes.
const QByteArray edited =
    QByteArray(header + records).replace(to_1251(u"Много добър"), to_1251(u"Отличен"));

// When bytes below the cursor changed, from and to both land at the end of the file's last whole
// line and the next shadow is the file as it stands; in edited_then_appended that end is
// edited.size() + h. An unfinished last line is left out of both the range and the shadow.
// Identical bytes under another inode still count as a replacement, except for an empty cursor,
// which has nothing to compare with.
const Intake_Case intake_cases[] = {
    {"new_file", std::nullopt, Snapshot{first_file, header}, nullptr, 0, h, header},
    {"grown", cursor_at(header), Snapshot{first_file, header + records}, nullptr, h, hr,
     header + records},
    {"unchanged", cursor_at(header), Snapshot{first_file, header}, nullptr, h, h, header},
    {"tail_without_line_end_waits", cursor_at(header), Snapshot{first_file, header + "% усп"},
     nullptr, h, h, header},
    {"never_seen_and_gone", std::nullopt, std::nullopt, nullptr, 0, 0, std::nullopt},
    {"deleted", cursor_at(header), std::nullopt, "изтрит", 0, 0, std::nullopt},
    {"empty_then_replaced", cursor_at({}), Snapshot{other_file, header}, nullptr, 0, h, header},
    // Changed below the cursor: nothing the file holds now is shipped, only what follows it.
    {"edited_in_place", cursor_at(header + records), Snapshot{first_file, edited},
     "променени байтове", edited.size(), edited.size(), edited},
    {"edited_then_appended", cursor_at(header + records), Snapshot{first_file, edited + header},
     "променени байтове", edited.size() + h, edited.size() + h, edited + header},
    {"cut_short", cursor_at(header + records), Snapshot{first_file, header}, "съкратен от", h, h,
     header},
    {"cut_then_appended", cursor_at(header + records), Snapshot{first_file, header + header},
     "променени байтове", 2 * h, 2 * h, header + header},
    {"replaced_by_a_changed_copy", cursor_at(header + records), Snapshot{other_file, edited},
     "заменен (нов i-възел)", edited.size(), edited.size(), edited},
    {"replaced_by_a_same_copy", cursor_at(header + records), Snapshot{other_file, header + records},
     "заменен", hr, hr, header + records},
};

INSTANTIATE_TEST_SUITE_P(, collect_intake, testing::ValuesIn(intake_cases), case_name<Intake_Case>);

struct Change_Case {
    const char* name;
    QByteArray archived;
    QByteArray now;
    std::string what;
};

class collect_change : public testing::TestWithParam<Change_Case> {};

TEST_P(collect_change, names_the_offsets_and_the_bytes)
{
    const Change_Case& c = GetParam();
    EXPECT_EQ(describe_change(c.archived, c.now).toStdString(), c.what);
}

// Offsets count from 0 and name the archived bytes, both ends included, after the common start and
// the common end are set aside. In the row word, 2 leading bytes and the final \r\n agree, leaving
// old bytes 2 to 5. In line_end_shown only the \r at offset 1 has gone, so the new part is empty.
// A long quoted part is cut: 100 letters become 48 and an ellipsis.
const Change_Case change_cases[] = {
    {"cut", "abc\r\ndef\r\n", "abc\r\n", "съкратен от 10 на 5 байта"},
    {"word", "x,\xd1\xeb\xe0\xe1\r\n", "x,\xce\xf2\xeb\xe8\xf7\xe5\xed\r\n",
     "променени байтове 2–5: беше «Слаб» сега «Отличен»"},
    {"line_end_shown", "a\r\nb\r\n", "a\nb\r\n", "променени байтове 1–1: беше «\\r» сега «»"},
    {"long_is_shortened", QByteArray(100, 'a'), QByteArray(100, 'b'),
     "променени байтове 0–99: беше «" + std::string(48, 'a') + "…» сега «" + std::string(48, 'b') +
         "…»"},
};

INSTANTIATE_TEST_SUITE_P(, collect_change, testing::ValuesIn(change_cases), case_name<Change_Case>);

// While an append is in progress only the bytes below the cursor are looked at.
TEST(collect_change_below, is_told_from_the_start_of_a_file_being_appended_to)
{
    const Cursor archived = cursor_at(header + records);
    struct Case {
        Snapshot prefix;
        const char* what; // a part of the description; nullptr: no change
    };
    // The prefix is what the file holds up to the cursor's length, so a shorter one means the file
    // was cut. A new inode counts even when the bytes agree.
    const Case cases[] = {
        {{first_file, header + records}, nullptr},
        {{first_file, edited}, "променени байтове"},
        {{first_file, header}, "съкратен от"},
        {{other_file, header + records}, "заменен (нов i-възел)"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> what = change_below(archived, c.prefix);
        if (!c.what) {
            EXPECT_FALSE(what.has_value()) << what->toStdString();
            continue;
        }
        ASSERT_TRUE(what.has_value()) << c.what;
        EXPECT_TRUE(what->contains(QString::fromUtf8(c.what))) << what->toStdString();
    }
}

// The keys a re-read gives are the keys already stored: a kill between storing and moving the
// cursor, or a changed file read from its start, repeats rows and adds none.
TEST(collect_batches, are_keyed_by_place_and_every_byte_before_them)
{
    // The file is three batches: header, records, header. Reading from h leaves out the first, yet
    // its bytes must still enter the chain, or the other two would get different keys.
    const QByteArray file = header + records + header;
    const auto all = collected_batches(QStringLiteral("pc07"), QStringLiteral("/TEST/R.CSV"), file,
                                       0, file.size());
    const auto tail = collected_batches(QStringLiteral("pc07"), QStringLiteral("/TEST/R.CSV"), file,
                                        h, file.size());
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(all[1].key, tail[0].key);
    EXPECT_EQ(all[2].key, tail[1].key);
    EXPECT_EQ(all[0].previous_chain, QByteArray());
    EXPECT_EQ(tail[0].previous_chain, all[0].key.chain);
    // A cursor without a file name or an identity gives the same digest as the chain up to h, so
    // the chain can be checked against the bytes alone.
    EXPECT_EQ(tail[0].previous_chain, (Cursor{{}, {}, header}.digest()));
    EXPECT_EQ(tail[0].bytes, records);
    EXPECT_EQ(all[2].key.offset, hr);

    const auto changed = collected_batches(QStringLiteral("pc07"), QStringLiteral("/TEST/R.CSV"),
                                           edited + header, 0, edited.size() + h);
    // The header before the edit is untouched and keeps its key. The edited batch starts at the
    // same offset h, so the chain is what sets it apart.
    EXPECT_EQ(changed[0].key, all[0].key);
    EXPECT_NE(changed[1].key.chain, all[1].key.chain);
}

// ---- The cursor's stored form -------------------------------------------------------------

TEST(collect_cursor, round_trips_and_refuses_any_damage)
{
    const Cursor cursor{
        QStringLiteral("/TEST/ZX_TEMA501.CSV"), {0xfe00, 5325402}, header + records};
    const QByteArray bytes = cursor_bytes(cursor);
    ASSERT_EQ(parse_cursor(bytes), cursor);
    EXPECT_EQ(parse_cursor(bytes)->digest().size(), 32);
    // One bit is flipped at the first byte, at byte 9, in the middle or at the last byte; any one
    // of these must make the whole cursor unreadable, and so must a missing last byte.
    for (qsizetype at : {qsizetype(0), qsizetype(9), bytes.size() / 2, bytes.size() - 1}) {
        QByteArray damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x20);
        EXPECT_FALSE(parse_cursor(damaged).has_value()) << "byte " << at;
    }
    EXPECT_FALSE(parse_cursor(bytes.first(bytes.size() - 1)).has_value());
    EXPECT_FALSE(parse_cursor({}).has_value());
}

// ---- The lock file ------------------------------------------------------------------------

TEST(collect_lock, flock_is_found_by_device_and_inode_only)
{
    // In /proc/locks the device is written in hexadecimal and the inode in decimal: 00:1f:24 is
    // major 0, minor 31, inode 24.
    const QByteArray locks = "1: FLOCK  ADVISORY  WRITE 15653 00:1f:24 0 EOF\n"
                             "2: POSIX  ADVISORY  WRITE 1 fe:00:77 0 EOF\n"
                             "3: FLOCK  ADVISORY  WRITE 15675 fe:00:5399196 0 EOF\n"
                             "3: -> FLOCK  ADVISORY  WRITE 15676 fe:00:88 0 EOF\n";
    const std::vector<Held_Lock> held = parse_proc_locks(locks);
    EXPECT_TRUE(flock_held(held, {makedev(0, 0x1f), 24}));
    EXPECT_TRUE(flock_held(held, {makedev(0xfe, 0), 5399196}));
    EXPECT_FALSE(flock_held(held, {makedev(0xfe, 0), 77})); // a POSIX lock is not the program's
    EXPECT_FALSE(flock_held(held, {makedev(0xfe, 0), 88})); // only waiting for it
    EXPECT_FALSE(flock_held(held, {makedev(0xfe, 1), 5399196}));
    // Inode 2 must not match the 24 of the first line: whole numbers are compared, not beginnings
    // of text.
    EXPECT_FALSE(flock_held(held, {makedev(0, 0x1f), 2}));

    struct Case {
        std::optional<qint64> size;
        bool held;
        qint64 age_ms;
        Watched_File::State state;
    };
    // An absent file is idle, and a file with content is finished whatever its age. An empty one
    // is running while locked; without a lock it is running until lock_settle_ms have passed, and
    // at exactly that age it is already broken off.
    const Case cases[] = {
        {std::nullopt, false, 0, Watched_File::State::idle},
        {0, true, 60'000, Watched_File::State::running},
        {0, false, 60'000, Watched_File::State::broken_off},
        {0, false, 10, Watched_File::State::running}, // made, not yet locked
        {0, false, lock_settle_ms, Watched_File::State::broken_off},
        {3, false, 10, Watched_File::State::finished},
        {3, false, 60'000, Watched_File::State::finished},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lock_state(c.size, c.held, c.age_ms), c.state)
            << c.size.value_or(-1) << " bytes, held " << c.held << ", " << c.age_ms << " ms";
}

} // namespace
