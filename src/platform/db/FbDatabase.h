#pragma once
// Thin layer over the Firebird client library (object API).
//
// One Connection is one attachment. Transactions are created on a connection
// with their own parameters and live as long as their owner; queries are bound
// to one transaction. Values travel as QVariant:
//   null QVariant()        -> SQL NULL
//   integer / double       -> numbers
//   QString                -> text (the server converts it to the column's type)
//   QDate / QTime / QDateTime -> DATE / TIME / TIMESTAMP
//   QByteArray             -> binary data (blob or octets)
// Text blobs are written and read whole as QString. Every failure of the
// server reaches the caller as platform::db::Error carrying the server's message.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QObject;

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace platform::db {

// Codes of our own, beside the client library's (its isc_* codes).
// The server did not answer within the time given to it.
constexpr long kNoAnswer = -901001L;
// The work held by a guard was undone: the connection was made again meanwhile.
constexpr long kConnectionReplaced = -901002L;

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, int sqlCode = 0, long gdsCode = 0);
    // Every code of the client's status vector, the first one first.
    Error(const QString& message, int sqlCode, const QList<long>& codes);
    QString message() const { return message_; }
    int sqlCode() const { return sqlCode_; }
    // The first code of the status (0 for an error of our own without one).
    long gdsCode() const { return codes_.isEmpty() ? 0 : codes_.first(); }
    const QList<long>& codes() const { return codes_; }
    bool hasCode(long code) const { return codes_.contains(code); }
    // Whether the failure means that the attachment no longer works: the
    // network or the server went away, the server ended the attachment, it
    // did not answer in time, or the attachment was let go as dead. Told by
    // the codes, never by the (translated, version-dependent) text.
    bool connectionLost() const;
    // The statement being run when it failed, empty when none was.
    QString statement() const { return statement_; }
    void setStatement(const QString& sql);

private:
    QString message_;
    int sqlCode_;
    QList<long> codes_;
    QString statement_;
};

// Whether a code of the client's status tells of an attachment that no longer works.
bool isConnectionLostCode(long code);

// The statement this thread sent last through a Query (after a failure, the
// one that failed).
QString lastStatement();
// An error known to its caller only by its message (code that hands on
// e.message()): the most recent of the last few errors raised on this
// thread with exactly this message, with its codes and statement.
std::optional<Error> recentError(const QString& message);

class Transaction;
class Query;

// One attachment to a database. The database name is either a bare path
// (embedded engine, no server) or host:path (a server).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setDatabaseName(const QString& name) { databaseName_ = name; }
    QString databaseName() const { return databaseName_; }
    void setUser(const QString& user) { user_ = user; }
    QString user() const { return user_; }
    void setPassword(const QString& password) { password_ = password; }
    void setCharset(const QString& charset) { charset_ = charset; }

    void open();
    // Attaches as open() does, but from a thread of its own, and waits at
    // most deadlineMs: meanwhile the calling thread goes on handling its
    // events except the user's input (windows are redrawn). A server that
    // has not answered by then gives an Error with kNoAnswer; the attachment
    // that may still come is let go then. Needs a running application object.
    void open(int deadlineMs);
    // Ends every transaction still active with its default action, then detaches.
    void close();
    bool isOpen() const { return attachment_ != nullptr; }
    // Asks the server whether the attachment still works (false after the
    // server went away or ended the attachment).
    bool alive() const;
    // Attaches again with the same database, user and password, for an
    // attachment that no longer works: its transactions, results and prepared
    // statements are let go without asking the server (which may not answer
    // any more). A change or look-up that a guard held then cannot go on: its
    // statements and its commit fail until the guard ends. Throws Error when
    // the new attachment fails; the connection is closed then. With a
    // deadline, attaches as open(deadlineMs) does.
    void reopen(int deadlineMs = 0);
    // Lets go of an attachment found dead (or not answering) as reopen()
    // does, without attaching again: the connection is closed, and every
    // request on it fails at once with isc_bad_db_handle until it is opened.
    void abandon();

    // Runs a statement that returns rows (its rows read and let go) on this
    // attachment from a thread of its own, in a read-only transaction of its
    // own that ends with it; nothing of this object's transactions and
    // queries is touched, and the calling thread does not wait. `done` is
    // called on context's thread: nullopt when the server answered, else the
    // failure. A server that has not answered within deadlineMs gives
    // kNoAnswer at that moment (an answer that comes later is dropped).
    // Without an open attachment `done` gets isc_bad_db_handle at once.
    void probe(const QString& sql, int deadlineMs, QObject* context,
               std::function<void(std::optional<Error>)> done);

    Firebird::IAttachment* attachment() const;

    // Drops the open database (its file is deleted) and detaches.
    void dropDatabase();

    // Creates a new, empty database (dialect 3, default character set UTF8).
    static void createDatabase(const QString& name, const QString& user, const QString& password,
                               int pageSize = 8192);

private:
    friend class Transaction;
    friend class Query;
    void letGo();
    // Schema changes must not meet statements prepared against the old schema.
    void forgetPreparedStatements(Query* except);
    void addTransaction(Transaction* t);
    void removeTransaction(Transaction* t);

    QString databaseName_, user_, password_, charset_ = QStringLiteral("UTF8");
    Firebird::IAttachment* attachment_ = nullptr;
    std::vector<Transaction*> transactions_;
};

enum class Isolation {
    ReadCommitted,      // read_committed, rec_version, nowait
    ReadCommittedWait,  // read_committed, rec_version, wait: lock conflicts wait for the other
    Snapshot,           // concurrency, wait (the client library's default)
};

enum class EndAction { Commit, Rollback };

// Read-write runs changes; read-only serves look-ups, which then hold back
// nothing on the server.
enum class Access { ReadWrite, ReadOnly };

class Transaction {
public:
    Transaction(Connection& connection, Isolation isolation, const QString& name);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    QString name() const { return name_; }
    Connection& connection() const { return *connection_; }
    Isolation isolation() const { return isolation_; }

    void start(Access access = Access::ReadWrite);
    void commit();
    void rollback();
    bool active() const { return handle_ != nullptr; }
    // Whether the running transaction was started read-only.
    bool readOnly() const { return handle_ != nullptr && readOnly_; }
    // Whether a guard (TransactionGuard, ReadGuard) holds the running transaction.
    bool guarded() const { return guards_ > 0; }
    // What happens to the transaction when it is still active at close.
    void setDefaultAction(EndAction a) { defaultAction_ = a; }
    void endWithDefault();

    // Starts the transaction when it is not active.
    Firebird::ITransaction* ensureStarted();
    Firebird::ITransaction* handle() const { return handle_; }

private:
    friend class Query;
    friend class Connection;
    void addQuery(Query* q);
    void removeQuery(Query* q);
    void closeCursors();
    void connectionClosing();
    // The attachment was dropped as dead: handles let go, guarded work orphaned.
    void connectionLost();
    void checkNotOrphaned() const;

    Connection* connection_;
    Isolation isolation_;
    QString name_;
    EndAction defaultAction_ = EndAction::Commit;
    Firebird::ITransaction* handle_ = nullptr;
    bool readOnly_ = false;
    // A joined change step ended without commit: the whole change is undone.
    bool failed_ = false;
    // Guards held it when the attachment was dropped: nothing more runs in it until they end.
    bool orphaned_ = false;
    int guards_ = 0;
    std::vector<Query*> queries_;

    friend class TransactionGuard;
    friend class ReadGuard;
};

// A change on a transaction, held by a stack object:
//     TransactionGuard tx(transaction); ...statements...; tx.commit();
// It starts the transaction read-write, or joins a change already running in
// it (then the outermost guard ends it). The destructor rolls back unless
// commit() ran; a joined guard that ends without commit makes the outer
// commit() roll back and fail. A read-only look-up left running without a
// guard is ended first; a change cannot start inside a guarded look-up.
class TransactionGuard {
public:
    explicit TransactionGuard(Transaction& transaction);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void commit();
    void rollback();
    bool owner() const { return owner_; }

private:
    Transaction& t_;
    bool owner_ = false;
    bool done_ = false;
};

// A look-up on a transaction, held by a stack object: it starts the
// transaction read-only, or joins whatever runs in it, and ends (commits) the
// transaction it started when it goes out of scope. Rows must be read before
// then: ending the transaction closes its results.
class ReadGuard {
public:
    explicit ReadGuard(Transaction& transaction);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    Transaction& t_;
    bool owner_ = false;
};

struct Column {
    QString name;  // alias as the server describes it (upper case unless quoted)
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// A statement bound to one transaction. A query opened on a select walks its
// rows: after open() the first row is current (atEnd() when there is none).
// The transaction is started on first use when it is not active.
class Query {
public:
    explicit Query(Transaction& transaction);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Transaction& transaction() const { return *transaction_; }

    void setSql(const QString& sql);
    QString sql() const { return sql_; }
    void setParams(const QVariantList& params) { params_ = params; }
    const QVariantList& params() const { return params_; }

    // Runs a select and positions on its first row.
    void open();
    // Runs any statement; a select's rows are discarded. Returns rows affected
    // by insert, update or delete (-1 when not known).
    long exec();
    void close();

    bool isOpen() const { return open_; }
    bool atEnd() const { return atEnd_; }
    // True when the last open gave no row (or nothing is open).
    bool isEmpty() const { return rowNumber_ == 0; }
    void next();

    int columnCount() const { return int(columns_.size()); }
    QString columnName(int i) const { return columns_.at(size_t(i)).name; }
    int columnIndex(const QString& name) const;  // -1 when absent; case-insensitive
    QVariant value(int i) const;
    QVariant value(const QString& column) const;  // throws Error for an unknown column
    bool isNull(const QString& column) const;
    // A text or blob column of the current row as the server holds it: its
    // bytes without any conversion (texts in the connection's character set),
    // at most maxBytes of them when maxBytes >= 0, a text cut after a whole
    // character; *whole tells whether they are all of it. Empty for NULL.
    // A list reads the head of a long text this way without reading it all.
    QByteArray rawBytes(int i, qsizetype maxBytes = -1, bool* whole = nullptr) const;

private:
    friend class Transaction;
    friend class Connection;
    void openNow();
    long execNow();
    template <typename Run>
    auto running(Run&& run) -> decltype(run());
    void prepare();
    void releaseStatement();
    void releaseIdleStatements();
    // Lets go of the result and the statements of a dead attachment without asking the server.
    void abandon();
    void closeCursor();
    void beforeExecute();
    void buildInput(std::vector<std::uint64_t>& buffer, Firebird::IMessageMetadata*& meta);
    // What open() and exec() do first: the statement prepared, its input
    // built and the transaction started.
    Firebird::ITransaction* startExecution(std::vector<std::uint64_t>& inBuffer,
                                           Firebird::IMessageMetadata*& inMeta);
    void fetch();

    // Statements stay prepared while the query lives: a screen that
    // alternates a few statements on one query prepares each of them once.
    struct Prepared {
        QString sql;
        Firebird::IStatement* statement = nullptr;
        Firebird::IMessageMetadata* outMeta = nullptr;
        std::vector<Column> columns;
        unsigned type = 0;
        unsigned messageLength = 0;
    };
    static constexpr size_t kCacheSize = 16;

    Transaction* transaction_;
    QString sql_;
    QVariantList params_;
    std::vector<Prepared> cache_;  // most recently used first
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    unsigned statementType_ = 0;
    Firebird::IResultSet* cursor_ = nullptr;
    std::vector<Column> columns_;
    std::vector<std::uint64_t> outBuffer_;
    mutable std::vector<QVariant> rowCache_;
    mutable std::vector<bool> rowCached_;
    bool atEnd_ = true;
    bool open_ = false;
    long rowNumber_ = 0;
};

// Text form of a value the way the screens show it.
QString valueToText(const QVariant& v, const QString& dateFormat, const QString& timeFormat);

// Releases the client library's engines; call once before the process ends.
// Work still running on threads of this layer (an attachment or a probe
// waiting for a server that does not answer) is given a moment to end; when
// it has not, nothing is released and the result is false: the process
// should then end at once (std::_Exit), since the client library would wait
// for that work at its own exit too.
bool shutdown();

}  // namespace platform::db
