#pragma once
// Data-access helpers around the data module's shared queries and the shared
// work transaction IBTransaction1. Every statement that goes through
// OpenQuery and ExecStatement is written to the trace log before it runs (its
// text with parameter markers; bound values are not written). Database errors
// reach the caller as fbdb::Error.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "DataModule.h"

namespace core {

using enum SharedQuery;

// Closes the shared query, gives it the statement and opens it.
void OpenQuery(SharedQuery q, const QString& sql, const QVariantList& params = {});
// Runs a statement that returns no rows on Query1 and closes it. Does not commit.
void ExecStatement(const QString& sql, const QVariantList& params = {});
// Runs a statement on QLog in the event log's own transaction; not traced.
void ExecLogStatement(const QString& sql, const QVariantList& params = {});

QString FieldText(SharedQuery q, const QString& column);
QVariant FieldValue(SharedQuery q, const QString& column);
void NextRow(SharedQuery q);
bool AtEnd(SharedQuery q);
// Whether Query1 holds no row.
bool IsEmpty(SharedQuery q = SharedQuery::Query1);

// Starts (true) or ends (false; an active transaction is rolled back) the work transaction.
void SetWorkTransaction(bool active);
void CommitWork();
void RollbackWork();

// The generator's next value (incremented by 1), drawn in its own transaction.
QString NextGeneratorValue(const QString& generator);
// The value of a TAB_PARAMETROS key (compared in upper case); empty when absent.
QString ReadParameter(const QString& key);

// Typed values into statement values.
QVariant SqlDate(const QString& typed);
QVariant SqlDateTime(const QString& typed);
// kind 0 number, 1 text, 4 trimmed text; an empty input gives the default ("null" gives NULL).
QVariant SqlValue(const QString& typed, int kind, const QString& defaultValue);

}  // namespace core
