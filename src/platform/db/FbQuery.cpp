/*
 * Runs SQL statements against a Firebird database through its object interface and turns result
 * rows into Qt values. A Query registers with its Transaction and prepares its text when it first
 * runs. It keeps a small cache of prepared statements, ordered from most to least recently used
 * and keyed by exact SQL text, so repeating a text reuses its statement. Every run goes through
 * startExecution: close any cursor, prepare, let DDL thin the cache, then build an input message
 * from params_. Output rows land in outBuffer_, laid out by columns_; value and rawBytes decode
 * one column on demand, and value caches what it decodes until the next fetch.
 */
#include <firebird/Interface.h>

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/db/FbClient.h"
#include "platform/db/FbDatabase.h"
#include "platform/text/Codepage.h"

using namespace Firebird;

namespace platform::db {

using namespace client;

// --------------------------------------------------------------------- Query

Query::Query(Transaction& transaction) : transaction_(&transaction) {
    // Registration lets the transaction reach this query; the destructor undoes it when
    // transaction_ is still non-null.
    transaction_->addQuery(this);
}

Query::~Query() {
    // The cursor is closed first because it was opened from one of the cached statements that
    // releaseStatement frees next.
    closeCursor();
    releaseStatement();
    if (transaction_) transaction_->removeQuery(this);
}

void Query::setSql(const QString& sql) {
    // Changing the text closes the current result and drops bound parameters but keeps the cache,
    // where prepare looks the new text up on the next run.
    close();
    sql_ = sql;
    params_.clear();
}

namespace {

// free releases the interface when it succeeds; when it reports an error, release drops the local
// reference without a server call.
void freePrepared(IStatement* statement, IMessageMetadata* meta) {
    if (meta) meta->release();
    if (statement) {
        Status st;
        statement->free(st());
        if (st()->getState() & IStatus::STATE_ERRORS) statement->release();
    }
}

}  // namespace

// Frees every cached statement and forgets the current one, so prepare must run again before any
// execution.
void Query::releaseStatement() {
    for (Prepared& p : cache_) freePrepared(p.statement, p.outMeta);
    cache_.clear();
    statement_ = nullptr;
    outMeta_ = nullptr;
    columns_.clear();
}

// Frees cached statements that are not in use; if nothing is kept, the current-statement fields
// are cleared as well, so no stale pointer remains.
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

// Unlike closeCursor and releaseStatement, this only calls release, so no close or free request
// goes to the server; then close resets the row state.
void Query::abandon() {
    if (cursor_) {
        cursor_->release();
        cursor_ = nullptr;
    }
    for (Prepared& p : cache_) {
        if (p.outMeta) p.outMeta->release();
        if (p.statement) p.statement->release();
    }
    cache_.clear();
    statement_ = nullptr;
    outMeta_ = nullptr;
    columns_.clear();
    close();
}

void Query::beforeExecute() {
    // Only DDL does anything here: the connection is asked to forget prepared statements, with
    // this query passed in, and this query frees every cached statement except the one about to
    // run.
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
    // If close fails, release drops the cursor without a server call. rowNumber_ is left alone
    // here; close resets it.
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
    // Makes statement_ the prepared form of sql_, taken from the cache when the exact text is
    // there, or else prepared with SQL dialect 3, with its output columns read into Column
    // entries.
    if (!transaction_) throw Error(QStringLiteral("Consulta sem transação"));
    // Moves entry i to the front and copies its fields into the current-statement members.
    // outBuffer_ is sized in 8-byte words plus one: a 20-byte message gives 20/8+1 = 3 words (24
    // bytes), and a 16-byte one also gives 3.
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
        // Lookup is by exact text, so a change only in spacing or case prepares a new statement.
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
    // Both metadata calls share one status; if either failed, the statement is freed before check
    // throws, so a failed prepare leaves nothing behind.
    if (st()->getState() & IStatus::STATE_ERRORS) {
        freePrepared(stmt, p.outMeta);
        st.check();
    }
    unsigned count = p.outMeta->getCount(st());
    p.columns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Column& c = p.columns[i];
        // The alias is preferred, falling back to the field name when empty; columnIndex looks
        // columns up by this name.
        c.name = QString::fromUtf8(p.outMeta->getAlias(st(), i));
        if (c.name.isEmpty()) c.name = QString::fromUtf8(p.outMeta->getField(st(), i));
        // The low bit of a type code only marks a nullable column; clearing it lets later switches
        // compare against the plain SQL_ constants.
        c.type = p.outMeta->getType(st(), i) & ~1u;
        c.subType = p.outMeta->getSubType(st(), i);
        c.scale = p.outMeta->getScale(st(), i);
        c.length = p.outMeta->getLength(st(), i);
        c.charSet = p.outMeta->getCharSet(st(), i);
        c.offset = p.outMeta->getOffset(st(), i);
        c.nullOffset = p.outMeta->getNullOffset(st(), i);
    }
    p.messageLength = p.outMeta->getMessageLength(st());
    // The per-column getters share st as well, so one check after getMessageLength covers all of
    // them.
    if (st()->getState() & IStatus::STATE_ERRORS) {
        freePrepared(stmt, p.outMeta);
        st.check();
    }
    // When the cache is full, the least recently used statement at the back is freed before the
    // new one goes in at the front.
    if (cache_.size() >= kCacheSize) {
        freePrepared(cache_.back().statement, cache_.back().outMeta);
        cache_.pop_back();
    }
    cache_.insert(cache_.begin(), std::move(p));
    use(0);
}

// Builds the input message for params_ in order: it checks the count against the statement's
// inputs, describes each parameter by the Qt type it holds rather than the declared type, then
// writes the values. On return meta is owned by the caller; if a write fails, meta is released and
// set to null before the exception goes on.
void Query::buildInput(std::vector<std::uint64_t>& buffer, IMessageMetadata*& meta) {
    Status st;
    IMessageMetadata* declared = statement_->getInputMetadata(st());
    st.check();
    unsigned count = declared->getCount(st());
    // A mismatch throws before anything is built: a statement with 3 placeholders and 2 bound
    // values fails here.
    if (int(count) != params_.size()) {
        declared->release();
        throw Error(QStringLiteral("Número de parâmetros incorreto: o comando espera %1 e recebeu %2")
                        .arg(count)
                        .arg(params_.size()));
    }
    // With no parameters the declared metadata itself is handed out, and buffer gets one zero word
    // so its data pointer is valid.
    if (count == 0) {
        meta = declared;
        buffer.assign(1, 0);
        return;
    }
    // Describe the message the way the values are held here; the server
    // converts each value to the type the statement expects.
    IMetadataBuilder* builder = declared->getBuilder(st());
    st.check();
    // The type of parameter i: a character set for texts; scale (and
    // subtype) zero where the type has them.
    enum class Tail { None, Scale, ScaleAndSubType };
    auto describe = [&](unsigned i, unsigned type, unsigned length, Tail tail,
                        std::optional<unsigned> charSet = std::nullopt) {
        builder->setType(st(), i, type);
        builder->setLength(st(), i, length);
        if (charSet) builder->setCharSet(st(), i, *charSet);
        if (tail != Tail::None) builder->setScale(st(), i, 0);
        if (tail == Tail::ScaleAndSubType) builder->setSubType(st(), i, 0);
    };
    std::vector<QByteArray> bytes(count);
    std::vector<bool> isNull(count, false);
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = params_.at(int(i));
        unsigned declaredType = declared->getType(st(), i) & ~1u;
        // A null keeps its declared type, since only the null flag is written; a declared type of
        // SQL_NULL is replaced by a one-byte VARYING so the field has a concrete type.
        if (!v.isValid() || v.isNull()) {
            isNull[i] = true;
            if (declaredType == SQL_NULL) describe(i, SQL_VARYING, 1, Tail::None);
            continue;
        }
        switch (v.typeId()) {
            // A bool is sent as BOOLEAN only when the statement declares one; otherwise it falls
            // through and goes as the integer 0 or 1.
            case QMetaType::Bool:
                if (declaredType == SQL_BOOLEAN) {
                    describe(i, SQL_BOOLEAN, 1, Tail::None);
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
                // Every integer width is sent as INT64 with scale 0, leaving conversion to the
                // declared type, scaled numerics included, to the server.
                describe(i, SQL_INT64, 8, Tail::ScaleAndSubType);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                describe(i, SQL_DOUBLE, 8, Tail::ScaleAndSubType);
                break;
            case QMetaType::QDate:
                describe(i, SQL_TYPE_DATE, 4, Tail::Scale);
                break;
            case QMetaType::QTime:
                describe(i, SQL_TYPE_TIME, 4, Tail::Scale);
                break;
            case QMetaType::QDateTime:
                describe(i, SQL_TIMESTAMP, 8, Tail::Scale);
                break;
            case QMetaType::QByteArray:
                // When the statement declares a BLOB, the declared type is kept and the bytes are
                // later written into a new blob; otherwise OCTETS sends them without text
                // conversion.
                bytes[i] = v.toByteArray();
                if (declaredType == SQL_BLOB) break;
                // The length is at least 1, so an empty value still gets a field; its written
                // length prefix of 0 marks it empty.
                describe(i, SQL_VARYING, unsigned(std::max<qsizetype>(1, bytes[i].size())), Tail::Scale,
                         kCsOctets);
                break;
            default:
                // Any other type is sent as its string in UTF-8: the QString "ação" gives 6 bytes
                // and a VARYING of length 6.
                bytes[i] = v.toString().toUtf8();
                if (declaredType == SQL_BLOB) break;
                describe(i, SQL_VARYING, unsigned(std::max<qsizetype>(1, bytes[i].size())),
                         Tail::ScaleAndSubType, kCsUtf8);
                break;
        }
        // After the first failed builder call the loop stops; the error is thrown below once the
        // builder is released.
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

    // Offsets and types come from the built metadata, not the declared one, because they may
    // differ. The 64-bit word vector gives the message an 8-byte aligned start.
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
            // The null indicator is a short: -1 for null, 0 for a value.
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
                    // The date and time parts are taken as the QDateTime holds them and encoded
                    // separately, with no time zone conversion here.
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
                    // For a BLOB-declared parameter the bytes go into a new blob in this
                    // transaction, and the field holds the blob id that writeBlob returns.
                    writeAs<ISC_QUAD>(p, writeBlob(att, tra, bytes[i]));
                    break;
                case SQL_VARYING:
                    // VARYING is a two-byte length and then the bytes; the field was described
                    // with exactly this length, or 1 when empty.
                    writeAs<unsigned short>(p, (unsigned short)bytes[i].size());
                    std::memcpy(p + 2, bytes[i].constData(), size_t(bytes[i].size()));
                    break;
                default:
                    break;
            }
        }
    } catch (...) {
        // Releasing and nulling meta keeps the caller from using or releasing it again after the
        // exception.
        meta->release();
        meta = nullptr;
        throw;
    }
}

ITransaction* Query::startExecution(std::vector<std::uint64_t>& inBuffer, IMessageMetadata*& inMeta) {
    // Order matters: the old cursor closes before prepare can rotate or free cache entries, and
    // beforeExecute follows prepare because it reads the new statement's type.
    closeCursor();
    rowNumber_ = 0;
    prepare();
    beforeExecute();
    ITransaction* tra = transaction_->ensureStarted();
    buildInput(inBuffer, inMeta);
    return tra;
}

namespace {

// Each thread keeps the text of the last statement it opened or executed; it is set before the
// run, so it is still there when the run throws.
thread_local QString t_lastStatement;

}  // namespace

QString lastStatement() {
    return t_lastStatement;
}

// A failure of a statement carries the statement's text.
template <typename Run>
auto Query::running(Run&& run) -> decltype(run()) {
    try {
        // Only Error exceptions get the statement text attached; other exceptions pass through
        // unchanged.
        return run();
    } catch (Error& e) {
        e.setStatement(sql_);
        throw;
    }
}

void Query::open() {
    t_lastStatement = sql_;
    running([this] { openNow(); });
}

long Query::exec() {
    t_lastStatement = sql_;
    return running([this] { return execNow(); });
}

// For a SELECT the server cursor stays open and the first row is fetched at once, so after open
// the query is either on row 1 or at the end. Other statements run once, and any output row is
// written straight into outBuffer_.
void Query::openNow() {
    std::vector<std::uint64_t> inBuffer;
    IMessageMetadata* inMeta = nullptr;
    ITransaction* tra = startExecution(inBuffer, inMeta);
    Status st;
    const unsigned type = statementType_;
    auto* in = reinterpret_cast<unsigned char*>(inBuffer.data());
    auto* out = reinterpret_cast<unsigned char*>(outBuffer_.data());
    if (isSelect(type)) {
        cursor_ = statement_->openCursor(st(), tra, inMeta, in, outMeta_, 0);
        // The input metadata is released before check, so an error does not leak it.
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
    // With no output columns there is no row: atEnd_ is true and rowNumber_ is 0.
    atEnd_ = columns_.empty();
    rowNumber_ = atEnd_ ? 0 : 1;
    // The per-row cache is reset here because fetch, which normally does this, is not called.
    rowCache_.assign(columns_.size(), QVariant());
    rowCached_.assign(columns_.size(), false);
}

// Runs a statement without keeping rows and returns the affected row count, or -1 when none is
// reported. A SELECT is opened and closed at once, so it only proves the query runs.
long Query::execNow() {
    std::vector<std::uint64_t> inBuffer;
    IMessageMetadata* inMeta = nullptr;
    ITransaction* tra = startExecution(inBuffer, inMeta);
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
    // Only INSERT, UPDATE and DELETE report a count: an UPDATE matching 5 rows returns 5, while a
    // procedure call returns -1.
    if (type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update ||
        type == isc_info_sql_stmt_delete) {
        affected = long(statement_->getAffectedRecords(st()));
        st.check();
    }
    return affected;
}

// The per-row cache is cleared first, so value decodes the new row. rowNumber_ counts fetched
// rows, and any result other than RESULT_OK ends the data.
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
    // Does nothing at the end or when not open. A non-SELECT result has no cursor, so its single
    // row is consumed and the query moves to the end.
    if (!open_ || atEnd_) return;
    if (!cursor_) {
        atEnd_ = true;
        return;
    }
    running([this] { fetch(); });
}

// Case-insensitive linear search: with duplicate names the first column wins, and -1 means not
// found.
int Query::columnIndex(const QString& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QVariant Query::value(const QString& column) const {
    int i = columnIndex(column);
    // An unknown name throws rather than returning null, so a misspelt column cannot pass for a
    // NULL value.
    if (i < 0) throw Error(QStringLiteral("Campo '%1' não encontrado").arg(column));
    return value(i);
}

bool Query::isNull(const QString& column) const {
    // Goes through value, so testing a BLOB column reads the whole blob.
    return value(column).isNull();
}

namespace {

// The bytes of a UTF-8 text cut anywhere, without a character cut in half at the end.
void dropPartialCharacter(QByteArray& text) {
    qsizetype lead = text.size() - 1;
    // Continuation bytes (10xxxxxx) back to the character's first byte, at most three.
    while (lead >= 0 && text.size() - lead <= 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    // The text is empty or made only of continuation bytes, so there is no lead byte to judge.
    if (lead < 0) return;
    const auto b = static_cast<unsigned char>(text[lead]);
    // The lead byte gives the character's length, and a stray or invalid byte counts as 1, so
    // nothing is cut. Example: text ending in E2 82 has its lead at E2, length 3, only 2 bytes
    // present, so both are cut.
    const qsizetype length = b < 0x80             ? 1
                             : (b & 0xE0) == 0xC0 ? 2
                             : (b & 0xF0) == 0xE0 ? 3
                             : (b & 0xF8) == 0xF0 ? 4
                                                  : 1;
    if (text.size() - lead < length) text.truncate(lead);
}

}  // namespace

// Returns a column's stored bytes without text decoding, up to maxBytes (a negative value means no
// limit); *whole tells whether the value came back complete. No row, a bad index or NULL give an
// empty array with whole true.
QByteArray Query::rawBytes(int i, qsizetype maxBytes, bool* whole) const {
    if (whole) *whole = true;
    if (!open_ || atEnd_ || i < 0 || size_t(i) >= columns_.size()) return {};
    const Column& c = columns_[size_t(i)];
    const auto* buf = reinterpret_cast<const unsigned char*>(outBuffer_.data());
    if (readAs<short>(buf + c.nullOffset) != 0) return {};
    const unsigned char* p = buf + c.offset;
    QByteArray out;
    bool all = true;
    switch (c.type) {
        case SQL_BLOB:
            out = readBlobHead(transaction_->connection().attachment(), transaction_->ensureStarted(),
                               readAs<ISC_QUAD>(p), maxBytes, &all);
            break;
        case SQL_VARYING:
            out = QByteArray(reinterpret_cast<const char*>(p + 2), readAs<unsigned short>(p));
            break;
        case SQL_TEXT:
            // CHAR keeps its full declared byte length, trailing padding included.
            out = QByteArray(reinterpret_cast<const char*>(p), qsizetype(c.length));
            break;
        default:
            // Types that are neither text nor blob are formatted through value and valueToText
            // with fixed date and time formats.
            out = valueToText(value(i), QStringLiteral("dd/MM/yyyy"), QStringLiteral("hh:mm:ss")).toUtf8();
            break;
    }
    if (maxBytes >= 0 && out.size() > maxBytes) {
        out.truncate(maxBytes);
        all = false;
    }
    // After a cut, a partial character is dropped unless the data is binary (OCTETS, or a blob not
    // of subtype 1, the only subtype value decodes as text). With maxBytes 5, "abcdé" (6 bytes)
    // keeps "abcd".
    if (!all && c.charSet != kCsOctets && !(c.type == SQL_BLOB && c.subType != 1)) dropPartialCharacter(out);
    if (whole) *whole = all;
    return out;
}

// Decodes column i of the current row once per row: the result, NULL included, is cached until the
// next fetch or close. No current row or a bad index give an invalid QVariant, and so does a NULL
// column.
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
                // OCTETS data stays as bytes; any other character set goes through
                // decodeServerText.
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
                // A CHAR is padded to its byte length, which for multi-byte sets is characters
                // times bytes per character. CHAR(5) in UTF8 is 20 bytes, so "ab" decodes as "ab"
                // plus 18 spaces and is cut back to 5 characters.
                unsigned perChar = c.charSet == kCsUtf8 ? 4 : c.charSet == kCsUnicodeFss ? 3 : 1;
                if (perChar > 1 && c.charSet != kCsNone) s.truncate(qsizetype(c.length / perChar));
                result = s;
                break;
            }
            case SQL_SHORT:
                // scaled receives the stored integer and the column scale: a stored 12345 with
                // scale -2 represents 123.45.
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
                // Dividing the 1/10000 s fraction by 10 gives milliseconds and drops the last
                // digit: 12345 becomes 1234 ms.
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
                // The whole blob is read on each row's first access; subtype 1 is decoded as text,
                // and any other subtype stays as bytes.
                QByteArray data = readBlob(transaction_->connection().attachment(),
                                           transaction_->ensureStarted(), readAs<ISC_QUAD>(p));
                if (c.subType == 1)
                    result = decodeServerText(data.constData(), size_t(data.size()));
                else
                    result = data;
                break;
            }
            default:
                // Nothing is cached for an unsupported type, so every later call throws again.
                throw Error(
                    QStringLiteral("Tipo de campo não suportado (%1) em '%2'").arg(c.type).arg(c.name));
        }
    }
    rowCache_[size_t(i)] = result;
    rowCached_[size_t(i)] = true;
    return result;
}

// Formats a value for display: null or invalid gives an empty string, and a QDateTime at exactly
// midnight shows only its date. Doubles keep up to 15 significant digits, so 0.1 prints as 0.1.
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

// Returns false and leaves the client library running when waitForBackground(3000) fails.
// Otherwise it shuts the dispatcher down and returns true without checking that call's status.
bool shutdown() {
    // A thread still waiting on a server that does not answer holds the
    // client library, which would wait for it without end.
    if (!waitForBackground(3000)) return false;
    Status st;
    dispatcher()->shutdown(st(), 0, fb_shutrsn_app_stopped);
    return true;
}

}  // namespace platform::db
