/*
 * Turns the configuration's text into a Collect_Config and finds the machine's name for it.
 * Parsing goes over the lines once, remembering the current section and the keys already met, and
 * ends at the first mistake, so a caller gets a complete configuration or a Failure. Whether a
 * required key is missing is known only after the last line, so those messages carry no line
 * number.
 */
#include "collect/collect_config.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace kvizbor {
namespace {

// The line number is filled in first and what last, so a "%1" inside a quoted folder or key is
// left as it is.
Failure at_line(int line, const QString& what)
{
    return Failure{QStringLiteral("Ред %1: %2").arg(line).arg(what)};
}

} // namespace

Result<Collect_Config> parse_collect_config(QByteArrayView text)
{
    Collect_Config config;
    QString section;
    QSet<QString> seen;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int number = static_cast<int>(index + 1);
        // Trimming also removes the CR of a CR LF line end. A "#" later in the line starts no
        // comment and stays in the value.
        const QString line = lines[index].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return at_line(number, QStringLiteral("разделът няма затваряща скоба „]“."));
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // Only the first "=" divides the line, so an archive URL ending in "?a=b" keeps its own.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            return at_line(number, QStringLiteral("очаква се „ключ = стойност“."));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // A foreign section is not refused by itself, only the first key in it; a key before any
        // section fails here too.
        if (section != QLatin1String("collect"))
            return at_line(number,
                           QStringLiteral("ключът „%1“ е извън раздела [collect].").arg(key));
        if (seen.contains(key))
            return at_line(number, QStringLiteral("ключът „%1“ е зададен втори път.").arg(key));
        seen.insert(key);

        if (key == QLatin1String("folders")) {
            // Empty parts are dropped, so "/a::/b" gives two folders, but blanks beside a colon
            // are kept: in "/a: /b" the second part starts with a blank and is refused as
            // relative.
            for (const QString& folder : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
                if (!QDir::isAbsolutePath(folder))
                    return at_line(
                        number,
                        QStringLiteral("папката „%1“ не е зададена с пълен път.").arg(folder));
                config.folders.append(QDir::cleanPath(folder));
            }
            if (config.folders.isEmpty())
                return at_line(number, QStringLiteral("не е зададена нито една папка TEST."));
        } else if (key == QLatin1String("archive")) {
            config.archive = value;
        } else if (key == QLatin1String("password_file")) {
            config.password_file = value;
        } else if (key == QLatin1String("machine")) {
            config.machine = value;
        } else if (key == QLatin1String("state")) {
            // An empty value is not absolute either, so the default folder is kept only by leaving
            // the key out.
            if (!QDir::isAbsolutePath(value))
                return at_line(number,
                               QStringLiteral("папката state трябва да е зададена с пълен път."));
            config.state = QDir::cleanPath(value);
        } else {
            return at_line(number, QStringLiteral("непознат ключ „%1“.").arg(key));
        }
    }
    if (config.folders.isEmpty())
        return Failure{QStringLiteral("Не са зададени папките TEST (ключ folders).")};
    if (config.archive.isEmpty())
        return Failure{QStringLiteral("Не е зададен архивът (ключ archive).")};
    return config;
}

Result<QString> machine_name(const Collect_Config& config, const QString& id_file)
{
    if (!config.machine.isEmpty())
        return config.machine;
    QFile file(id_file);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Името на машината не може да се прочете от %1: %2")
                           .arg(id_file, file.errorString())};
    // Only the first line counts: if it is blank, the file is treated as empty whatever follows.
    const QString name = QString::fromUtf8(file.readLine()).trimmed();
    if (name.isEmpty())
        return Failure{
            QStringLiteral("Файлът %1 е празен: задайте machine в настройките.").arg(id_file)};
    return name;
}

} // namespace kvizbor
