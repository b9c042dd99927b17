// The recovery file: JSON with the effects in base 64, the pictures in files beside it.

#include "editor/recovery.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace kvizbor {
namespace {

// read_recovery compares this text exactly, so changing it makes recovery files already on disk
// unreadable to the editor. Change it when a field gets another meaning, since a missing field
// otherwise reads as empty without an error.
const QString Format = QStringLiteral("kvizbor-editor recovery 1");
// The lock and the pictures folder add their own endings after this one, so the pattern in
// abandoned_recoveries finds "work-1-a.recovery" but not "work-1-a.recovery.lock".
const QString Ending = QStringLiteral(".recovery");

QJsonArray strings(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

// A missing value or one that is not an array gives an empty list. An item that is not a string
// becomes an empty text and keeps its place, so the answers after it still line up with their
// marks.
QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.toString());
    return list;
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray from_base64(const QJsonValue& value)
{
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// The name is the SHA-256 of the bytes in hexadecimal, 64 characters. Equal pictures in several
// questions therefore share one file, and a changed picture gets a new name instead of overwriting
// the old one.
QString picture_name(const QByteArray& picture)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex());
}

QJsonObject question_object(const Authored_Question& question)
{
    QJsonArray right;
    for (const bool mark : question.right)
        right.append(mark);
    // Only the picture's name goes into the JSON; an empty name means no picture, which
    // question_of relies on.
    return {{QStringLiteral("text"), question.text},
            {QStringLiteral("answers"), strings(question.answers)},
            {QStringLiteral("right"), right},
            {QStringLiteral("weight"), question.weight},
            {QStringLiteral("explanation"), strings(question.explanation)},
            {QStringLiteral("picture"),
             question.picture.isEmpty() ? QString() : picture_name(question.picture)}};
}

Result<Authored_Question> question_of(const QJsonObject& object, const QDir& pictures)
{
    Authored_Question question;
    question.text = object[u"text"].toString();
    question.answers = strings(object[u"answers"]);
    for (const QJsonValue& mark : object[u"right"].toArray())
        question.right.push_back(mark.toBool());
    // Keeps one mark for each answer whatever the file holds: 4 answers with 3 marks get a fourth
    // that is false, and 4 answers with 5 marks lose the fifth.
    question.right.resize(std::size_t(question.answers.size()), false);
    question.weight = object[u"weight"].toString();
    question.explanation = strings(object[u"explanation"]);
    // A picture that is named but cannot be opened fails the question, and read_recovery then
    // fails as a whole, so the teacher is not given a test that has quietly lost a picture.
    if (const QString name = object[u"picture"].toString(); !name.isEmpty()) {
        QFile picture(pictures.filePath(name));
        if (!picture.open(QIODevice::ReadOnly))
            return Failure{QStringLiteral("липсва картина на въпрос: ") + picture.errorString()};
        question.picture = picture.readAll();
    }
    return question;
}

// The caller owns the returned lock, which is not yet taken. Recovery_File and
// abandoned_recoveries both make theirs here, so they agree on the lock's path and on when it is
// stale.
QLockFile* new_lock(const QString& path)
{
    auto* lock = new QLockFile(path + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // only a dead editor's lock is stale, however old a live one is
    return lock;
}

QByteArray recovery_text(const Unsaved_Work& work)
{
    const Authored_Test& test = work.test;
    QJsonArray questions;
    for (const Authored_Question& question : test.questions)
        questions.append(question_object(question));
    const QJsonObject object{{QStringLiteral("format"), Format},
                             {QStringLiteral("folder"), work.folder},
                             {QStringLiteral("effects"), base64(work.effects)},
                             {QStringLiteral("subject"), test.subject},
                             {QStringLiteral("topic"), test.topic},
                             {QStringLiteral("author"), test.author},
                             {QStringLiteral("test_id"), test.Test_Id},
                             {QStringLiteral("instructions"), strings(test.instructions)},
                             {QStringLiteral("questions"), questions}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

Result<Unsaved_Work> read_recovery(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("файлът за възстановяване не може да се прочете: ") +
                       file.errorString()};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull() || !document.isObject())
        return Failure{QStringLiteral("файлът за възстановяване е повреден: ") +
                       error.errorString()};
    const QJsonObject object = document.object();
    // Tested before the other fields are read, because a key that is absent gives an empty value
    // and not an error.
    if (object[u"format"].toString() != Format)
        return Failure{QStringLiteral("файлът за възстановяване е от друга версия на редактора")};
    Unsaved_Work work;
    work.folder = object[u"folder"].toString();
    work.effects = from_base64(object[u"effects"]);
    work.test.subject = object[u"subject"].toString();
    work.test.topic = object[u"topic"].toString();
    work.test.author = object[u"author"].toString();
    work.test.Test_Id = object[u"test_id"].toString();
    work.test.instructions = strings(object[u"instructions"]);
    const QDir pictures(Recovery_File::pictures_of(path));
    for (const QJsonValue& value : object[u"questions"].toArray()) {
        Result<Authored_Question> question = question_of(value.toObject(), pictures);
        if (!question)
            return Failure{question.reason()};
        work.test.questions.push_back(std::move(question).value());
    }
    if (work.test.questions.empty()) // the editor always keeps one
        return Failure{QStringLiteral("файлът за възстановяване е повреден: няма въпроси")};
    return work;
}

Recovery_File::Recovery_File(const QString& folder)
{
    // The work holds the test's right answers: for the teacher's eyes only.
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The process id alone would not do: systems use ids again, and a new editor could then write
    // over the work of a dead one. The random part, 32 hexadecimal digits, keeps the paths apart.
    path_ = QDir(folder).filePath(QStringLiteral("work-%1-%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QUuid::createUuid().toString(QUuid::Id128)) +
                                  Ending);
    // The lock is taken before write() first makes the file, so that another editor's
    // abandoned_recoveries does not come upon the file of a running editor without its lock. A
    // wait of 0 means that starting the editor is not held up.
    lock_.reset(new_lock(path_));
    lock_->tryLock(0);
}

// Destroying the lock releases it. A file that was not discarded is from then on listed by
// abandoned_recoveries, just as after a crash.
Recovery_File::~Recovery_File() = default;

QString Recovery_File::pictures_of(const QString& path)
{
    return path + QStringLiteral(".pictures");
}

// The pictures go first and the JSON last. When a picture cannot be written the method returns
// before touching path_, so the earlier recovery file stays readable with the pictures it names.
// Pictures the test no longer uses stay in the folder until discard().
Result<> Recovery_File::write(const Unsaved_Work& work)
{
    QString reason;
    const QDir pictures(pictures_of(path_));
    for (const Authored_Question& question : work.test.questions) {
        if (question.picture.isEmpty())
            continue;
        const QString picture = pictures.filePath(picture_name(question.picture));
        // The name is the content's checksum, so a file already there is not written again. The
        // folder is made only when a picture is due, and a test without pictures gets none. If
        // making the folder fails, reason is still empty and the folder's path is given instead.
        if (!QFileInfo::exists(picture) &&
            (!QDir().mkpath(pictures.path()) || !write_file(picture, question.picture, reason)))
            return Failure{reason.isEmpty() ? pictures.path() : reason};
    }
    if (!write_file(path_, recovery_text(work), reason))
        return Failure{reason};
    return {};
}

// The lock and path_ are kept, so a later write() goes to the same path, still held by this
// editor.
void Recovery_File::discard()
{
    QFile::remove(path_);
    QDir(pictures_of(path_)).removeRecursively();
}

QStringList abandoned_recoveries(const QString& folder)
{
    QStringList found;
    // QDir::Files leaves folders out, and QDir::Time sorts by time of change, the newest first,
    // which is the order the caller gets.
    const QFileInfoList files =
        QDir(folder).entryInfoList({u'*' + Ending}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        const std::unique_ptr<QLockFile> lock(new_lock(file.filePath()));
        // Getting the lock shows that no running editor holds the file. It is released at the end
        // of each turn of the loop, so the files returned are not held for the caller.
        if (lock->tryLock(0))
            found.append(file.filePath());
    }
    return found;
}

void remove_recovery(const QString& path)
{
    QFile::remove(path);
    QDir(Recovery_File::pictures_of(path)).removeRecursively();
    // Removes a lock file that may still lie there; when there is none, the call fails without
    // harm and its result is not needed.
    QFile::remove(path + QStringLiteral(".lock"));
}

} // namespace kvizbor
