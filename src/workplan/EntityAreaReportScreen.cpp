#include "workplan/EntityAreaReportScreen.h"

#include "core/DataAccess.h"
#include "framework/Session.h"

namespace workplan {

QList<QVariantMap> entityAreaRows(const QString& company) {
    QList<QVariantMap> rows;
    core::Lookup look;
    core::OpenQuery(core::Query1,
                    QStringLiteral("SELECT DISTINCT P.ID_TIPO, T.DESCRICAO AS ENTIDADE, P.ID_SUBITEM, "
                                   "A.DESCRICAO AS AREA FROM PLANO_TRABALHO P "
                                   "JOIN TIPO_TRABALHO T ON T.ID = P.ID_TIPO AND T.ID_EMPRESA = P.ID_EMPRESA "
                                   "JOIN SUB_ITEM_TRABALHO A ON A.ID = P.ID_SUBITEM AND "
                                   "A.ID_EMPRESA = P.ID_EMPRESA "
                                   "WHERE P.ID_EMPRESA = ? ORDER BY 2, 4"),
                    {company.toInt()});
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
        QVariantMap row;
        for (const char* c : {"ID_TIPO", "ENTIDADE", "ID_SUBITEM", "AREA"})
            row.insert(QLatin1String(c), core::FieldValue(core::Query1, QLatin1String(c)));
        rows.append(row);
    }
    return rows;
}

EntityAreaReportScreen::EntityAreaReportScreen(framework::Session& session, QWidget* parent)
    : framework::ReportScreen(session, QStringLiteral("frmRelEmpresaEntidade"),
                              QStringLiteral("Relação de  Empresa/Entidade x Área/Departamento"), parent) {}

void EntityAreaReportScreen::print() {
    // A database error reaches the application's own handling.
    rows_ = entityAreaRows(framework::values(session()).cod_empresa);
}

}  // namespace workplan
