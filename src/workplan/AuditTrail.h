#pragma once
// The audit trail of the work plan: every save and every deletion mark of a
// work-plan item writes, inside the same change, one row per changed field
// (item code, date and time, login name, kind of change, field, old and new
// value) into a table of its own, AUD_PLANO_TRABALHO.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace workplan {

// The kinds of change.
inline const QString kAuditInsert = QStringLiteral("INCLUSÃO");
inline const QString kAuditUpdate = QStringLiteral("ALTERAÇÃO");
inline const QString kAuditDelete = QStringLiteral("EXCLUSÃO");

// Writes the change rows of one save or deletion mark of the item, inside the
// running change (a core::WorkTransaction of the caller; nothing is
// committed here). before and after map the PLANO_TRABALHO column names to
// their values: the stored row before the change (empty for an insert) and
// the row as written; a column missing from after was not written.
// - insert: one row per non-empty field;
// - update: one row per field whose text changed; formatted texts (RTF) are
//   compared and written as plain text, so a change of formatting alone
//   writes nothing;
// - deletion mark: one row for DELETADO ("N" to "S").
// The ids of catalogue fields are written as "id - DESCRIÇÃO", dates day
// first. ID, ID_EMPRESA, USUARIO and DATA_ALTERACAO are not audited. The
// user is panel 0 of the main-window values, the company their cod_empresa.
// Returns the number of rows written. Database errors reach the caller.
//
// One save may span transactions (the row, then each formatted text in a
// transaction of its own, written with that text): the calls of one save
// pass the same AuditChange, whose number and time the first row written
// draws, so that every row of the save shares them.
struct AuditChange {
    QVariant number;
    QVariant when;
};
int RecordWorkPlanChange(const QString& itemCode, const QString& kind, const QVariantMap& before,
                         const QVariantMap& after, AuditChange* change = nullptr);

// The audited columns in screen order, and the label each has on the entry screen.
const QStringList& auditedFields();
QString auditFieldLabel(const QString& column);

}  // namespace workplan
