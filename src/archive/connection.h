#pragma once
// What every connection of ours to an archive database shares: the words of a failed statement,
// and how a PostgreSQL connection is addressed. Internal to src/archive/.

#include "archive/archive.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace kvizbor::archive_connection {

// A failed statement's or connection's reason, as Qt SQL gives it.
QString why(const QSqlError& error);

// Sets the server, database, role and password of address on db, a QPSQL connection not yet
// open, and the options of every connection of ours: a lost network shows in seconds.
void address_postgresql(QSqlDatabase& db, const Archive_Address& address);

} // namespace kvizbor::archive_connection
