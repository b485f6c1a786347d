/*
 * Implements the Firebird layer declared in FbDatabase.h and the client helpers of FbClient.h.
 * Connection owns one attachment and keeps a list of its Transactions, and each Transaction keeps
 * a list of its Queries; these back-pointers let close, reopen and destruction reach every handle
 * below them in order. Guards count themselves on a Transaction, so that nested changes share one
 * start and one end, and so that work cut off by a dropped attachment stays blocked until the last
 * guard ends. Every Error that is built, or given its statement, is also stored in a short
 * per-thread list for recentError().
 */
#include "platform/db/FbDatabase.h"

#include <firebird/Interface.h>

#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/db/FbClient.h"
#include "platform/text/Codepage.h"

using namespace Firebird;

namespace platform::db {

namespace client {

// A function-local static, so the master interface is fetched once and the first call initializes
// it thread-safely.
IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util() {
    return master()->getUtilInterface();
}

IProvider* dispatcher() {
    static IProvider* p = master()->getDispatcher();
    return p;
}

QString decodeServerText(const char* data, size_t len) {
    QByteArray bytes(data, qsizetype(len));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(bytes);
    // Any invalid UTF-8 sequence makes the whole buffer be decoded again as code page 1252, not
    // only the bad bytes.
    if (utf8.hasError()) return platform::text::decode(bytes, 1252);
    return s;
}

Error makeError(IStatus* status) {
    char buf[8192];
    util()->formatStatus(buf, sizeof buf, status);
    const intptr_t* errs = status->getErrors();
    // Every code of the vector: a lost connection is often told by a code
    // after the first (isc_network_error, then isc_net_read_err).
    QList<long> codes;
    // Entries of the status vector are a type followed by its value; a counted string
    // (isc_arg_cstring) carries a length and a pointer, so it takes three slots. The bound of 60
    // stops the walk even if no isc_arg_end is found.
    for (int i = 0; errs && errs[i] != isc_arg_end && i < 60;) {
        const intptr_t type = errs[i];
        if (type == isc_arg_gds) codes << long(errs[i + 1]);
        i += type == isc_arg_cstring ? 3 : 2;
    }
    int sqlcode = errs ? int(isc_sqlcode(errs)) : 0;
    return Error(decodeServerText(buf, std::strlen(buf)).trimmed(), sqlcode, codes);
}

IAttachment* attach(const QString& databaseName, const QString& user, const QString& password,
                    const QString& charset, int connectTimeoutSeconds) {
    prepareEnvironment();
    Status st;
    // Failures of the insert calls stay in the status wrapper and are only thrown by the check
    // after attachDatabase.
    IXpbBuilder* dpb = util()->getXpbBuilder(st(), IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertString(st(), isc_dpb_user_name, utf8(user).constData());
    dpb->insertString(st(), isc_dpb_password, utf8(password).constData());
    dpb->insertString(st(), isc_dpb_lc_ctype, utf8(charset).constData());
    dpb->insertInt(st(), isc_dpb_sql_dialect, 3);
    // Tells the client that the database name below is UTF-8, matching utf8(databaseName).
    dpb->insertTag(st(), isc_dpb_utf8_filename);
    // With zero or a negative value no timeout tag is sent and the client's own wait applies.
    if (connectTimeoutSeconds > 0) dpb->insertInt(st(), isc_dpb_connect_timeout, connectTimeoutSeconds);
    QByteArray name = utf8(databaseName);
    IAttachment* att = dispatcher()->attachDatabase(st(), name.constData(), dpb->getBufferLength(st()),
                                                    dpb->getBuffer(st()));
    // The parameter block is disposed before the check, so it is freed even when the attach failed
    // and check() throws.
    dpb->dispose();
    st.check();
    return att;
}

// Embedded engines need a lock folder the process can write to; the shared
// default one belongs to the server's account.
void prepareEnvironment() {
    static std::once_flag once;
    // Runs once per process. It must come before the first attach or create, which is why both
    // call it.
    std::call_once(once, [] {
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return;
        QFileInfo def(QStringLiteral("/tmp/firebird"));
        // Root, or a default folder this user can write, keeps the default. Otherwise, for example
        // with effective uid 1000, the folder is <temp>/firebird-1000.
        if (geteuid() == 0 || (def.exists() && def.isWritable())) return;
        QString dir = QDir::tempPath() + QStringLiteral("/firebird-%1").arg(geteuid());
        QDir().mkpath(dir);
        qputenv("FIREBIRD_LOCK", dir.toLocal8Bit());
    });
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

QVariant scaled(qint64 raw, int scale, bool wide) {
    // Example: raw 12345 with scale -2 is divided twice, giving 123.45; scale 2 would give
    // 1234500.0. Without scale, `wide` picks qlonglong over int.
    if (scale == 0) return wide ? QVariant(qlonglong(raw)) : QVariant(int(raw));
    double d = double(raw);
    for (int i = 0; i < -scale; ++i) d /= 10.0;
    for (int i = 0; i < scale; ++i) d *= 10.0;
    return d;
}

QByteArray readBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    // A negative maxBytes means no limit, and a null `whole` is not written.
    return readBlobHead(att, tra, id, -1, nullptr);
}

QByteArray readBlobHead(IAttachment* att, ITransaction* tra, ISC_QUAD id, qsizetype maxBytes, bool* whole) {
    Status st;
    IBlob* blob = att->openBlob(st(), tra, &id, 0, nullptr);
    st.check();
    QByteArray out;
    char chunk[32768];
    bool all = true;
    for (;;) {
        // Once maxBytes is reached, a one-byte read tells whether anything is left. Example: with
        // maxBytes 10, a 10-byte blob gives RESULT_NO_DATA, so *whole is true; an 11-byte blob
        // returns its 11th byte, so it is false. maxBytes 0 probes at once.
        if (maxBytes >= 0 && out.size() >= maxBytes) {
            // What is left is not read: the blob is let go unread.
            unsigned got = 0;
            const int rc = blob->getSegment(st(), 1, chunk, &got);
            if (rc == IStatus::RESULT_ERROR) {
                blob->release();
                st.check();
            }
            all = rc == IStatus::RESULT_NO_DATA;
            break;
        }
        // The last segment is asked for only the room that is left, so `out` never grows past
        // maxBytes.
        const unsigned room =
            maxBytes < 0 ? unsigned(sizeof chunk)
                         : unsigned(std::min<qsizetype>(qsizetype(sizeof chunk), maxBytes - out.size()));
        unsigned got = 0;
        int rc = blob->getSegment(st(), room, chunk, &got);
        if (rc == IStatus::RESULT_ERROR) {
            blob->release();
            st.check();
        }
        if (rc == IStatus::RESULT_NO_DATA) break;
        out.append(chunk, qsizetype(got));
    }
    // Closing a blob that is read leaves what was not read alone.
    blob->close(st());
    st.check();
    if (whole) *whole = all;
    return out;
}

ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& data) {
    Status st;
    ISC_QUAD id{};
    IBlob* blob = att->createBlob(st(), tra, &id, 0, nullptr);
    st.check();
    const qsizetype step = 32768;
    // Example: 70000 bytes go as segments of 32768, 32768 and 4464. Empty data writes no segment
    // and yields an empty blob.
    for (qsizetype pos = 0; pos < data.size(); pos += step) {
        unsigned n = unsigned(std::min(step, data.size() - pos));
        blob->putSegment(st(), n, data.constData() + pos);
        // Checked after every segment so that a failure stops writing and releases the blob before
        // the throw.
        if (st()->getState() & IStatus::STATE_ERRORS) {
            blob->release();
            st.check();
        }
    }
    blob->close(st());
    st.check();
    return id;
}

bool isSelect(unsigned type) {
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

}  // namespace client

using namespace client;

namespace {

// The last errors raised on this thread, newest last.
constexpr qsizetype kRecentErrors = 8;
thread_local QList<Error> t_recent;

// Only the newest entry is compared. The list keeps at most kRecentErrors entries, the oldest
// falling out first.
void remember(const Error& e) {
    // The same failure handed on (copied, or given its statement) replaces its entry.
    if (!t_recent.isEmpty() && t_recent.last().message() == e.message() &&
        t_recent.last().codes() == e.codes())
        t_recent.removeLast();
    t_recent.append(e);
    if (t_recent.size() > kRecentErrors) t_recent.removeFirst();
}

}  // namespace

Error::Error(const QString& message, int sqlCode, long gdsCode)
    : Error(message, sqlCode, gdsCode ? QList<long>{gdsCode} : QList<long>{}) {}

Error::Error(const QString& message, int sqlCode, const QList<long>& codes)
    : std::runtime_error(message.toStdString()), message_(message), sqlCode_(sqlCode), codes_(codes) {
    // Every constructed Error is recorded, including those only built in order to be thrown.
    remember(*this);
}

void Error::setStatement(const QString& sql) {
    statement_ = sql;
    // Same message and codes as the entry already recorded, so that entry is replaced by one that
    // carries the statement.
    remember(*this);
}

bool Error::connectionLost() const {
    // True when any code of the vector counts as lost, not only the first one.
    return std::any_of(codes_.begin(), codes_.end(), isConnectionLostCode);
}

bool isConnectionLostCode(long code) {
    switch (code) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_net_connect_err:
        case isc_net_connect_listen_err:
        case isc_net_server_shutdown:
        case isc_bad_db_handle:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_shutinprog:
        case isc_att_shutdown:
        // Codes of this layer count too: a server that did not answer, and a guard's work cut off
        // by a reopen.
        case kNoAnswer:
        case kConnectionReplaced:
            return true;
        default:
            return false;
    }
}

std::optional<Error> recentError(const QString& message) {
    // Searched newest first, so the latest error with this message wins.
    for (qsizetype i = t_recent.size() - 1; i >= 0; --i)
        if (t_recent[i].message() == message) return t_recent[i];
    return std::nullopt;
}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection() {
    try {
        // A destructor must not throw, so the errors of ending transactions or detaching are
        // dropped.
        close();
    } catch (const Error&) {
    }
    // Surviving transactions are detached from this object, so their destructors skip
    // removeTransaction on it.
    for (Transaction* t : transactions_) t->connection_ = nullptr;
}

IAttachment* Connection::attachment() const {
    // The code isc_bad_db_handle makes this Error count as connectionLost().
    if (!attachment_) throw Error(QStringLiteral("Banco de dados não conectado"), 0, isc_bad_db_handle);
    return attachment_;
}

bool Connection::alive() const {
    if (!attachment_) return false;
    Status st;
    // Failure of the ping is read from the status and never thrown.
    attachment_->ping(st());
    return !(st()->getState() & IStatus::STATE_ERRORS);
}

void Connection::open() {
    if (attachment_) return;
    attachment_ = attach(databaseName_, user_, password_, charset_);
}

void Connection::letGo() {
    // Transactions and their queries drop their handles first, while the attachment they belong to
    // still exists.
    for (Transaction* t : transactions_) t->connectionLost();
    if (attachment_) {
        // Not detached: a dead attachment may fail, or make the caller wait, at every request.
        attachment_->release();
        attachment_ = nullptr;
    }
}

void Connection::abandon() {
    letGo();
}

void Connection::reopen(int deadlineMs) {
    letGo();
    if (deadlineMs > 0)
        open(deadlineMs);
    else
        open();
}

void Connection::close() {
    if (!attachment_) return;
    std::optional<Error> first;
    for (Transaction* t : transactions_) {
        try {
            // Every transaction is ended even when one fails; the first failure is rethrown only
            // after the detach.
            t->endWithDefault();
        } catch (const Error& e) {
            if (!first) first = e;
        }
        // Statements and transaction handles are released while the attachment is still attached.
        t->connectionClosing();
    }
    Status st;
    attachment_->detach(st());
    // After a failed detach the handle is released and cleared before the detach error is thrown;
    // any error kept in `first` is then not thrown.
    if (st()->getState() & IStatus::STATE_ERRORS) {
        attachment_->release();
        attachment_ = nullptr;
        st.check();
    }
    attachment_ = nullptr;
    if (first) throw *first;
}

void Connection::dropDatabase() {
    if (!attachment_) return;
    for (Transaction* t : transactions_) {
        // Active work is rolled back, never committed, before the database file is dropped.
        if (t->active()) t->rollback();
        t->connectionClosing();
    }
    Status st;
    attachment_->dropDatabase(st());
    if (st()->getState() & IStatus::STATE_ERRORS) st.check();
    attachment_ = nullptr;
}

void Connection::createDatabase(const QString& name, const QString& user, const QString& password,
                                int pageSize) {
    prepareEnvironment();
    Status st;
    IXpbBuilder* dpb = util()->getXpbBuilder(st(), IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertString(st(), isc_dpb_user_name, utf8(user).constData());
    dpb->insertString(st(), isc_dpb_password, utf8(password).constData());
    dpb->insertInt(st(), isc_dpb_page_size, pageSize);
    dpb->insertString(st(), isc_dpb_set_db_charset, "UTF8");
    dpb->insertString(st(), isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(st(), isc_dpb_sql_dialect, 3);
    dpb->insertTag(st(), isc_dpb_utf8_filename);
    QByteArray n = utf8(name);
    IAttachment* att =
        dispatcher()->createDatabase(st(), n.constData(), dpb->getBufferLength(st()), dpb->getBuffer(st()));
    dpb->dispose();
    st.check();
    // The new database is not kept attached: it is detached at once, or released when the detach
    // fails, before the status is thrown.
    att->detach(st());
    if (st()->getState() & IStatus::STATE_ERRORS) att->release();
    st.check();
}

void Connection::forgetPreparedStatements(Query* except) {
    // Every query of every transaction except the caller drops its idle prepared statements.
    for (Transaction* t : transactions_)
        for (Query* q : t->queries_)
            if (q != except) q->releaseIdleStatements();
}

void Connection::addTransaction(Transaction* t) {
    transactions_.push_back(t);
}

void Connection::removeTransaction(Transaction* t) {
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t), transactions_.end());
}

// --------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& connection, Isolation isolation, const QString& name)
    : connection_(&connection), isolation_(isolation), name_(name) {
    // Registering lets the connection end, close or orphan this transaction later.
    connection_->addTransaction(this);
}

Transaction::~Transaction() {
    try {
        endWithDefault();
    } catch (const Error&) {
    }
    for (Query* q : queries_) q->transaction_ = nullptr;
    if (connection_) connection_->removeTransaction(this);
}

ITransaction* Transaction::ensureStarted() {
    // A transaction started here is read-write, the default of start().
    if (!handle_) start();
    return handle_;
}

void Transaction::checkNotOrphaned() const {
    if (orphaned_)
        throw Error(QStringLiteral("A operação em andamento foi desfeita: a conexão com o banco de dados "
                                   "foi refeita (transação %1)")
                        .arg(name_),
                    0, kConnectionReplaced);
}

void Transaction::start(Access access) {
    if (handle_) throw Error(QStringLiteral("Transação %1 já está ativa").arg(name_));
    checkNotOrphaned();
    IAttachment* att = connection_->attachment();
    Status st;
    IXpbBuilder* tpb = util()->getXpbBuilder(st(), IXpbBuilder::TPB, nullptr, 0);
    st.check();
    // With ReadCommitted, a lock conflict fails at once (nowait); with ReadCommittedWait and
    // Snapshot it waits for the other transaction.
    tpb->insertTag(st(), access == Access::ReadOnly ? isc_tpb_read : isc_tpb_write);
    if (isolation_ == Isolation::ReadCommitted || isolation_ == Isolation::ReadCommittedWait) {
        tpb->insertTag(st(), isc_tpb_read_committed);
        tpb->insertTag(st(), isc_tpb_rec_version);
        tpb->insertTag(st(), isolation_ == Isolation::ReadCommitted ? isc_tpb_nowait : isc_tpb_wait);
    } else {
        tpb->insertTag(st(), isc_tpb_concurrency);
        tpb->insertTag(st(), isc_tpb_wait);
    }
    ITransaction* t = att->startTransaction(st(), tpb->getBufferLength(st()), tpb->getBuffer(st()));
    tpb->dispose();
    st.check();
    handle_ = t;
    readOnly_ = access == Access::ReadOnly;
    // A new transaction starts without the failure mark of an earlier change.
    failed_ = false;
}

void Transaction::commit() {
    if (!handle_) throw Error(QStringLiteral("Transação %1 não está ativa").arg(name_));
    // Results are closed first, because ending the transaction ends them anyway.
    closeCursors();
    Status st;
    handle_->commit(st());
    // On failure the handle is kept, so the caller can still roll back, as
    // TransactionGuard::commit does.
    st.check();
    handle_ = nullptr;
}

void Transaction::rollback() {
    if (!handle_) throw Error(QStringLiteral("Transação %1 não está ativa").arg(name_));
    closeCursors();
    Status st;
    handle_->rollback(st());
    if (st()->getState() & IStatus::STATE_ERRORS) {
        // A transaction whose connection is gone cannot be rolled back; drop it.
        handle_->release();
        handle_ = nullptr;
        st.check();
    }
    handle_ = nullptr;
}

void Transaction::endWithDefault() {
    if (!handle_) return;
    if (defaultAction_ == EndAction::Commit)
        commit();
    else
        rollback();
}

void Transaction::addQuery(Query* q) {
    queries_.push_back(q);
}

void Transaction::removeQuery(Query* q) {
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

void Transaction::closeCursors() {
    for (Query* q : queries_) q->closeCursor();
}

void Transaction::connectionLost() {
    // Queries let go of their results and statements without asking the server.
    for (Query* q : queries_) q->abandon();
    if (handle_) {
        handle_->release();
        handle_ = nullptr;
    }
    failed_ = false;
    // What ran before is gone with the old attachment: the guard's work must
    // not go on, and be committed, on the new one.
    if (guards_ > 0) orphaned_ = true;
}

void Transaction::connectionClosing() {
    for (Query* q : queries_) {
        q->closeCursor();
        q->releaseStatement();
    }
    if (handle_) {
        handle_->release();
        handle_ = nullptr;
    }
}

// ------------------------------------------------------------------- Guards

TransactionGuard::TransactionGuard(Transaction& transaction) : t_(transaction) {
    // Example: a look-up left running read-only is committed here, and a new read-write
    // transaction is started below. If a guard holds that look-up, the change is refused instead.
    if (t_.active() && t_.readOnly()) {
        if (t_.guarded())
            throw Error(
                QStringLiteral("Alteração iniciada dentro de uma consulta (transação %1)").arg(t_.name()));
        // A look-up nobody holds any more.
        t_.commit();
    }
    if (!t_.active()) {
        t_.start(Access::ReadWrite);
        owner_ = true;
    }
    // Counted only after a successful start, so a throwing constructor leaves guards_ unchanged.
    ++t_.guards_;
}

namespace {

// Ends a transaction that must not stay running, whatever the server says.
void rollbackQuietly(Transaction& t) {
    try {
        if (t.active()) t.rollback();
    } catch (const Error&) {
    }
}

}  // namespace

TransactionGuard::~TransactionGuard() {
    // The last guard to end clears the orphan mark, so the transaction can be used again.
    if (--t_.guards_ == 0) t_.orphaned_ = false;
    if (done_) return;
    if (!owner_) {
        // A joined step that ends without commit marks the whole change failed; the owning guard's
        // commit then rolls back.
        if (t_.active()) t_.failed_ = true;
        return;
    }
    rollbackQuietly(t_);
}

void TransactionGuard::commit() {
    if (done_) return;
    // Marked done before the orphan check, so a commit that throws kConnectionReplaced leaves
    // nothing for the destructor to do.
    done_ = true;
    t_.checkNotOrphaned();
    // A joined guard only marks itself done; the owner commits.
    if (!owner_ || !t_.active()) return;
    if (t_.failed_) {
        t_.rollback();
        throw Error(QStringLiteral("A alteração foi desfeita: uma de suas etapas falhou"));
    }
    try {
        t_.commit();
    } catch (const Error&) {
        // A commit the server refused (a check made only at commit, a lost
        // connection) must not leave the change running for the next guard to join.
        rollbackQuietly(t_);
        throw;
    }
}

void TransactionGuard::rollback() {
    if (done_) return;
    done_ = true;
    if (!t_.active()) return;
    if (owner_)
        t_.rollback();
    else
        t_.failed_ = true;
}

ReadGuard::ReadGuard(Transaction& transaction) : t_(transaction) {
    // It owns what it starts, and it also takes over a read-only look-up that no guard holds.
    // Joining a change or a guarded look-up leaves the ending to whoever holds it.
    if (!t_.active()) {
        t_.start(Access::ReadOnly);
        owner_ = true;
    } else if (!t_.guarded() && t_.readOnly()) {
        // A look-up left running without a guard: this one ends it.
        owner_ = true;
    }
    ++t_.guards_;
}

ReadGuard::~ReadGuard() {
    if (--t_.guards_ == 0) t_.orphaned_ = false;
    if (!owner_ || !t_.active()) return;
    try {
        // A failed commit is rolled back and not thrown, since this runs in a destructor.
        t_.commit();
    } catch (const Error&) {
        rollbackQuietly(t_);
    }
}

}  // namespace platform::db
