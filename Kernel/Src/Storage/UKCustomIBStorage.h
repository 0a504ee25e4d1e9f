#pragma once
// The storage over a Firebird database through the Firebird 3 C++ interface:
// the embedded engine when no server is named, read-committed transactions,
// statements with named parameters, table descriptions from the system
// tables and the server's constraint errors turned into storage exceptions.

#include "UKAttrList.h"
#include "UKFetchOnDemand.h"
#include "UKKeptStatements.h"
#include "UKStorageBase.h"
#include "UKStorageException.h"
#include "UKStorageUtil.h"

#include <QSet>
#include <deque>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class ThrowStatusWrapper;
class IUtil;
} // namespace Firebird

// A database error that no storage exception stands for. Carries the status
// vector's codes so that callers decide by codes, never by English texts.
class EFirebirdError : public EStorage
{
public:
    EFirebirdError(const QString &message, const QList<qint64> &codes, const QStringList &args, int sqlCode,
                   const QString &sqlState);
    bool HasCode(qint64 code) const { return Codes.contains(code); }
    QList<qint64> Codes; // the gds codes in the order of the status vector
    QStringList Args;    // the string arguments in order
    int OsError = 0;     // the system's error number the engine reported (errno), 0 for none
    int SqlCode;
    QString SqlState;
};

// The engine's error that ended the connection, as the storage tells it.
class EFirebirdConnectionLost : public EFirebirdError, public IConnectionLost
{
public:
    using EFirebirdError::EFirebirdError;
};

// Text that the database's character set (Windows-1251) cannot hold.
class EUnstorableText : public EStorage
{
public:
    explicit EUnstorableText(const QString &characters);
    QString Characters; // the characters refused, each once
};

class TSQLQuery;

class TEngineFileLock;

class TCustomIBStorage : public TStorageBase
{
public:
    TCustomIBStorage();
    ~TCustomIBStorage() override;

    using TStorageBase::CreateQuery;
    IQueryPtr CreateQuery(const QString &sql) override;
    QString FormatDate(TDateTime value) override;
    QString GetSQLTypeName(TAttrType attrType, int size) override;

    // Used when the connection names neither a user nor a password.
    QString DefaultAdminPassword() const { return m_defaultAdminPassword; }
    void SetDefaultAdminPassword(const QString &password) { m_defaultAdminPassword = password; }

    // How long connecting to a server may take, in seconds, before it fails
    // (the client's own default is minutes, which looks like a hang).
    int ConnectTimeout() const { return m_connectTimeout; }
    void SetConnectTimeout(int seconds) { m_connectTimeout = seconds; }

    // Raises the storage exception that stands for the database error, or
    // returns when there is none. SQLText is the statement that failed and
    // Params its parameter values.
    void TranslateException(const EFirebirdError &error, const QString &sqlText, const TVariantDynArray &params);

    // Creates an empty database file with the default character set WIN1251.
    static void CreateDatabase(const QString &databaseName, const QString &userName = QString(),
                               int pageSize = 8192);

    // Connect to a new, empty database that the engine (on a server, the
    // server) creates under the name; a file already there is refused, never
    // replaced, so that two computers never both take one name.
    void ConnectCreating(const QString &serverName, const QString &databaseName, const QString &userName,
                         const QString &password);

    // Deletes the connected database and ends the connection; raises
    // EFirebirdError when the server refuses (another attachment, say).
    void DropDatabase();

    // Forgets the statements kept prepared as well.
    void ClearMetaDataCache() override;

    // After the connection was lost (the server restarted or stopped, the
    // network gone, the attachment ended from outside) the next action
    // connects again with the same values, through Connect and its listeners,
    // which first hear of the lost attachment's end (AfterDisconnect). Raises
    // "no connection" when never connected, and the loss again while the
    // caller's transaction that it ended is still open.
    void RequireAttachment();
    // Returns when E does not tell of a lost connection. Otherwise lets go of
    // everything of the lost attachment (its transactions, cursors and
    // statements, the kept ones too) and raises, in the user's words, that the
    // connection was lost and is made again at the next action.
    void RaiseIfConnectionLost(const EFirebirdError &e);
    // Runs F, a call through the attachment, and gives its result; a lost
    // connection that it meets is raised as RaiseIfConnectionLost raises it.
    template <class F>
    auto CallOnAttachment(F &&f) -> decltype(f());
    // That the connection was lost and is made again at the next action, in
    // the user's words; the engine's words of Cause follow.
    [[noreturn]] void RaiseConnectionLost(const EFirebirdError *cause = nullptr) const;

    // For the queries of this storage.
    Firebird::IAttachment *Attachment() const { return m_attachment; }
    Firebird::ITransaction *Transaction() const { return m_transaction; }
    // The read-only read-committed transaction of the SELECTs that fetch on
    // demand outside an explicit transaction; started at the first, it lasts
    // the connection and blocks no garbage collection.
    Firebird::ITransaction *ReadTransaction();
    Firebird::ThrowStatusWrapper &Status() { return *m_status; }
    Firebird::IUtil *Util() const { return m_util; }
    void RegisterQuery(TSQLQuery *q) { m_queries.insert(q); }
    void UnregisterQuery(TSQLQuery *q) { m_queries.remove(q); }
    TKeptStatements &KeptStatements() { return m_kept; }
    // A statement that changes the schema is about to run: the statements
    // kept would hold the old tables, and those prepared until its
    // transaction ends see a schema that may yet be rolled back.
    void SchemaChanging();

protected:
    IMetaDataPtr CreateMetaData(const QString &table) override;
    void DoStartTransaction() override;
    void DoCommit() override;
    void DoRollback() override;
    void DoConnect(const QString &serverName, const QString &databaseName, const QString &userName,
                   const QString &password) override;
    void DoDisconnect() override;

private:
    void FetchOpenCursors(bool raise);
    void Attach(const QByteArray &target, const QString &user, const QString &pass, bool server);
    void ReleaseReadTransaction();
    void ReleaseStatements();
    void TransactionEnded();
    bool DropIfConnectionLost(const EFirebirdError &e);
    QString ConnectionLostText(const EFirebirdError *cause) const;
    // Notes which attachment of the server's this one is.
    void NoteAttachment();
    void ForgetAttachment();
    // Ends on the server the attachment noted before the connection was
    // lost, should the server not have noticed the cut yet.
    void EndLostAttachment();

    Firebird::IUtil *m_util;
    Firebird::ThrowStatusWrapper *m_status;
    Firebird::IAttachment *m_attachment = nullptr;
    // Held while a local database file is attached.
    std::unique_ptr<TEngineFileLock> m_engineLock;
    Firebird::ITransaction *m_transaction = nullptr;
    Firebird::ITransaction *m_readTransaction = nullptr;
    QSet<TSQLQuery *> m_queries;
    TKeptStatements m_kept;
    bool m_schemaChanged = false; // in the current transaction
    bool m_lost = false;          // the attachment was lost and is made again at the next action
    bool m_creating = false;      // the connection being made creates its database
    bool m_lossTold = false;      // the listeners heard of the lost attachment's end
    // The server's id of the attachment and the moment it began, as a
    // message of two values with its layout; none for the embedded engine.
    QByteArray m_identity;
    Firebird::IMessageMetadata *m_identityLayout = nullptr;
    // What the attachment was made with, to make it again.
    QString m_serverName, m_databaseName, m_userName, m_password;
    QString m_defaultAdminPassword = QStringLiteral("plumbvise");
    int m_connectTimeout = 15;
};

// A statement over a TCustomIBStorage. ":Name" markers become positional
// parameters; a name used several times is one parameter.
class TSQLQuery : public TBasicQuery, public IFetchOnDemand, public IAttrListColumnSource
{
public:
    TSQLQuery(TCustomIBStorage *storage, const QString &sql);
    ~TSQLQuery() override;

    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_prepared->ResultMetaData; }
    IStoragePtr GetStorage() override;
    TVariant GetParamValue(int index) override;
    int GetParamCount() override { return int(m_prepared->ParamNames.size()); }
    void SetParamValue(int index, const TVariant &value) override;
    int FindParam(const QString &name) override;
    qint64 RowsAffected() override { return m_rowsAffected; }
    void SetFetchOnDemand(bool value) override { m_fetchOnDemand = value; }
    bool CopyColumn(int index, TAttrList &row, int column) override;

    const QString &SQL() const { return m_prepared->Sql; }
    // Ends the reading of the rows, keeping the prepared statement for the next Execute.
    void Close();

    // Called by the storage.
    // Before its transaction ends; Raise: a failure propagates (on commit).
    void FetchRemaining(bool raise);
    void ReleaseHandles();             // before the connection closes
    // The attachment was lost: lets go of the handles without asking the
    // engine, and a read that the loss cut short raises at its next row.
    void Abandon();
    void Detach() { m_storage = nullptr; }
    // An open cursor in that transaction.
    bool HasCursorIn(const Firebird::ITransaction *transaction) const
    {
        return m_cursor && m_cursorTransaction == transaction;
    }

protected:
    bool DoNext() override;
    void DoExecute() override;

private:
    // A fetched row: the output message as the server wrote it, and the
    // BLOBs, which can only be read while the transaction lasts.
    struct TRow
    {
        QByteArray Message;
        TVariantDynArray Blobs;
    };
    void Prepare(Firebird::ITransaction *transaction);
    void DoPrepare(Firebird::ITransaction *transaction);
    void Bind(Firebird::ITransaction *transaction);
    void PrepareToRun(Firebird::ITransaction *transaction);
    bool ExecuteOnDemand();
    TVariantDynArray ReadBlobs(const char *message, Firebird::ITransaction *transaction);
    TVariant DecodeColumn(int index) const;
    void CloseCursor();

    TCustomIBStorage *m_storage;
    TPreparedStatementPtr m_prepared; // taken from the storage's kept statements, given back at the end
    TVariantDynArray m_paramValues;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::ITransaction *m_cursorTransaction = nullptr; // the one the cursor and its BLOBs are read in
    bool m_fetchOnDemand = false;
    std::deque<TRow> m_buffered;
    TRow m_row; // the current row, decoded column by column when read
    bool m_hasRow = false;
    bool m_cut = false; // a lost connection took the cursor before its last row
    qint64 m_rowsAffected = -1;
};

class TIBTableMetaData : public TBasicMetaData
{
public:
    TIBTableMetaData(TCustomIBStorage &storage, const QString &table);
};
