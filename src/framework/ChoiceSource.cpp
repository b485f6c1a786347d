/*
 * Reads the ID and description pairs a choice offers from its table. Rows are limited by company,
 * active flag, deletion mark and parent, each applied only when its column is set. The row the
 * record already holds is added back, ordered by description with Unicode collation, then by ID.
 */
#include "framework/ChoiceSource.h"

#include <QStringList>

#include "core/DataAccess.h"

namespace framework {

KeyedRows ChoiceSource::read(const QString& company, const QString& parentId, const QString& heldId) const {
    // The names are this program's own, never user input.
    QStringList offered;
    QVariantList params;
    if (!companyColumn.isEmpty()) {
        offered << companyColumn + QStringLiteral(" = ?");
        params << core::IdValue(company);
    }
    if (!activeColumn.isEmpty()) offered << activeColumn + QStringLiteral(" = 'S'");
    if (!deletionMark.isEmpty()) offered << QStringLiteral("COALESCE(%1, 'N') <> 'S'").arg(deletionMark);
    QString parentCondition;
    QVariant parent;
    if (!parentColumn.isEmpty()) {
        parent = core::IdValue(parentId);
        // A parent column with no parent id offers nothing, so a dependent choice stays empty
        // until its parent is chosen.
        parentCondition = parent.isNull() ? QStringLiteral("1 = 0") : parentColumn + QStringLiteral(" = ?");
        offered << parentCondition;
        if (!parent.isNull()) params << parent;
    }
    QString sql = QStringLiteral("SELECT ID, %1 AS DESCRICAO FROM %2 WHERE (%3)")
                      .arg(descriptionColumn, table,
                           offered.isEmpty() ? QStringLiteral("1 = 1") : offered.join(QStringLiteral(" AND ")));
    // The row the record holds stays offered while it is held (within the parent's choice).
    const QVariant held = core::IdValue(heldId);
    // The held row is offered even when inactive, marked or of another company, but only inside
    // the same parent condition, whose parameter is bound a second time.
    if (!held.isNull()) {
        sql += QStringLiteral(" OR (ID = ?");
        params << held;
        if (!parentCondition.isEmpty()) {
            sql += QStringLiteral(" AND ") + parentCondition;
            if (!parent.isNull()) params << parent;
        }
        sql += QLatin1Char(')');
    }
    // Column 2 is the description.
    sql += QStringLiteral(" ORDER BY 2 COLLATE UNICODE, 1");
    KeyedRows rows;
    for (core::Rows r(sql, params); !r.atEnd(); r.next())
        rows.append({r.text(QStringLiteral("ID")), r.text(QStringLiteral("DESCRICAO"))});
    return rows;
}

}  // namespace framework
