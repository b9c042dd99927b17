#pragma once
// Making a PostgreSQL database an archive for a lab: the schema, and two roles, kvizbor_collect
// (the collectors: may only append) and kvizbor_teacher (may only read). Run again, it changes
// nothing: a role already there keeps its password.

#include "archive/archive.h"

namespace kvizbor {

inline const QString collect_role = QStringLiteral("kvizbor_collect");
inline const QString teacher_role = QStringLiteral("kvizbor_teacher");

struct Archive_Init {
    // The password made for a role created now; empty for a role that was there. The server is
    // sent its SCRAM verifier only, never the password itself.
    QString collect_password;
    QString teacher_password;
    bool schema_created = false;
};

// Through a connection of a superuser (or the owner of the database with CREATEROLE).
Result<Archive_Init> initialise_postgresql(const Archive_Address& superuser);

// The SCRAM-SHA-256 verifier PostgreSQL keeps for a password, as libpq's PQencryptPasswordConn
// makes it: "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>", base64.
QString scram_verifier(const QString& password, const QByteArray& salt, int iterations = 4096);

} // namespace kvizbor
