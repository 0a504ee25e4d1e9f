/*
 * Connects the storage layer to Firebird: attaches to a local file through the embedded engine or
 * to a server, runs transactions, and prepares, binds and reads statements. A query takes a
 * statement kept for its text, writes its parameters into one message buffer and serves rows from
 * a cursor, or from memory once the cursor's transaction has ended. Engine failures become
 * EFirebirdError and, where their codes allow, a more telling storage exception. The storage knows
 * its queries, so that a commit, a disconnection or a lost connection can reach their cursors.
 * After a loss the next request reconnects, provided the caller's transaction has ended.
 */
#include "UKCustomIBStorage.h"
#include "UKConfirmedChange.h"
#include "UKDatabaseFaults.h"
#include "UKEngineFileLock.h"
#include "UKFirebirdEngine.h"
#include "UKQueryWorks.h"
#include "UKCodec.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <firebird/Interface.h>

#include <QRegularExpression>

#include <cmath>
#include <cstring>

using namespace Firebird;

// ---------------------------------------------------------------- errors

EFirebirdError::EFirebirdError(const QString &message, const QList<qint64> &codes, const QStringList &args,
                               int sqlCode, const QString &sqlState)
    : EStorage(message)
    , Codes(codes)
    , Args(args)
    , SqlCode(sqlCode)
    , SqlState(sqlState)
{
}

EUnstorableText::EUnstorableText(const QString &characters)
    : EStorage(Format(KTr("Текст содержит символы, которые нельзя сохранить в базе данных: \"%s\""), {characters}))
    , Characters(characters)
{
}

namespace {

// The table and the columns of an index, from rows of (table, column).
EUniqueIndexViolation UniqueViolationOf(const QList<QStringList> &rows)
{
    QString table;
    QStringList fields;
    // The rows belong to one index, so they repeat the same table; the columns keep the order of
    // the rows, which the lookups in TranslateException sort by position in the index.
    for (const QStringList &r : rows) {
        table = r.at(0);
        fields << r.at(1);
    }
    return EUniqueIndexViolation(table, fields);
}
// The table a changing statement names, empty for any other statement.
QString ChangedTable(const QString &sqlText)
{
    // The longer forms stand before plain UPDATE: otherwise UPDATE OR INSERT INTO DOCS would match
    // as an UPDATE of a table called OR.
    static const QRegularExpression changing(
        QStringLiteral("^\\s*(?:UPDATE\\s+OR\\s+INSERT\\s+INTO|INSERT\\s+INTO|MERGE\\s+INTO|DELETE\\s+FROM|UPDATE)\\s+"
                       "(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = changing.match(sqlText);
    if (!m.hasMatch())
        return {};
    const QString name = m.captured(1);
    // A quoted name keeps its case and an unquoted one is folded to upper case, as Firebird itself
    // does: update docs gives DOCS, while update "Docs" gives Docs.
    return name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2) : name.toUpper();
}

// Walks the status vector, a run of tagged values closed by isc_arg_end, and gathers the codes,
// the string arguments and the first operating system error. Each branch must step over exactly
// the values its tag carries, or the next value would be taken for a tag.
EFirebirdError ConvertStatus(IStatus *status)
{
    QList<qint64> codes;
    QStringList args;
    int osError = 0;
    qsizetype ioFileArg = -1; // the file of an I/O error is its second argument
    const intptr_t *v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        switch (kind) {
        case isc_arg_gds:
            codes << qint64(*v++);
            // The strings of a code follow it in the vector, so the index is reckoned from the
            // count gathered so far: with no strings before it the file is Args[1], with two
            // before it Args[3]. The first I/O error decides.
            if (codes.last() == isc_io_error && ioFileArg < 0)
                ioFileArg = args.size() + 1;
            break;
        case isc_arg_unix:
            if (osError == 0)
                osError = int(*v);
            ++v;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char *s = reinterpret_cast<const char *>(*v++);
            // Interpreted texts and the SQL state are stepped over but not kept, because
            // TranslateException picks the arguments by position and an extra string would shift
            // them.
            if (kind == isc_arg_string)
                args << QString::fromUtf8(s);
            break;
        }
        // This kind carries two values, a length and then a pointer, and the text need not end in
        // a zero.
        case isc_arg_cstring: {
            const intptr_t len = *v++;
            args << QString::fromUtf8(reinterpret_cast<const char *>(*v++), int(len));
            break;
        }
        default: ++v; break; // numbers, warnings and the like carry one value
        }
    }
    // The buffer starts zeroed and one byte of it is held back, so a message cut at 2047 bytes
    // still ends in a zero.
    char text[2048] = {};
    fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text - 1, status);
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, status->getErrors());
    const int sqlCode = int(isc_sqlcode(status->getErrors()));
    QString message = QString::fromUtf8(text);
    // A write that found no room, a read of a file cut short (by the
    // attachment or any statement later): the user's words first, the engine's after.
    if (codes.contains(isc_io_error) && ioFileArg < args.size()) {
        QString told = DatabaseFileFullText(osError, args.at(ioFileArg));
        // Tried when the operating system's number gave no text of its own; the engine's wording
        // then decides whether the file counts as damaged.
        if (told.isEmpty() && DatabaseFaultInWords(message) == TDatabaseFault::Damaged)
            told = DamagedDatabaseText(args.at(ioFileArg));
        if (!told.isEmpty())
            message = told + QStringLiteral("\r\n") + message;
    }
    EFirebirdError error(message, codes, args, sqlCode, QString::fromLatin1(state));
    error.OsError = osError;
    return error;
}

// Runs F; a Firebird exception leaves it as EFirebirdError.
template <class F>
auto FbCall(F &&f) -> decltype(f())
{
    // ConvertStatus copies what it needs out of the status, so nothing of the engine's exception
    // outlives the handler. Exceptions of other kinds pass through unchanged, which lets kernel
    // errors be raised inside the called function, as DoPrepare does.
    try {
        return f();
    } catch (const FbException &e) {
        throw ConvertStatus(e.getStatus());
    }
}

// Turns an SQL identifier into the bare name: the quotes at both ends go and doubled inner quotes
// become single, so "A""B" gives A"B. A name without quotes is merely trimmed.
QString Unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return s;
}

constexpr int DateOffset = 15018; // days from 1858-11-17 (ISC_DATE 0) to 1899-12-30 (TDateTime 0)
constexpr double TimeUnitsPerDay = 864000000.0; // ISC_TIME counts 1/10000 s

// TDateTime keeps the time of day as a magnitude even before day 0: -1.25 means day -1 at 06:00.
// The fraction is therefore taken by absolute value, and -1.25 gives date 15017 and 216000000 time
// units.
void EncodeDateTime(TDateTime d, ISC_DATE &date, ISC_TIME &time)
{
    const double whole = std::trunc(d.Value);
    qint64 units = std::llround(std::fabs(d.Value - whole) * TimeUnitsPerDay);
    qint64 day = qint64(whole);
    if (units >= qint64(TimeUnitsPerDay)) { // rounding reached midnight
        units = 0;
        day += d.Value < 0 ? -1 : 1;
    }
    date = ISC_DATE(day + DateOffset);
    time = ISC_TIME(units);
}

// The reverse of EncodeDateTime: before day 0 the fraction is subtracted, so date 15017 with
// 216000000 units gives -1.25 again and not -0.75.
TDateTime DecodeDateTime(ISC_DATE date, ISC_TIME time)
{
    const double day = double(date) - DateOffset;
    const double frac = double(time) / TimeUnitsPerDay;
    return TDateTime(day >= 0 ? day + frac : day - frac);
}

// A SMALLINT, INTEGER or BIGINT of the message (the unscaled number of a NUMERIC).
qint64 ReadInteger(unsigned type, const char *p)
{
    if (type == SQL_SHORT) {
        // Copied with memcpy because the message is a plain byte buffer, which C++ does not allow
        // to be read through a pointer to another type. A type that is neither short nor long is
        // read as eight bytes, so callers must pass integer columns.
        qint16 y;
        std::memcpy(&y, p, sizeof y);
        return y;
    }
    if (type == SQL_LONG) {
        qint32 y;
        std::memcpy(&y, p, sizeof y);
        return y;
    }
    qint64 x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// Gives 1 for zero or less. The largest power that fits is 10 to the 18th; beyond it the product
// overflows.
qint64 Pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Division rounding half away from zero, as a decimal value is rounded to fewer digits.
qint64 RoundDiv(qint64 value, qint64 divisor)
{
    // The divisor must be positive. With a divisor of 100, 12345 gives 123, 12350 gives 124 and
    // -12350 gives -124; a divisor of 1 leaves the value as it is, since the remainder is 0.
    const qint64 q = value / divisor, r = value % divisor;
    if (2 * (r < 0 ? -r : r) >= divisor)
        return value < 0 ? q - 1 : q + 1;
    return q;
}

// Column lengths come from the engine in bytes, while field sizes are told in characters; this is
// the factor between them.
int BytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1; // NONE, OCTETS, single-byte sets
    }
}

// The scale is zero or a negative power of ten, and a scaled integer is a NUMERIC or DECIMAL:
// NUMERIC(18,4) arrives as SQL_INT64 with scale -4 and becomes atCurrency, a plain BIGINT with
// scale 0 becomes atInt64.
TAttrType AttrTypeOf(unsigned type, int scale)
{
    switch (type) {
    case SQL_BOOLEAN: return atBoolean;
    case SQL_SHORT:
    case SQL_LONG: return scale < 0 ? atCurrency : atInteger;
    case SQL_INT64: return scale < 0 ? atCurrency : atInt64;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return atFloat;
    case SQL_TEXT:
    case SQL_VARYING: return atString;
    case SQL_BLOB: return atBlob;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return atDateTime;
    default: return atInteger;
    }
}

// What the engine's codes of a failed attachment tell.
TDatabaseFault ConnectFaultOf(const EFirebirdError &e)
{
    // One failure can carry several codes, so the order of the tests decides: a read error inside
    // an I/O error is found here as damage before the broader isc_io_error test is reached.
    if (e.HasCode(isc_bad_db_format) || e.HasCode(isc_db_corrupt) || e.HasCode(isc_badpagtyp)
        || e.HasCode(isc_bad_checksum) || e.HasCode(isc_io_read_err))
        return TDatabaseFault::Damaged;
    if (e.HasCode(isc_lock_dir_access)
        || (e.HasCode(isc_sys_request) && DatabaseFaultInWords(e.Message()) == TDatabaseFault::LockFolder))
        return TDatabaseFault::LockFolder;
    // Which I/O: reading (a file cut short, a folder) or opening.
    if (e.HasCode(isc_io_error))
        return DatabaseFaultInWords(e.Message()) == TDatabaseFault::Damaged ? TDatabaseFault::Damaged
                                                                             : TDatabaseFault::NotOpened;
    if (e.HasCode(isc_login))
        return TDatabaseFault::LoginRefused;
    if (e.HasCode(isc_wirecrypt_incompatible))
        return TDatabaseFault::WireCrypt;
    if (e.HasCode(isc_login_error))
        return TDatabaseFault::LoginFailed;
    if (e.HasCode(isc_network_error) || e.HasCode(isc_net_connect_err) || e.HasCode(isc_net_read_err)
        || e.HasCode(isc_net_write_err) || e.HasCode(isc_connect_reject))
        return TDatabaseFault::Unreachable;
    return TDatabaseFault::None;
}

// A failed attachment in words a household understands, with the file or the
// server it concerns; the engine's own words follow, the password never.
EFirebirdError ConnectError(const EFirebirdError &e, const QString &serverName, const QString &databaseName,
                            const QString &user)
{
    const TDatabaseFault fault = ConnectFaultOf(e);
    const QString message = serverName.isEmpty() ? LocalDatabaseFaultText(fault, databaseName)
                                                 : ServerFaultText(fault, serverName, user);
    // Told already with the engine's status (a read cut short).
    if (message.isEmpty() || e.Message().startsWith(message + QStringLiteral("\r\n")))
        return e;
    EFirebirdError error(message + QStringLiteral("\r\n") + e.Message(), e.Codes, e.Args, e.SqlCode, e.SqlState);
    // The codes, arguments and states went through the constructor, so callers testing HasCode see
    // the same error under the longer text. OsError has no place there and must be copied
    // separately.
    error.OsError = e.OsError;
    return error;
}

// The engine's ways of saying that the attachment is gone: the server
// restarted or stopped, the network broke, the attachment was ended from outside.
bool TellsOfLostConnection(const EFirebirdError &e)
{
    return e.HasCode(isc_net_read_err) || e.HasCode(isc_net_write_err) || e.HasCode(isc_att_shutdown)
           || e.HasCode(isc_lost_db_connection) || e.HasCode(isc_conn_lost);
}

QString BadCharacters(const TVariantDynArray &values)
{
    // Looks through the string values alone and lists each offending character once, in the order
    // of first meeting, however many parameters contain it.
    QString bad;
    for (const TVariant &v : values)
        if (v.Type() == TVarType::String)
            for (const QChar c : CharactersOutsideWin1251(v.AsString()))
                if (!bad.contains(c))
                    bad += c;
    return bad;
}
} // namespace

// ---------------------------------------------------------------- storage

TCustomIBStorage::TCustomIBStorage()
    : m_util(nullptr)
    , m_status(nullptr)
{
}

TCustomIBStorage::~TCustomIBStorage()
{
    DisconnectBeforeDestruction();
    ForgetAttachment();
    // Queries are shared pointers and may outlive the storage. Each gives up its handles while the
    // status object still exists and is then detached, which is why TSQLQuery tests m_storage
    // before using it.
    for (TSQLQuery *q : std::as_const(m_queries)) {
        q->ReleaseHandles();
        q->Detach();
    }
    // Disposing frees the engine's status inside the wrapper; the wrapper itself was made with new
    // in DoConnect and needs its own delete.
    if (m_status)
        m_status->dispose();
    delete m_status;
}

IQueryPtr TCustomIBStorage::CreateQuery(const QString &sql)
{
    return std::make_shared<TSQLQuery>(this, sql);
}

QString TCustomIBStorage::FormatDate(TDateTime value)
{
    return FormatDateTime(u"yyyy-mm-dd", value);
}

QString TCustomIBStorage::GetSQLTypeName(TAttrType attrType, int size)
{
    switch (attrType) {
    case atInteger: return QStringLiteral("INTEGER");
    case atInt64: return QStringLiteral("BIGINT");
    // Booleans are stored as numbers, which fits Bind: it sends a Boolean to a numeric column as 1
    // or 0.
    case atBoolean: return QStringLiteral("INTEGER");
    case atString: return Format(u"VARCHAR(%d)", {size});
    case atFloat: return QStringLiteral("DOUBLE PRECISION");
    case atDateTime: return QStringLiteral("TIMESTAMP");
    case atCurrency: return QStringLiteral("NUMERIC(18,4)");
    case atBlob: return QStringLiteral("BLOB");
    }
    return {};
}

IMetaDataPtr TCustomIBStorage::CreateMetaData(const QString &table)
{
    return std::make_shared<TIBTableMetaData>(*this, table);
}

void TCustomIBStorage::DoConnect(const QString &serverName, const QString &databaseName, const QString &userName,
                                 const QString &password)
{
    if (m_attachment) // connecting again replaces the connection
        DoDisconnect();
    SetupFirebirdEngine();
    // Held in a local until the attachment stands: if attaching throws, the lock goes with this
    // scope, and after success it moves into the member, where it lasts as long as the connection.
    std::unique_ptr<TEngineFileLock> engineLock;
    if (serverName.isEmpty()) {
        RequireRoomForEngineLocks();
        engineLock = std::make_unique<TEngineFileLock>(databaseName, FirebirdLockFolder());
        // Not a refusal: the database opens, and the session's log tells why unguarded.
        if (!engineLock->Unguarded().isEmpty())
            WriteToStandardError(engineLock->Unguarded());
    }
    IMaster *master = FirebirdMaster();
    // Made at the first connection and kept until the destructor, as DoDisconnect and the queries
    // still need a status while they let go of their handles.
    if (!m_status) {
        m_util = master->getUtilInterface();
        m_status = new ThrowStatusWrapper(master->getStatus());
    }
    const QString user = userName.isEmpty() ? QStringLiteral("SYSDBA") : userName;
    // The default password is used when neither a user nor a password was given. A named user with
    // an empty password is left as it is, and Attach then sends no password at all.
    const QString pass = userName.isEmpty() && password.isEmpty() ? m_defaultAdminPassword : password;
    const QByteArray target = (serverName.isEmpty() ? databaseName : serverName + QLatin1Char(':') + databaseName).toUtf8();
    try {
        Attach(target, user, pass, !serverName.isEmpty());
    } catch (const EFirebirdError &e) {
        throw ConnectError(e, serverName, databaseName, user);
    }
    // Must come before NoteAttachment, which forgets the identity of the former attachment that
    // this call needs. Another server or database is left out, since the saved id means nothing
    // there.
    if (m_lost && serverName == m_serverName && databaseName == m_databaseName)
        EndLostAttachment();
    // A server can hold on to an attachment whose client was cut off; the embedded engine runs
    // inside this process, so there is nothing to note for it.
    if (!serverName.isEmpty())
        NoteAttachment();
    // Reached after a successful Attach alone: a failed reconnection leaves the former names and
    // m_lost as they were, so that the next request can try again.
    m_serverName = serverName;
    m_databaseName = databaseName;
    m_userName = userName;
    m_password = password;
    m_lost = false;
    m_engineLock = std::move(engineLock);
}

// The layout and the bytes it describes are dropped together, because EndLostAttachment tests the
// layout alone before using both.
void TCustomIBStorage::ForgetAttachment()
{
    m_identity.clear();
    if (m_identityLayout) {
        m_identityLayout->release();
        m_identityLayout = nullptr;
    }
}

// Saves the id and the start time of this attachment as the raw output message of the query.
// EndLostAttachment later passes the same bytes and layout back as input parameters, so they need
// no decoding here.
void TCustomIBStorage::NoteAttachment()
{
    ForgetAttachment();
    // A transaction of its own: the monitoring tables keep what they first showed to a transaction.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                        isc_tpb_nowait};
    ITransaction *t = nullptr;
    IStatement *s = nullptr;
    try {
        FbCall([&] {
            t = m_attachment->startTransaction(m_status, sizeof tpb, tpb);
            s = m_attachment->prepare(m_status, t, 0,
                                      "SELECT MON$ATTACHMENT_ID, MON$TIMESTAMP FROM MON$ATTACHMENTS "
                                      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION",
                                      3, IStatement::PREPARE_PREFETCH_METADATA);
            m_identityLayout = s->getOutputMetadata(m_status);
            m_identity = QByteArray(int(m_identityLayout->getMessageLength(m_status)), '\0');
            // A select that yields a single row can be run by execute without opening a cursor,
            // and the condition on CURRENT_CONNECTION leaves one row.
            s->execute(m_status, t, nullptr, nullptr, m_identityLayout, m_identity.data());
            // A successful free or commit releases the object itself, so each pointer is cleared
            // right after its call; the handler below then releases just what is still held.
            s->free(m_status);
            s = nullptr;
            t->commit(m_status);
            t = nullptr;
        });
    } catch (const EFirebirdError &) {
        // Unknown, the attachment is left to the server to end should it be lost.
        ForgetAttachment();
        if (s)
            s->release();
        if (t)
            t->release();
    }
}

void TCustomIBStorage::EndLostAttachment()
{
    if (!m_identityLayout)
        return;
    // Its open transaction would hold the rows it changed against the repeat
    // of what it did, as another program's would. It is this program's alone:
    // its id and its beginning together name no other attachment.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    ITransaction *t = nullptr;
    try {
        FbCall([&] {
            t = m_attachment->startTransaction(m_status, sizeof tpb, tpb);
            // Deleting a row of MON$ATTACHMENTS is Firebird's way of ending that attachment. The
            // two markers take the id and the time in the order in which NoteAttachment selected
            // them.
            m_attachment->execute(m_status, t, 0,
                                  "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ? AND MON$TIMESTAMP = ?", 3,
                                  m_identityLayout, m_identity.data(), nullptr, nullptr);
            t->commit(m_status);
            t = nullptr;
        });
    } catch (const EFirebirdError &) {
        // Not ended (a login not allowed to): the server ends it once it notices the cut.
        if (t)
            t->release();
    }
    // Forgotten whether or not the deletion worked, so a lost attachment is given one attempt.
    ForgetAttachment();
}

void TCustomIBStorage::RequireAttachment()
{
    if (m_attachment)
        return;
    // Without m_lost there was no connection, or DoDisconnect closed it on purpose and cleared the
    // flag; neither case may reconnect by itself.
    if (!m_lost)
        RaiseKernelError(KTr("Нет соединения с базой данных"));
    // The caller's transaction went with the connection: the caller ends it
    // (its rollback) before anything runs on a new one.
    if (GetTransactionLevel() > 0)
        RaiseConnectionLost();
    // Told here, not when the loss was met: a listener that forgets what a
    // transaction left pending must not do so before the caller's rollback.
    if (!m_lossTold) {
        // Set before the call, so that neither a listener whose work leads back here nor another
        // try after a failed reconnection makes the loss be told twice.
        m_lossTold = true;
        NotifyConnectionEnded();
    }
    // Copies: connecting replaces the values it is given.
    const QString server = m_serverName, database = m_databaseName, user = m_userName, password = m_password;
    Connect(server, database, user, password);
}

bool TCustomIBStorage::DropIfConnectionLost(const EFirebirdError &e)
{
    // A cut that took the answer to a cursor's read ahead, which the server's client had asked
    // for unseen, leaves the next request out of step with the wire: that connection is as lost.
    const bool outOfStep = !m_serverName.isEmpty() && e.HasCode(isc_req_sync);
    // A network error counts as a loss where there was a connection to lose. One already dropped
    // counts too, so several calls failing from the same cut are all reported as a lost
    // connection.
    if (!(TellsOfLostConnection(e) || outOfStep) || (!m_attachment && !m_lost))
        return false;
    // Nothing of a lost attachment can be ended through it: its cursors,
    // statements and transactions are released without closing, freeing or
    // rolling back any of them.
    for (TSQLQuery *q : std::as_const(m_queries))
        q->Abandon();
    m_kept.Abandon();
    m_schemaChanged = false;
    // The transaction is reported as ended without a commit, since this storage can no longer end
    // it itself; DoCommit must therefore ask whether it wrote before coming here.
    if (m_transaction)
        NoteTransactionEnded(false);
    for (ITransaction **t : {&m_readTransaction, &m_transaction})
        if (*t) {
            (*t)->release();
            *t = nullptr;
        }
    if (m_attachment) {
        m_attachment->release();
        m_attachment = nullptr;
        // Cleared at the moment an attachment is dropped, not when its loss is met again, so
        // RequireAttachment tells its listeners once for each attachment lost.
        m_lossTold = false;
    }
    m_lost = true;
    return true;
}

void TCustomIBStorage::RaiseIfConnectionLost(const EFirebirdError &e)
{
    if (DropIfConnectionLost(e))
        RaiseConnectionLost(&e);
}

template <class F>
auto TCustomIBStorage::CallOnAttachment(F &&f) -> decltype(f())
{
    try {
        return FbCall(std::forward<F>(f));
    } catch (const EFirebirdError &e) {
        // After a cut this throws EFirebirdConnectionLost in place of the engine's error; for any
        // other error it returns and the original is rethrown.
        RaiseIfConnectionLost(e);
        throw;
    }
}

QString TCustomIBStorage::ConnectionLostText(const EFirebirdError *cause) const
{
    // A loss raised deeper down already says all of it.
    if (dynamic_cast<const IConnectionLost *>(cause))
        return cause->Message();
    const QString message = m_serverName.isEmpty()
        ? Format(KTr("Соединение с базой данных \"%s\" прервано. Программа соединится с ней снова при следующем "
                     "действии: повторите то, что не удалось."),
                 {m_databaseName})
        : Format(KTr("Соединение с сервером баз данных \"%s\" потеряно: сервер перезапущен или остановлен, или "
                     "прервалась связь с ним. Программа соединится с ним снова при следующем действии: повторите "
                     "то, что не удалось."),
                 {m_serverName});
    return cause ? message + QStringLiteral("\r\n") + cause->Message() : message;
}

void TCustomIBStorage::RaiseConnectionLost(const EFirebirdError *cause) const
{
    // There is no cause when no engine call has just failed: a transaction or a half-read cursor
    // is found to have gone with a connection lost earlier. The codes are then empty.
    if (!cause)
        throw EFirebirdConnectionLost(ConnectionLostText(nullptr), {}, {}, 0, QString());
    EFirebirdConnectionLost error(ConnectionLostText(cause), cause->Codes, cause->Args, cause->SqlCode, cause->SqlState);
    error.OsError = cause->OsError;
    throw error;
}

void TCustomIBStorage::Attach(const QByteArray &target, const QString &user, const QString &pass, bool server)
{
    FbCall([&] {
        IXpbBuilder *dpb = m_util->getXpbBuilder(m_status, IXpbBuilder::DPB, nullptr, 0);
        // Engine interfaces are not freed by leaving a C++ scope, so each level catches whatever
        // comes, frees its own object and throws on: the provider inside, the parameter buffer
        // outside.
        try {
            dpb->insertString(m_status, isc_dpb_user_name, user.toUtf8().constData());
            if (!pass.isEmpty())
                dpb->insertString(m_status, isc_dpb_password, pass.toUtf8().constData());
            dpb->insertString(m_status, isc_dpb_lc_ctype, "UTF8");
            dpb->insertInt(m_status, isc_dpb_sql_dialect, 3);
            if (!server) // the embedded engine, never the network
                dpb->insertString(m_status, isc_dpb_config, "Providers=Engine12");
            else // only the server: its errors must not turn into the local engine's
                dpb->insertString(m_status, isc_dpb_config, "Providers=Remote");
            if (server && m_connectTimeout > 0)
                dpb->insertInt(m_status, isc_dpb_connect_timeout, m_connectTimeout);
            IProvider *prov = FirebirdMaster()->getDispatcher();
            try {
                // Creating a database also returns an attachment to it, so both branches end in
                // the same state. ConnectCreating sets the flag for the length of one connection.
                m_attachment = m_creating ? prov->createDatabase(m_status, target.constData(),
                                                                 dpb->getBufferLength(m_status), dpb->getBuffer(m_status))
                                          : prov->attachDatabase(m_status, target.constData(),
                                                                 dpb->getBufferLength(m_status), dpb->getBuffer(m_status));
            } catch (...) {
                prov->release();
                throw;
            }
            prov->release();
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    });
}

// Frees the statements in the hands of queries and those kept for reuse. Callers run it before the
// attachment ends, because freeing a statement is a call to the engine.
void TCustomIBStorage::ReleaseStatements()
{
    for (TSQLQuery *q : std::as_const(m_queries))
        q->ReleaseHandles();
    m_kept.Drop(*m_status);
    m_schemaChanged = false;
}

// Called before a schema change runs. An idle prepared statement can keep a table in use and so
// block the change, hence the kept ones go first; the flag makes TransactionEnded clear them once
// more.
void TCustomIBStorage::SchemaChanging()
{
    m_kept.Drop(*m_status);
    m_schemaChanged = true;
}

void TCustomIBStorage::TransactionEnded()
{
    if (!m_schemaChanged)
        return;
    m_schemaChanged = false;
    // Statements given back after the change but before this end were prepared against a schema
    // that a rollback has just undone or that a commit has only now made final, so they are not
    // reused.
    m_kept.Drop(*m_status);
}

void TCustomIBStorage::ClearMetaDataCache()
{
    TStorageBase::ClearMetaDataCache();
    // Without a status there has been no connection yet, and so no prepared statement to drop.
    if (m_status)
        m_kept.Drop(*m_status);
}

void TCustomIBStorage::DoDisconnect()
{
    m_lost = false;
    ForgetAttachment();
    // It was kept for reconnecting after a loss, which no longer applies to a connection closed on
    // purpose.
    m_password.clear();
    // Kept until the engine has let the file go (a dropped database has).
    const std::unique_ptr<TEngineFileLock> engineLock = std::move(m_engineLock);
    // Statements go first, then the transactions, then the attachment, as Firebird refuses to
    // detach while a transaction is open.
    if (m_status)
        ReleaseStatements();
    ReleaseReadTransaction();
    if (m_transaction) {
        try {
            FbCall([&] { m_transaction->rollback(m_status); });
        } catch (...) {
            m_transaction->release();
        }
        m_transaction = nullptr;
    }
    if (m_attachment) {
        // The member is cleared before the call, so the storage counts as disconnected even if
        // detaching throws; the local copy is then released by hand.
        IAttachment *att = m_attachment;
        m_attachment = nullptr;
        try {
            FbCall([&] { att->detach(m_status); });
        } catch (...) {
            att->release();
            throw;
        }
    }
}

void TCustomIBStorage::DropDatabase()
{
    if (m_attachment) {
        ReleaseStatements();
        ReleaseReadTransaction();
        if (m_transaction) {
            FbCall([&] { m_transaction->rollback(m_status); });
            m_transaction = nullptr;
        }
        // A dropped attachment is released by the call itself.
        FbCall([&] { m_attachment->dropDatabase(m_status); });
        m_attachment = nullptr;
    }
    // The attachment is already null here, so DoDisconnect has nothing to detach and lets go of
    // what remains, such as the engine lock.
    Disconnect();
}

void TCustomIBStorage::DoStartTransaction()
{
    RequireAttachment();
    if (m_transaction)
        return;
    // With nowait, a row that another transaction has changed and not yet committed fails at once
    // instead of making the program wait; TranslateException turns that failure into
    // EUpdateConflict.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                        isc_tpb_nowait};
    m_transaction = CallOnAttachment([&] { return m_attachment->startTransaction(m_status, sizeof tpb, tpb); });
}

// Started when first needed and then shared by the on-demand queries until the connection ends, so
// one query closing its cursor must not end it.
ITransaction *TCustomIBStorage::ReadTransaction()
{
    RequireAttachment();
    if (!m_readTransaction) {
        // Read-only read-committed: sees each commit without ending, and the
        // engine counts it as committed, so it never holds old versions back.
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
        m_readTransaction = CallOnAttachment([&] { return m_attachment->startTransaction(m_status, sizeof tpb, tpb); });
    }
    return m_readTransaction;
}

void TCustomIBStorage::ReleaseReadTransaction()
{
    if (!m_readTransaction)
        return;
    ITransaction *t = m_readTransaction;
    // Cleared first, so that no later query picks up a transaction whose commit failed. Such a
    // failure is swallowed, as a transaction that only read has nothing to lose.
    m_readTransaction = nullptr;
    try {
        FbCall([&] { t->commit(m_status); });
    } catch (...) {
        t->release();
    }
}

// Moves the unread rows of the current transaction's cursors into their queries' memory, since
// those cursors do not survive its end. With raise false, a failed read costs that query its
// remaining rows but does not stop the rollback.
void TCustomIBStorage::FetchOpenCursors(bool raise)
{
    // Cursors of the read transaction outlive this one and stay open.
    for (TSQLQuery *q : std::as_const(m_queries))
        if (q->HasCursorIn(m_transaction))
            q->FetchRemaining(raise);
}

void TCustomIBStorage::DoCommit()
{
    if (!m_transaction)
        return;
    // Rows of open statements stay readable after the transaction ends.
    CallOnAttachment([&] { FetchOpenCursors(true); });
    // If reading ahead failed above, the commit is not attempted, and unless the connection was
    // lost the transaction stays open for the caller to roll back.
    try {
        FbCall([&] { m_transaction->commit(m_status); });
    } catch (const EFirebirdError &e) {
        // The commit went out; whether the database made it before the answer was lost, it alone can
        // tell. A transaction that only read has nothing to tell.
        const bool wrote = TransactionWrites();
        if (DropIfConnectionLost(e)) {
            if (!wrote)
                RaiseConnectionLost(&e);
            throw ECommitUnconfirmed(ConnectionLostText(&e));
        }
        throw;
    }
    m_transaction = nullptr;
    NoteTransactionEnded(true);
    TransactionEnded();
}

void TCustomIBStorage::DoRollback()
{
    if (!m_transaction)
        return;
    FetchOpenCursors(false);
    try {
        FbCall([&] { m_transaction->rollback(m_status); });
    } catch (const EFirebirdError &e) {
        // A lost connection took the transaction with it: rolled back all the same.
        if (!DropIfConnectionLost(e))
            throw;
        // DropIfConnectionLost has already released the transaction and reported its end, so the
        // steps below must not run a second time.
        return;
    }
    m_transaction = nullptr;
    NoteTransactionEnded(false);
    TransactionEnded();
}

// Works with a status and an attachment of its own and detaches as soon as the file exists, so a
// connection this storage may have is not touched. ConnectCreating is the way to create a database
// and stay connected to it.
void TCustomIBStorage::CreateDatabase(const QString &databaseName, const QString &userName, int pageSize)
{
    SetupFirebirdEngine();
    RequireRoomForEngineLocks();
    IMaster *master = FirebirdMaster();
    ThrowStatusWrapper st(master->getStatus());
    try {
        FbCall([&] {
            IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
            IProvider *prov = master->getDispatcher();
            try {
                dpb->insertString(&st, isc_dpb_user_name,
                                  (userName.isEmpty() ? QStringLiteral("SYSDBA") : userName).toUtf8().constData());
                dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
                // Texts are stored in Windows-1251 by default while the connection speaks UTF-8,
                // so the engine converts them both ways. A character missing from that set fails
                // with isc_transliteration_failed, which TranslateException turns into
                // EUnstorableText.
                dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1251");
                dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
                dpb->insertInt(&st, isc_dpb_page_size, pageSize);
                dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
                IAttachment *att = prov->createDatabase(&st, databaseName.toUtf8().constData(),
                                                        dpb->getBufferLength(&st), dpb->getBuffer(&st));
                att->detach(&st);
            } catch (...) {
                dpb->dispose();
                prov->release();
                throw;
            }
            dpb->dispose();
            prov->release();
        });
    } catch (...) {
        st.dispose();
        throw;
    }
    st.dispose();
}

void TCustomIBStorage::ConnectCreating(const QString &serverName, const QString &databaseName, const QString &userName,
                                       const QString &password)
{
    m_creating = true;
    try {
        Connect(serverName, databaseName, userName, password);
    } catch (...) {
        // Reset on failure as well as on success: left set, it would make a later ordinary
        // connection try to create the database.
        m_creating = false;
        throw;
    }
    m_creating = false;
}

// Throws a more telling exception where the codes and arguments allow it. When it returns, the
// error was not recognised or its lookup found nothing, and the caller must rethrow the original,
// as DoExecute does. Call it after the failed transaction has been rolled back, since the lookups
// run queries of their own.
void TCustomIBStorage::TranslateException(const EFirebirdError &error, const QString &sqlText,
                                          const TVariantDynArray &params)
{
    // Comes first because the lookups below need a live connection and would otherwise try to open
    // a new one in the middle of reporting the old one's loss.
    RaiseIfConnectionLost(error);
    if (error.HasCode(isc_no_priv) && error.Args.size() >= 3) {
        // The privilege, the kind of object and its name: a login that is not the
        // database's owner and was given no rights on it.
        const QString privilege = error.Args.at(0).toUpper();
        const QString what = privilege == QLatin1String("SELECT") ? KTr("читать")
            : privilege == QLatin1String("INSERT") || privilege == QLatin1String("UPDATE")
                    || privilege == QLatin1String("DELETE")
                ? KTr("изменять")
                : KTr("работать с");
        EFirebirdError refused(
            NoRightsText(m_userName, m_serverName, what,
                         Format(KTr("нет права %s на \"%s\""), {privilege, error.Args.at(2)}), true)
                + QStringLiteral("\r\n") + error.Message(),
            error.Codes, error.Args, error.SqlCode, error.SqlState);
        throw refused;
    }
    // Runs one query with one parameter against the system tables and returns its rows as text.
    // Names there are padded with spaces, hence the trimming. A failure inside may pass through
    // TranslateException again, but it ends at the catch below.
    auto lookup = [&](const QString &sql, const QString &param, const QString &value) {
        QList<QStringList> rows;
        try {
            IQueryPtr q = CreateQuery(sql);
            q->SetParamValueByName(param, value);
            q->Execute();
            while (q->Next()) {
                QStringList row;
                for (int i = 0; i < q->GetMetaData()->FieldCount(); ++i)
                    row << q->GetValue(i).AsString().trimmed();
                rows << row;
            }
        } catch (const Exception &) {
            rows.clear(); // the original error then stands
        }
        return rows;
    };
    // A missing required value arrives as a general validation error whose second argument is this
    // literal text. Other validation failures do not match and keep the engine's error.
    if (error.HasCode(isc_not_valid) && error.Args.size() >= 2 && error.Args.at(1) == QLatin1String("*** null ***")) {
        // the column comes as "TABLE"."COLUMN"
        QString column = error.Args.at(0);
        // For "DOCS"."TITLE" the separator is found at 5 and the rest from 7 on is "TITLE", which
        // Unquote turns into TITLE. An argument without a table part is unquoted whole.
        const int dot = int(column.lastIndexOf(QStringLiteral("\".\"")));
        if (dot >= 0)
            column = column.mid(dot + 2);
        throw EFieldRequired(QString(), nullptr, Unquote(column));
    }
    if (error.HasCode(isc_no_dup) && !error.Args.isEmpty()) {
        const auto rows = lookup(QStringLiteral("SELECT idx.rdb$relation_name relation_name, fld.rdb$field_name field_name "
                                                "FROM rdb$indices idx LEFT JOIN rdb$index_segments fld ON "
                                                "idx.rdb$index_name = fld.rdb$index_name WHERE idx.rdb$index_name = "
                                                ":index_name ORDER BY fld.rdb$field_position"),
                                 QStringLiteral("index_name"), error.Args.at(0));
        if (rows.isEmpty())
            return;
        throw UniqueViolationOf(rows);
    }
    // A primary key or UNIQUE constraint is reported by the name of the constraint, a bare unique
    // index by its own name. The extra step through the constraints leads to the same rows of
    // table and column.
    if (error.HasCode(isc_unique_key_violation) && !error.Args.isEmpty()) {
        const auto rows = lookup(QStringLiteral("SELECT rc.rdb$relation_name relation_name, seg.rdb$field_name field_name "
                                                "FROM rdb$relation_constraints rc LEFT JOIN rdb$index_segments seg ON "
                                                "rc.rdb$index_name = seg.rdb$index_name WHERE rc.rdb$constraint_name = "
                                                ":constraint_name ORDER BY seg.rdb$field_position"),
                                 QStringLiteral("constraint_name"), error.Args.at(0));
        if (rows.isEmpty())
            return;
        throw UniqueViolationOf(rows);
    }
    if (error.HasCode(isc_foreign_key) && !error.Args.isEmpty()) {
        // relc1 is the violated constraint with its own table, relc2 the key it refers to with the
        // other table. A key of several columns gives a row for each, and the table names simply
        // repeat.
        const auto rows = lookup(
            QStringLiteral("SELECT relc1.rdb$relation_name relation_name, relc2.rdb$relation_name dest_relation_name, "
                           "iseg.rdb$field_name field_name FROM rdb$ref_constraints refc LEFT JOIN "
                           "rdb$relation_constraints relc1 ON refc.rdb$constraint_name = relc1.rdb$constraint_name "
                           "LEFT JOIN rdb$relation_constraints relc2 ON refc.rdb$const_name_uq = "
                           "relc2.rdb$constraint_name LEFT JOIN rdb$index_segments iseg ON relc1.rdb$index_name = "
                           "iseg.rdb$index_name WHERE refc.rdb$constraint_name = :constraint_name "
                           "ORDER BY iseg.rdb$field_position"),
            QStringLiteral("constraint_name"), error.Args.at(0));
        QString table, refTable;
        QStringList fields;
        if (rows.isEmpty())
            return;
        for (const QStringList &r : rows) {
            table = r.at(0);
            refTable = r.at(1);
            fields << r.at(2);
        }
        // The server tells which side of the key failed; without that, a DELETE is the referenced side.
        const bool deleting = error.HasCode(isc_foreign_key_references_present)
                              || (!error.HasCode(isc_foreign_key_target_doesnt_exist)
                                  && TrimSQL(sqlText).startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive));
        // When neither of the two codes is present, a statement other than DELETE, such as an
        // UPDATE, is reported as the referring side.
        if (deleting)
            throw EDeleteForeignKeyViolation(table, fields, refTable);
        throw EForeignKeyViolation(table, fields, refTable);
    }
    // The characters are looked for again among the string parameters; text written into the SQL
    // itself is not searched, and the list is then empty.
    if (error.HasCode(isc_transliteration_failed))
        throw EUnstorableText(BadCharacters(params));
    // The table name is empty when the statement is not one of the changing forms that
    // ChangedTable knows.
    if (error.HasCode(isc_update_conflict) || error.HasCode(isc_deadlock))
        throw EUpdateConflict(ChangedTable(sqlText));
}

// ---------------------------------------------------------------- table descriptions

namespace {
// A description is read to its end at once: outside a transaction the read transaction serves it,
// instead of a transaction of its own whose commit first copies every row into a buffer.
void ReadOnDemand(IQuery &query)
{
    if (auto *onDemand = dynamic_cast<IFetchOnDemand *>(&query))
        onDemand->SetFetchOnDemand(true);
}
} // namespace

// The base class takes its finished list of fields in its constructor, so the reading is done in a
// lambda called at that point. Whatever it throws, such as for an unknown table, leaves the object
// unbuilt.
TIBTableMetaData::TIBTableMetaData(TCustomIBStorage &storage, const QString &table)
    : TBasicMetaData([&] {
        // Upper case is how Firebird stores unquoted names, so a table created under a quoted name
        // with small letters is not found here.
        const QString relation = table.trimmed().toUpper();
        // Maps a column to the table it refers to. It is filled first because the loop over the
        // fields below needs it. Foreign keys to a primary key count, those to another unique key
        // do not, and a column in two keys keeps the table of the row read last.
        QHash<QString, QString> references;
        {
            // The inner block ends this query, closing its cursor and giving its statement back,
            // before the next one is created.
            IQueryPtr q = storage.CreateQuery(QStringLiteral(
                "SELECT ISEG.RDB$FIELD_NAME, RC2.RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS RC1 LEFT JOIN "
                "RDB$INDEX_SEGMENTS ISEG ON ISEG.RDB$INDEX_NAME = RC1.RDB$INDEX_NAME LEFT JOIN RDB$REF_CONSTRAINTS RFC "
                "ON RC1.RDB$CONSTRAINT_NAME = RFC.RDB$CONSTRAINT_NAME LEFT JOIN RDB$RELATION_CONSTRAINTS RC2 ON "
                "RC2.RDB$CONSTRAINT_NAME = RFC.RDB$CONST_NAME_UQ WHERE RC1.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND "
                "RC1.RDB$RELATION_NAME = :RelationName AND RC2.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
            q->SetParamValueByName(QStringLiteral("RelationName"), relation);
            ReadOnDemand(*q);
            q->Execute();
            while (q->Next())
                references.insert(q->GetValue(0).AsString().trimmed(), q->GetValue(1).AsString().trimmed());
        }
        TFieldInfoArray fields;
        IQueryPtr q = storage.CreateQuery(QStringLiteral(
            "SELECT RFR.RDB$FIELD_NAME, FLD.RDB$FIELD_TYPE, FLD.RDB$FIELD_SCALE, RFR.RDB$NULL_FLAG, "
            "FLD.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RFR LEFT JOIN RDB$FIELDS FLD ON RFR.RDB$FIELD_SOURCE = "
            "FLD.RDB$FIELD_NAME WHERE (RFR.RDB$RELATION_NAME = :RelationName) ORDER BY RFR.RDB$FIELD_NAME"));
        q->SetParamValueByName(QStringLiteral("RelationName"), relation);
        ReadOnDemand(*q);
        q->Execute();
        while (q->Next()) {
            TFieldInfo f;
            f.Name = q->GetValue(0).AsString().trimmed();
            const int type = q->GetValue(1).AsInteger();
            const int scale = q->GetValue(2).AsInteger();
            // The system tables use type codes of their own, different from the SQL_ constants
            // that describe a message, so AttrTypeOf cannot serve here.
            switch (type) {
            case 7: // SMALLINT
            case 8: // INTEGER
            case 16: // BIGINT
                // A currency value holds four decimals, so scales from -1 to -4 become atCurrency,
                // while a scale of -6 would lose digits there and becomes atFloat.
                if (scale >= 0)
                    f.FieldType = type == 16 ? atInt64 : atInteger;
                else
                    f.FieldType = scale >= -4 ? atCurrency : atFloat;
                break;
            case 10:
            case 27: f.FieldType = atFloat; break;
            case 12:
            case 13:
            case 35: f.FieldType = atDateTime; break;
            case 14:
            case 37: f.FieldType = atString; break;
            case 261: f.FieldType = atBlob; break;
            case 23: f.FieldType = atBoolean; break;
            // An unsupported type stops the whole description, with the name of the column as the
            // message.
            default: RaiseKernelError(f.Name);
            }
            f.Size = f.FieldType == atString ? q->GetValue(4).AsInteger() : 0;
            f.Required = q->GetValue(3).AsBoolean();
            f.ReferenceTable = references.value(f.Name);
            fields << f;
        }
        // For a table that does not exist the system tables return no rows and raise no error, so
        // the empty list has to be turned into one here.
        if (fields.isEmpty())
            throw ERepositoryNotFound(table);
        return fields;
    }())
{
}

// ---------------------------------------------------------------- statements

using TColumn = TPreparedStatement::TColumn;

TSQLQuery::TSQLQuery(TCustomIBStorage *storage, const QString &sql)
    : m_storage(storage)
    , m_prepared(storage->KeptStatements().Take(sql))
{
    // The statement may come back from an earlier query of the same text already prepared, but the
    // values start as Null, so nothing its last user bound is carried over.
    m_paramValues = TVariantDynArray(m_prepared->ParamNames.size(), TVariant::Null());
    m_storage->RegisterQuery(this);
}

TSQLQuery::~TSQLQuery()
{
    DetachCurrentRow();
    if (m_storage) {
        // The cursor must be closed before the statement is given back, or the next query of this
        // text would receive a statement with a foreign cursor open on it. A statement that was
        // not prepared is not worth keeping and goes with this object.
        CloseCursor();
        m_storage->UnregisterQuery(this);
        if (m_prepared->IsPrepared())
            m_storage->KeptStatements().GiveBack(std::move(m_prepared), m_storage->Status());
    }
}

IStoragePtr TSQLQuery::GetStorage()
{
    return m_storage ? m_storage->SelfPtr() : nullptr;
}

TVariant TSQLQuery::GetParamValue(int index)
{
    CheckIndex(index, 0, int(m_paramValues.size()) - 1);
    return m_paramValues.at(index);
}

void TSQLQuery::SetParamValue(int index, const TVariant &value)
{
    CheckIndex(index, 0, int(m_paramValues.size()) - 1);
    m_paramValues[index] = value;
}

// Names are compared without regard to case. An entry with an empty name is skipped, so it can be
// reached by index alone, and an unknown name gives -1.
int TSQLQuery::FindParam(const QString &name)
{
    const QStringList &names = m_prepared->ParamNames;
    for (int i = 0; i < names.size(); ++i)
        if (!names.at(i).isEmpty() && names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TSQLQuery::Prepare(ITransaction *transaction)
{
    try {
        DoPrepare(transaction);
    } catch (...) {
        ReleaseHandles(); // half a preparation must not pass for a whole one
        throw;
    }
}

void TSQLQuery::PrepareToRun(ITransaction *transaction)
{
    // Prepared before the schema changed or on an attachment since ended.
    if (m_prepared->IsPrepared() && m_prepared->Generation != m_storage->KeptStatements().Generation())
        ReleaseHandles();
    // An out-of-date statement was unprepared just above, so it is prepared anew here together
    // with one that has not been prepared at all.
    if (!m_prepared->IsPrepared())
        Prepare(transaction);
}

// Fills m_prepared with what a run needs: the engine's statement, the input layout with its
// buffer, the output columns and the description of the result. Bind, ReadBlobs and the decoding
// methods rely on these being in step with one another.
void TSQLQuery::DoPrepare(ITransaction *transaction)
{
    ThrowStatusWrapper &st = m_storage->Status();
    TPreparedStatement &p = *m_prepared;
    FbCall([&] {
        const QByteArray text = p.PositionalSql.toUtf8();
        p.Statement = m_storage->Attachment()->prepare(&st, transaction, text.size(), text.constData(), 3,
                                                       IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned type = p.Statement->getType(&st);
        p.IsSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        p.ChangesSchema = type == isc_info_sql_stmt_ddl;

        // Texts travel as VARCHAR of the largest size: the server checks lengths against the columns.
        IMessageMetadata *described = p.Statement->getInputMetadata(&st);
        const unsigned inCount = described->getCount(&st);
        // Bind pairs the engine's parameters with MarkerParams by position, so unequal counts
        // would read past the end of one of them. The metadata is released before raising, as
        // nothing else would free it.
        if (int(inCount) != p.MarkerParams.size()) {
            described->release();
            RaiseKernelErrorFmt(QStringLiteral("The statement has %d parameters, its text %d markers: %s"),
                                {int(inCount), int(p.MarkerParams.size()), p.Sql});
        }
        IMetadataBuilder *builder = described->getBuilder(&st);
        for (unsigned i = 0; i < inCount; ++i) {
            // The lowest bit of an engine type says whether the value may be NULL; it is cleared
            // so that the type can be compared with the SQL_ constants.
            const unsigned t = described->getType(&st, i) & ~1u;
            if (t == SQL_TEXT || t == SQL_VARYING) {
                builder->setType(&st, i, SQL_VARYING);
                // The length counts bytes of UTF-8, and Bind checks against it: it holds 32765
                // Latin letters but 16382 Cyrillic ones, at two bytes each.
                builder->setLength(&st, i, 32765);
            } else if (t == SQL_SHORT || t == SQL_LONG) {
                // The server, not a narrowing cast, refuses a value out of the column's range.
                builder->setType(&st, i, SQL_INT64);
                builder->setLength(&st, i, sizeof(ISC_INT64));
            } else if (t == SQL_FLOAT) {
                builder->setType(&st, i, SQL_DOUBLE);
                builder->setLength(&st, i, sizeof(double));
            }
        }
        p.InMeta = builder->getMetadata(&st);
        builder->release();
        described->release();
        p.InColumns.clear();
        // Offsets are read from the rebuilt metadata, not from the described one, since the
        // changed types and lengths have moved the fields within the message.
        for (unsigned i = 0; i < inCount; ++i)
            p.InColumns << TColumn{p.InMeta->getType(&st, i) & ~1u, p.InMeta->getLength(&st, i),
                                   p.InMeta->getOffset(&st, i),  p.InMeta->getNullOffset(&st, i),
                                   p.InMeta->getCharSet(&st, i), p.InMeta->getSubType(&st, i),
                                   p.InMeta->getScale(&st, i)};
        p.InBuffer = QByteArray(int(p.InMeta->getMessageLength(&st)), '\0');

        p.OutMeta = p.Statement->getOutputMetadata(&st);
        const unsigned outCount = p.OutMeta->getCount(&st);
        TFieldInfoArray fields;
        p.OutColumns.clear();
        for (unsigned i = 0; i < outCount; ++i) {
            const TColumn c{p.OutMeta->getType(&st, i) & ~1u, p.OutMeta->getLength(&st, i),
                            p.OutMeta->getOffset(&st, i),  p.OutMeta->getNullOffset(&st, i),
                            p.OutMeta->getCharSet(&st, i), p.OutMeta->getSubType(&st, i),
                            p.OutMeta->getScale(&st, i)};
            p.OutColumns << c;
            TFieldInfo f;
            f.Name = QString::fromUtf8(p.OutMeta->getAlias(&st, i));
            f.FieldType = AttrTypeOf(c.Type, c.Scale);
            // The engine gives the length in bytes: a VARCHAR(20) in UTF-8 is described as 80, and
            // 80 / 4 gives a size of 20.
            if (f.FieldType == atString)
                f.Size = int(c.Length) / BytesPerChar(c.CharSet);
            fields << f;
        }
        p.OutLength = int(p.OutMeta->getMessageLength(&st));
        p.BlobSlot.clear();
        int blobs = 0;
        // Gives each BLOB column its place in the list that ReadBlobs builds, and the others -1:
        // INTEGER, BLOB, VARCHAR, BLOB become -1, 0, -1, 1.
        for (const TColumn &c : std::as_const(p.OutColumns))
            p.BlobSlot << (c.Type == SQL_BLOB ? blobs++ : -1);
        // Null for a statement that returns no columns; GetValue tests for this.
        p.ResultMetaData = outCount ? std::make_shared<TBasicMetaData>(fields) : nullptr;
        // Stamped at the end of a complete preparation; PrepareToRun compares it with the current
        // generation to find out whether the statement is still valid.
        p.Generation = m_storage->KeptStatements().Generation();
    });
}

// Writes the parameters into the input message, each with a null flag at NullOffset and a value at
// Offset. It goes by marker, not by parameter: a name used twice in the SQL has two markers, and
// MarkerParams leads both to the same value.
void TSQLQuery::Bind(ITransaction *transaction)
{
    ThrowStatusWrapper &st = m_storage->Status();
    char *buf = m_prepared->InBuffer.data();
    for (int i = 0; i < m_prepared->InColumns.size(); ++i) {
        const TColumn &c = m_prepared->InColumns.at(i);
        const TVariant &given = m_paramValues.at(m_prepared->MarkerParams.at(i));
        // A Boolean reaches a numeric column as 1 or 0, as the database's drivers store True,
        // not as the class library's -1: stored conditions compare with 1.
        const bool numericBoolean = given.Type() == TVarType::Boolean && c.Type != SQL_BOOLEAN
                                    && c.Type != SQL_VARYING && c.Type != SQL_BLOB;
        const TVariant number = numericBoolean ? TVariant(given.AsBoolean() ? 1 : 0) : TVariant();
        // v refers to one of two variables instead of copying the value; number is a named local
        // so that it lives as long as the reference does.
        const TVariant &v = numericBoolean ? number : given;
        const short nullFlag = v.IsNullOrEmpty() ? -1 : 0;
        // Written for set values as well, because the buffer is reused and would otherwise keep
        // the flag of the previous run.
        std::memcpy(buf + c.NullOffset, &nullFlag, sizeof nullFlag);
        if (nullFlag) // a typed NULL: the type is the one the server described
            continue;
        char *p = buf + c.Offset;
        switch (c.Type) {
        case SQL_VARYING: {
            const QByteArray bytes = v.AsString().toUtf8();
            if (unsigned(bytes.size()) > c.Length)
                RaiseKernelErrorFmt(KTr("Значение параметра длиннее %d байт"), {int(c.Length)});
            // A VARCHAR in the message is a two-byte length followed by the text. The check above
            // keeps the length within the field, so nothing runs into the next one.
            const quint16 len = quint16(bytes.size());
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 x;
            // The column takes an unscaled number, while Raw counts ten-thousandths. For 12.3456,
            // Raw is 123456: at scale -2 it is divided by 100 and rounded to 1235, at scale -6
            // multiplied by 100 to 12345600. A value that is not Currency goes through a double
            // and is rounded the same way.
            if (c.Scale >= 0)
                x = v.AsInt64();
            else if (v.Type() == TVarType::Currency && c.Scale >= -4)
                x = RoundDiv(v.AsCurrency().Raw, Pow10(4 + c.Scale));
            else if (v.Type() == TVarType::Currency)
                x = v.AsCurrency().Raw * Pow10(-c.Scale - 4);
            else
                x = std::llround(v.AsDouble() * double(Pow10(-c.Scale)));
            if (c.Type == SQL_SHORT) {
                const qint16 y = qint16(x);
                std::memcpy(p, &y, sizeof y);
            } else if (c.Type == SQL_LONG) {
                const qint32 y = qint32(x);
                std::memcpy(p, &y, sizeof y);
            } else {
                std::memcpy(p, &x, sizeof x);
            }
            break;
        }
        case SQL_FLOAT: {
            const float f = float(v.AsDouble());
            std::memcpy(p, &f, sizeof f);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            const double d = v.AsDouble();
            std::memcpy(p, &d, sizeof d);
            break;
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            ISC_DATE date;
            ISC_TIME time;
            EncodeDateTime(v.AsDateTime(), date, time);
            if (c.Type == SQL_TIMESTAMP) {
                // A timestamp lies in the message as the date followed directly by the time;
                // DecodeColumn and CopyColumn read it in the same order.
                std::memcpy(p, &date, sizeof date);
                std::memcpy(p + sizeof date, &time, sizeof time);
            } else if (c.Type == SQL_TYPE_DATE) {
                std::memcpy(p, &date, sizeof date);
            } else {
                std::memcpy(p, &time, sizeof time);
            }
            break;
        }
        case SQL_BOOLEAN: {
            const unsigned char b = v.AsBoolean() ? 1 : 0;
            std::memcpy(p, &b, 1);
            break;
        }
        case SQL_BLOB: {
            QByteArray bytes;
            if (c.SubType == 1) { // text: the server converts from the connection's UTF-8
                bytes = v.AsString().toUtf8();
            } else { // binary BLOBs hold texts as Windows-1251 bytes
                const QString text = v.AsString();
                // The server does not convert a binary BLOB, so it would not notice a character
                // that has no Windows-1251 code; it has to be found here, before the encoding.
                const QString bad = CharactersOutsideWin1251(text);
                if (!bad.isEmpty())
                    throw EUnstorableText(bad);
                bytes = EncodeWin1251(text);
            }
            ISC_QUAD id{};
            FbCall([&] {
                // The content is stored first, in the transaction of the statement, and the
                // parameter then carries just the id of the new BLOB.
                IBlob *blob = m_storage->Attachment()->createBlob(&st, transaction, &id, 0, nullptr);
                try {
                    // A segment's length is limited to what 16 bits can hold, so longer contents
                    // go in pieces: 70000 bytes are sent as 32768, 32768 and 4464. Empty contents
                    // send no segment and leave an empty BLOB.
                    for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
                        const unsigned n = unsigned(std::min<qsizetype>(32768, bytes.size() - pos));
                        blob->putSegment(&st, n, bytes.constData() + pos);
                    }
                    blob->close(&st);
                } catch (...) {
                    blob->release();
                    throw;
                }
            });
            std::memcpy(p, &id, sizeof id);
            break;
        }
        case SQL_NULL: break; // only the null flag travels
        default: RaiseKernelErrorFmt(QStringLiteral("Unsupported parameter type %d"), {int(c.Type)});
        }
    }
}

// Reads the contents while the row is being fetched, since the message holds just ids, which need
// a live transaction to open. Rows buffered by FetchRemaining can therefore be read after their
// transaction has ended.
TVariantDynArray TSQLQuery::ReadBlobs(const char *message, ITransaction *transaction)
{
    TVariantDynArray blobs;
    for (int i = 0; i < m_prepared->OutColumns.size(); ++i) {
        const TColumn &c = m_prepared->OutColumns.at(i);
        if (c.Type != SQL_BLOB)
            continue;
        short nullFlag;
        std::memcpy(&nullFlag, message + c.NullOffset, sizeof nullFlag);
        if (nullFlag) {
            // A NULL still takes its place in the list; skipping it would shift the BLOBs after it
            // away from their BlobSlot numbers.
            blobs.append(TVariant::Null());
            continue;
        }
        ISC_QUAD id;
        std::memcpy(&id, message + c.Offset, sizeof id);
        QByteArray bytes;
        ThrowStatusWrapper &st = m_storage->Status();
        FbCall([&] {
            IBlob *blob = m_storage->Attachment()->openBlob(&st, transaction, &id, 0, nullptr);
            try {
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                    // RESULT_SEGMENT means that the segment was longer than the chunk and its rest
                    // follows, so those bytes count like any others. Any other result ends the
                    // contents.
                    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                        break;
                    bytes.append(chunk, got);
                }
                blob->close(&st);
            } catch (...) {
                blob->release();
                throw;
            }
        });
        // text BLOBs come in the connection's UTF-8; binary ones hold Windows-1251 bytes
        blobs.append(c.SubType == 1 ? QString::fromUtf8(bytes) : DecodeWin1251(bytes));
    }
    return blobs;
}

// Decodes one column of the current row on request, so columns nobody asks for cost nothing. BLOBs
// are the exception: they were read with the row and are taken from m_row.
TVariant TSQLQuery::DecodeColumn(int index) const
{
    const TColumn &c = m_prepared->OutColumns.at(index);
    const char *buf = m_row.Message.constData();
    short nullFlag;
    std::memcpy(&nullFlag, buf + c.NullOffset, sizeof nullFlag);
    if (nullFlag)
        return TVariant::Null();
    const char *p = buf + c.Offset;
    switch (c.Type) {
    case SQL_VARYING: {
        quint16 len;
        std::memcpy(&len, p, 2);
        // Columns in a Unicode set arrive as UTF-8; the bytes of other sets, such as NONE, are
        // taken as Windows-1251.
        return c.CharSet == 4 || c.CharSet == 3 ? QString::fromUtf8(p + 2, len)
                                                : DecodeWin1251(QByteArrayView(p + 2, len));
    }
    case SQL_TEXT: {
        QString s = c.CharSet == 4 || c.CharSet == 3 ? QString::fromUtf8(p, c.Length)
                                                     : DecodeWin1251(QByteArrayView(p, c.Length));
        // a multi-byte CHAR(n) comes padded to its byte length
        const int chars = int(c.Length) / BytesPerChar(c.CharSet);
        // A CHAR(5) in UTF-8 is 20 bytes long, so AB arrives with 18 spaces after it. The spaces
        // are cut back to 5 characters in all, not removed entirely, as a CHAR value keeps its
        // declared width.
        while (s.size() > chars && s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 x = ReadInteger(c.Type, p);
        if (c.Scale >= 0)
            return c.Type == SQL_INT64 ? TVariant(x) : TVariant(qint32(x));
        // Brings the number to four decimals: 1235 at scale -2 is 12.35 and becomes raw 123500.
        // More than four decimals do not fit a currency, so 12345678 at scale -6 becomes the
        // double 12.345678.
        if (c.Scale >= -4)
            return TCurrency::FromRaw(x * Pow10(4 + c.Scale));
        return double(x) / double(Pow10(-c.Scale));
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, p, sizeof f);
        return double(f);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    case SQL_TIMESTAMP: {
        ISC_DATE date;
        ISC_TIME time;
        std::memcpy(&date, p, sizeof date);
        std::memcpy(&time, p + sizeof date, sizeof time);
        return DecodeDateTime(date, time);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, p, sizeof date);
        return DecodeDateTime(date, 0);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME time;
        std::memcpy(&time, p, sizeof time);
        // A time alone is a fraction of day 0: 216000000 units give 0.25, which is 06:00.
        return TDateTime(double(time) / TimeUnitsPerDay);
    }
    case SQL_BOOLEAN: return bool(*p);
    case SQL_BLOB: return m_row.Blobs.at(m_prepared->BlobSlot.at(index));
    default: return TVariant::Null();
    }
}

// Puts a value of the current row straight into a row of a TAttrList without making a TVariant.
// False means that nothing was copied here: there is no row, the index is out of range, or the
// type, such as a text, a BLOB, a FLOAT or a time alone, is not handled. Otherwise the setter's
// own answer is returned.
bool TSQLQuery::CopyColumn(int index, TAttrList &row, int column)
{
    if (!m_hasRow || index < 0 || index >= m_prepared->OutColumns.size())
        return false;
    // The numbers of DecodeColumn, each into the column kind SetValue would keep it in.
    const TColumn &c = m_prepared->OutColumns.at(index);
    const char *buf = m_row.Message.constData();
    short nullFlag;
    std::memcpy(&nullFlag, buf + c.NullOffset, sizeof nullFlag);
    if (nullFlag) {
        row.SetNull(column);
        return true;
    }
    const char *p = buf + c.Offset;
    switch (c.Type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 x = ReadInteger(c.Type, p);
        if (c.Scale >= 0)
            return c.Type == SQL_INT64 ? row.SetInt64(column, x) : row.SetInteger(column, qint32(x));
        if (c.Scale >= -4)
            return row.SetCurrencyRaw(column, x * Pow10(4 + c.Scale));
        return row.SetFloat(column, double(x) / double(Pow10(-c.Scale)));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return row.SetFloat(column, d);
    }
    case SQL_TIMESTAMP: {
        ISC_DATE date;
        ISC_TIME time;
        std::memcpy(&date, p, sizeof date);
        std::memcpy(&time, p + sizeof date, sizeof time);
        // Dates go in as their TDateTime number, hence the float setter for a date column.
        return row.SetFloat(column, DecodeDateTime(date, time).Value);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, p, sizeof date);
        return row.SetFloat(column, DecodeDateTime(date, 0).Value);
    }
    default: return false;
    }
}

void TSQLQuery::Close()
{
    DetachCurrentRow();
    // The cursor and the buffered rows go, but the statement stays prepared, so executing again
    // needs no new preparation unless the schema has changed.
    CloseCursor();
    m_buffered.clear();
    m_hasRow = false;
    m_cut = false;
}

void TSQLQuery::CloseCursor()
{
    if (!m_cursor)
        return;
    // The members are cleared before the call, so a close that fails is not tried again. A
    // successful close releases the cursor itself; after a failed one it must be released by hand.
    IResultSet *cursor = m_cursor;
    m_cursor = nullptr;
    m_cursorTransaction = nullptr;
    try {
        FbCall([&] { cursor->close(&m_storage->Status()); });
    } catch (...) {
        cursor->release();
    }
}

// Reads the rest of the cursor into m_buffered, from which DoNext goes on. The current row in
// m_row is not touched, so a caller in the middle of a loop does not notice that the transaction
// has ended.
void TSQLQuery::FetchRemaining(bool raise)
{
    if (!m_cursor)
        return;
    try {
        FbCall([&] {
            for (;;) {
                // A new message for each row, as it is moved into the queue. Its bytes need no
                // clearing because fetchNext fills them, and a message not filled is not queued.
                TRow row{QByteArray(m_prepared->OutLength, Qt::Uninitialized), {}};
                if (m_cursor->fetchNext(&m_storage->Status(), row.Message.data()) != IStatus::RESULT_OK)
                    break;
                row.Blobs = ReadBlobs(row.Message.constData(), m_cursorTransaction);
                m_buffered.push_back(std::move(row));
            }
        });
    } catch (...) {
        CloseCursor();
        if (raise) // a commit must not succeed with rows silently lost
            throw;
        return; // a rollback goes on: its caller is already handling an error
    }
    CloseCursor();
}

void TSQLQuery::ReleaseHandles()
{
    // The cursor belongs to the statement and must be closed before the statement is freed.
    CloseCursor();
    if (m_prepared->IsPrepared())
        m_prepared->Unprepare(m_storage->Status());
}

void TSQLQuery::Abandon()
{
    if (m_cursor) {
        m_cursor->release();
        m_cursor = nullptr;
        m_cursorTransaction = nullptr;
        // Set when a cursor was still open, so DoNext can tell a result cut short from one read to
        // its end. A query without an open cursor has lost no rows and needs no error.
        m_cut = true;
    }
    m_prepared->ReleaseHandles();
}

bool TSQLQuery::ExecuteOnDemand()
{
    ITransaction *read = m_storage->ReadTransaction();
    CloseCursor();
    m_buffered.clear();
    m_hasRow = false;
    m_cut = false;
    m_rowsAffected = -1;
    PrepareToRun(read);
    // The statement has been prepared but not run. DoExecute goes on to the ordinary way, where
    // PrepareToRun finds the preparation done and does not repeat it.
    if (!m_prepared->IsSelect)
        return false;
    Bind(read);
    const TPreparedStatement &p = *m_prepared;
    m_cursor = FbCall([&] {
        return p.Statement->openCursor(&m_storage->Status(), read, p.InMeta, m_prepared->InBuffer.data(), p.OutMeta, 0);
    });
    // Marks the cursor as one of the read transaction: FetchOpenCursors passes over it when
    // another transaction ends, and the BLOBs of its rows are opened through it.
    m_cursorTransaction = read;
    return true;
}

void TSQLQuery::DoExecute()
{
    if (!m_storage)
        RaiseKernelError(KTr("Нет соединения с базой данных"));
    m_storage->RequireAttachment();
    // An implicit transaction would read every row at its commit.
    if (m_fetchOnDemand && m_storage->GetTransactionLevel() == 0) {
        try {
            // Taken outside a transaction alone: within one, the read transaction would not see
            // the caller's changes that are not yet committed.
            if (ExecuteOnDemand())
                return;
        } catch (const EFirebirdError &e) {
            ReleaseHandles(); // nothing of a failed run is left to the next query of the text
            m_storage->TranslateException(e, m_prepared->Sql, m_paramValues);
            throw;
        } catch (...) {
            ReleaseHandles();
            throw;
        }
    }
    // Without a transaction of the caller's, this one ends at the Commit below, and DoCommit then
    // reads the remaining rows of the cursor into memory. Within the caller's transaction the
    // cursor stays open and DoNext fetches from it row by row.
    m_storage->StartTransaction();
    try {
        CloseCursor();
        m_buffered.clear();
        m_hasRow = false;
        m_cut = false;
        m_rowsAffected = -1;
        PrepareToRun(m_storage->Transaction());
        // Anything but a select counts as writing. This decides in DoCommit whether a commit whose
        // answer was lost is reported as unconfirmed or as a plain loss of the connection.
        if (!m_prepared->IsSelect)
            NoteWriting();
        if (m_prepared->ChangesSchema)
            m_storage->SchemaChanging();
        Bind(m_storage->Transaction());
        ThrowStatusWrapper &st = m_storage->Status();
        const TPreparedStatement &p = *m_prepared;
        if (p.IsSelect) {
            m_cursor = FbCall([&] {
                return p.Statement->openCursor(&st, m_storage->Transaction(), p.InMeta, m_prepared->InBuffer.data(),
                                               p.OutMeta, 0);
            });
            m_cursorTransaction = m_storage->Transaction();
        } else {
            // Statements that are not selects have no cursor: execute fills this one message,
            // which then goes into the queue like a row read ahead, so DoNext needs no special
            // case.
            TRow row{QByteArray(p.OutLength, '\0'), {}};
            FbCall([&] {
                p.Statement->execute(&st, m_storage->Transaction(), p.InMeta, m_prepared->InBuffer.data(),
                                     p.OutColumns.isEmpty() ? nullptr : p.OutMeta,
                                     p.OutColumns.isEmpty() ? nullptr : row.Message.data());
            });
            m_rowsAffected = qint64(FbCall([&] { return p.Statement->getAffectedRecords(&st); }));
            if (!p.OutColumns.isEmpty()) { // RETURNING and procedures give one row
                row.Blobs = ReadBlobs(row.Message.constData(), m_storage->Transaction());
                m_buffered.push_back(std::move(row));
            }
        }
        m_storage->Commit();
    } catch (...) {
        // The exception is kept because the rollback may raise and handle one of its own.
        // Translation waits until the rollback is done, as its lookups run queries that must not
        // join the failed transaction.
        const std::exception_ptr caught = std::current_exception();
        try {
            m_storage->Rollback();
        } catch (...) {
            HandleApplicationException(nullptr);
        }
        ReleaseHandles(); // nothing of a failed run is left to the next query of the text
        try {
            std::rethrow_exception(caught);
        } catch (const EFirebirdError &e) {
            m_storage->TranslateException(e, m_prepared->Sql, m_paramValues);
            throw;
        }
    }
}

// Looks in memory first, then at the cursor. Rows read ahead before a connection was lost are
// therefore still served, and the loss is raised at the point where the missing rows would begin.
bool TSQLQuery::DoNext()
{
    if (!m_buffered.empty()) {
        m_row = std::move(m_buffered.front());
        m_buffered.pop_front();
        m_hasRow = true;
        return true;
    }
    if (m_cut) {
        // The rows not read yet went with a lost connection: they are no end of the result.
        m_hasRow = false;
        if (!m_storage)
            RaiseKernelError(KTr("Нет соединения с базой данных"));
        m_storage->RaiseConnectionLost();
    }
    if (m_cursor) {
        bool got = false;
        try {
            got = m_storage->CallOnAttachment([&] {
                // The buffer of the previous row is filled again, so its values must be taken
                // before the next step. It is made anew when its size does not fit the statement.
                if (m_row.Message.size() != m_prepared->OutLength)
                    m_row.Message = QByteArray(m_prepared->OutLength, Qt::Uninitialized);
                if (m_cursor->fetchNext(&m_storage->Status(), m_row.Message.data()) == IStatus::RESULT_OK) {
                    m_row.Blobs = ReadBlobs(m_row.Message.constData(), m_cursorTransaction);
                    return true;
                }
                return false;
            });
        } catch (...) {
            m_hasRow = false;
            // After a failed fetch the position in the result is unknown, so the cursor and the
            // statement are let go and a new run prepares afresh.
            ReleaseHandles();
            throw;
        }
        if (got) {
            m_hasRow = true;
            return true;
        }
        // Closed as soon as the end is met, without waiting for Close; further calls find neither
        // rows nor cursor and return false again.
        CloseCursor();
    }
    m_hasRow = false;
    return false;
}

TVariant TSQLQuery::GetValue(int index)
{
    // Without a row the index is still checked against the description, so a wrong column number
    // raises instead of passing for a Null; a valid one gives Null.
    if (!m_hasRow || index < 0 || index >= m_prepared->OutColumns.size()) {
        if (m_prepared->ResultMetaData)
            m_prepared->ResultMetaData->FieldInfo(index); // raises for an unknown column
        return TVariant::Null();
    }
    return DecodeColumn(index);
}
