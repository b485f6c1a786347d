#include "platform/db/FbDatabase.h"

#include <firebird/Interface.h>

#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/text/Codepage.h"

using namespace Firebird;

namespace platform::db {

namespace {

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

// Character set ids of the server.
constexpr unsigned kCsNone = 0;
constexpr unsigned kCsOctets = 1;
constexpr unsigned kCsUnicodeFss = 3;
constexpr unsigned kCsUtf8 = 4;

QString decodeServerText(const char* data, size_t len) {
    QByteArray bytes(data, qsizetype(len));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(bytes);
    if (utf8.hasError()) return platform::text::decode(bytes, 1252);
    return s;
}

Error makeError(IStatus* status) {
    char buf[8192];
    util()->formatStatus(buf, sizeof buf, status);
    const intptr_t* errs = status->getErrors();
    long gds = (errs && errs[0] == isc_arg_gds) ? long(errs[1]) : 0;
    int sqlcode = errs ? int(isc_sqlcode(errs)) : 0;
    return Error(decodeServerText(buf, std::strlen(buf)).trimmed(), sqlcode, gds);
}

// A status object for one call sequence; check() turns a failure into Error.
class Status {
public:
    Status() : raw_(master()->getStatus()), wrapper_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    CheckStatusWrapper* operator()() { return &wrapper_; }
    void check() {
        if (wrapper_.getState() & IStatus::STATE_ERRORS) {
            Error e = makeError(raw_);
            wrapper_.init();
            throw e;
        }
    }

private:
    IStatus* raw_;
    CheckStatusWrapper wrapper_;
};

// Embedded engines need a lock folder the process can write to; the shared
// default one belongs to the server's account.
void prepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return;
        QFileInfo def(QStringLiteral("/tmp/firebird"));
        if (geteuid() == 0 || (def.exists() && def.isWritable())) return;
        QString dir = QDir::tempPath() + QStringLiteral("/firebird-%1").arg(geteuid());
        QDir().mkpath(dir);
        qputenv("FIREBIRD_LOCK", dir.toLocal8Bit());
    });
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

template <typename T>
T readAs(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void writeAs(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

QVariant scaled(qint64 raw, int scale, bool wide) {
    if (scale == 0) return wide ? QVariant(qlonglong(raw)) : QVariant(int(raw));
    double d = double(raw);
    for (int i = 0; i < -scale; ++i) d /= 10.0;
    for (int i = 0; i < scale; ++i) d *= 10.0;
    return d;
}

QByteArray readBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    Status st;
    IBlob* blob = att->openBlob(st(), tra, &id, 0, nullptr);
    st.check();
    QByteArray out;
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        int rc = blob->getSegment(st(), sizeof chunk, chunk, &got);
        if (rc == IStatus::RESULT_ERROR) {
            blob->release();
            st.check();
        }
        if (rc == IStatus::RESULT_NO_DATA) break;
        out.append(chunk, qsizetype(got));
    }
    blob->close(st());
    st.check();
    return out;
}

ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& data) {
    Status st;
    ISC_QUAD id{};
    IBlob* blob = att->createBlob(st(), tra, &id, 0, nullptr);
    st.check();
    const qsizetype step = 32768;
    for (qsizetype pos = 0; pos < data.size(); pos += step) {
        unsigned n = unsigned(std::min(step, data.size() - pos));
        blob->putSegment(st(), n, data.constData() + pos);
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

}  // namespace

Error::Error(const QString& message, int sqlCode, long gdsCode)
    : std::runtime_error(message.toStdString()), message_(message), sqlCode_(sqlCode), gdsCode_(gdsCode) {}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection() {
    try {
        close();
    } catch (const Error&) {
    }
    for (Transaction* t : transactions_) t->connection_ = nullptr;
}

IAttachment* Connection::attachment() const {
    if (!attachment_) throw Error(QStringLiteral("Banco de dados não conectado"));
    return attachment_;
}

void Connection::open() {
    if (attachment_) return;
    prepareEnvironment();
    Status st;
    IXpbBuilder* dpb = util()->getXpbBuilder(st(), IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertString(st(), isc_dpb_user_name, utf8(user_).constData());
    dpb->insertString(st(), isc_dpb_password, utf8(password_).constData());
    dpb->insertString(st(), isc_dpb_lc_ctype, utf8(charset_).constData());
    dpb->insertInt(st(), isc_dpb_sql_dialect, 3);
    dpb->insertTag(st(), isc_dpb_utf8_filename);
    QByteArray name = utf8(databaseName_);
    IAttachment* att = dispatcher()->attachDatabase(st(), name.constData(), dpb->getBufferLength(st()),
                                                    dpb->getBuffer(st()));
    dpb->dispose();
    st.check();
    attachment_ = att;
}

void Connection::close() {
    if (!attachment_) return;
    std::optional<Error> first;
    for (Transaction* t : transactions_) {
        try {
            t->endWithDefault();
        } catch (const Error& e) {
            if (!first) first = e;
        }
        t->connectionClosing();
    }
    Status st;
    attachment_->detach(st());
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
    att->detach(st());
    if (st()->getState() & IStatus::STATE_ERRORS) att->release();
    st.check();
}

void Connection::forgetPreparedStatements(Query* except) {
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
    if (!handle_) start();
    return handle_;
}

void Transaction::start(Access access) {
    if (handle_) throw Error(QStringLiteral("Transação %1 já está ativa").arg(name_));
    IAttachment* att = connection_->attachment();
    Status st;
    IXpbBuilder* tpb = util()->getXpbBuilder(st(), IXpbBuilder::TPB, nullptr, 0);
    st.check();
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
    failed_ = false;
}

void Transaction::commit() {
    if (!handle_) throw Error(QStringLiteral("Transação %1 não está ativa").arg(name_));
    closeCursors();
    Status st;
    handle_->commit(st());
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
    ++t_.guards_;
}

TransactionGuard::~TransactionGuard() {
    --t_.guards_;
    if (done_) return;
    if (!owner_) {
        if (t_.active()) t_.failed_ = true;
        return;
    }
    if (t_.active()) {
        try {
            t_.rollback();
        } catch (const Error&) {
        }
    }
}

void TransactionGuard::commit() {
    if (done_) return;
    done_ = true;
    if (!owner_ || !t_.active()) return;
    if (t_.failed_) {
        t_.rollback();
        throw Error(QStringLiteral("A alteração foi desfeita: uma de suas etapas falhou"));
    }
    t_.commit();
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
    --t_.guards_;
    if (!owner_ || !t_.active()) return;
    try {
        t_.commit();
    } catch (const Error&) {
        try {
            if (t_.active()) t_.rollback();
        } catch (const Error&) {
        }
    }
}

// --------------------------------------------------------------------- Query

Query::Query(Transaction& transaction) : transaction_(&transaction) {
    transaction_->addQuery(this);
}

Query::~Query() {
    closeCursor();
    releaseStatement();
    if (transaction_) transaction_->removeQuery(this);
}

void Query::setSql(const QString& sql) {
    close();
    sql_ = sql;
    params_.clear();
}

namespace {

void freePrepared(IStatement* statement, IMessageMetadata* meta) {
    if (meta) meta->release();
    if (statement) {
        Status st;
        statement->free(st());
        if (st()->getState() & IStatus::STATE_ERRORS) statement->release();
    }
}

}  // namespace

void Query::releaseStatement() {
    for (Prepared& p : cache_) freePrepared(p.statement, p.outMeta);
    cache_.clear();
    statement_ = nullptr;
    outMeta_ = nullptr;
    columns_.clear();
}

void Query::releaseIdleStatements() {
    // Keeps the statement whose rows are still being read.
    const bool keepCurrent = cursor_ != nullptr || open_;
    std::vector<Prepared> kept;
    for (Prepared& p : cache_) {
        if (keepCurrent && p.statement == statement_)
            kept.push_back(std::move(p));
        else
            freePrepared(p.statement, p.outMeta);
    }
    cache_ = std::move(kept);
    if (cache_.empty()) {
        statement_ = nullptr;
        outMeta_ = nullptr;
        columns_.clear();
    }
}

void Query::beforeExecute() {
    if (statementType_ != isc_info_sql_stmt_ddl) return;
    transaction_->connection().forgetPreparedStatements(this);
    // Of its own statements this query keeps only the one it runs now.
    std::vector<Prepared> kept;
    for (Prepared& p : cache_) {
        if (p.statement == statement_)
            kept.push_back(std::move(p));
        else
            freePrepared(p.statement, p.outMeta);
    }
    cache_ = std::move(kept);
}

void Query::closeCursor() {
    if (cursor_) {
        Status st;
        cursor_->close(st());
        if (st()->getState() & IStatus::STATE_ERRORS) cursor_->release();
        cursor_ = nullptr;
    }
    open_ = false;
    atEnd_ = true;
    rowCache_.clear();
    rowCached_.clear();
}

void Query::close() {
    closeCursor();
    rowNumber_ = 0;
}

void Query::prepare() {
    if (!transaction_) throw Error(QStringLiteral("Consulta sem transação"));
    auto use = [this](size_t i) {
        if (i != 0)
            std::rotate(cache_.begin(), cache_.begin() + qsizetype(i), cache_.begin() + qsizetype(i) + 1);
        const Prepared& p = cache_.front();
        statement_ = p.statement;
        outMeta_ = p.outMeta;
        columns_ = p.columns;
        statementType_ = p.type;
        outBuffer_.assign(p.messageLength / 8 + 1, 0);
    };
    for (size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].sql == sql_) {
            use(i);
            return;
        }
    }
    IAttachment* att = transaction_->connection().attachment();
    ITransaction* tra = transaction_->ensureStarted();
    Status st;
    QByteArray text = utf8(sql_);
    IStatement* stmt = att->prepare(st(), tra, unsigned(text.size()), text.constData(), 3,
                                    IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    Prepared p;
    p.sql = sql_;
    p.statement = stmt;
    p.outMeta = stmt->getOutputMetadata(st());
    p.type = stmt->getType(st());
    if (st()->getState() & IStatus::STATE_ERRORS) {
        freePrepared(stmt, p.outMeta);
        st.check();
    }
    unsigned count = p.outMeta->getCount(st());
    p.columns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Column& c = p.columns[i];
        c.name = QString::fromUtf8(p.outMeta->getAlias(st(), i));
        if (c.name.isEmpty()) c.name = QString::fromUtf8(p.outMeta->getField(st(), i));
        c.type = p.outMeta->getType(st(), i) & ~1u;
        c.subType = p.outMeta->getSubType(st(), i);
        c.scale = p.outMeta->getScale(st(), i);
        c.length = p.outMeta->getLength(st(), i);
        c.charSet = p.outMeta->getCharSet(st(), i);
        c.offset = p.outMeta->getOffset(st(), i);
        c.nullOffset = p.outMeta->getNullOffset(st(), i);
    }
    p.messageLength = p.outMeta->getMessageLength(st());
    if (st()->getState() & IStatus::STATE_ERRORS) {
        freePrepared(stmt, p.outMeta);
        st.check();
    }
    if (cache_.size() >= kCacheSize) {
        freePrepared(cache_.back().statement, cache_.back().outMeta);
        cache_.pop_back();
    }
    cache_.insert(cache_.begin(), std::move(p));
    use(0);
}

void Query::buildInput(std::vector<std::uint64_t>& buffer, IMessageMetadata*& meta) {
    Status st;
    IMessageMetadata* declared = statement_->getInputMetadata(st());
    st.check();
    unsigned count = declared->getCount(st());
    if (int(count) != params_.size()) {
        declared->release();
        throw Error(QStringLiteral("Número de parâmetros incorreto: o comando espera %1 e recebeu %2")
                        .arg(count)
                        .arg(params_.size()));
    }
    if (count == 0) {
        meta = declared;
        buffer.assign(1, 0);
        return;
    }
    // Describe the message the way the values are held here; the server
    // converts each value to the type the statement expects.
    IMetadataBuilder* builder = declared->getBuilder(st());
    st.check();
    std::vector<QByteArray> bytes(count);
    std::vector<bool> isNull(count, false);
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = params_.at(int(i));
        unsigned declaredType = declared->getType(st(), i) & ~1u;
        if (!v.isValid() || v.isNull()) {
            isNull[i] = true;
            if (declaredType == SQL_NULL) {
                builder->setType(st(), i, SQL_VARYING);
                builder->setLength(st(), i, 1);
            }
            continue;
        }
        switch (v.typeId()) {
            case QMetaType::Bool:
                if (declaredType == SQL_BOOLEAN) {
                    builder->setType(st(), i, SQL_BOOLEAN);
                    builder->setLength(st(), i, 1);
                    break;
                }
                [[fallthrough]];
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                builder->setType(st(), i, SQL_INT64);
                builder->setLength(st(), i, 8);
                builder->setScale(st(), i, 0);
                builder->setSubType(st(), i, 0);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                builder->setType(st(), i, SQL_DOUBLE);
                builder->setLength(st(), i, 8);
                builder->setScale(st(), i, 0);
                builder->setSubType(st(), i, 0);
                break;
            case QMetaType::QDate:
                builder->setType(st(), i, SQL_TYPE_DATE);
                builder->setLength(st(), i, 4);
                builder->setScale(st(), i, 0);
                break;
            case QMetaType::QTime:
                builder->setType(st(), i, SQL_TYPE_TIME);
                builder->setLength(st(), i, 4);
                builder->setScale(st(), i, 0);
                break;
            case QMetaType::QDateTime:
                builder->setType(st(), i, SQL_TIMESTAMP);
                builder->setLength(st(), i, 8);
                builder->setScale(st(), i, 0);
                break;
            case QMetaType::QByteArray:
                bytes[i] = v.toByteArray();
                if (declaredType == SQL_BLOB) break;
                builder->setType(st(), i, SQL_VARYING);
                builder->setLength(st(), i, unsigned(std::max<qsizetype>(1, bytes[i].size())));
                builder->setCharSet(st(), i, kCsOctets);
                builder->setScale(st(), i, 0);
                break;
            default:
                bytes[i] = v.toString().toUtf8();
                if (declaredType == SQL_BLOB) break;
                builder->setType(st(), i, SQL_VARYING);
                builder->setLength(st(), i, unsigned(std::max<qsizetype>(1, bytes[i].size())));
                builder->setCharSet(st(), i, kCsUtf8);
                builder->setScale(st(), i, 0);
                builder->setSubType(st(), i, 0);
                break;
        }
        if (st()->getState() & IStatus::STATE_ERRORS) break;
    }
    declared->release();
    if (st()->getState() & IStatus::STATE_ERRORS) {
        builder->release();
        st.check();
    }
    meta = builder->getMetadata(st());
    builder->release();
    st.check();

    unsigned len = meta->getMessageLength(st());
    buffer.assign(len / 8 + 1, 0);
    auto* buf = reinterpret_cast<unsigned char*>(buffer.data());
    IAttachment* att = transaction_->connection().attachment();
    ITransaction* tra = transaction_->ensureStarted();
    try {
        for (unsigned i = 0; i < count; ++i) {
            unsigned off = meta->getOffset(st(), i);
            unsigned nullOff = meta->getNullOffset(st(), i);
            unsigned type = meta->getType(st(), i) & ~1u;
            st.check();
            writeAs<short>(buf + nullOff, isNull[i] ? -1 : 0);
            if (isNull[i]) continue;
            const QVariant& v = params_.at(int(i));
            unsigned char* p = buf + off;
            switch (type) {
                case SQL_BOOLEAN:
                    *p = v.toBool() ? 1 : 0;
                    break;
                case SQL_INT64:
                    writeAs<qint64>(p, v.toLongLong());
                    break;
                case SQL_DOUBLE:
                    writeAs<double>(p, v.toDouble());
                    break;
                case SQL_TYPE_DATE: {
                    QDate d = v.toDate();
                    writeAs<ISC_DATE>(
                        p, util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
                    break;
                }
                case SQL_TYPE_TIME: {
                    QTime t = v.toTime();
                    writeAs<ISC_TIME>(p, util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                            unsigned(t.second()), unsigned(t.msec()) * 10));
                    break;
                }
                case SQL_TIMESTAMP: {
                    QDateTime dt = v.toDateTime();
                    QDate d = dt.date();
                    QTime t = dt.time();
                    ISC_TIMESTAMP ts;
                    ts.timestamp_date =
                        util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
                    ts.timestamp_time = util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                           unsigned(t.second()), unsigned(t.msec()) * 10);
                    writeAs<ISC_TIMESTAMP>(p, ts);
                    break;
                }
                case SQL_BLOB:
                    writeAs<ISC_QUAD>(p, writeBlob(att, tra, bytes[i]));
                    break;
                case SQL_VARYING:
                    writeAs<unsigned short>(p, (unsigned short)bytes[i].size());
                    std::memcpy(p + 2, bytes[i].constData(), size_t(bytes[i].size()));
                    break;
                default:
                    break;
            }
        }
    } catch (...) {
        meta->release();
        meta = nullptr;
        throw;
    }
}

void Query::open() {
    closeCursor();
    rowNumber_ = 0;
    prepare();
    beforeExecute();
    ITransaction* tra = transaction_->ensureStarted();
    std::vector<std::uint64_t> inBuffer;
    IMessageMetadata* inMeta = nullptr;
    buildInput(inBuffer, inMeta);
    Status st;
    const unsigned type = statementType_;
    auto* in = reinterpret_cast<unsigned char*>(inBuffer.data());
    auto* out = reinterpret_cast<unsigned char*>(outBuffer_.data());
    if (isSelect(type)) {
        cursor_ = statement_->openCursor(st(), tra, inMeta, in, outMeta_, 0);
        inMeta->release();
        st.check();
        open_ = true;
        fetch();
        return;
    }
    // Procedures and statements with RETURNING give at most one row.
    statement_->execute(st(), tra, inMeta, in, columns_.empty() ? nullptr : outMeta_,
                        columns_.empty() ? nullptr : out);
    inMeta->release();
    st.check();
    open_ = true;
    atEnd_ = columns_.empty();
    rowNumber_ = atEnd_ ? 0 : 1;
    rowCache_.assign(columns_.size(), QVariant());
    rowCached_.assign(columns_.size(), false);
}

long Query::exec() {
    closeCursor();
    rowNumber_ = 0;
    prepare();
    beforeExecute();
    ITransaction* tra = transaction_->ensureStarted();
    std::vector<std::uint64_t> inBuffer;
    IMessageMetadata* inMeta = nullptr;
    buildInput(inBuffer, inMeta);
    Status st;
    const unsigned type = statementType_;
    auto* in = reinterpret_cast<unsigned char*>(inBuffer.data());
    auto* out = reinterpret_cast<unsigned char*>(outBuffer_.data());
    if (isSelect(type)) {
        IResultSet* rs = statement_->openCursor(st(), tra, inMeta, in, outMeta_, 0);
        inMeta->release();
        st.check();
        rs->close(st());
        if (st()->getState() & IStatus::STATE_ERRORS) rs->release();
        st.check();
        return -1;
    }
    statement_->execute(st(), tra, inMeta, in, columns_.empty() ? nullptr : outMeta_,
                        columns_.empty() ? nullptr : out);
    inMeta->release();
    st.check();
    long affected = -1;
    if (type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update ||
        type == isc_info_sql_stmt_delete) {
        affected = long(statement_->getAffectedRecords(st()));
        st.check();
    }
    return affected;
}

void Query::fetch() {
    rowCache_.assign(columns_.size(), QVariant());
    rowCached_.assign(columns_.size(), false);
    if (!cursor_) {
        atEnd_ = true;
        return;
    }
    Status st;
    int rc = cursor_->fetchNext(st(), reinterpret_cast<unsigned char*>(outBuffer_.data()));
    st.check();
    if (rc == IStatus::RESULT_OK) {
        atEnd_ = false;
        ++rowNumber_;
    } else {
        atEnd_ = true;
    }
}

void Query::next() {
    if (!open_ || atEnd_) return;
    if (!cursor_) {
        atEnd_ = true;
        return;
    }
    fetch();
}

int Query::columnIndex(const QString& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QVariant Query::value(const QString& column) const {
    int i = columnIndex(column);
    if (i < 0) throw Error(QStringLiteral("Campo '%1' não encontrado").arg(column));
    return value(i);
}

bool Query::isNull(const QString& column) const {
    return value(column).isNull();
}

QVariant Query::value(int i) const {
    if (!open_ || atEnd_ || i < 0 || size_t(i) >= columns_.size()) return QVariant();
    if (rowCached_[size_t(i)]) return rowCache_[size_t(i)];
    const Column& c = columns_[size_t(i)];
    const auto* buf = reinterpret_cast<const unsigned char*>(outBuffer_.data());
    QVariant result;
    if (readAs<short>(buf + c.nullOffset) == 0) {
        const unsigned char* p = buf + c.offset;
        switch (c.type) {
            case SQL_VARYING: {
                unsigned short len = readAs<unsigned short>(p);
                if (c.charSet == kCsOctets)
                    result = QByteArray(reinterpret_cast<const char*>(p + 2), len);
                else
                    result = decodeServerText(reinterpret_cast<const char*>(p + 2), len);
                break;
            }
            case SQL_TEXT: {
                if (c.charSet == kCsOctets) {
                    result = QByteArray(reinterpret_cast<const char*>(p), qsizetype(c.length));
                    break;
                }
                QString s = decodeServerText(reinterpret_cast<const char*>(p), c.length);
                unsigned perChar = c.charSet == kCsUtf8 ? 4 : c.charSet == kCsUnicodeFss ? 3 : 1;
                if (perChar > 1 && c.charSet != kCsNone) s.truncate(qsizetype(c.length / perChar));
                result = s;
                break;
            }
            case SQL_SHORT:
                result = scaled(readAs<short>(p), c.scale, false);
                break;
            case SQL_LONG:
                result = scaled(readAs<ISC_LONG>(p), c.scale, false);
                break;
            case SQL_INT64:
                result = scaled(readAs<ISC_INT64>(p), c.scale, true);
                break;
            case SQL_FLOAT:
                result = double(readAs<float>(p));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                result = readAs<double>(p);
                break;
            case SQL_BOOLEAN:
                result = bool(*p);
                break;
            case SQL_TYPE_DATE: {
                unsigned y, m, d;
                util()->decodeDate(readAs<ISC_DATE>(p), &y, &m, &d);
                result = QDate(int(y), int(m), int(d));
                break;
            }
            case SQL_TYPE_TIME: {
                unsigned h, mi, s, f;
                util()->decodeTime(readAs<ISC_TIME>(p), &h, &mi, &s, &f);
                result = QTime(int(h), int(mi), int(s), int(f / 10));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts = readAs<ISC_TIMESTAMP>(p);
                unsigned y, m, d, h, mi, s, f;
                util()->decodeDate(ts.timestamp_date, &y, &m, &d);
                util()->decodeTime(ts.timestamp_time, &h, &mi, &s, &f);
                result =
                    QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(f / 10)));
                break;
            }
            case SQL_BLOB: {
                QByteArray data = readBlob(transaction_->connection().attachment(),
                                           transaction_->ensureStarted(), readAs<ISC_QUAD>(p));
                if (c.subType == 1)
                    result = decodeServerText(data.constData(), size_t(data.size()));
                else
                    result = data;
                break;
            }
            default:
                throw Error(
                    QStringLiteral("Tipo de campo não suportado (%1) em '%2'").arg(c.type).arg(c.name));
        }
    }
    rowCache_[size_t(i)] = result;
    rowCached_[size_t(i)] = true;
    return result;
}

QString valueToText(const QVariant& v, const QString& dateFormat, const QString& timeFormat) {
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(dateFormat);
        case QMetaType::QTime:
            return v.toTime().toString(timeFormat);
        case QMetaType::QDateTime: {
            QDateTime dt = v.toDateTime();
            QString s = dt.date().toString(dateFormat);
            if (dt.time() != QTime(0, 0)) s += QLatin1Char(' ') + dt.time().toString(timeFormat);
            return s;
        }
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        default:
            return v.toString();
    }
}

void shutdown() {
    Status st;
    dispatcher()->shutdown(st(), 0, fb_shutrsn_app_stopped);
}

}  // namespace platform::db
