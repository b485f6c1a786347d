/*
 * Builds the work-plan query screen: four filter lists and an end-date limit around a table fed by
 * WorkPlanQueryModel, with print, refresh and e-mail buttons. The four filter ids live in the
 * session's held state under kQueryKey, not in the boxes. refresh() refills the lists from those
 * held ids, writes back whatever ids the refill leaves, queries the company's items with them plus
 * the date limit, then reselects the previously selected item by code. A database failure is
 * reported and leaves the shown rows as they were.
 */
#include "workplan/WorkPlanQueryScreen.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "framework/KeyedComboBox.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "workplan/GeneralReportScreen.h"
#include "workplan/WorkPlanEmailScreen.h"
#include "workplan/WorkPlanFilterLists.h"

namespace workplan {

namespace {

// Matches the key the entry screen is registered under in registerScreens(), so
// openInEntryScreen() reaches that screen by it.
const QString kEntryScreen = QStringLiteral("TfrmCadPlanoTrabalho");

// Same text as the query screen's registry key; used here only as the section of the held state
// that holds the filters.
const QString kQueryKey = QStringLiteral("TfrmPlanoTrabalho");

// The object name matters beyond looks: "responsavel1" is named among the query screen's controls
// under rights in registerScreens().
framework::KeyedComboBox* filterList(QWidget* parent, const char* name) {
    auto* box = new framework::KeyedComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    framework::paintField(box, framework::FieldColour::List);
    return box;
}

}  // namespace

// The date limit is not held; the returned concludedFrom stays null, and refresh() fills it from
// the check box and date edit.
WorkPlanFilter WorkPlanQueryScreen::heldFilters() const {
    const framework::HeldState& held = session().held;
    WorkPlanFilter f;
    f.entity = held.value(kQueryKey, QStringLiteral("entidade"));
    f.area = held.value(kQueryKey, QStringLiteral("area"));
    f.responsible = held.value(kQueryKey, QStringLiteral("responsavel"));
    f.status = held.value(kQueryKey, QStringLiteral("status"));
    return f;
}

// Only the four ids are written; f.concludedFrom is ignored, which is why callers pass QDate() for
// it.
void WorkPlanQueryScreen::holdFilters(const WorkPlanFilter& f) {
    framework::HeldState& held = session().held;
    held.setValue(kQueryKey, QStringLiteral("entidade"), f.entity);
    held.setValue(kQueryKey, QStringLiteral("area"), f.area);
    held.setValue(kQueryKey, QStringLiteral("responsavel"), f.responsible);
    held.setValue(kQueryKey, QStringLiteral("status"), f.status);
}

WorkPlanQueryScreen::WorkPlanQueryScreen(framework::Session& session, QWidget* parent)
    : framework::ListScreen(session, QStringLiteral("frmPlanoTrabalho"), QStringLiteral("Plano de Trabalho"),
                            QStringLiteral("MARDEVOLO"), parent) {
    // The filters.
    QWidget* filters = filterArea();
    auto* grid = new QGridLayout(filters);
    entity_ = filterList(filters, "tipo_trabalho");
    area_ = filterList(filters, "subtipo_trabalho");
    responsible_ = filterList(filters, "responsavel1");
    status_ = filterList(filters, "status");
    // Each pair becomes one grid column, label in row 0 and box in row 1, all columns stretching
    // equally.
    const std::pair<const char*, framework::KeyedComboBox*> labelled[] = {{"Entidade / Instituição", entity_},
                                                                          {"Área / Departamento", area_},
                                                                          {"Responsável", responsible_},
                                                                          {"Status", status_}};
    int column = 0;
    for (const auto& [text, box] : labelled) {
        auto* label = new QLabel(QString::fromUtf8(text), filters);
        label->setBuddy(box);
        grid->addWidget(label, 0, column);
        grid->addWidget(box, 1, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }

    // The list; the code column has width 0: present, not seen.
    model_ = new WorkPlanQueryModel(this);
    list()->setObjectName(QStringLiteral("ListView1"));
    // One width per model column, in Column order (Codigo to Status); the code column gets 0 so
    // codeAt() still works on it while it stays out of sight.
    setListModel(model_, {0, 300, 300, 80, 80, 80, 300, 120});
    setSortable(true);
    // Text-read failures from the model are reported like any other database error, with the
    // statement the model passes along.
    connect(model_, &WorkPlanQueryModel::readFailed, this,
            [this](const QString& statement, const QString& message) {
                core::ReportError(this, objectName(), statement, message);
            });

    // The bottom bar.
    print_ = addButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"));
    refresh_ = addButton(QStringLiteral("btAtualizar"), QStringLiteral("Atualizar"));
    mail_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    back_ = addBackButton(QStringLiteral("btVoltar"));
    QWidget* bar = back_->parentWidget();
    concluded_ = new QCheckBox(QStringLiteral("Mostrar trabalhos concluídos a partir de "), bar);
    concluded_->setObjectName(QStringLiteral("chk_concluidos"));
    concluded_->setChecked(true);
    concludedFrom_ = new QDateEdit(bar);
    concludedFrom_->setObjectName(QStringLiteral("data_termino"));
    concludedFrom_->setCalendarPopup(true);
    concludedFrom_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    QHBoxLayout* row = bottomBar();
    // Places the extras after the back button: if back sits at index 3, the 12-pixel spacing goes
    // in at 4, the check box at 5 and the date at 6.
    const int at = row->indexOf(back_) + 1;
    row->insertSpacing(at, 12);
    row->insertWidget(at + 1, concluded_);
    row->insertWidget(at + 2, concludedFrom_);

    connect(refresh_, &QPushButton::clicked, this, &WorkPlanQueryScreen::refresh);
    connect(print_, &QPushButton::clicked, this, &WorkPlanQueryScreen::printSelected);
    connect(mail_, &QPushButton::clicked, this, &WorkPlanQueryScreen::mailSelected);
    // Toggling the check box refreshes at once; changing the date alone does not, it takes effect
    // at the next refresh.
    connect(concluded_, &QCheckBox::toggled, this, &WorkPlanQueryScreen::refresh);
    for (framework::KeyedComboBox* box : {entity_, area_, responsible_, status_})
        connect(box, &QComboBox::activated, this, &WorkPlanQueryScreen::filterChosen);
    connect(this, &ListScreen::rowActivated, this,
            [this](int row) { openInEntryScreen(model_->codeAt(row)); });
}

QString WorkPlanQueryScreen::selectedCode() const {
    // With several rows selected only the first is used.
    const QModelIndexList rows = list()->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : model_->codeAt(rows.first().row());
}

void WorkPlanQueryScreen::firstShow() {
    core::useDayFirstDates();
    // Day-first dates are set before the first date is shown; the default limit is 90 days before
    // today, so items that ended earlier are hidden.
    concludedFrom_->setDate(QDate::currentDate().addDays(-90));
    refresh();
}

void WorkPlanQueryScreen::fillFilterLists() {
    const WorkPlanFilter held = heldFilters();
    FilterIds ids{held.entity, held.area, held.responsible, held.status};
    refillFilterLists({entity_, area_, responsible_, status_}, ids);
    holdFilters({ids.entity, ids.area, ids.responsible, ids.status, QDate()});
}

void WorkPlanQueryScreen::refresh() {
    // Read before setRows() resets the model, which clears the selection.
    const QString selected = selectedCode();
    QList<WorkPlanRow> rows;
    try {
        // Refilling the lists can change the held ids, so heldFilters() is read only after it.
        fillFilterLists();
        WorkPlanFilter filter = heldFilters();
        // Unchecked means a null date, which the query treats as items of any end date.
        filter.concludedFrom = concluded_->isChecked() ? concludedFrom_->date() : QDate();
        rows = queryWorkPlan(session().user().company, filter);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        // The rows shown stay: a failed read does not empty the list.
        return;
    }
    model_->setRows(std::move(rows));
    // rowOf() gives -1 when the item is no longer listed (or none was selected), and then nothing
    // is reselected.
    if (const int r = model_->rowOf(selected); r >= 0) {
        list()->selectRow(r);
        list()->scrollTo(model_->index(r, WorkPlanQueryModel::Assunto));
    }
}

void WorkPlanQueryScreen::filterChosen() {
    // The held state is updated from the boxes first because refresh() reads the filters from the
    // held state, not from the boxes.
    holdFilters({entity_->heldId(), area_->heldId(), responsible_->heldId(), status_->heldId(), QDate()});
    refresh();
}

void WorkPlanQueryScreen::printSelected() {
    const QString code = selectedCode();
    if (code.isEmpty()) return;
    QString entity, area, status;
    try {
        core::Lookup look;
        // The code is text in the model; toInt() turns a non-numeric code into 0, which matches no
        // row here.
        core::OpenQuery(
            core::Query1,
            QStringLiteral("SELECT ID_TIPO, ID_SUBITEM, ID_STATUS FROM PLANO_TRABALHO WHERE ID = ?"),
            {code.toInt()});
        // When the item is gone, the three filters stay empty and the report is still printed for
        // the code.
        if (!core::IsEmpty(core::Query1)) {
            entity = core::FieldText(core::Query1, QStringLiteral("ID_TIPO"));
            area = core::FieldText(core::Query1, QStringLiteral("ID_SUBITEM"));
            status = core::FieldText(core::Query1, QStringLiteral("ID_STATUS"));
        }
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        return;
    }
    // The general report, never shown, prints the item to its default device: the preview.
    GeneralReportScreen report(session(), this);
    report.setItemFilters(code, entity, area, status);
    report.printReport();
}

void WorkPlanQueryScreen::mailSelected() {
    const QString code = selectedCode();
    if (code.isEmpty()) return;
    WorkPlanEmailScreen::run(session(), code, this);
}

bool WorkPlanQueryScreen::openInEntryScreen(const QString& code) {
    return openInRecordScreen(kEntryScreen, code);
}

}  // namespace workplan
