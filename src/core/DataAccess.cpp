/*
 * Implements the data-access helpers on the newest DataModule: its shared queries, queries owned
 * by Rows objects, and the shared work transaction. A read made outside any guard starts a
 * read-only "loose look-up" on the work transaction and posts a queued call that commits it once
 * control returns to the event loop. A change first ends such a loose look-up, and throws when a
 * guarded look-up holds the transaction. Generator values are drawn on their own query and
 * transaction, committed straight after the read. Typed screen text is also turned into statement
 * values here.
 */
#include "core/DataAccess.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "core/AppInfo.h"
#include "core/InstallationKey.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "platform/secrets/Secrets.h"

namespace core {

namespace {

DataModule& dm() {
    DataModule* d = DataModule::instance();
    // Every helper goes through this, so a missing data module surfaces as a database error the
    // callers already catch.
    if (!d) throw platform::db::Error(QStringLiteral("Módulo de dados não criado"));
    return *d;
}

// Ends a look-up that OpenQuery started outside any scope, once nobody holds it.
void endLooseLookup() {
    DataModule* d = DataModule::instance();
    if (!d) return;
    platform::db::Transaction& t = d->workTransaction;
    // Only an unguarded read-only transaction is ended; one a Lookup or WorkTransaction has taken
    // over, or a change started since, is left alone. Errors are swallowed because this runs from
    // the event loop, with no caller to receive them.
    if (!t.active() || !t.readOnly() || t.guarded()) return;
    try {
        t.commit();
    } catch (const platform::db::Error&) {
        try {
            if (t.active()) t.rollback();
        } catch (const platform::db::Error&) {
        }
    }
}

// A read outside any scope runs in a read-only look-up of its own that ends
// when control returns to the event loop (or when a change starts).
void startLooseLookup(platform::db::Transaction& t) {
    // An active transaction (a guard's, or an earlier loose look-up) is joined, and no second
    // queued end is posted.
    if (t.active()) return;
    t.start(platform::db::Access::ReadOnly);
    // Without an application object nothing ends the look-up later; it lasts until a change or a
    // guard ends it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { endLooseLookup(); }, Qt::QueuedConnection);
}

// A change cannot run in a read-only look-up: one nobody holds is ended first.
void leaveLooseLookup(platform::db::Transaction& t) {
    if (!t.active() || !t.readOnly()) return;
    // A guarded read-only transaction belongs to a Lookup scope, so a change inside it is refused
    // instead of committing the scope's read from under it.
    if (t.guarded())
        throw platform::db::Error(
            QStringLiteral("Alteração iniciada dentro de uma consulta (transação %1)").arg(t.name()));
    t.commit();
}

void run(platform::db::Query& q, const QString& sql, const QVariantList& params, bool select) {
    // Closing first releases the shared query's previous result before it is reused.
    q.close();
    q.setSql(sql);
    q.setParams(params);
    if (select)
        q.open();
    else {
        q.exec();
        // Statements without rows are closed right away, so the shared query holds nothing
        // afterwards.
        q.close();
    }
}

}  // namespace

WorkTransaction::WorkTransaction() : guard_(dm().workTransaction) {}

WorkTransaction::~WorkTransaction() = default;

void WorkTransaction::commit() {
    guard_.commit();
}

void WorkTransaction::rollback() {
    guard_.rollback();
}

Lookup::Lookup() : guard_(dm().workTransaction) {}

QString LastStatement() {
    return platform::db::lastStatement();
}

void OpenQuery(SharedQuery q, const QString& sql, const QVariantList& params) {
    WriteTrace(sql);
    // query() maps the SharedQuery value to the module's member, with Query1 as the default.
    platform::db::Query& query = dm().query(q);
    // The loose look-up is started on the query's own transaction, which is workTransaction for
    // all five shared queries.
    startLooseLookup(query.transaction());
    run(query, sql, params, true);
}

void ExecStatement(const QString& sql, const QVariantList& params) {
    WriteTrace(sql);
    platform::db::Query& query = dm().Query1;
    leaveLooseLookup(query.transaction());
    run(query, sql, params, false);
}

void ExecLogStatement(const QString& sql, const QVariantList& params) {
    // Bypasses both the trace and the loose look-up handling, because eventLogQuery runs in the
    // event log's own transaction.
    run(dm().eventLogQuery, sql, params, false);
}

QVariant FieldValue(SharedQuery q, const QString& column) {
    return dm().query(q).value(column);
}

QString FieldText(SharedQuery q, const QString& column) {
    // Uses the short date and long time formats in force at the call, so useDayFirstDates changes
    // the text.
    return platform::db::valueToText(FieldValue(q, column), shortDateFormat(), longTimeFormat());
}

void NextRow(SharedQuery q) {
    dm().query(q).next();
}

bool AtEnd(SharedQuery q) {
    return dm().query(q).atEnd();
}

bool IsEmpty(SharedQuery q) {
    return dm().query(q).isEmpty();
}

Rows::Rows(const QString& sql, const QVariantList& params) {
    WriteTrace(sql);
    platform::db::Transaction& t = dm().workTransaction;
    startLooseLookup(t);
    // Each Rows object owns its query on the work transaction, freed with the object, so the
    // shared queries are not touched.
    query_ = std::make_unique<platform::db::Query>(t);
    run(*query_, sql, params, true);
}

Rows::~Rows() = default;

bool Rows::atEnd() const {
    return query_->atEnd();
}

bool Rows::isEmpty() const {
    return query_->isEmpty();
}

void Rows::next() {
    query_->next();
}

QVariant Rows::value(const QString& column) const {
    return query_->value(column);
}

QString Rows::text(const QString& column) const {
    return platform::db::valueToText(query_->value(column), shortDateFormat(), longTimeFormat());
}

QVariantMap Rows::row(const QStringList& columns) const {
    QVariantMap out;
    // Keyed by the names given; a name listed twice gives one entry.
    for (const QString& c : columns) out.insert(c, query_->value(c));
    return out;
}

long Exec(const QString& sql, const QVariantList& params) {
    WriteTrace(sql);
    platform::db::Transaction& t = dm().workTransaction;
    // Like ExecStatement, it ends an unguarded loose look-up and throws inside a Lookup.
    leaveLooseLookup(t);
    platform::db::Query q(t);
    q.setSql(sql);
    q.setParams(params);
    const long touched = q.exec();
    q.close();
    return touched;
}

void SetWorkTransaction(bool active) {
    platform::db::Transaction& t = dm().workTransaction;
    if (active) {
        leaveLooseLookup(t);
        // Joins a transaction that is already active; after a loose look-up has been committed, it
        // starts a fresh read-write one.
        if (!t.active()) t.start(platform::db::Access::ReadWrite);
    } else if (t.active()) {
        // With nothing active, false does nothing.
        t.rollback();
    }
}

void CommitWork() {
    platform::db::Transaction& t = dm().workTransaction;
    if (t.active()) t.commit();
}

void RollbackWork() {
    platform::db::Transaction& t = dm().workTransaction;
    if (t.active()) t.rollback();
}

void KeepAlive(QObject* context, std::function<void(std::optional<platform::db::Error>)> done) {
    DataModule* d = DataModule::instance();
    if (!d || !d->connection.isOpen()) {
        // Even without a connection, done is called through the queue and never from inside
        // KeepAlive.
        QMetaObject::invokeMethod(
            context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // The probe is given the same deadline that the connection start uses.
    d->connection.probe(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"), d->responseDeadlineMs(),
                        context, [done](std::optional<platform::db::Error> failure) {
                            DataModule* dm = DataModule::instance();
                            // Not answering: nothing more is asked of that attachment.
                            if (failure && failure->hasCode(platform::db::kNoAnswer) && dm)
                                dm->connection.abandon();
                            done(std::move(failure));
                        });
}

QVariant IdValue(const QString& text) {
    bool ok = false;
    // " 42 " gives 42; "4a" and "" give NULL.
    const qlonglong id = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

QString NextFreeCode(const QString& generator, const QString& table, const QString& column) {
    // Table and column are spliced into the statement text rather than bound, so they are held to
    // plain identifiers.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!ident.match(table).hasMatch() || !ident.match(column).hasMatch())
        throw platform::db::Error(QStringLiteral("Nome de tabela inválido: %1.%2").arg(table, column));
    const QString probe = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, column);
    // Each draw advances the generator for good, so codes found already in use are skipped and
    // never given back.
    for (;;) {
        const QString code = NextGeneratorValue(generator);
        OpenQuery(QProcura, probe, {code.toLongLong()});
        const bool used = !AtEnd(QProcura);
        // Closed so that QProcura holds no rows once the free code is returned.
        dm().query(QProcura).close();
        if (!used) return code;
    }
}

QString NextGeneratorValue(const QString& generator) {
    // A generator's name is an identifier of ours, never user input; refuse anything else.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!ident.match(generator).hasMatch())
        throw platform::db::Error(QStringLiteral("Nome de gerador inválido: %1").arg(generator));
    platform::db::Query& q = dm().generatorQuery;
    platform::db::Transaction& t = q.transaction();
    const QString sql = QStringLiteral("SELECT GEN_ID(%1, 1) AS CODIGO FROM RDB$DATABASE").arg(generator);
    // The transaction ends with the read: a generator's step stands anyway,
    // and a transaction left running would hold back the server.
    try {
        q.close();
        q.setSql(sql);
        q.open();
        QString v = q.value(QStringLiteral("CODIGO")).toString();
        q.close();
        // Committed even when the caller later rolls back its work, so the drawn value is never
        // reused.
        if (t.active()) t.commit();
        return v;
    } catch (const platform::db::Error&) {
        try {
            if (t.active()) t.rollback();
        } catch (const platform::db::Error&) {
        }
        // Any rollback error is dropped so that the original error reaches the caller.
        throw;
    }
}

QString ReadParameter(const QString& key) {
    const QString upper = key.toUpper();
    QString value;
    {
        // The scope ends before decryption and tracing; the value is copied out inside it.
        Lookup look;
        OpenQuery(Query1, QStringLiteral("SELECT VALOR FROM TAB_PARAMETROS WHERE CHAVE = ?"), {upper});
        value = AtEnd(Query1) ? QString() : FieldText(Query1, QStringLiteral("VALOR"));
    }
    const bool secret = upper == QLatin1String("SMTP_PASSWORD");
    // A protected SMTP_PASSWORD is revealed, and is left empty when it cannot be revealed.
    if (secret && platform::secrets::isProtected(value)) value = RevealSecret(value).value_or(QString());
    // The configuration screen stores an emptied text as the word NULL.
    if (value == QLatin1String("NULL")) value.clear();
    // Secrets are traced as empty; the key is traced as the caller wrote it, not upper-cased.
    WriteTraceValue(key, secret ? QString() : value);
    return value;
}

QVariant SqlDate(const QString& typed) {
    // The blank mask counts as no date and gives NULL.
    if (typed.isEmpty() || typed == emptyDateMask()) return QVariant();
    auto d = parseDate(typed);
    if (!d) throw platform::db::Error(QStringLiteral("'%1' não é uma data válida").arg(typed));
    return *d;
}

QVariant SqlDateTime(const QString& typed) {
    // The blank form of the date-and-time mask, which also gives NULL.
    static const QString emptyDateTime = QStringLiteral("  /  /       :  ");
    if (typed.isEmpty() || typed == emptyDateMask() || typed == emptyDateTime) return QVariant();
    const QString t = typed.trimmed();
    // Splits at the first space: "dd/mm/yyyy 14:30" gives the date part and the time "14:30".
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    const QString datePart = space < 0 ? t : t.left(space);
    const QString timePart = space < 0 ? QString() : t.mid(space + 1).trimmed();
    auto d = parseDate(datePart);
    // Without a time part the value is midnight.
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
        // "9:05:07" matches H:mm:ss; "14:30" fails it and matches H:mm.
        if (!time.isValid()) time = QTime::fromString(timePart, QStringLiteral("H:mm"));
    }
    if (!d || !time.isValid())
        throw platform::db::Error(QStringLiteral("'%1' não é uma data e hora válida").arg(typed));
    return QDateTime(*d, time);
}

QVariant SqlValue(const QString& typed, int kind, const QString& defaultValue) {
    // Only kind 4 trims the text; other kinds keep spaces.
    QString t = kind == 4 ? typed.trimmed() : typed;
    if (t.isEmpty()) {
        // A "null" default in any case gives NULL. Any other default replaces the empty input and
        // keeps its quotes.
        if (defaultValue.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return QVariant();
        t = defaultValue;
    } else {
        // Typed text loses its single quotes: "D'Ávila" becomes "DÁvila".
        t = ReplaceAll(t, QStringLiteral("'"), QString());
    }
    if (kind == 0) {
        bool ok = false;
        qlonglong n = t.trimmed().toLongLong(&ok);
        if (ok) return n;
        double d = t.trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return t;
}

}  // namespace core
