#pragma once
// The change history of the work plan: every save and every deletion mark of
// a work-plan item writes its changed fields into AUD_PLANO_TRABALHO (see
// framework/ChangeHistory.h for what each kind of change writes).

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "framework/ChangeHistory.h"

namespace workplan {

inline const QString& kAuditInsert = framework::kHistoryInsert;
inline const QString& kAuditUpdate = framework::kHistoryUpdate;
inline const QString& kAuditDelete = framework::kHistoryDelete;
using AuditChange = framework::HistoryChange;

// The work plan's history: AUD_PLANO_TRABALHO by ID_PLANO_TRABALHO, numbered
// by S_AUD_PLANO_TRABALHO, the deletion a mark in DELETADO; the fields in
// the entry screen's order with its labels.
const framework::HistoryDescription& workPlanHistory();

// The history rows of one save or deletion mark of the item (PLANO_TRABALHO
// columns), inside the caller's change.
inline int RecordWorkPlanChange(const QString& itemCode, const QString& kind, const QVariantMap& before,
                                const QVariantMap& after, AuditChange* change = nullptr) {
    return framework::RecordChange(workPlanHistory(), itemCode, kind, before, after, change);
}

}  // namespace workplan
