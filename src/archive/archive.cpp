#include "archive/archive.h"

namespace kvizbor {
namespace {

Failure not_yet()
{
    return Failure{QStringLiteral("архивът още не е готов")};
}

} // namespace

struct Archive::Connection {};

QString Archive_Address::shown() const
{
    return path;
}

Result<Archive_Address> parse_archive_address(const QString&, const QString&)
{
    return not_yet();
}

std::vector<Batch_Span> split_batches(QByteArrayView)
{
    return {};
}

std::vector<Archived_Batch> batches_of(const QString&, const QString&, QByteArrayView)
{
    return {};
}

std::vector<Archived_Stream> rebuild_streams(std::span<const Archived_Batch>)
{
    return {};
}

Archive::Archive(Archive_Address address, std::unique_ptr<Connection> connection)
    : address_(std::move(address)), connection_(std::move(connection))
{
}

Archive::~Archive() = default;

Result<std::unique_ptr<Archive>> Archive::open(const Archive_Address&, Mode)
{
    return not_yet();
}

Result<std::vector<bool>> Archive::store(std::span<const Archived_Batch>)
{
    return not_yet();
}

Result<> Archive::record(const Tampering_Event&)
{
    return not_yet();
}

Result<> Archive::report_status(const Machine_Status&)
{
    return not_yet();
}

Result<std::vector<Archived_Batch>> Archive::batches()
{
    return not_yet();
}

Result<std::vector<Tampering_Event>> Archive::tampering_events()
{
    return not_yet();
}

Result<std::vector<Machine_Status>> Archive::machines()
{
    return not_yet();
}

} // namespace kvizbor
