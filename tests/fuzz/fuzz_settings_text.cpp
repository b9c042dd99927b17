// Fuzz target: any bytes as the teacher's settings text. The parser must neither crash nor
// accept what it cannot store: an accepted text gives a file that reads back as the same
// content, and showing that content as text again parses to it unchanged.

#include "fuzz_check.h"

#include "config/config_file.h"
#include "config/settings_text.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace kvizbor;

void check_messages(const std::vector<Settings_Message>& messages, int lines)
{
    for (const Settings_Message& message : messages) {
        FUZZ_REQUIRE(message.line >= 0 && message.line <= lines);
        FUZZ_REQUIRE(!message.text.isEmpty());
    }
}

void check_accepted(const Config_Content& content)
{
    // kvizbor-cfg writes whatever the parser accepts, so nothing accepted may be cut.
    FUZZ_REQUIRE(content_problems(content).empty());
    FUZZ_REQUIRE(content.grades.size() <= Max_Grade_Entries);

    const QByteArray file = write_config_file(content);
    FUZZ_REQUIRE(file.size() == Config_Record_Count * Config_Record_Size);
    const Config_Data data = read_config_records(file, content.texts[0]);
    FUZZ_REQUIRE(!data.damaged);
    FUZZ_REQUIRE(content_of(data) == content);
    const bool right_version = content.texts[4] == QLatin1String(Config_Version);
    FUZZ_REQUIRE(data.Mismatch_Code == (right_version ? 0 : 58));

    const Settings_Parse shown = parse_settings_text(format_settings_text(content).toUtf8());
    FUZZ_REQUIRE(shown.ok());
    FUZZ_REQUIRE(shown.content == content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArrayView text(bytes, static_cast<qsizetype>(size));
    const int lines = static_cast<int>(text.count('\n')) + 1;
    const Settings_Parse parsed = parse_settings_text(text);
    check_messages(parsed.errors, lines);
    check_messages(parsed.warnings, lines);
    if (parsed.ok())
        check_accepted(parsed.content);
    return 0;
}
