#pragma once
// The audit trail of the work plan: every save and every deletion mark of a
// work-plan item writes, inside the same change, one row per changed field
// (item code, date and time, login name, kind of change, field, old and new
// value) into a table of its own.

#include <QString>
#include <QVariantMap>

namespace workplan {

// The kinds of change.
inline const QString kAuditInsert = QStringLiteral("INCLUSÃO");
inline const QString kAuditUpdate = QStringLiteral("ALTERAÇÃO");
inline const QString kAuditDelete = QStringLiteral("EXCLUSÃO");

// Writes the change rows of one save or deletion mark of the item, inside the
// running change (a core::WorkTransaction of the caller). before and after map
// the PLANO_TRABALHO column names (upper case) to their values: the stored row
// before the change (empty for an insert) and the row as written. Formatted
// texts (RTF) are compared and written as plain text; the ids of catalogue
// fields are written with their descriptions.
void RecordWorkPlanChange(const QString& itemCode, const QString& kind, const QVariantMap& before,
                          const QVariantMap& after);

}  // namespace workplan
