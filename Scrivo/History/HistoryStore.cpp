/*
 * Keeps the history in an SQLite file, with a working set of unsaved insertions and deletions held
 * in memory in front of it. A use that needs the file goes through load(), which opens it once and
 * examines it: a usable file stays open, a foreign or damaged one is moved aside for a fresh one,
 * and any other failure leaves it alone until the next use. Insertions get negative temporary
 * identities until save() writes the working set in one transaction and notes the row ids they
 * received. Listings read the rows, drop those with a pending deletion and append the pending
 * insertions, so callers see one history whether or not it has been saved.
 */
#include "HistoryStore.h"

#include "Platform/Logging/StandardOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks the file as ours in the SQLite header: "Scrv".
constexpr qint64 kApplicationId = 0x53637276;
// examine() compares a file's user_version with this: a higher number makes the store read-only,
// one below 1 makes it count as not ours.
constexpr qint64 kFormatVersion = 1;

// Dates are milliseconds since 1970-01-01 UTC. "app", "pin", "item",
// "type", "value" and "content" are declared for the model and never used.
const char *const kSchema = R"(
CREATE TABLE SBMenuItemContent (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type TEXT,
    value BLOB,
    content INTEGER REFERENCES SBMenuItem(id) ON DELETE SET NULL
);
CREATE TABLE SBMenuItem (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app TEXT,
    copiedDate INTEGER,
    pin TEXT,
    tableData BLOB,
    title TEXT,
    item INTEGER REFERENCES SBMenuItemContent(id) ON DELETE SET NULL
);
PRAGMA application_id = 1399026294;
PRAGMA user_version = 1;
)";
// The schema is one string literal and cannot use the constants, so both numbers stand in it again
// in decimal. If only one side changed, examine() would reject or refuse to write the files that
// createFresh() makes.
static_assert(kApplicationId == 1399026294 && kFormatVersion == 1, "keep the schema's pragmas in step");

// SQLite's rollback journal and, for files written in WAL mode, its log and index.
const char *const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// Takes the number as an argument because errno may change with the next system call; callers pass
// it straight after the call that failed.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

bool pathExists(const QString &path)
{
    // lstat does not follow links, so a link whose target is gone still counts as existing and its
    // name is not taken for free.
    struct stat info;
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Reads the SQLite header without SQLite, so that a file of another program
// is never touched (SQLite would play back a journal it finds beside it).
bool carriesOurHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // Let SQLite report why it cannot be read.
    // The SQLite header is 100 bytes long; a shorter file cannot be a database.
    const QByteArray header = file.read(100);
    // The length 16 is given so that the zero byte ending the signature is compared too.
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    // The step through quint8 keeps bytes of 0x80 and above from turning negative and filling the
    // upper bits when widened.
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    // SQLite stores the application id big-endian at offset 68, so the bytes 53 63 72 76 give
    // 0x53637276 on any processor.
    const quint32 applicationId = byte(68) << 24 | byte(69) << 16 | byte(70) << 8 | byte(71);
    return applicationId == quint32(kApplicationId);
}

// A rename is recorded in the folder, so the folder itself has to be synced for the new name to
// survive a power cut. This is best effort: a failure is not reported and the caller carries on.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}

const QString HistoryStore::menuItemEntity = QStringLiteral("SBMenuItem");
const QString HistoryStore::menuItemContentEntity = QStringLiteral("SBMenuItemContent");

QString HistoryStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/scrivo/Dupelo.sqlite");
}

const QStringList &HistoryStore::entityNames()
{
    // Built at the first call and shared from then on, so the returned reference stays valid.
    static const QStringList names{menuItemEntity, menuItemContentEntity};
    return names;
}

HistoryStore::HistoryStore(QString path)
    : m_path(std::move(path))
{
}

// Nothing is saved here: changes still in the working set are lost unless save() ran before.
HistoryStore::~HistoryStore() = default;

ScrivoError HistoryStore::makeError(ErrorCode code, const QString &description) const
{
    return ScrivoError{errorDomain(), code, description};
}

ScrivoError HistoryStore::unavailableError(const SQLiteError &error) const
{
    return makeError(openFailed,
                     QStringLiteral("The history store %1 could not be opened: %2. It is left as it is; new entries "
                                    "are kept until it can be opened.")
                         .arg(m_path, error.description()));
}

ScrivoError HistoryStore::readError(const SQLiteError &error) const
{
    return makeError(readFailed,
                     QStringLiteral("The history store %1 could not be read: %2.").arg(m_path, error.description()));
}

ScrivoError HistoryStore::writeError(const SQLiteError &error) const
{
    QString advice;
    // Only a full disk and a read-only file have a remedy to name. Every variant promises that
    // entries are kept, which holds because save() clears the working set only after success.
    if (error.code == SQLITE_FULL)
        advice = QStringLiteral(" Free some disk space; unsaved entries are kept and saved with the next change.");
    else if (error.code == SQLITE_READONLY)
        advice = QStringLiteral(" Make the file writable; unsaved entries are kept and saved with the next change.");
    else
        advice = QStringLiteral(" Unsaved entries are kept and saved with the next change.");
    return makeError(writeFailed, QStringLiteral("The history store %1 could not be written: %2.")
                                          .arg(m_path, error.description())
                         + advice);
}

void HistoryStore::reportLoadFailure(const ScrivoError &error)
{
    // Every use retries the opening; say it once until something changes.
    if (error.localizedDescription == m_lastReportedFailure)
        return;
    // The text holds the path and the cause, so a new cause is printed even when the last one was
    // not resolved. load() clears it on success, and the same failure is then reported again if it
    // returns.
    m_lastReportedFailure = error.localizedDescription;
    StandardOutput::printLine(QStringLiteral("Unresolved error ") + error.localizedDescription);
}

std::optional<SQLiteError> HistoryStore::reusable(SQLiteStatement &statement, const char *sql)
{
    // The sql is used only for the first preparation. Each kept statement must therefore be asked
    // for with the same text every time.
    if (statement.isValid()) {
        statement.reset();
        return std::nullopt;
    }
    return m_db.prepare(sql, &statement);
}

// Emptying the kept statements also makes reusable() prepare them anew on the next connection
// instead of using ones that belong to the closed one.
void HistoryStore::closeDatabase()
{
    // SQLite closes no connection that still has statements.
    m_selectRecords = SQLiteStatement();
    m_insertRecord = SQLiteStatement();
    m_deleteRecord = SQLiteStatement();
    m_db.close();
}

std::optional<ScrivoError> HistoryStore::load()
{
    // An open connection means the file has passed examine(), because openFile() closes it again
    // on every refusal. A store in a newer format counts as open too, so writers must check
    // m_writeRefusal after this.
    if (m_db.isOpen())
        return std::nullopt;
    std::optional<ScrivoError> error = openFile();
    if (error)
        reportLoadFailure(*error);
    else
        m_lastReportedFailure.clear();
    return error;
}

// Secures the folder, then tries the file at most twice: the first round may move an unusable file
// away, the second then finds the name free and creates a store. With an empty file, round 0 moves
// it aside, and round 1 creates and examines the new one.
std::optional<ScrivoError> HistoryStore::openFile()
{
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct stat folderInfo;
    // stat follows links, so a link to a folder is accepted as the history folder.
    if (stat(nativeFolder.constData(), &folderInfo) == 0) {
        if (!S_ISDIR(folderInfo.st_mode))
            return makeError(folderUnavailable,
                             QStringLiteral("%1 is in the way of the history folder: it is not a folder. Move it "
                                            "away so that entries can be saved; they are kept until then.")
                                 .arg(folder));
    } else {
        // The parents are created with the usual permissions and only the history folder itself is
        // limited to its owner. A failure here shows up in the mkdir below.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        // EEXIST is no failure: another process may have created the folder since the stat above.
        if (::mkdir(nativeFolder.constData(), 0700) != 0 && errno != EEXIST)
            return makeError(folderUnavailable,
                             QStringLiteral("The history folder %1 could not be created: %2. Make sure it can be "
                                            "created; entries are kept until they can be saved.")
                                 .arg(folder, errnoText(errno)));
    }

    const QByteArray nativePath = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat fileInfo;
        // lstat tells a free name from a link that leads nowhere; with stat alone both would look
        // missing and the link would be replaced by a new store.
        if (lstat(nativePath.constData(), &fileInfo) != 0) {
            // Journal files without their store would be played back into a new one.
            for (const char *suffix : kCompanionSuffixes) {
                if (pathExists(m_path + QLatin1String(suffix))) {
                    if (auto error = moveAside(QStringLiteral("journal files were left without their store")))
                        return error;
                    // One journal file is enough to decide, since moveAside() takes all the
                    // companions along.
                    break;
                }
            }
            // On success control falls through to examine(), so a new store passes the same checks
            // as an old one and is opened there.
            if (auto error = createFresh())
                return error;
        } else if (stat(nativePath.constData(), &fileInfo) != 0) {
            // The target may come back, for instance when a drive is mounted again, so the link is
            // not moved aside.
            return makeError(openFailed, QStringLiteral("The history store %1 is a link to something that does not "
                                                        "exist (%2). It is left as it is; entries are kept until "
                                                        "the link leads to a file.")
                                             .arg(m_path, errnoText(errno)));
        } else if (!S_ISREG(fileInfo.st_mode) || fileInfo.st_size == 0) {
            const QString reason = S_ISREG(fileInfo.st_mode) ? QStringLiteral("the file is empty")
                                                             : QStringLiteral("it is not a file");
            if (auto error = moveAside(reason))
                return error;
            // The name is free now, so the next round creates a store. In the second round this
            // ends the loop and leads to the error after it.
            continue;
        }

        QString reason;
        std::optional<ScrivoError> failure;
        switch (examine(&reason, &failure)) {
        case Examination::usable:
            return std::nullopt;
        case Examination::unavailable:
            // If the connection stayed open, the next load() would take the store for usable and
            // report success.
            closeDatabase();
            m_writeRefusal.reset();
            return failure;
        case Examination::notOurs:
            // The connection has to go before the files are renamed, as SQLite would otherwise go
            // on working with files that have changed their names.
            closeDatabase();
            m_writeRefusal.reset();
            // In the second round the file has just been replaced, so another replacement would
            // not help. Stopping here avoids piling up files moved aside.
            if (attempt > 0)
                return makeError(openFailed, QStringLiteral("A new history store could not be started at %1: %2.")
                                                 .arg(m_path, reason));
            if (auto error = moveAside(reason))
                return error;
            break;
        }
    }
    // Reached only when the second round again found an empty file or something that is not a
    // file.
    return makeError(openFailed, QStringLiteral("A new history store could not be started at %1.").arg(m_path));
}

// Runs from the cheapest check to the dearest and touches nothing through SQLite until the raw
// header matches. It fills reason for notOurs and failure for unavailable; for usable the
// connection stays open.
HistoryStore::Examination HistoryStore::examine(QString *reason, std::optional<ScrivoError> *failure)
{
    if (!carriesOurHeader(m_path)) {
        *reason = QStringLiteral("it is not a Scrivo history store");
        return Examination::notOurs;
    }
    // Decides whether the file is given up or kept: corruption leads to moving it aside, while any
    // other error, such as a lock held by another process, may pass and must not cost the user the
    // history.
    auto classify = [&](const SQLiteError &error) {
        if (error.isCorruption()) {
            *reason = error.message;
            return Examination::notOurs;
        }
        *failure = unavailableError(error);
        return Examination::unavailable;
    };

    if (auto error = m_db.open(m_path, SQLiteDatabase::OpenMode::readWrite))
        return classify(*error);
    // A reported save must survive a crash or a power cut.
    if (auto error = m_db.execute("PRAGMA busy_timeout = 2000"))
        return classify(*error);
    // FULL makes SQLite sync at each commit, so a save that returned without error is on the disk.
    // The setting belongs to the connection and has to be made at every opening.
    if (auto error = m_db.execute("PRAGMA synchronous = FULL"))
        return classify(*error);

    // Asked again through SQLite because carriesOurHeader() lets a file it cannot read pass, and
    // because a journal played back by SQLite can change the header.
    qint64 applicationId = 0;
    if (auto error = m_db.pragmaInteger("PRAGMA application_id", &applicationId))
        return classify(*error);
    if (applicationId != kApplicationId) {
        *reason = QStringLiteral("it is not a Scrivo history store");
        return Examination::notOurs;
    }
    qint64 version = 0;
    if (auto error = m_db.pragmaInteger("PRAGMA user_version", &version))
        return classify(*error);
    // With format 2, for example, the integrity check and the column probes below are skipped too,
    // so a changed layout does not get the file moved aside.
    if (version > kFormatVersion) {
        // Read what we can, change nothing.
        m_writeRefusal = makeError(newerFormat,
                                   QStringLiteral("The history store %1 was written by a newer version of Scrivo "
                                                  "(format %2; this version knows format %3). It is left unchanged; "
                                                  "use the newer version to save entries.")
                                       .arg(m_path)
                                       .arg(version)
                                       .arg(kFormatVersion));
        // A second barrier behind m_writeRefusal, which save() and deleteAllRecords() check first;
        // the result is therefore not needed.
        m_db.execute("PRAGMA query_only = ON");
        return Examination::usable;
    }
    // SQLite gives a database the user_version 0 until one is set, so 0 means that the schema was
    // never completed here.
    if (version < 1) {
        *reason = QStringLiteral("its format is unknown");
        return Examination::notOurs;
    }

    QStringList problems;
    if (auto error = m_db.checkIntegrity(true, &problems))
        return classify(*error);
    if (!problems.isEmpty()) {
        *reason = QStringLiteral("it is damaged: ") + problems.first();
        return Examination::notOurs;
    }

    // Preparing a SELECT makes SQLite look up every table and column it names without reading a
    // row, so a missing one is found now and not in the middle of a save.
    for (const char *probe : {"SELECT id, app, copiedDate, pin, tableData, title, item FROM SBMenuItem",
                              "SELECT id, type, value, content FROM SBMenuItemContent"}) {
        SQLiteStatement statement;
        if (auto error = m_db.prepare(probe, &statement)) {
            // SQLITE_ERROR is what a missing table or column gives. Other codes, such as a busy
            // file, say nothing about the layout and go through classify.
            if (error->code == SQLITE_ERROR) {
                *reason = QStringLiteral("its tables are incomplete: ") + error->message;
                return Examination::notOurs;
            }
            return classify(*error);
        }
    }
    m_writeRefusal.reset();
    return Examination::usable;
}

std::optional<ScrivoError> HistoryStore::createFresh()
{
    // Built under a temporary name and moved into place complete, so that the
    // store's own name never holds a half-made file.
    const QString temporary = m_path + QStringLiteral(".new");
    // An interrupted creation may have left these files. The old file would make the exclusive
    // open below fail, and its journal could be played back into the new one.
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    ::unlink(nativeTemporary.constData());
    ::unlink(QFile::encodeName(temporary + QStringLiteral("-journal")).constData());

    // The reason is turned into text before this runs, so the unlink cannot change the errno that
    // is reported.
    auto fail = [&](const QString &why) {
        ::unlink(nativeTemporary.constData());
        return makeError(openFailed, QStringLiteral("A new history store could not be created at %1: %2. Entries "
                                                    "are kept until it can be created.")
                                         .arg(m_path, why));
    };

    // Creating the file here, and not through SQLite, gives it owner-only permissions from the
    // start. O_EXCL refuses a name that something else has taken meanwhile.
    const int fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errnoText(errno));
    ::close(fd);

    {
        // The inner block closes the connection before the rename, so the file is complete and no
        // longer in use when it gets its real name.
        SQLiteDatabase db;
        if (auto error = db.open(temporary, SQLiteDatabase::OpenMode::readWrite))
            return fail(error->description());
        // In this mode the journal is deleted at commit, so a single file holds everything and
        // nothing has to be moved with it.
        if (auto error = db.execute("PRAGMA journal_mode = DELETE"))
            return fail(error->description());
        if (auto error = db.execute("PRAGMA synchronous = FULL"))
            return fail(error->description());
        if (auto error = db.transaction([&] { return db.execute(kSchema); }))
            return fail(error->description());
    }
    if (::rename(nativeTemporary.constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(errnoText(errno));
    syncFolder(QFileInfo(m_path).absolutePath());
    return std::nullopt;
}

std::optional<ScrivoError> HistoryStore::moveAside(const QString &reason)
{
    // Every file gets the same base name with its own suffix, so a journal still belongs to its
    // store after the move and SQLite can find it there.
    const QString base = m_path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = base;
    // rename replaces an existing file without a word, so the companion names must be free as well
    // as the name itself.
    auto taken = [](const QString &candidate) {
        if (pathExists(candidate))
            return true;
        for (const char *suffix : kCompanionSuffixes)
            if (pathExists(candidate + QLatin1String(suffix)))
                return true;
        return false;
    };
    // When the plain name is taken the next tries end in -2, then -3, until one is free.
    for (int n = 2; taken(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);

    // Journals first: a journal left behind would be played back into the new store.
    QStringList suffixes;
    for (const char *suffix : kCompanionSuffixes)
        suffixes.append(QLatin1String(suffix));
    // The empty suffix stands for the store itself and comes last.
    suffixes.append(QString());

    QStringList moved;
    for (const QString &suffix : suffixes) {
        const QString from = m_path + suffix;
        if (!pathExists(from))
            continue;
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(aside + suffix).constData()) != 0) {
            // Kept before the renames back, which may change errno.
            const QString why = errnoText(errno);
            // All files move or none should: if -journal was moved and the store then fails, the
            // journal returns to its old name, because the store may need it to recover.
            for (const QString &back : moved)
                ::rename(QFile::encodeName(aside + back).constData(), QFile::encodeName(m_path + back).constData());
            return makeError(openFailed, QStringLiteral("The history store %1 cannot be used (%2) and could not be "
                                                        "moved aside: %3. It is left as it is; move it away to "
                                                        "start a new history.")
                                             .arg(m_path, reason, why));
        }
        moved.append(suffix);
    }
    syncFolder(QFileInfo(m_path).absolutePath());

    // The empty suffix is in the list only if the store itself was moved; otherwise there were
    // just journals without a store.
    if (moved.contains(QString()))
        StandardOutput::printLine(QStringLiteral("The history store %1 could not be used (%2). It was moved to %3 "
                                                 "and a new, empty history was started.")
                                      .arg(m_path, reason, aside));
    else
        StandardOutput::printLine(
            QStringLiteral("Journal files of the history store %1 were left without their store; they were moved "
                           "beside it as %2-journal.")
                .arg(m_path, aside));
    return std::nullopt;
}

SBMenuItem::Identity HistoryStore::insert(SBMenuItem record)
{
    // Temporary identities run -1, -2, -3 and so on, while SQLite numbers these rows from 1
    // upwards, so the sign alone tells an unsaved record from a stored one.
    record.identity = m_nextTemporaryIdentity--;
    m_pendingInserts.append(record);
    return record.identity;
}

SBMenuItem::Identity HistoryStore::resolvedIdentity(SBMenuItem::Identity identity) const
{
    // If the record inserted as -1 was saved as row 57, -1 gives 57; any other identity comes back
    // unchanged. The pairs are kept as long as this object lives, so a listing made before a save
    // stays usable.
    return m_savedIdentities.value(identity, identity);
}

void HistoryStore::remove(SBMenuItem::Identity identity)
{
    // Must come first: a record listed as -1 and saved since is a row in the file, and looking for
    // -1 among the pending insertions would find nothing.
    identity = resolvedIdentity(identity);
    if (identity < 0) {
        m_pendingInserts.removeIf([identity](const SBMenuItem &r) { return r.identity == identity; });
        return;
    }
    // A set, so removing a record twice counts once. Should the row be gone already, the DELETE
    // simply matches nothing.
    m_pendingDeletes.insert(identity);
}

bool HistoryStore::hasChanges() const
{
    return !m_pendingInserts.isEmpty() || !m_pendingDeletes.isEmpty();
}

void HistoryStore::discardChanges(const QString &entity)
{
    // Only "SBMenuItem" records are ever inserted or deleted through the working set.
    if (entity == menuItemEntity) {
        // The counter for temporary identities is not set back, so a dropped identity is never
        // given to a later record.
        m_pendingInserts.clear();
        m_pendingDeletes.clear();
    }
}

std::optional<ScrivoError> HistoryStore::save()
{
    // With nothing pending the file is not even opened.
    if (!hasChanges())
        return std::nullopt;
    if (auto error = load())
        return error;
    // Checked after load(), because it is the opening that finds out the format.
    if (m_writeRefusal)
        return m_writeRefusal;

    // Holds the new row id of each pending insertion at the same index.
    QList<SBMenuItem::Identity> rows;
    const auto error = m_db.transaction([&]() -> std::optional<SQLiteError> {
        SQLiteStatement &insert = m_insertRecord;
        // Reset when the work ends, as finalising it did: none is left running between saves.
        const auto insertDone = qScopeGuard([&insert] { insert.reset(); });
        if (auto e = reusable(insert, "INSERT INTO SBMenuItem (title, copiedDate, tableData) VALUES (?1, ?2, ?3)"))
            return e;
        // Written in the order they were inserted. AUTOINCREMENT gives rising ids, so ordering by
        // id later yields insertion order.
        for (const SBMenuItem &record : std::as_const(m_pendingInserts)) {
            // SQLite accepts no new bindings on a statement that has run until it is reset.
            insert.reset();
            if (record.title)
                insert.bind(1, *record.title);
            else
                insert.bindNull(1);
            if (record.copiedDate)
                insert.bind(2, record.copiedDate->toMSecsSinceEpoch());
            else
                insert.bindNull(2);
            if (record.tableData)
                insert.bind(3, *record.tableData);
            else
                insert.bindNull(3);
            if (auto e = insert.run())
                return e;
            // Read right after each insertion, as the next one replaces it.
            rows.append(m_db.lastInsertRowId());
        }
        SQLiteStatement &remove = m_deleteRecord;
        const auto removeDone = qScopeGuard([&remove] { remove.reset(); });
        if (auto e = reusable(remove, "DELETE FROM SBMenuItem WHERE id = ?1"))
            return e;
        for (SBMenuItem::Identity identity : std::as_const(m_pendingDeletes)) {
            remove.reset();
            remove.bind(1, identity);
            if (auto e = remove.run())
                return e;
        }
        return std::nullopt;
    });
    // The row ids collected so far are dropped with the failed transaction, and the working set is
    // untouched, so the next save writes all of it again.
    if (error)
        return writeError(*error);

    // Done only after the commit, so no identity ever points to a row that was rolled back.
    for (qsizetype i = 0; i < m_pendingInserts.size(); ++i)
        m_savedIdentities.insert(m_pendingInserts[i].identity, rows[i]);
    m_pendingInserts.clear();
    m_pendingDeletes.clear();
    return std::nullopt;
}

// Appends as it reads, so a failure midway leaves part of the rows in the list; callers must not
// use it then.
std::optional<ScrivoError> HistoryStore::readStoredRecords(QList<SBMenuItem> *records)
{
    records->clear();
    SQLiteStatement &select = m_selectRecords;
    // Reset when the listing ends: a kept statement holds no read transaction open between listings.
    const auto selectDone = qScopeGuard([&select] { select.reset(); });
    if (auto error = reusable(select, "SELECT id, title, copiedDate, tableData FROM SBMenuItem ORDER BY id"))
        return readError(*error);
    for (;;) {
        SQLiteStatement::Step step;
        if (auto error = select.step(&step))
            return readError(*error);
        if (step == SQLiteStatement::Step::done)
            return std::nullopt;
        SBMenuItem record;
        record.identity = select.columnInteger(0);
        // SQLite does not enforce column types. A NULL or a value of another type leaves the field
        // unset, and the record is still listed.
        if (select.columnType(1) == SQLiteStatement::ColumnType::text)
            record.title = select.columnText(1);
        if (select.columnType(2) == SQLiteStatement::ColumnType::integer)
            record.copiedDate = QDateTime::fromMSecsSinceEpoch(select.columnInteger(2), Qt::UTC);
        if (select.columnType(3) == SQLiteStatement::ColumnType::blob)
            record.tableData = select.columnBlob(3);
        records->append(record);
    }
}

std::optional<ScrivoError> HistoryStore::mergedInInsertionOrder(QList<SBMenuItem> *records)
{
    records->clear();
    // Without the file the working set is all there is; the failure has been reported.
    const bool fileOpen = !load().has_value();
    if (fileOpen) {
        if (auto error = readStoredRecords(records))
            return error;
        // Rows waiting to be deleted are still in the file and have to be hidden here.
        records->removeIf([this](const SBMenuItem &r) { return m_pendingDeletes.contains(r.identity); });
    }
    // Pending records go last because saving gives them higher ids than the stored ones, so the
    // order is the same before and after a save.
    records->append(m_pendingInserts);
    return std::nullopt;
}

std::optional<ScrivoError> HistoryStore::fetchMenuItems(QList<SBMenuItem> *records)
{
    if (auto error = mergedInInsertionOrder(records)) {
        records->clear();
        return error;
    }
    // Stored rows 4 and 5 with a pending -1 become -1, 5, 4. The dates play no part;
    // sortIntoHistoryOrder() is there for that.
    std::reverse(records->begin(), records->end());
    return std::nullopt;
}

std::optional<ScrivoError> HistoryStore::countMenuItems(qint64 *count)
{
    // Counts the merged list, so a pending deletion whose row is already gone is not subtracted.
    // Rows 1, 2, 3 with a deletion of 2 and one insertion give 3. On failure count is not written.
    QList<SBMenuItem> records;
    if (auto error = mergedInInsertionOrder(&records))
        return error;
    *count = records.size();
    return std::nullopt;
}

std::optional<ScrivoError> HistoryStore::fetchEarliestMenuItems(qint64 limit, QList<SBMenuItem> *records)
{
    if (auto error = mergedInInsertionOrder(records)) {
        records->clear();
        return error;
    }
    // Stable, so equal dates stay in insertion order. Records without a date sort before all
    // others and are therefore the first to be trimmed.
    std::stable_sort(records->begin(), records->end(), [](const SBMenuItem &a, const SBMenuItem &b) {
        if (!a.copiedDate || !b.copiedDate)
            return !a.copiedDate && b.copiedDate;
        return *a.copiedDate < *b.copiedDate;
    });
    // The size is checked first because resize would fill a shorter list with empty records. Five
    // records with limit 2 leave the two earliest; a negative limit counts as 0 and leaves none.
    if (records->size() > std::max<qint64>(limit, 0))
        records->resize(std::max<qint64>(limit, 0));
    return std::nullopt;
}

std::optional<ScrivoError> HistoryStore::deleteAllRecords(const QString &entity)
{
    const char *sql = nullptr;
    if (entity == menuItemEntity)
        sql = "DELETE FROM SBMenuItem";
    else if (entity == menuItemContentEntity)
        sql = "DELETE FROM SBMenuItemContent";
    // The assertion stops debug builds only; in release builds an unknown name gets the error
    // below.
    Q_ASSERT(sql);
    if (!sql)
        return makeError(writeFailed, QStringLiteral("The history has no entity named %1.").arg(entity));
    // Pending changes are left alone: unless discardChanges() is called as well, the next save
    // writes the waiting insertions into the emptied table.
    if (auto error = load())
        return error;
    if (m_writeRefusal)
        return m_writeRefusal;
    // AUTOINCREMENT does not hand out old ids again after this, so an identity from an earlier
    // listing cannot hit a record saved later.
    if (auto error = m_db.transaction([&] { return m_db.execute(sql); }))
        return writeError(*error);
    return std::nullopt;
}

void HistoryStore::sortIntoHistoryOrder(QList<SBMenuItem> &records)
{
    // Two records without a date compare as equal, which the sorting functions require of a valid
    // order; a dated record comes before an undated one.
    const auto newerFirst = [](const SBMenuItem &a, const SBMenuItem &b) {
        if (!a.copiedDate || !b.copiedDate)
            return a.copiedDate && !b.copiedDate;
        return *a.copiedDate > *b.copiedDate;
    };
    // Records are nearly always inserted as they are copied, so a listing is
    // in order already; checking costs a fraction of sorting, which would
    // leave such a list as it is.
    if (!std::is_sorted(records.cbegin(), records.cend(), newerFirst))
        std::stable_sort(records.begin(), records.end(), newerFirst);
}
