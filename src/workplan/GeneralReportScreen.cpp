/*
 * Builds and prints the work-plan general report. The screen gathers the filter choices into
 * filter_, and print() copies them, adds the period dates, runs generalReportRows() and hands the
 * rows to the layout from generalReportLayout(). When a combo box is activated it writes its held
 * id into filter_. refillLists() pushes filter_ back into the lists through refillFilterLists()
 * and takes back the ids they kept. The "M" button replaces filter_.entities with the dialog's
 * comma-joined codes, and a later single pick in the entity list overwrites that. setItemFilters()
 * fills filter_ directly for printReport() on a screen that is never shown, so the refill in
 * showEvent() never runs for it.
 */
#include "workplan/GeneralReportScreen.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/PeriodFields.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "workplan/EntitySelectionDialog.h"
#include "workplan/WorkPlanFilterLists.h"

namespace workplan {

// The query is built by appending one AND clause for each filter that is set, and by pushing its
// parameters in the same order as the clause's placeholders. A new clause must add both together,
// or every later parameter shifts. The company and the deletion mark are always required.
QList<QVariantMap> generalReportRows(const QString& company, const GeneralReportFilter& filter) {
    QString sql = QStringLiteral(
        "SELECT P.ID, P.TITULO, P.PROVIDENCIA2, P.OBSERVACAO, P.DATA_INICIO, P.PRAZO_CONCLUSAO, "
        "P.DATA_TERMINO, P.DATA_ALTERACAO, S.DESCRICAO AS STATUS, T.DESCRICAO AS ENTIDADE, "
        "A1.DESCRICAO AS AREA1, A2.DESCRICAO AS AREA2, R1.DESCRICAO AS RESPONSAVEL1, "
        "R2.DESCRICAO AS RESPONSAVEL2, R3.DESCRICAO AS RESPONSAVEL3, P.DESCRICAO, "
        "P.ID_SUBITEM, P.ID_SUBITEM2 FROM PLANO_TRABALHO P "
        "LEFT JOIN STATUS_TRABALHO S ON S.ID = P.ID_STATUS "
        "LEFT JOIN TIPO_TRABALHO T ON T.ID = P.ID_TIPO "
        "LEFT JOIN SUB_ITEM_TRABALHO A1 ON A1.ID = P.ID_SUBITEM "
        "LEFT JOIN SUB_ITEM_TRABALHO A2 ON A2.ID = P.ID_SUBITEM2 "
        "LEFT JOIN RESPONSAVEL R1 ON R1.ID = P.ID_RESPONSAVEL1 "
        "LEFT JOIN RESPONSAVEL R2 ON R2.ID = P.ID_RESPONSAVEL2 "
        "LEFT JOIN RESPONSAVEL R3 ON R3.ID = P.ID_RESPONSAVEL3 "
        "WHERE P.ID_EMPRESA = ? AND P.DELETADO = 'N'");
    QVariantList params{core::IdValue(company)};
    // The item and entity texts are tested after trimming, so text made only of blanks adds no
    // clause. The area, status and responsible ids are tested as they stand.
    if (!filter.item.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND P.ID = ?");
        params << core::IdValue(filter.item);
    }
    if (!filter.entities.trimmed().isEmpty()) {
        // Each id its own parameter.
        QStringList marks;
        // SkipEmptyParts drops empty pieces, such as the one after a trailing comma. Each
        // remaining piece gets exactly one placeholder and one parameter. For example, "3, 7"
        // splits into two pieces, which gives IN (?, ?) and two parameters after the company's.
        for (const QString& id : filter.entities.split(u',', Qt::SkipEmptyParts)) {
            marks << QStringLiteral("?");
            params << core::IdValue(id);
        }
        sql += QStringLiteral(" AND P.ID_TIPO IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    if (!filter.area.isEmpty()) {
        // An item matches when either of its two area columns holds the id, so the id is pushed
        // twice, once for each placeholder.
        sql += QStringLiteral(" AND (P.ID_SUBITEM = ? OR P.ID_SUBITEM2 = ?)");
        params << core::IdValue(filter.area) << core::IdValue(filter.area);
    }
    if (!filter.status.isEmpty()) {
        sql += QStringLiteral(" AND P.ID_STATUS = ?");
        params << core::IdValue(filter.status);
    }
    if (!filter.responsible.isEmpty()) {
        // The same id is pushed three times, once for each responsible column.
        sql +=
            QStringLiteral(" AND (P.ID_RESPONSAVEL1 = ? OR P.ID_RESPONSAVEL2 = ? OR P.ID_RESPONSAVEL3 = ?)");
        params << core::IdValue(filter.responsible) << core::IdValue(filter.responsible)
               << core::IdValue(filter.responsible);
    }
    // An invalid QDate means no bound. print() passes an invalid date when the period field is
    // empty.
    if (filter.start.isValid()) {
        sql += QStringLiteral(" AND P.DATA_INICIO >= ?");
        params << filter.start;
    }
    // The end bound tests DATA_TERMINO. An item with a NULL end date fails the SQL comparison, so
    // it drops out once an end date is given.
    if (filter.end.isValid()) {
        sql += QStringLiteral(" AND P.DATA_TERMINO <= ?");
        params << filter.end;
    }
    // P.ID breaks ties between items with the same deadline, so their order stays the same from
    // one print to the next.
    sql += QStringLiteral(" ORDER BY P.PRAZO_CONCLUSAO, P.ID");

    // These names must match the column aliases in the SELECT above, because each value is fetched
    // from Query1 by name. The static list is built once, on the first call.
    static const QStringList kColumns = {
        QStringLiteral("ID"),           QStringLiteral("TITULO"),         QStringLiteral("PROVIDENCIA2"),
        QStringLiteral("OBSERVACAO"),   QStringLiteral("DATA_INICIO"),    QStringLiteral("PRAZO_CONCLUSAO"),
        QStringLiteral("DATA_TERMINO"), QStringLiteral("DATA_ALTERACAO"), QStringLiteral("STATUS"),
        QStringLiteral("ENTIDADE"),     QStringLiteral("AREA1"),          QStringLiteral("AREA2"),
        QStringLiteral("RESPONSAVEL1"), QStringLiteral("RESPONSAVEL2"),   QStringLiteral("RESPONSAVEL3"),
        QStringLiteral("DESCRICAO"),    QStringLiteral("ID_SUBITEM"),     QStringLiteral("ID_SUBITEM2")};
    QList<QVariantMap> rows;
    core::Lookup look;
    // Each row is copied into its own map keyed by column name before the cursor moves on.
    core::OpenQuery(core::Query1, sql, params);
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
        QVariantMap row;
        for (const QString& c : kColumns) row.insert(c, core::FieldValue(core::Query1, c));
        rows.append(row);
    }
    return rows;
}

// Every field name used here must be a key in the maps that generalReportRows() returns, so
// renaming a column alias there silently blanks the matching cell.
platform::report::Report generalReportLayout() {
    using namespace platform::report;
    const Font label(8, Bold | Italic | Underline);
    const Font value(9);
    Report r;
    r.title = QStringLiteral("Relação de Planos de Trabalho");
    houseHeading(r.pageHeader, QStringLiteral("Mardevolo - M.D.V."), r.title);
    houseFooter(r.pageFooter, QStringLiteral("KDV0001a"));
    Band& d = r.detail;
    d.row({text(QStringLiteral("ENTIDADE / INSTITUIÇÃO:"), 0, 42, label),
           field(QStringLiteral("ENTIDADE"), 43, 95, value), text(QStringLiteral("STATUS:"), 140, 14, label),
           field(QStringLiteral("STATUS"), 155, 0, value)},
          1);
    d.row({text(QStringLiteral("ÁREA / DEPARTAMENTO:"), 0, 42, label),
           field(QStringLiteral("AREA1"), 43, 75, value),
           field(QStringLiteral("AREA2"), 120, 0, value, Align::Right)});
    // The title cell is set to wrap, so a long title is not cut at its width of 86.
    Cell title = field(QStringLiteral("TITULO"), 52, 86, value);
    title.wrap = true;
    d.row({text(QStringLiteral("ASSUNTO / ATIVIDADE:"), 0, 38, label),
           field(QStringLiteral("ID"), 38, 12, value, Align::Right), title,
           text(QStringLiteral("ATUALIZADO EM:"), 140, 26, label),
           field(QStringLiteral("DATA_ALTERACAO"), 166, 0, Font(10), Align::Left,
                 QStringLiteral("dd/MM/yyyy"))});
    d.row({text(QStringLiteral("PROVIDÊNCIAS / OBSERVAÇÕES:"), 0, 0, label)}, 1);
    // The two stored formatted texts are printed as rich-text blocks, each under its own label
    // row.
    d.richText(QStringLiteral("PROVIDENCIA2"), value);
    d.row({text(QStringLiteral("RESULTADO:"), 0, 0, Font(9, Bold | Italic | Underline))}, 1);
    d.richText(QStringLiteral("OBSERVACAO"), value);
    d.row({text(QStringLiteral("Responsável:"), 0, 20, label),
           field(QStringLiteral("RESPONSAVEL1"), 21, 44, value),
           text(QStringLiteral("Responsavel:"), 66, 20, label),
           field(QStringLiteral("RESPONSAVEL2"), 87, 44, value),
           text(QStringLiteral("Responsavel:"), 132, 20, label),
           field(QStringLiteral("RESPONSAVEL3"), 153, 0, value)},
          1);
    d.row({text(QStringLiteral("Data de Início:"), 0, 23, label),
           field(QStringLiteral("DATA_INICIO"), 24, 40, value, Align::Left, QStringLiteral("dd/MM/yyyy")),
           text(QStringLiteral("Prazo Conclusão:"), 66, 26, label),
           field(QStringLiteral("PRAZO_CONCLUSAO"), 93, 38, value, Align::Left, QStringLiteral("dd/MM/yyyy")),
           text(QStringLiteral("Data de Término:"), 132, 26, label),
           field(QStringLiteral("DATA_TERMINO"), 159, 0, value, Align::Left, QStringLiteral("dd/MM/yyyy"))});
    // A thin rule closes each record's detail block and separates it from the next item.
    d.rule(0.3, 1, 1);
    return r;
}

// The form is a grid of labelled combo boxes. The addList helper puts the label in column 0 and
// the box across columns 1 to 3, which leaves column 4 on row 0 for the "M" button. The period
// fields take row 4, and columns 1 and 3 share the extra width.
GeneralReportScreen::GeneralReportScreen(framework::Session& session, QWidget* parent)
    : framework::ReportScreen(session, QStringLiteral("frmRelatorioGeral"), QStringLiteral("RELATÓRIO GERAL"),
                              parent) {
    auto* grid = new QGridLayout(body());
    auto addList = [this, grid](const char* name, const QString& label, int row) {
        auto* box = new framework::KeyedComboBox(body());
        box->setObjectName(QString::fromLatin1(name));
        QLabel* l = framework::reportLabel(label, box, body());
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row, 1, 1, 3);
        return box;
    };
    entity_ = addList("tipo_trabalho", QStringLiteral("Entidade / Instituição"), 0);
    select_ = new QPushButton(QStringLiteral("M"), body());
    select_->setObjectName(QStringLiteral("btSelecao"));
    select_->setToolTip(QStringLiteral("Escolher várias entidades"));
    grid->addWidget(select_, 0, 4);
    area_ = addList("subitem", QStringLiteral("Área / Departamento"), 1);
    status_ = addList("status", QStringLiteral("Status do Plano de Trabalho"), 2);
    responsible_ = addList("responsavel1", QStringLiteral("Responsável"), 3);

    addPeriod(grid, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // After the entity is stored, refillLists() runs so that the other lists are rebuilt for the
    // new entity.
    connect(entity_, &QComboBox::activated, this, [this] {
        // A chosen entity replaces any choice of several.
        filter_.entities = entity_->heldId();
        refillLists();
    });
    // Area, status and responsible only record the id. They do not refill the other lists.
    connect(area_, &QComboBox::activated, this, [this] { filter_.area = area_->heldId(); });
    connect(status_, &QComboBox::activated, this, [this] { filter_.status = status_->heldId(); });
    connect(responsible_, &QComboBox::activated, this,
            [this] { filter_.responsible = responsible_->heldId(); });
    connect(select_, &QPushButton::clicked, this, &GeneralReportScreen::chooseEntities);
}

// The lists are refilled each time the screen is shown, after day-first dates are set.
void GeneralReportScreen::showEvent(QShowEvent* e) {
    framework::ReportScreen::showEvent(e);
    core::useDayFirstDates();
    refillLists();
}

// If filter_.entities is "3, 7", the comma makes several true. An empty entity goes to the lists,
// and the two ids stay in filter_ afterwards. If it is "3", that id goes in, and whatever the list
// kept comes back. On a database error the method returns before writing back, so filter_ keeps
// its previous values.
void GeneralReportScreen::refillLists() {
    // Several entities chosen in the dialog leave the list alone and every area offered.
    const bool several = filter_.entities.contains(u',');
    FilterIds ids{several ? QString() : filter_.entities, filter_.area, filter_.responsible, filter_.status};
    try {
        refillFilterLists({entity_, area_, responsible_, status_}, ids);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        return;
    }
    if (!several) filter_.entities = ids.entity;
    filter_.area = ids.area;
    filter_.responsible = ids.responsible;
    filter_.status = ids.status;
}

// The responsible filter and the dates are not touched here. Responsible keeps its earlier value,
// and the dates are read from the period fields at print time.
void GeneralReportScreen::setItemFilters(const QString& item, const QString& entity, const QString& area,
                                         const QString& status) {
    filter_.item = item;
    filter_.entities = entity;
    filter_.area = area;
    filter_.status = status;
}

// The dialog lives on the stack and is gone when the method returns. If loading fails, the error
// is reported and the dialog is never shown. Cancel keeps the current choice. OK with no row
// ticked gives an empty string, which removes the entity clause. The entity list is not refilled,
// so it keeps showing its last pick.
void GeneralReportScreen::chooseEntities() {
    EntitySelectionDialog dialog(this);
    try {
        dialog.load();
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        return;
    }
    if (platform::dialogs::execModal(&dialog) == QDialog::Accepted) filter_.entities = dialog.selection();
}

QLineEdit* GeneralReportScreen::startDate() const {
    return period()->start()->edit();
}

QLineEdit* GeneralReportScreen::endDate() const {
    return period()->end()->edit();
}

// The dates are added to a copy, so they are never stored in filter_. value_or(QDate()) turns an
// empty period date into an invalid date, which means no bound. If the query fails, the focus goes
// to the status list, and rows_ keeps the rows of the previous successful print, because it is
// replaced only after success.
void GeneralReportScreen::print() {
    GeneralReportFilter f = filter_;
    f.start = period()->startDate().value_or(QDate());
    f.end = period()->endDate().value_or(QDate());
    QList<QVariantMap> rows;
    try {
        rows = generalReportRows(session().user().company, f);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        status_->setFocus();
        return;
    }
    rows_ = std::move(rows);
    platform::report::Report report = generalReportLayout();
    report.records = rows_;
    output(report);
}

}  // namespace workplan
