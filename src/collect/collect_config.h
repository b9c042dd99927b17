#pragma once
// The collector's configuration, /etc/kvizbor/collect.conf: an INI file with one section,
// [collect]. Parsing is a pure function so that every mistake a teacher can make in the file
// has a Bulgarian message with its line number.

#include "common/outcome.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kvizbor {

struct Collect_Config {
    QStringList folders;   // the TEST folders, absolute paths
    QString archive;       // an SQLite file path or a postgresql:// URL
    QString password_file; // for PostgreSQL; may be empty
    QString machine;       // the machine's name in the archive; empty: read machine_id_file
    QString state = QStringLiteral("/var/lib/kvizbor");
};

inline constexpr auto default_config_path = "/etc/kvizbor/collect.conf";
inline constexpr auto machine_id_file = "/etc/machine-id";

// The configuration in text (UTF-8). Lines are "key = value"; "#" or ";" begins a comment line.
// Unknown keys, keys outside [collect], repeated keys, relative or empty folders and a missing
// archive are refused rather than guessed at.
Result<Collect_Config> parse_collect_config(QByteArrayView text);

// The machine's name: the configured one, or the first line of the machine-id file.
Result<QString> machine_name(const Collect_Config& config, const QString& id_file);

} // namespace kvizbor
