#include "report/results_reader.h"

#include "common/code_page.h"
#include "grading/results.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

namespace kvizbor {
namespace {

using namespace results_layout;

static_assert(sizeof(Read_Response) == 24, "a response of every question of every attempt is kept");

// The fixed titles of the summary line after the grade.
constexpr std::size_t titles_after_grade = summary_fields - 1 - summary_field::grade;

// Longer lines are no lines of a results file; skipping them bounds the memory a foreign file
// can take.
constexpr qint64 longest_line = qint64{1} << 20;

// The lines are read as the file's Windows-1251 bytes: the separator, the digits and the marks
// of the program's lines are ASCII, so only a student's texts are ever decoded.

// The titles of the program's lines as the file holds them.
const QByteArray& header_title_bytes()
{
    static const QByteArray bytes = to_1251(header_title);
    return bytes;
}

const QByteArray& summary_title_bytes()
{
    static const QByteArray bytes = to_1251(summary_title);
    return bytes;
}

// Signed text of a number, as the writer makes it: " 12", " 0.5", "-3".
template <typename Number> bool read_signed(QByteArrayView field, Number& value)
{
    if (field.size() < 2 || field.size() >= 32)
        return false;
    const char* begin = field.data();
    const char* end = begin + field.size();
    const char* first = *begin == ' ' ? begin + 1 : begin;
    if ((*first < '0' || *first > '9') && !(first == begin && *first == '-'))
        return false;
    const auto [stop, error] = std::from_chars(first, end, value);
    return error == std::errc{} && stop == end && std::isfinite(double(value));
}

// Exactly the digits of a fixed-width field of a date or a time.
bool read_digits(QByteArrayView field, int& value)
{
    value = 0;
    for (const char ch : field) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + (ch - '0');
    }
    return !field.isEmpty();
}

// The header's date and time as the writer makes them: "MM-dd-yyyy" and "HH:mm:ss".
QDate read_date(QByteArrayView field)
{
    int month = 0, day = 0, year = 0;
    if (field.size() != 10 || field[2] != '-' || field[5] != '-' ||
        !read_digits(field.sliced(0, 2), month) || !read_digits(field.sliced(3, 2), day) ||
        !read_digits(field.sliced(6, 4), year))
        return {};
    return QDate(year, month, day);
}

QTime read_time(QByteArrayView field)
{
    int hours = 0, minutes = 0, seconds = 0;
    if (field.size() != 8 || field[2] != ':' || field[5] != ':' ||
        !read_digits(field.sliced(0, 2), hours) || !read_digits(field.sliced(3, 2), minutes) ||
        !read_digits(field.sliced(6, 2), seconds))
        return {};
    return QTime(hours, minutes, seconds);
}

// An answer or key field: "0" and "1" digits, then blanks up to code_length characters.
bool read_code(QByteArrayView field, std::uint8_t& bits, int& digits)
{
    if (field.size() != code_length)
        return false;
    bits = 0;
    digits = 0;
    while (digits < code_length && (field[digits] == '0' || field[digits] == '1')) {
        if (field[digits] == '1')
            bits = static_cast<std::uint8_t>(bits | (1u << digits));
        ++digits;
    }
    for (int i = digits; i < code_length; ++i) {
        if (field[i] != ' ')
            return false;
    }
    return digits > 0;
}

// The separator that follows a line's first field when it starts with title; "\n" when none.
char separator_after(QByteArrayView line, const QByteArray& title)
{
    if (line.size() > title.size() && line.startsWith(title) &&
        is_separator(QChar(char16_t(static_cast<unsigned char>(line[title.size()])))))
        return line[title.size()];
    return '\n';
}

void split_fields(QByteArrayView line, char separator, std::vector<QByteArrayView>& fields)
{
    fields.clear();
    const char* start = line.data();
    const char* const end = start + line.size();
    for (const char* at;
         (at = static_cast<const char*>(std::memchr(start, separator, std::size_t(end - start))));
         start = at + 1)
        fields.emplace_back(start, at - start);
    fields.emplace_back(start, end - start);
}

// The question line of number q of the attempt: its response, or why it cannot be read.
struct Question_Reading {
    bool ok = false;
    int answer_digits = 0;
    Read_Response response;
};

Question_Reading read_question_fields(const std::vector<QByteArrayView>& fields)
{
    Question_Reading reading;
    Read_Response& r = reading.response;
    int key_digits = 0;
    const QByteArrayView validity = fields[question_field::validity];
    const QByteArrayView help = fields[question_field::help];
    std::int32_t validity_value = 0;
    if (!read_code(fields[question_field::answer], r.answer, reading.answer_digits) ||
        validity.size() != 3 + code_length || validity[2] != code_mark.toLatin1() ||
        !read_signed(validity.first(2), validity_value) || validity_value < -1 ||
        validity_value > 1 || !read_code(validity.sliced(3), r.key, key_digits) ||
        key_digits != reading.answer_digits ||
        !read_signed(fields[question_field::weight], r.weight) ||
        !read_signed(fields[question_field::seconds], r.seconds) ||
        !read_signed(fields[question_field::tries], r.tries) || help.size() != 1 + help_length ||
        help[0] != code_mark.toLatin1())
        return reading;
    for (int i = 0; i < help_length; ++i) {
        const char digit = help[1 + i];
        if (digit < '0' || digit > '9')
            return reading;
        r.help[std::size_t(i)] = digit;
    }
    // Values the program cannot write: a line damaged, or made by hand.
    if (r.seconds < 0 || r.seconds > std::numeric_limits<std::int16_t>::max() || r.tries < 0 ||
        r.tries > std::numeric_limits<std::uint8_t>::max() || r.weight < 0.0)
        return reading;
    r.validity = static_cast<std::int8_t>(validity_value);
    reading.ok = true;
    return reading;
}

// SHA-256 of the bytes of a file read so far, chained at each header line. Through OpenSSL, whose
// SHA extensions hash the bytes of every file about three times faster than QCryptographicHash's
// Blake2b and six times faster than its SHA-256.
class Prefix_Hash {
public:
    Prefix_Hash() : context_(EVP_MD_CTX_new())
    {
        if (!context_)
            throw std::bad_alloc();
        restart();
    }

    void add(QByteArrayView bytes)
    {
        EVP_DigestUpdate(context_.get(), bytes.data(), std::size_t(bytes.size()));
    }

    // The hash of everything added, after which the hash goes on from that hash alone, so that
    // equal keys mean equal prefixes without any hash state being copied.
    QByteArray chain()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &size);
        restart();
        const QByteArray key(reinterpret_cast<const char*>(digest), qsizetype(size));
        add(key);
        return key;
    }

private:
    void restart() { EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr); }

    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context_;
};

class File_Reader {
public:
    File_Reader(const QString& file, const Reader_Options& options,
                std::vector<Read_Attempt>& attempts, std::vector<Read_Problem>& problems)
        : file_(file), options_(options), attempts_(attempts), problems_(problems),
          first_problem_(problems.size())
    {
    }

    // Every byte of the file, in order, before the line it ends is handed over.
    void bytes(QByteArrayView bytes) { prefix_.add(bytes); }
    void line(qint64 number, QByteArrayView text);
    void torn_line(qint64 number, QByteArrayView text);
    void too_long_line(qint64 number);
    void finish();

private:
    // What the next line should be. A header leads to summary and a summary to records. In orphan
    // a summary came without its header, and lines are dropped silently until the next header or
    // summary.
    enum class Expect { header, summary, records, orphan };

    void problem(qint64 number, QString text);
    // A problem that leaves the attempt unfinished.
    void damage(qint64 number, const QString& text);
    void close_attempt();
    bool header_line(qint64 number, QByteArrayView text);
    bool summary_line(qint64 number, QByteArrayView text);
    void record_line(qint64 number, QByteArrayView text);
    // Whether the question line just split names the student of the attempt's first one.
    bool same_student(QByteArrayView text) const;
    // Whether the fixed titles of the summary line just split are the writer's.
    bool summary_titles_match(char separator);
    QByteArray copy_key();

    // The references point to objects of the caller, which must outlive the reader.
    const QString& file_;
    const Reader_Options& options_;
    std::vector<Read_Attempt>& attempts_;
    std::vector<Read_Problem>& problems_;
    // The size of problems_ before this file. The limit per file counts from here and finish cuts
    // back to here, so the problems of earlier files stay untouched.
    const std::size_t first_problem_;
    int problems_left_out_ = 0;
    bool recognised_ = false; // a header or summary line was seen

    Expect expect_ = Expect::header;
    Read_Attempt attempt_;
    char separator_ = ',';
    int next_question_ = 1;
    std::size_t last_question_count_ = 0; // of the last attempt with question lines
    std::vector<QByteArrayView> fields_;
    // The start of the attempt's first question line, up to the question's number: its test and
    // student.
    QByteArray student_bytes_;
    QList<QByteArray> summary_titles_;
    char summary_titles_separator_ = '\n';
    // The bytes since the last header line, after the key of the file up to it.
    Prefix_Hash prefix_;
};

QByteArray File_Reader::copy_key()
{
    return prefix_.chain().toHex();
}

void File_Reader::problem(qint64 number, QString text)
{
    // With a limit of 50, the 51st problem and those after it are only counted; finish turns the
    // count into one entry.
    if (problems_.size() - first_problem_ >= std::size_t(options_.problems_per_file)) {
        ++problems_left_out_;
        return;
    }
    problems_.push_back({file_, number, std::move(text)});
}

void File_Reader::damage(qint64 number, const QString& text)
{
    problem(number, text);
    // The attempt is marked even when the list is full, so the limit cannot let a damaged attempt
    // pass as finished. With no attempt open, the mark is thrown away by the next close_attempt.
    if (!attempt_.damaged())
        attempt_.damage = QStringLiteral("ред %1: %2").arg(QString::number(number), text);
}

void File_Reader::close_attempt()
{
    if (expect_ == Expect::records) {
        attempt_.question_count = next_question_ - 1;
        last_question_count_ = std::size_t(attempt_.question_count);
    }
    attempt_.finished = whole_records(attempt_);
    // The report holds every response of every attempt: none beyond them.
    attempt_.responses.shrink_to_fit();
    if (expect_ == Expect::summary || expect_ == Expect::records)
        attempts_.push_back(std::move(attempt_));
    attempt_ = Read_Attempt();
    expect_ = Expect::header;
}

bool File_Reader::header_line(qint64 number, QByteArrayView text)
{
    const char separator = separator_after(text, header_title_bytes());
    if (separator == '\n')
        return false;
    recognised_ = true;
    close_attempt();
    split_fields(text, separator, fields_);
    const QDate date =
        fields_.size() == header_fields ? read_date(fields_[header_field::date]) : QDate();
    const QTime time =
        fields_.size() == header_fields ? read_time(fields_[header_field::time]) : QTime();
    if (!date.isValid() || !time.isValid()) {
        problem(number, QStringLiteral("повреден заглавен ред на опит"));
        return true;
    }
    attempt_.file = file_;
    attempt_.line = number;
    attempt_.copy_key = copy_key();
    attempt_.date = date;
    attempt_.time = time;
    attempt_.answer_order = from_1251(fields_[header_field::answer_order]);
    separator_ = separator;
    expect_ = Expect::summary;
    return true;
}

bool File_Reader::summary_line(qint64 number, QByteArrayView text)
{
    const char separator = separator_after(text, summary_title_bytes());
    if (separator == '\n')
        return false;
    recognised_ = true;
    if (expect_ != Expect::summary) {
        close_attempt();
        problem(number, QStringLiteral("ред с резултат без заглавен ред на опита: редовете на "
                                       "опита до следващия заглавен ред са пропуснати"));
        expect_ = Expect::orphan;
        return true;
    }
    split_fields(text, separator, fields_);
    expect_ = Expect::records;
    next_question_ = 1;
    // The attempts of a file are mostly of one test: as many responses as the last one had.
    attempt_.responses.reserve(last_question_count_);
    separator_ = separator;
    std::int32_t percent = 0;
    const QByteArrayView percent_field =
        fields_.size() >= summary_fields ? fields_[summary_field::percent] : QByteArrayView();
    if (!percent_field.endsWith('%') || !read_signed(percent_field.chopped(1), percent) ||
        !summary_titles_match(separator)) {
        damage(number, QStringLiteral("повреден ред с резултата на опит"));
        return true;
    }
    attempt_.has_summary = true;
    attempt_.percent = percent;
    // The teacher's grade may hold the separator ("Добър (4,50)"): it is everything between the
    // title before it and the titles after it.
    const qsizetype grade_start = fields_[summary_field::grade].data() - text.data();
    const qsizetype grade_end =
        fields_[fields_.size() - titles_after_grade].data() - 1 - text.data();
    attempt_.grade = from_1251(text.sliced(grade_start, grade_end - grade_start));
    return true;
}

bool File_Reader::summary_titles_match(char separator)
{
    // The titles as the writer makes them, taken from a summary line of its own.
    if (summary_titles_.empty() || summary_titles_separator_ != separator) {
        summary_titles_ = to_1251(results_summary_line(QChar(char16_t(separator)), 0, QString()))
                              .split(separator);
        summary_titles_separator_ = separator;
    }
    const auto title_of = [&](std::size_t i) {
        return QByteArrayView(summary_titles_[qsizetype(i)]);
    };
    if (fields_[summary_field::grade - 1] != title_of(summary_field::grade - 1))
        return false;
    for (std::size_t i = 0; i < titles_after_grade; ++i) {
        if (fields_[fields_.size() - titles_after_grade + i] !=
            title_of(summary_fields - titles_after_grade + i))
            return false;
    }
    return true;
}

bool File_Reader::same_student(QByteArrayView text) const
{
    // Its fields hold no separator: equal starts up to the question's number are equal fields.
    return fields_[question_field::question].data() - text.data() == student_bytes_.size() &&
           text.startsWith(student_bytes_);
}

void File_Reader::record_line(qint64 number, QByteArrayView text)
{
    split_fields(text, separator_, fields_);
    const bool shaped = fields_.size() == question_fields && !fields_[0].isEmpty();
    const bool first = next_question_ == 1;
    std::int32_t number_field = 0;
    if (shaped && read_signed(fields_[question_field::question], number_field) &&
        number_field == next_question_ && (first || same_student(text))) {
        const Question_Reading reading = read_question_fields(fields_);
        if (first) {
            attempt_.test = from_1251(fields_[question_field::test]);
            attempt_.class_name = from_1251(fields_[question_field::class_name]);
            attempt_.number = from_1251(fields_[question_field::number]);
            attempt_.name = from_1251(fields_[question_field::name]);
            student_bytes_ =
                text.first(fields_[question_field::question].data() - text.data()).toByteArray();
        }
        // The first line read sets the number of answers, even after a damaged one.
        if (reading.ok &&
            (attempt_.answer_count == 0 || reading.answer_digits == attempt_.answer_count)) {
            attempt_.answer_count = reading.answer_digits;
            attempt_.responses.push_back(reading.response);
            if (options_.keep_arguments)
                attempt_.arguments.emplace_back();
        } else {
            damage(number, QStringLiteral("повреден ред на въпрос %1").arg(next_question_));
        }
        ++next_question_;
        return;
    }
    if (first) {
        damage(number, QStringLiteral("очакваше се редът на въпрос 1"));
        return;
    }
    // Anything else is the argument the student typed for the last question. One that reads as
    // a question line of this very attempt leaves it unclear which of the two the program wrote.
    std::int32_t other = 0;
    if (shaped && same_student(text) && read_signed(fields_[question_field::question], other) &&
        read_question_fields(fields_).ok) {
        damage(number, QStringLiteral("доводът към въпрос %1 изглежда като реда на въпрос %2 "
                                      "на същия опит: опитът не се чете еднозначно")
                           .arg(next_question_ - 1)
                           .arg(other));
    }
    if (options_.keep_arguments && !attempt_.arguments.empty()) {
        std::optional<QString>& argument = attempt_.arguments.back();
        if (argument)
            argument->append(u'\n').append(from_1251(text));
        else
            argument = from_1251(text);
    }
}

void File_Reader::line(qint64 number, QByteArrayView text)
{
    if (header_line(number, text) || summary_line(number, text))
        return;
    switch (expect_) {
    case Expect::records: record_line(number, text); return;
    case Expect::orphan: return;
    case Expect::summary:
        problem(number, QStringLiteral("след заглавния ред на опит се очакваше редът с резултата"));
        return;
    case Expect::header: problem(number, QStringLiteral("редът не е от файл с резултати")); return;
    }
}

void File_Reader::torn_line(qint64 number, QByteArrayView text)
{
    const QString why = QStringLiteral("последният ред е прекъснат (файлът свършва преди края му)");
    // The start of a new attempt's header leaves the attempt before it whole.
    if (text.startsWith(header_title_bytes()) || header_title_bytes().startsWith(text)) {
        close_attempt();
        problem(number, why);
        return;
    }
    damage(number, why);
}

void File_Reader::too_long_line(qint64 number)
{
    damage(number, QStringLiteral("редът е твърде дълъг за файл с резултати"));
}

void File_Reader::finish()
{
    close_attempt();
    // Without a header or summary line no attempt was stored, and the complaints about single
    // lines give way to one entry for the file.
    if (!recognised_) {
        problems_.resize(first_problem_);
        problems_.push_back({file_, 0,
                             QStringLiteral("не е файл с резултати: няма заглавен ред "
                                            "на опит"),
                             Read_Problem::Kind::file});
        return;
    }
    // The entry carries its count, so that unreadable_lines adds up: 50 single entries and one for
    // 7 more make 57.
    if (problems_left_out_ > 0) {
        problems_.push_back(
            {file_, 0,
             QStringLiteral("още %1 реда не можаха да се прочетат").arg(problems_left_out_),
             Read_Problem::Kind::lines, problems_left_out_});
    }
}

} // namespace

qint64 Read_Attempt::seconds() const
{
    qint64 total = 0;
    for (const Read_Response& r : responses)
        total += r.seconds;
    return total;
}

int Read_Attempt::aid_count() const
{
    return int(std::count_if(responses.begin(), responses.end(),
                             [](const Read_Response& r) { return r.aid_used(); }));
}

void read_results(QIODevice& device, const QString& file, const Reader_Options& options,
                  std::vector<Read_Attempt>& attempts, std::vector<Read_Problem>& problems)
{
    File_Reader reader(file, options, attempts, problems);
    const std::size_t capacity = std::size_t(longest_line) + 1;
    const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    qint64 number = 0;
    bool skipping = false; // the rest of a line that was too long
    for (;;) {
        const qint64 size = device.readLine(buffer.get(), qint64(capacity));
        if (size <= 0)
            break;
        reader.bytes(QByteArrayView(buffer.get(), size));
        const bool ended = buffer[std::size_t(size - 1)] == '\n';
        if (skipping) {
            skipping = !ended;
            continue;
        }
        ++number;
        if (!ended && size == longest_line) {
            reader.too_long_line(number);
            skipping = true;
            continue;
        }
        qsizetype length = qsizetype(size) - (ended ? 1 : 0);
        if (length > 0 && buffer[std::size_t(length - 1)] == '\r')
            --length;
        const QByteArrayView text(buffer.get(), length);
        if (!ended) {
            reader.torn_line(number, text);
            break;
        }
        reader.line(number, text);
    }
    reader.finish();
}

bool whole_records(const Read_Attempt& attempt)
{
    return attempt.has_summary && !attempt.damaged() && !attempt.responses.empty() &&
           attempt.responses.size() == std::size_t(attempt.question_count);
}

qint64 unreadable_lines(std::span<const Read_Problem> problems)
{
    qint64 lines = 0;
    for (const Read_Problem& p : problems) {
        if (p.kind == Read_Problem::Kind::lines)
            lines += p.lines;
    }
    return lines;
}

QString unguarded(QStringView text)
{
    // The writer turned the separators of a field into blanks: its cells start at its start and
    // after each ";".
    return unguard_cells(text, u';');
}

QString code_digits(std::uint8_t code, int answer_count)
{
    // Bit k becomes character k: code 2 with four answers gives "0100". Places from the ninth on
    // stay "0", as the code has eight bits.
    QString digits(answer_count, u'0');
    for (int k = 0; k < answer_count && k < 8; ++k) {
        if (code & (1u << k))
            digits[k] = u'1';
    }
    return digits;
}

std::uint8_t code_of_digits(QStringView digits)
{
    // "0100" gives 2. A character other than "1" counts as 0, and those after the eighth are
    // ignored.
    std::uint8_t code = 0;
    for (qsizetype k = 0; k < digits.size() && k < 8; ++k) {
        if (digits[k] == u'1')
            code = static_cast<std::uint8_t>(code | (1u << k));
    }
    return code;
}

} // namespace kvizbor
