#include "workplan/WorkPlanQueryScreen.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "framework/KeyedComboBox.h"
#include "framework/RecordOpener.h"
#include "framework/ScreenParts.h"
#include "framework/ScreenRegistry.h"
#include "framework/Session.h"
#include "platform/access/AccessControl.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"
#include "workplan/GeneralReportScreen.h"
#include "workplan/WorkPlanEmailScreen.h"
#include "workplan/WorkPlanFilterLists.h"

namespace workplan {

namespace {

const QString kEntryScreen = QStringLiteral("TfrmCadPlanoTrabalho");

const QString kQueryKey = QStringLiteral("TfrmPlanoTrabalho");

framework::KeyedComboBox* filterList(QWidget* parent, const char* name) {
    auto* box = new framework::KeyedComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    framework::paintField(box, framework::FieldColour::List);
    return box;
}

}  // namespace

WorkPlanFilter WorkPlanQueryScreen::heldFilters() const {
    const framework::HeldState& held = session_.held;
    WorkPlanFilter f;
    f.entity = held.value(kQueryKey, QStringLiteral("entidade"));
    f.area = held.value(kQueryKey, QStringLiteral("area"));
    f.responsible = held.value(kQueryKey, QStringLiteral("responsavel"));
    f.status = held.value(kQueryKey, QStringLiteral("status"));
    return f;
}

void WorkPlanQueryScreen::holdFilters(const WorkPlanFilter& f) {
    framework::HeldState& held = session_.held;
    held.setValue(kQueryKey, QStringLiteral("entidade"), f.entity);
    held.setValue(kQueryKey, QStringLiteral("area"), f.area);
    held.setValue(kQueryKey, QStringLiteral("responsavel"), f.responsible);
    held.setValue(kQueryKey, QStringLiteral("status"), f.status);
}

WorkPlanQueryScreen::WorkPlanQueryScreen(framework::Session& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("frmPlanoTrabalho"));
    setWindowTitle(QStringLiteral("Plano de Trabalho"));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(platform::dialogs::titleBand(
        this, QStringLiteral("MARDEVOLO"), platform::text::fromValue(platform::dialogs::kOrange), 16));

    // The filters.
    auto* filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("filtros"));
    auto* grid = new QGridLayout(filters);
    entity_ = filterList(filters, "tipo_trabalho");
    area_ = filterList(filters, "subtipo_trabalho");
    responsible_ = filterList(filters, "responsavel1");
    status_ = filterList(filters, "status");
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
    layout->addWidget(filters);

    // The list.
    model_ = new WorkPlanQueryModel(this);
    list_ = framework::recordList(this, QStringLiteral("ListView1"), model_);
    // As queried (by deadline) until the user sorts by a column.
    list_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    list_->setSortingEnabled(true);
    list_->horizontalHeader()->setSortIndicatorShown(false);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    const int widths[WorkPlanQueryModel::ColumnCount] = {0, 300, 300, 80, 80, 80, 300, 120};
    for (int c = 0; c < WorkPlanQueryModel::ColumnCount; ++c) list_->setColumnWidth(c, widths[c]);
    // The code column has width 0: present, not seen.
    list_->setColumnHidden(WorkPlanQueryModel::Codigo, true);
    // The sort indicator appears once the user sorts by a column.
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { list_->horizontalHeader()->setSortIndicatorShown(true); });
    layout->addWidget(list_, 1);

    // The bottom bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("menu"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    print_ = platform::dialogs::button(bar, QStringLiteral("btImprimir"), QStringLiteral("Imprimir"));
    refresh_ = platform::dialogs::button(bar, QStringLiteral("btAtualizar"), QStringLiteral("Atualizar"));
    mail_ = platform::dialogs::button(bar, QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    back_ = platform::dialogs::button(bar, QStringLiteral("btVoltar"), QStringLiteral("Voltar"));
    for (QPushButton* b : {print_, refresh_, mail_, back_}) {
        b->setMinimumSize(110, 35);
        row->addWidget(b);
    }
    concluded_ = new QCheckBox(QStringLiteral("Mostrar trabalhos concluídos a partir de "), bar);
    concluded_->setObjectName(QStringLiteral("chk_concluidos"));
    concluded_->setChecked(true);
    concludedFrom_ = new QDateEdit(bar);
    concludedFrom_->setObjectName(QStringLiteral("data_termino"));
    concludedFrom_->setCalendarPopup(true);
    concludedFrom_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    row->addSpacing(12);
    row->addWidget(concluded_);
    row->addWidget(concludedFrom_);
    row->addStretch(1);
    layout->addWidget(bar);

    connect(refresh_, &QPushButton::clicked, this, &WorkPlanQueryScreen::refresh);
    connect(print_, &QPushButton::clicked, this, &WorkPlanQueryScreen::printSelected);
    connect(mail_, &QPushButton::clicked, this, &WorkPlanQueryScreen::mailSelected);
    connect(back_, &QPushButton::clicked, this, [this] { framework::closeScreen(this); });
    connect(concluded_, &QCheckBox::toggled, this, &WorkPlanQueryScreen::refresh);
    for (framework::KeyedComboBox* box : {entity_, area_, responsible_, status_})
        connect(box, &QComboBox::activated, this, &WorkPlanQueryScreen::filterChosen);
    connect(list_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { openInEntryScreen(model_->codeAt(index.row())); });

    platform::dialogs::enterMovesFocus(this);
}

QString WorkPlanQueryScreen::selectedCode() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : model_->codeAt(rows.first().row());
}

void WorkPlanQueryScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    framework::applyScreenRights(this, session_);
    framework::watchActivation(this, [this] { activateStep(); });
    core::useDayFirstDates();
    concludedFrom_->setDate(QDate::currentDate().addDays(-90));
    refresh();
    framework::activateIfActive(this);
}

void WorkPlanQueryScreen::activateStep() {
    core::WriteTrace(QStringLiteral("Aberto ") + objectName());
    framework::values(session_).setPanel(1, objectName());
    framework::maximiseAndPaint(this, session_);
}

void WorkPlanQueryScreen::fillFilterLists() {
    const WorkPlanFilter held = heldFilters();
    FilterIds ids{held.entity, held.area, held.responsible, held.status};
    refillFilterLists({entity_, area_, responsible_, status_}, ids);
    holdFilters({ids.entity, ids.area, ids.responsible, ids.status, QDate()});
}

void WorkPlanQueryScreen::refresh() {
    const QString selected = selectedCode();
    QList<WorkPlanRow> rows;
    try {
        fillFilterLists();
        WorkPlanFilter filter = heldFilters();
        filter.concludedFrom = concluded_->isChecked() ? concludedFrom_->date() : QDate();
        rows = queryWorkPlan(framework::values(session_).cod_empresa, filter);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    model_->setRows(std::move(rows));
    if (const int r = model_->rowOf(selected); r >= 0) {
        list_->selectRow(r);
        list_->scrollTo(model_->index(r, WorkPlanQueryModel::Assunto));
    }
}

void WorkPlanQueryScreen::filterChosen() {
    holdFilters({entity_->heldId(), area_->heldId(), responsible_->heldId(), status_->heldId(), QDate()});
    refresh();
}

void WorkPlanQueryScreen::printSelected() {
    const QString code = selectedCode();
    if (code.isEmpty()) return;
    QString entity, area, status;
    try {
        core::Lookup look;
        core::OpenQuery(
            core::Query1,
            QStringLiteral("SELECT ID_TIPO, ID_SUBITEM, ID_STATUS FROM PLANO_TRABALHO WHERE ID = ?"),
            {code.toInt()});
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
    GeneralReportScreen report(session_, this);
    report.setItemFilters(code, entity, area, status);
    report.printReport();
}

void WorkPlanQueryScreen::mailSelected() {
    const QString code = selectedCode();
    if (code.isEmpty()) return;
    WorkPlanEmailScreen::run(session_, code, this);
}

bool WorkPlanQueryScreen::openInEntryScreen(const QString& code) {
    if (code.isEmpty() || !session_.openChildScreen) return false;
    QWidget* w = session_.openChildScreen(kEntryScreen);
    if (!w) return false;
    framework::RecordOpener* entry = framework::recordOpenerOf(w);
    return entry && entry->openRecord(code);
}

}  // namespace workplan
