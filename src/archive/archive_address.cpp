// Where an archive is: an SQLite file's path or a PostgreSQL URL, read from the command line.

#include "archive/archive.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

namespace kvizbor {

QString Archive_Address::shown() const
{
    if (kind == Kind::sqlite)
        return path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    if (host.startsWith(u'/')) {
        url.setHost(QStringLiteral("localhost"));
        url.setQuery(QStringLiteral("host=") + host);
    } else {
        url.setHost(host);
    }
    url.setPort(port);
    url.setPath(u'/' + database);
    return url.toString();
}

Result<Archive_Address> parse_archive_address(const QString& path_or_url,
                                              const QString& password_file)
{
    Archive_Address address;
    if (path_or_url.isEmpty())
        return Failure{QStringLiteral("не е даден архив")};
    if (!path_or_url.startsWith(u"postgresql://") && !path_or_url.startsWith(u"postgres://")) {
        address.path = path_or_url;
        return address;
    }
    const QUrl url(path_or_url, QUrl::StrictMode);
    const auto wrong = [&](const QString& what) {
        // The URL may hold a password: never repeat it.
        return Failure{QStringLiteral("адресът на архива не е верен: %1").arg(what)};
    };
    if (!url.isValid())
        return wrong(QStringLiteral("не е URL"));
    address.kind = Archive_Address::Kind::postgresql;
    address.user = url.userName();
    address.password = url.password();
    address.host = url.host();
    address.port = url.port(5432);
    address.database = url.path().mid(1);
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host")
            address.host = value;
        else
            return wrong(QStringLiteral("непозната настройка %1").arg(key));
    }
    if (address.host.isEmpty())
        return wrong(QStringLiteral("липсва сървърът"));
    if (address.database.isEmpty() || address.database.contains(u'/'))
        return wrong(QStringLiteral("липсва името на базата от данни"));
    if (!password_file.isEmpty() && address.password.isEmpty()) {
        QFile file(password_file);
        if (!file.open(QIODevice::ReadOnly))
            return Failure{QStringLiteral("%1: файлът с паролата не се чете: %2")
                               .arg(password_file, file.errorString())};
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return Failure{QStringLiteral("%1: файлът с паролата е празен").arg(password_file)};
        address.password = QString::fromUtf8(line);
    }
    return address;
}

} // namespace kvizbor
