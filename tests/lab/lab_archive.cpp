// The lab test's window into the archive, through the archive library alone:
//   lab_archive dump URL        every batch, tampering event and machine status, as JSON
#include "archive/archive.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace kvizbor;

namespace {

// The reason goes to stderr, which leaves stdout to the JSON alone. The 1 returned is passed on as
// the exit code of the program.
int fail(const QString& reason)
{
    QTextStream(stderr) << reason << '\n';
    return 1;
}

// These names are part of the JSON output, so whoever reads the dump depends on their spelling.
// The switch has no default, which lets a compiler warn when a state is added without a name.
QString state_name(Watched_File::State state)
{
    switch (state) {
    case Watched_File::State::idle: return QStringLiteral("idle");
    case Watched_File::State::running: return QStringLiteral("running");
    case Watched_File::State::broken_off: return QStringLiteral("broken_off");
    case Watched_File::State::finished: return QStringLiteral("finished");
    }
    return {};
}

int dump(const Archive_Address& address)
{
    Result<std::unique_ptr<Archive>> archive = Archive::open(address, Archive::Mode::read_only);
    if (!archive)
        return fail(archive.reason());
    // All three lists are read before anything is printed, so a failed read leaves stdout empty
    // instead of half a document.
    const auto batches = archive.value()->batches();
    const auto events = archive.value()->tampering_events();
    const auto machines = archive.value()->machines();
    // When several reads fail, the first in reading order gives the reason.
    if (!batches || !events || !machines)
        return fail(!batches ? batches.reason() : !events ? events.reason() : machines.reason());
    // A batch may hold bytes that are no valid JSON text, so its content goes out as base64 and
    // the two chain values as hex.
    QJsonArray batch_list;
    for (const Archived_Batch& batch : *batches)
        batch_list.append(QJsonObject{
            {QStringLiteral("machine"), batch.key.machine},
            {QStringLiteral("file"), batch.key.file},
            {QStringLiteral("offset"), batch.key.offset},
            {QStringLiteral("chain"), QString::fromLatin1(batch.key.chain.toHex())},
            {QStringLiteral("previous"), QString::fromLatin1(batch.previous_chain.toHex())},
            {QStringLiteral("bytes"), QString::fromLatin1(batch.bytes.toBase64())}});
    QJsonArray event_list;
    for (const Tampering_Event& event : *events)
        event_list.append(QJsonObject{{QStringLiteral("machine"), event.machine},
                                      {QStringLiteral("file"), event.file},
                                      {QStringLiteral("what"), event.what}});
    QJsonArray machine_list;
    for (const Machine_Status& status : *machines) {
        // Keyed by file name, so if a machine listed a file twice, the later state would replace
        // the earlier one.
        QJsonObject files;
        for (const Watched_File& file : status.files)
            files[file.file] = state_name(file.state);
        machine_list.append(
            QJsonObject{{QStringLiteral("machine"), status.machine},
                        {QStringLiteral("heard_at"), status.heard_at.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("files"), files}});
    }
    // Compact JSON keeps the whole dump on one line. The temporary stream flushes when it is
    // destroyed at the end of the statement, before the function returns.
    QTextStream(stdout) << QJsonDocument(QJsonObject{{QStringLiteral("batches"), batch_list},
                                                     {QStringLiteral("tampering"), event_list},
                                                     {QStringLiteral("machines"), machine_list}})
                               .toJson(QJsonDocument::Compact)
                        << '\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return fail(QStringLiteral("usage: lab_archive dump URL"));
    // The address is checked before the command, so a call with both wrong reports the address.
    // Arguments after the third are ignored.
    const Result<Archive_Address> address = parse_archive_address(arguments[2]);
    if (!address)
        return fail(address.reason());
    if (arguments[1] == QLatin1String("dump"))
        return dump(*address);
    return fail(QStringLiteral("unknown command"));
}
