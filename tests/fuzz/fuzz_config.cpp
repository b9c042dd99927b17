// Fuzz target: any bytes as a configuration file of the test ZX_TEMA5. The reader must neither
// crash nor give a result the program cannot hold, and what it reads must survive kvizbor-cfg's
// round trips (writing the file again, and showing it as settings text and reading that back).

#include "fuzz_check.h"

#include "config/config_file.h"
#include "config/settings_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace kvizbor;

constexpr char16_t Fuzz_Test_Id[] = u"ZX_TEMA5";

static_assert(std::endian::native == std::endian::little, "records are read with memcpy");

// The first record whose value or length character the program cannot hold, or 0: a value
// that is not a number from -32768 to 32767 once rounded, or a length character below "0" or
// beyond 34 characters.
int first_unholdable_record(QByteArrayView file, int records)
{
    for (int r = 1; r <= std::min(records, Config_Setting_Records); ++r) {
        const char* record = file.data() + (r - 1) * Config_Record_Size;
        double value = 0;
        std::memcpy(&value, record + Config_Value_Offset, sizeof value);
        const double rounded = std::nearbyint(value);
        if (!std::isfinite(value) || rounded < -32768 || rounded > 32767)
            return r;
        const int length =
            static_cast<unsigned char>(record[Config_Text_Offset + Scramble_Max_Length]) -
            Scramble_Length_Offset;
        if (r >= Config_First_Text_Record && r <= Config_Last_Text_Record &&
            (length < 0 || length > Scramble_Max_Length))
            return r;
    }
    return 0;
}

void check_shape(const Config_Data& data, QByteArrayView file, int records)
{
    FUZZ_REQUIRE(data.Mismatch_Code == 0 || data.Mismatch_Code == 54 || data.Mismatch_Code == 58);
    FUZZ_REQUIRE(data.damaged == (data.damaged_record != 0));
    FUZZ_REQUIRE(data.damaged_record >= 0 && data.damaged_record <= records);
    FUZZ_REQUIRE(data.damaged == !data.damage_reason.isEmpty());
    // Only a negative grading threshold, in a record after the settings, is damage besides.
    if (const int unholdable = first_unholdable_record(file, records); unholdable != 0)
        FUZZ_REQUIRE(data.damaged_record == unholdable);
    else
        FUZZ_REQUIRE(!data.damaged || data.damaged_record >= Config_First_Grade_Record);
    for (const QString& text : data.texts)
        FUZZ_REQUIRE(text.size() <= Scramble_Max_Length);

    const Grading_Scale& scale = data.scale;
    FUZZ_REQUIRE(scale.last >= 0 && scale.last <= Max_Grade_Entries);
    FUZZ_REQUIRE(scale.entries[0].threshold == 0 && scale.entries[0].text.isEmpty());
    for (int k = 1; k <= scale.last; ++k) {
        FUZZ_REQUIRE(scale.entries[k].threshold <= 99);
        FUZZ_REQUIRE(scale.entries[k].text.size() >= Min_Grade_Text_Length);
        FUZZ_REQUIRE(scale.entries[k].text.size() <= Max_Grade_Text_Length);
    }
    for (std::size_t k = scale.last + 1; k < scale.entries.size(); ++k)
        FUZZ_REQUIRE(scale.entries[k].threshold == 0 && scale.entries[k].text.isEmpty());
}

// kvizbor-cfg show, then write: the file it writes reads back as the same content.
void check_round_trips(const Config_Data& data, int records)
{
    const Config_Content content = content_of(data);
    if (data.damaged || !content_problems(content).empty())
        return;

    const Config_Data again = read_config_records(write_config_file(content), Fuzz_Test_Id);
    FUZZ_REQUIRE(!again.damaged);
    FUZZ_REQUIRE(content_of(again) == content);
    if (records >= Config_Last_Text_Record)
        FUZZ_REQUIRE(again.Mismatch_Code == data.Mismatch_Code);

    const Settings_Parse shown = parse_settings_text(format_settings_text(content).toUtf8());
    FUZZ_REQUIRE(shown.ok());
    FUZZ_REQUIRE(shown.content == content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArrayView file(bytes, static_cast<qsizetype>(size));
    const int records = static_cast<int>(file.size() / Config_Record_Size);
    const Config_Data data = read_config_records(file, Fuzz_Test_Id);
    check_shape(data, file, records);
    check_round_trips(data, records);
    return 0;
}
