#include "archive/archive_init.h"

#include "archive/connection.h"
#include "archive/schema.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>

namespace kvizbor {

using archive_connection::why;
using archive_schema::Dialect;

namespace {

QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// PBKDF2 with HMAC-SHA-256, one block: the "Hi" of RFC 5802.
QByteArray salted_password(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray u = hmac(password, salt + QByteArray("\0\0\0\1", 4));
    QByteArray result = u;
    for (int i = 1; i < iterations; ++i) {
        u = hmac(password, u);
        for (qsizetype k = 0; k < result.size(); ++k)
            result[k] = char(result[k] ^ u[k]);
    }
    return result;
}

QString new_password()
{
    std::array<quint32, 6> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof words);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString scram_verifier(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray salted = salted_password(password.toUtf8(), salt, iterations);
    const QByteArray client_key = hmac(salted, "Client Key");
    const QByteArray stored_key = QCryptographicHash::hash(client_key, QCryptographicHash::Sha256);
    const QByteArray server_key = hmac(salted, "Server Key");
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(stored_key.toBase64()),
             QString::fromLatin1(server_key.toBase64()));
}

namespace {

// One try, in one transaction. raced: another run of it created a role meanwhile (roles belong
// to the whole server, so two databases' runs can meet), and a second try will find it there.
Result<Archive_Init> initialise_once(QSqlDatabase& db, const QString& shown, bool& raced)
{
    QSqlQuery query(db);
    const auto run = [&](const QString& statement) -> Result<> {
        if (query.exec(statement))
            return {};
        const QSqlError error = query.lastError();
        raced = error.nativeErrorCode() == u"42710" || error.nativeErrorCode() == u"23505";
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return Failure{QStringLiteral("%1: %2").arg(shown, why(error))};
    };
    const auto table = [](const QString& t) { return archive_schema::pg_schema + u'.' + t; };
    Archive_Init init;
    if (Result<> begun = run(QStringLiteral("BEGIN")); !begun)
        return Failure{begun.reason()};
    if (Result<> looked =
            run(QStringLiteral("SELECT to_regclass('%1')").arg(table(QStringLiteral("batches"))));
        !looked)
        return Failure{looked.reason()};
    init.schema_created = query.next() && query.value(0).isNull();
    QStringList statements{
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(archive_schema::pg_schema)};
    statements += archive_schema::create_tables(Dialect::postgresql);
    statements.append(QStringLiteral("INSERT INTO %1 (version) SELECT %2 WHERE NOT EXISTS "
                                     "(SELECT 1 FROM %1)")
                          .arg(table(QStringLiteral("archive_version")))
                          .arg(archive_schema::version));
    for (const auto& [role, password] : {std::pair{collect_role, &init.collect_password},
                                         std::pair{teacher_role, &init.teacher_password}}) {
        if (Result<> looked =
                run(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = '%1'").arg(role));
            !looked)
            return Failure{looked.reason()};
        if (query.next())
            continue;
        *password = new_password();
        std::array<quint32, 4> salt{};
        QRandomGenerator::system()->fillRange(salt.data(), qsizetype(salt.size()));
        const QByteArray salt_bytes(reinterpret_cast<const char*>(salt.data()), sizeof salt);
        statements.append(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB "
                                         "NOCREATEROLE NOINHERIT NOREPLICATION PASSWORD '%2'")
                              .arg(role, scram_verifier(*password, salt_bytes)));
    }
    // The collectors append, replace their machine's report through the function, and read
    // nothing but the schema's version; the teacher reads.
    const QString schema = archive_schema::pg_schema;
    statements +=
        {QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(schema),
         QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM PUBLIC").arg(schema),
         QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2, %3")
             .arg(schema, collect_role, teacher_role),
         QStringLiteral("GRANT SELECT ON %1 TO %2, %3")
             .arg(table(QStringLiteral("archive_version")), collect_role, teacher_role),
         QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, teacher_role)};
    for (const QString& appended : archive_schema::appended_tables())
        statements.append(
            QStringLiteral("GRANT INSERT ON %1 TO %2").arg(table(appended), collect_role));
    statements += archive_schema::replace_status_function();
    statements.append(
        QStringLiteral("GRANT EXECUTE ON FUNCTION %1(text, text, text) TO %2")
            .arg(table(QString::fromLatin1(archive_schema::replace_status)), collect_role));
    statements.append(QStringLiteral("COMMIT"));
    for (const QString& statement : statements) {
        if (Result<> done = run(statement); !done)
            return Failure{done.reason()};
    }
    return init;
}

} // namespace

Result<Archive_Init> initialise_postgresql(const Archive_Address& superuser)
{
    if (superuser.kind != Archive_Address::Kind::postgresql)
        return Failure{QStringLiteral("--db-init е за PostgreSQL (postgresql://...); архив "
                                      "SQLite се прави сам при първия запис")};
    const QString name = QStringLiteral("kvizbor-archive-init");
    Result<Archive_Init> outcome =
        Failure{QStringLiteral("няма драйвер за PostgreSQL (пакетът libqt6sql6-psql)")};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        archive_connection::address_postgresql(db, superuser);
        if (db.isValid() && !db.open()) {
            outcome = Failure{QStringLiteral("%1: не се свързва: %2")
                                  .arg(superuser.shown(), why(db.lastError()))};
        } else if (db.isValid()) {
            bool raced = true;
            for (int attempt = 0; raced && attempt < 3; ++attempt) {
                raced = false;
                outcome = initialise_once(db, superuser.shown(), raced);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

} // namespace kvizbor
