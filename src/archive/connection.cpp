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
    // A connection that the network drops fails in seconds instead of hanging for as long as
    // TCP retransmits (a quarter of an hour): keepalives find a silent peer and tcp_user_timeout
    // gives up on data that nobody acknowledges, on our end and, through the session's settings,
    // on the server's, which so lets go of a cut-off session and of the locks it held. A
    // transaction that a stopped client leaves open is ended by the server too.
    db.setConnectOptions(QStringLiteral(
        "connect_timeout=5;application_name=kvizbor;"
        "keepalives=1;keepalives_idle=5;keepalives_interval=2;keepalives_count=3;"
        "tcp_user_timeout=10000;"
        "options='-c tcp_keepalives_idle=5 -c tcp_keepalives_interval=2 -c tcp_keepalives_count=3 "
        "-c tcp_user_timeout=10000 -c idle_in_transaction_session_timeout=30000'"));
}

} // namespace kvizbor::archive_connection
