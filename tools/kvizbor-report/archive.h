#pragma once
// The school's archive: every attempt read, kept once in a SQLite database that any SQLite client
// can query (schema in README.md). An attempt's key comes from its content, so reading the same
// files again adds nothing. A file that is no archive, or a damaged one, is reported and left as
// it is.

#include "report/results_reader.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kvizbor {

class Archive {
public:
    enum class Mode { read_only, read_write };

    // Opens the archive, creating it when missing in read_write mode; the error says why not.
    static std::unique_ptr<Archive> open(const QString& path, Mode mode, QString& error);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Stores the attempts not yet in it, in one transaction; added counts the new ones.
    std::optional<QString> store(std::span<const Read_Attempt> attempts, int& added);
    // Every attempt in it, in the order stored, with its responses and arguments.
    std::optional<QString> load(std::vector<Read_Attempt>& attempts);

private:
    explicit Archive(QString connection);
    std::optional<QString> create_schema();

    QString connection_;
};

} // namespace kvizbor
