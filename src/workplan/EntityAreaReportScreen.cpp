/*
 * Lists the distinct entity-and-area pairs of one company's work plan. entityAreaRows copies them
 * out of the shared query into maps keyed by the four column names. entityAreaLayout gives the
 * page layout without records, and print joins the two, keeps the rows for printedRows and hands
 * the report to output.
 */
#include "workplan/EntityAreaReportScreen.h"

#include "core/DataAccess.h"
#include "framework/Session.h"

namespace workplan {

QList<QVariantMap> entityAreaRows(const QString& company) {
    QList<QVariantMap> rows;
    core::Lookup look;
    // Inner joins that match on ID_EMPRESA as well drop items whose entity or area is missing or
    // belongs to another company. ORDER BY 2, 4 sorts by entity description, then area
    // description.
    core::OpenQuery(
        core::Query1,
        QStringLiteral("SELECT DISTINCT P.ID_TIPO, T.DESCRICAO COLLATE UNICODE AS ENTIDADE, P.ID_SUBITEM, "
                       "A.DESCRICAO COLLATE UNICODE AS AREA FROM PLANO_TRABALHO P "
                       "JOIN TIPO_TRABALHO T ON T.ID = P.ID_TIPO AND T.ID_EMPRESA = P.ID_EMPRESA "
                       "JOIN SUB_ITEM_TRABALHO A ON A.ID = P.ID_SUBITEM AND "
                       "A.ID_EMPRESA = P.ID_EMPRESA "
                       "WHERE P.ID_EMPRESA = ? ORDER BY 2, 4"),
        {company.toInt()});
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
        QVariantMap row;
        // Each row is copied out of the shared Query1, so the returned list does not depend on
        // that query's later use.
        for (const char* c : {"ID_TIPO", "ENTIDADE", "ID_SUBITEM", "AREA"})
            row.insert(QLatin1String(c), core::FieldValue(core::Query1, QLatin1String(c)));
        rows.append(row);
    }
    return rows;
}

platform::report::Report entityAreaLayout() {
    using namespace platform::report;
    Report r;
    r.title = QStringLiteral("Relação de Entidades x Área");
    r.pageHeader.frame = true;
    r.pageHeader.padding = 1.5;
    // The column headings sit at the same positions as the detail fields (0 and 100), so headings
    // and values line up.
    r.pageHeader
        .row({text(QStringLiteral("MARDEVOLO"), 0, 90, Font(10, Bold)),
              text(r.title, 90, 0, Font(10, Bold), Align::Right)})
        .row({text(QStringLiteral("Entidade / Instituição"), 0, 95, Font(9, Bold)),
              text(QStringLiteral("Área / Departamento 1"), 100, 0, Font(9, Bold))},
             2);
    houseFooter(r.pageFooter, QStringLiteral("PTB0001"));
    r.detail.row(
        {field(QStringLiteral("ENTIDADE"), 0, 95, Font(8)), field(QStringLiteral("AREA"), 100, 0, Font(8))},
        0.5);
    return r;
}

EntityAreaReportScreen::EntityAreaReportScreen(framework::Session& session, QWidget* parent)
    : framework::ReportScreen(session, QStringLiteral("frmRelEmpresaEntidade"),
                              QStringLiteral("Relação de  Empresa/Entidade x Área/Departamento"), parent) {}

void EntityAreaReportScreen::print() {
    // A database error reaches the application's own handling.
    rows_ = entityAreaRows(session().user().company);
    platform::report::Report report = entityAreaLayout();
    report.records = rows_;
    output(report);
}

}  // namespace workplan
