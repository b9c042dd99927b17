#include "archive/connection.h"

namespace kvizbor::archive_connection {

QString why(const QSqlError& error)
{
    return error.text().trimmed();
}

void address_postgresql(QSqlDatabase& db, const Archive_Address& address)
{
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    if (!address.password.isEmpty())
        db.setPassword(address.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=kvizbor"));
}

} // namespace kvizbor::archive_connection
