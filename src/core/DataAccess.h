#pragma once
// Data-access helpers around the data module's shared queries and the shared
// work transaction workTransaction. Every statement that goes through
// OpenQuery and ExecStatement is written to the trace log before it runs (its
// text with parameter markers; bound values are not written). Database errors
// reach the caller as platform::db::Error.
//
// Nothing keeps workTransaction running between user actions: every other
// workstation shares the server, and a transaction left running holds back
// its garbage collection. Work comes in two shapes.
//
// A look-up reads inside a Lookup scope. The scope starts workTransaction
// read-only (or joins what already runs in it) and ends it when it goes out
// of scope, so the rows are read, and copied into the screen, inside it:
//
//     {
//         Lookup look;
//         OpenQuery(Query1, "SELECT ID, NOME FROM X WHERE ID_EMPRESA = ?", {company});
//         for (; !AtEnd(Query1); NextRow(Query1)) model.append(...FieldText(Query1, "NOME")...);
//     }   // the transaction ends here; Query1 holds nothing any more
//
// A change runs inside a WorkTransaction, which starts workTransaction
// read-write and rolls it back when it goes out of scope without commit()
// (an error thrown by a statement therefore undoes the whole change):
//
//     try {
//         WorkTransaction tx;
//         OpenQuery(Query1, "SELECT ... ");   // reads see the change's own rows
//         ExecStatement("UPDATE X SET NOME = ? WHERE ID = ?", {name, id});
//         tx.commit();
//     } catch (const platform::db::Error& e) {
//         ReportError(this, objectName(), LastStatement(), e.message());
//     }
//
// A Lookup or WorkTransaction made while a change runs joins it; only the
// outermost guard ends the transaction, and a joined WorkTransaction left
// without commit() makes the outer commit() roll back and fail. A change
// cannot start inside a Lookup (WorkTransaction throws platform::db::Error): read
// first, close the scope, then change. A guard never stays open across a
// modal window: copy what is needed, end the scope, then ask the user.
//
// OpenQuery called outside both scopes still works: it starts a read-only
// look-up of its own, which ends when control returns to the event loop, or
// earlier when a Lookup takes it over or a change starts.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "core/DataModule.h"

namespace core {

using enum SharedQuery;

// A change on the work transaction (see above). Not copyable.
class WorkTransaction {
public:
    WorkTransaction();
    ~WorkTransaction();
    WorkTransaction(const WorkTransaction&) = delete;
    WorkTransaction& operator=(const WorkTransaction&) = delete;

    void commit();
    void rollback();

private:
    platform::db::TransactionGuard guard_;
};

// A look-up on the work transaction (see above). Not copyable.
class Lookup {
public:
    Lookup();
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

private:
    platform::db::ReadGuard guard_;
};

// The last statement sent through OpenQuery, ExecStatement or
// NextGeneratorValue, as traced (the error report shows it).
QString LastStatement();

// Closes the shared query, gives it the statement and opens it.
void OpenQuery(SharedQuery q, const QString& sql, const QVariantList& params = {});
// Runs a statement that returns no rows on Query1 and closes it. Does not commit.
void ExecStatement(const QString& sql, const QVariantList& params = {});
// Runs a statement on eventLogQuery in the event log's own transaction; not traced.
void ExecLogStatement(const QString& sql, const QVariantList& params = {});

QString FieldText(SharedQuery q, const QString& column);
QVariant FieldValue(SharedQuery q, const QString& column);
void NextRow(SharedQuery q);
bool AtEnd(SharedQuery q);
// Whether Query1 holds no row.
bool IsEmpty(SharedQuery q = SharedQuery::Query1);

// Starts (true) or ends (false; an active transaction is rolled back) the work
// transaction. Starting inside a running change joins it; a look-up still
// running is ended and a fresh read-write transaction started. New code uses
// WorkTransaction instead.
void SetWorkTransaction(bool active);
void CommitWork();
void RollbackWork();

// A read on a query of its own, made for it: the statement runs on the work
// transaction, inside the caller's Lookup or WorkTransaction (outside both,
// in a look-up of its own, as OpenQuery), traced as OpenQuery traces. The
// rows are walked as with OpenQuery; the query is freed with the object, so
// no other read can overwrite them:
//
//     Lookup look;
//     for (Rows r("SELECT ID, NOME FROM X WHERE ID_EMPRESA = ?", {company}); !r.atEnd(); r.next())
//         names << r.text("NOME");
class Rows {
public:
    explicit Rows(const QString& sql, const QVariantList& params = {});
    ~Rows();
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    bool atEnd() const;
    // Whether the statement gave no row.
    bool isEmpty() const;
    void next();
    QVariant value(const QString& column) const;
    // The value as the screens show it (dates day first).
    QString text(const QString& column) const;
    // The current row's columns, by name.
    QVariantMap row(const QStringList& columns) const;

private:
    std::unique_ptr<platform::db::Query> query_;
};

// Runs a statement that returns no rows on a query of its own, inside the
// caller's change, traced. Returns the rows it touched (-1 when not known).
long Exec(const QString& sql, const QVariantList& params = {});

// Keeps the data module's connection in use while the workstation is idle:
// asks the server for its time in a statement of its own, on the
// connection's attachment but from a thread of its own, in a read-only
// transaction of its own (Connection::probe): the shared queries and the
// work transaction are not touched, nothing is traced, and a server that
// does not answer never holds up the caller. `done` is called on context's
// thread with nullopt when the server answered (or no connection is open),
// else with the failure; a server that has not answered within the
// installation's response time gives kNoAnswer, and the attachment is then
// let go as dead (Connection::abandon), so that the screens meet the lost
// connection at once instead of waiting on it too.
void KeepAlive(QObject* context, std::function<void(std::optional<platform::db::Error>)> done);

// The statement value of a code typed or held as text: its integer, NULL
// when blank or not a number.
QVariant IdValue(const QString& text);

// The generator's next value (incremented by 1), drawn in its own transaction,
// which ends at once (the increment stands whatever happens to the caller's work).
QString NextGeneratorValue(const QString& generator);
// Draws the generator until its value is not yet a key of the table (rows of
// any company, and rows written by other means, count): the code a new row
// gets. Reads on QProcura inside the caller's change or look-up. Table and
// column are identifiers of ours, never user input.
QString NextFreeCode(const QString& generator, const QString& table,
                     const QString& column = QStringLiteral("ID"));
// The value of a TAB_PARAMETROS key (compared in upper case); empty when absent
// and when it holds "NULL", the configuration screen's form of an emptied text.
// A look-up of its own (or part of the running one).
QString ReadParameter(const QString& key);

// Typed values into statement values.
QVariant SqlDate(const QString& typed);
QVariant SqlDateTime(const QString& typed);
// kind 0 number, 1 text, 4 trimmed text; an empty input gives the default ("null" gives NULL).
QVariant SqlValue(const QString& typed, int kind, const QString& defaultValue);

}  // namespace core
