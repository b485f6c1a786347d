/*
 * Builds and prints the project relation report. print() takes the session's company, the status
 * id chosen in the combo and the period dates, and passes them to projectReportRows, which
 * composes a parameterised SELECT and turns each result row into a map keyed by column name. It
 * then pairs those rows with the fixed layout from projectReportLayout and hands both to output().
 * The status list is filled once, on first show, and statusId_ follows the user's choice through
 * the combo's activated signal. A database error is reported with the last statement and leaves
 * the screen open without printing.
 */
#include "projects/ProjectReportScreen.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/PeriodFields.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "projects/ProjectSections.h"

namespace projects {

namespace {

// Only the first seven entries of sections() are selected and printed. The same counter indexes
// the seven-entry labels list in projectReportLayout, so raising this value needs that list to
// grow as well, and it can never pass the nine entries of sections().
constexpr int kReportSections = 7;

}  // namespace

QList<QVariantMap> projectReportRows(const QString& company, const QString& status,
                                     std::optional<QDate> start, std::optional<QDate> end) {
    QStringList sectionList;
    // Prefixes each section column with the PROJETO alias, giving "P.OBJETIVOS, P.EXECUCAO, ..."
    // for the seven report sections. The joined text fills %1 in the SELECT.
    for (int i = 0; i < kReportSections; ++i) sectionList << QStringLiteral("P.") + sections()[i].column;
    QString sql =
        QStringLiteral(
            "SELECT P.ID, P.ID_STATUS, S.DESCRICAO, P.DATA, P.TITULO, P.LOCAL, %1, P.DATA_ALTERACAO "
            "FROM PROJETO P LEFT OUTER JOIN STATUS_PROJETO S ON S.ID = P.ID_STATUS "
            "WHERE P.ID_EMPRESA = ?")
            .arg(sectionList.join(QStringLiteral(", ")));
    // The company filter is always present and bound as an integer. Text that is not a number
    // converts to 0.
    QVariantList params{company.trimmed().toLongLong()};
    if (!status.isEmpty()) {
        sql += QStringLiteral(" AND P.ID_STATUS = ?");
        params << status.toLongLong();
    }
    // Each bound adds its comparison only when it is set. With both bounds blank, undated projects
    // stay in the result. Once either bound is set, a null DATA fails the comparison and that
    // project drops out.
    if (start) {
        sql += QStringLiteral(" AND P.DATA >= ?");
        params << *start;
    }
    if (end) {
        sql += QStringLiteral(" AND P.DATA <= ?");
        params << *end;
    }
    // Undated projects come last. P.ID orders projects that share a date, so they print in a
    // stable order.
    sql += QStringLiteral(" ORDER BY P.DATA NULLS LAST, P.ID");
    QList<QVariantMap> rows;
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, params);
    // The map keys must match the SELECT's column names without the "P." alias, because FieldValue
    // reads each value by name and the layout's cells refer to these same names.
    QStringList columns = {QStringLiteral("ID"),
                           QStringLiteral("ID_STATUS"),
                           QStringLiteral("DESCRICAO"),
                           QStringLiteral("DATA"),
                           QStringLiteral("TITULO"),
                           QStringLiteral("LOCAL"),
                           QStringLiteral("DATA_ALTERACAO")};
    for (int i = 0; i < kReportSections; ++i) columns << sections()[i].column;
    // One map per result row, in the query's order. A query with no rows yields an empty list.
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
        QVariantMap row;
        for (const QString& c : columns) row.insert(c, core::FieldValue(core::Query1, c));
        rows.append(row);
    }
    return rows;
}

// Lays out each project: three key lines of label and value pairs, then a label row and a
// rich-text body for each printed section, then a closing rule. Turning keepTogether off lets one
// project's detail run across a page break.
platform::report::Report projectReportLayout() {
    using namespace platform::report;
    Report r;
    r.title = QStringLiteral("Relação de Projetos");
    houseHeading(r.pageHeader, QStringLiteral("Mardevolo"), r.title);
    houseFooter(r.pageFooter, QStringLiteral("KDV0005"));
    const Font label(8, Bold | Italic | Underline);
    const Font value(9);
    r.detail.keepTogether = false;
    // A long description or place breaks into lines rather than being cut.
    Cell title = field(QStringLiteral("TITULO"), 22, 86, Font(10));
    title.wrap = true;
    Cell place = field(QStringLiteral("LOCAL"), 22, 86, value);
    place.wrap = true;
    r.detail
        .row({text(QStringLiteral("CÓDIGO:"), 0, 22, label), field(QStringLiteral("ID"), 22, 80, value),
              text(QStringLiteral("STATUS:"), 110, 28, label),
              field(QStringLiteral("DESCRICAO"), 138, 0, value)},
             1)
        .row({text(QStringLiteral("TÍTULO:"), 0, 22, label), title,
              text(QStringLiteral("DATA:"), 110, 28, label),
              field(QStringLiteral("DATA"), 138, 0, value, Align::Left, QStringLiteral("dd/mm/yyyy"))})
        .row({text(QStringLiteral("LOCAL:"), 0, 22, label), place,
              text(QStringLiteral("ATUALIZADO EM:"), 110, 28, label),
              field(QStringLiteral("DATA_ALTERACAO"), 138, 0, value, Align::Left,
                    QStringLiteral("dd/mm/yyyy"))});
    // The labels as the layout has always printed them ("EXECUCAO", "SUPLEMENTOS").
    const QStringList labels = {QStringLiteral("OBJETIVOS:"),   QStringLiteral("EXECUCAO:"),
                                QStringLiteral("FINANCEIRO:"),  QStringLiteral("PATROCÍNIOS:"),
                                QStringLiteral("OPERACIONAL:"), QStringLiteral("COMUNICAÇÃO:"),
                                QStringLiteral("SUPLEMENTOS:")};
    // The same index picks the printed label and the PROJETO column whose rich text follows it.
    for (int i = 0; i < kReportSections; ++i) {
        r.detail.row({text(labels[i], 0, 0, label)}, 1.5);
        r.detail.richText(sections()[i].column, Font(9), 4);
    }
    r.detail.rule(0, 2, 3);
    return r;
}

ProjectReportScreen::ProjectReportScreen(framework::Session& session, QWidget* parent)
    : framework::ReportScreen(session, QStringLiteral("frmRelProjetos"),
                              QStringLiteral("RELAÇÃO DE PROJETOS"), parent) {
    auto* grid = new QGridLayout(body());
    // Row 0 of the grid holds the period fields. Row 1 holds the status label and the combo, which
    // spans three columns.
    addPeriod(grid, 0, QStringLiteral("Informe a Data Incial"));
    status_ = new framework::KeyedComboBox(body());
    status_->setObjectName(QStringLiteral("status"));
    framework::paintField(status_, framework::FieldColour::List);
    makeStatusFilter(status_);
    grid->addWidget(framework::reportLabel(QStringLiteral("Status do Projeto"), status_, body()), 1, 0);
    grid->addWidget(status_, 1, 1, 1, 3);
    // activated fires only on a user's choice. statusId_ therefore changes when the user picks an
    // entry or when showEvent fills the list.
    connect(status_, &QComboBox::activated, this, [this] { statusId_ = status_->heldId(); });
}

// Fills the status list the first time the screen is shown, not in the constructor, and filled_
// stops a second fill on later shows. With no held id, the first entry is selected and its id
// becomes statusId_, so a fresh screen reports every status.
void ProjectReportScreen::showEvent(QShowEvent* e) {
    framework::ReportScreen::showEvent(e);
    if (filled_) return;
    filled_ = true;
    try {
        statusId_ = fillStatusList(status_, QString());
    } catch (const platform::db::Error& err) {
        core::ReportError(this, objectName(), core::LastStatement(), err.message());
    }
}

void ProjectReportScreen::print() {
    try {
        // rows_ is assigned only on success, so after a failed query it still holds the rows of
        // the previous print.
        rows_ = projectReportRows(session().user().company, statusId_, period()->startDate(),
                                  period()->endDate());
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        // Focus returns to the start date so the user can correct the period and print again.
        period()->start()->edit()->setFocus();
        return;
    }
    platform::report::Report report = projectReportLayout();
    // The layout receives its own copy of the rows, while printedRows() keeps returning rows_.
    report.records = rows_;
    output(report);
}

}  // namespace projects
