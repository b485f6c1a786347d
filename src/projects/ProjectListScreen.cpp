/*
 * The project list screen. It has a status filter above a four-column list, and buttons plus a
 * from-date box and date on the bottom bar. refresh reads the user company's projects with the
 * status and date filters and restores the selection by code. Print and e-mail act on the first
 * selected row, and activating a row opens the record screen. statusId_ keeps the chosen status
 * across refills, and dateSetByUser_ decides whether undated projects stay in.
 */
#include "projects/ProjectListScreen.h"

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
#include "core/TextUtils.h"
#include "framework/KeyedComboBox.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "projects/ProjectEmailScreen.h"
#include "projects/ProjectLetter.h"
#include "projects/ProjectSections.h"

namespace projects {

namespace {

// The record screen's name, handed to openInRecordScreen with the activated row's key.
const QString kRecordScreen = QStringLiteral("TfrmCadProjeto");

QString dateText(const QVariant& v) {
    return core::dateText(v.toDate());
}

}  // namespace

ProjectListScreen::ProjectListScreen(framework::Session& session, QWidget* parent)
    : framework::ListScreen(session, QStringLiteral("frmListaProjetos"),
                            QStringLiteral("Consulta de Projetos"), QStringLiteral("PROJETOS"), parent) {
    QWidget* filters = filterArea();
    auto* grid = new QGridLayout(filters);
    status_ = new framework::KeyedComboBox(filters);
    status_->setObjectName(QStringLiteral("status"));
    framework::paintField(status_, framework::FieldColour::List);
    makeStatusFilter(status_);
    auto* label = new QLabel(QStringLiteral("Status do Projeto"), filters);
    label->setBuddy(status_);
    grid->addWidget(label, 0, 0);
    grid->addWidget(status_, 1, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);

    model_ = new framework::TextListModel({QStringLiteral("Código"), QStringLiteral("Descrição"),
                                           QStringLiteral("Local"), QStringLiteral("Data")},
                                          this);
    model_->setAlignment(3, Qt::AlignCenter);
    list()->setObjectName(QStringLiteral("ListView1"));
    setListModel(model_, {0, 300, 300, 80});
    setStriped(true);

    QPushButton* back = addBackButton(QStringLiteral("btVoltar"));
    print_ = addButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"));
    refresh_ = addButton(QStringLiteral("btAtualizar"), QStringLiteral("Atualizar"));
    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    QWidget* bar = back->parentWidget();
    fromDateBox_ = new QCheckBox(QStringLiteral("Mostrar projetos a partir de "), bar);
    fromDateBox_->setObjectName(QStringLiteral("chk_concluidos"));
    fromDateBox_->setChecked(true);
    fromDate_ = new QDateEdit(bar);
    fromDate_->setObjectName(QStringLiteral("data"));
    fromDate_->setCalendarPopup(true);
    fromDate_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    QHBoxLayout* row = bottomBar();
    // Spacing, the box and the date are inserted right after the e-mail button, in that order.
    const int at = row->indexOf(email_) + 1;
    row->insertSpacing(at, 12);
    row->insertWidget(at + 1, fromDateBox_);
    row->insertWidget(at + 2, fromDate_);

    connect(refresh_, &QPushButton::clicked, this, &ProjectListScreen::refresh);
    connect(print_, &QPushButton::clicked, this, &ProjectListScreen::printSelected);
    connect(email_, &QPushButton::clicked, this, &ProjectListScreen::mailSelected);
    // clicked, unlike toggled, fires only on user action, so a setChecked call made by the code
    // does not refresh the list.
    connect(fromDateBox_, &QCheckBox::clicked, this, &ProjectListScreen::refresh);
    // Changing the date alone does not refresh; it makes the filter the user's.
    connect(fromDate_, &QDateEdit::dateChanged, this, [this] { dateSetByUser_ = true; });
    connect(status_, &QComboBox::activated, this, &ProjectListScreen::statusChosen);
    connect(this, &ListScreen::rowActivated, this,
            [this](int r) { openInRecordScreen(kRecordScreen, model_->keyAt(r)); });
}

QString ProjectListScreen::selectedCode() const {
    const QModelIndexList rows = list()->selectionModel()->selectedRows();
    // Only the first selected row counts; with nothing selected the code is empty.
    return rows.isEmpty() ? QString() : model_->keyAt(rows.first().row());
}

void ProjectListScreen::firstShow() {
    core::useDayFirstDates();
    {
        // The date the list opens with is not the user's.
        const QSignalBlocker quiet(fromDate_);
        fromDate_->setDate(QDate::currentDate().addDays(-90));
    }
    // Statuses are filled before refresh because refresh reads statusId_.
    fillStatuses();
    refresh();
}

void ProjectListScreen::shownAgain() {
    // Back from the record screen (or any other): statuses and projects as they are now.
    fillStatuses();
    refresh();
}

void ProjectListScreen::fillStatuses() {
    try {
        // The current id is passed in and replaced by the one returned. On a database error the
        // previous id stays.
        statusId_ = fillStatusList(status_, statusId_);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
}

void ProjectListScreen::statusChosen() {
    // A choice only takes effect here, on activation, and refreshes at once.
    statusId_ = status_->heldId();
    refresh();
}

void ProjectListScreen::refresh() {
    // The selection is captured before the model is reset, and restored by code afterwards.
    const QString selected = selectedCode();
    QList<QStringList> rows;
    QStringList keys;
    try {
        QString sql = QStringLiteral("SELECT ID, TITULO, LOCAL, DATA FROM PROJETO WHERE ID_EMPRESA = ?");
        // A company text that is not a number converts to 0.
        QVariantList params{session().user().company.trimmed().toLongLong()};
        // "<TODOS STATUS>": every project, with whatever status or none.
        if (!statusId_.isEmpty()) {
            sql += QStringLiteral(" AND ID_STATUS = ?");
            params << statusId_.toLongLong();
        }
        if (fromDateBox_->isChecked()) {
            // The filter the list opened with leaves the undated projects in.
            sql += dateSetByUser_ ? QStringLiteral(" AND DATA >= ?")
                                  : QStringLiteral(" AND (DATA >= ? OR DATA IS NULL)");
            params << fromDate_->date();
        }
        // Undated projects go last, and ID orders projects with the same date.
        sql += QStringLiteral(" ORDER BY DATA NULLS LAST, ID");
        core::Lookup look;
        core::OpenQuery(core::Query1, sql, params);
        // keys and rows grow together, so row r's key stays at keys[r].
        for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
            keys << core::FieldText(core::Query1, QStringLiteral("ID"));
            rows << QStringList{keys.last(), core::FieldText(core::Query1, QStringLiteral("TITULO")),
                                core::FieldText(core::Query1, QStringLiteral("LOCAL")),
                                dateText(core::FieldValue(core::Query1, QStringLiteral("DATA")))};
        }
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        // The rows shown stay: a failed read does not empty the list.
        return;
    }
    // The model is replaced only after the whole read has succeeded.
    model_->setRows(std::move(rows), std::move(keys));
    // The row is reselected only when its code is still listed.
    if (const int r = model_->rowOf(selected); r >= 0) list()->selectRow(r);
}

int ProjectListScreen::printSelected() {
    const QString code = selectedCode();
    if (code.isEmpty()) return 0;
    const core::SessionUser& user = session().user();
    // Prints the short letter and returns its REL_PROJETO id, or 0 when nothing is selected or
    // nothing was stored.
    return printProjectLetter(code, user.company, user.login, LetterForm::Short, this, objectName());
}

void ProjectListScreen::mailSelected() {
    const QString code = selectedCode();
    if (code.isEmpty()) return;
    // The e-mail screen runs modally and is gone when this returns.
    ProjectEmailScreen::run(session(), code, this);
}

}  // namespace projects
