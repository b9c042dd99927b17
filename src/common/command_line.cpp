#include "common/command_line.h"

namespace kvizbor {
namespace {

QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

QString parse_problem(const QCommandLineParser& parser, const QStringList& arguments,
                      const QList<QCommandLineOption>& options)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList names;
        for (const QString& name : unknown)
            names.append(dashed(name));
        return (names.size() == 1 ? QStringLiteral("непозната настройка: %1")
                                  : QStringLiteral("непознати настройки: %1"))
            .arg(names.join(QStringLiteral(", ")));
    }
    if (arguments.size() > 1) {
        for (const QCommandLineOption& option : options) {
            if (option.valueName().isEmpty())
                continue;
            for (const QString& name : option.names()) {
                if (arguments.last() == dashed(name))
                    return QStringLiteral("след %1 липсва стойност").arg(arguments.last());
            }
        }
    }
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(u'-') && argument.contains(u'='))
            return QStringLiteral("настройката %1 не приема стойност")
                .arg(argument.section(u'=', 0, 0));
    }
    return QStringLiteral("неразбран команден ред");
}

int wrong_command_line(QTextStream& err, const QString& tool, const QString& usage_lines,
                       const QString& problem)
{
    err << tool << QStringLiteral(": ") << problem << u'\n' << usage_lines
        << QStringLiteral("Помощ: ") << tool << QStringLiteral(" --help\n");
    err.flush();
    return Wrong_Command_Line;
}

} // namespace kvizbor
