#pragma once
// What the teacher's tools say of a wrong command line: QCommandLineParser's findings in
// Bulgarian (its own texts are English, and a tool without a translator would show them), the
// usage, and the one exit status for it.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace kvizbor {

inline constexpr int Wrong_Command_Line = 2;

// What QCommandLineParser::parse found wrong in arguments: an option it does not know, a value
// option at the end of the line without its value, or a value given to an option without one.
// options are those the parser was given; the ones with a value name take a value.
QString parse_problem(const QCommandLineParser& parser, const QStringList& arguments,
                      const QList<QCommandLineOption>& options);

// Tells on err what is wrong, how the command goes and where its help is; the exit status.
int wrong_command_line(QTextStream& err, const QString& tool, const QString& usage_lines,
                       const QString& problem);

} // namespace kvizbor
