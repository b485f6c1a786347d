/*
 * Drives the activity list screen: three catalogue filters above a table fed by readActivities,
 * plus buttons for a new activity, printing and refreshing. firstShow and showAgain fill the
 * filters from readChoiceRows, then call refresh. refresh rebuilds an ActivityFilter from the held
 * ids and replaces the shown rows. Opening an activity runs its record dialog and afterwards calls
 * showAgain, so catalogue changes made meanwhile reach the filters. Printing opens a
 * PgaReportScreen either for the first selected row or with the list's filters.
 */
#include "activities/ActivityListScreen.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "activities/ActivityData.h"
#include "activities/ActivityRecordScreen.h"
#include "activities/PgaReportScreen.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/KeyedComboBox.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"

namespace activities {

ActivityListScreen::ActivityListScreen(framework::Session& session, QWidget* parent)
    : framework::ListScreen(session, QStringLiteral("frmListaAtividades"),
                            QStringLiteral("PGA - Lista de Atividades"),
                            QStringLiteral("LISTA DE ATIVIDADES"), parent) {
    auto* filters = new QHBoxLayout(filterArea());
    const auto filter = [this, filters](const QString& name, const QString& label) {
        auto* c = new framework::KeyedComboBox(filterArea());
        c->setObjectName(name);
        c->setFirstEntryText(QStringLiteral("TODOS"));
        c->setMinimumContentsLength(25);
        framework::paintField(c, framework::FieldColour::List);
        auto* l = new QLabel(label, filterArea());
        l->setBuddy(c);
        filters->addWidget(l);
        filters->addWidget(c);
        filters->addSpacing(16);
        connect(c, &QComboBox::activated, this, &ActivityListScreen::refresh);
        return c;
    };
    topic_ = filter(QStringLiteral("cbxAtividade"), QStringLiteral("Atividade"));
    status_ = filter(QStringLiteral("cbxSituacao"), QStringLiteral("Situação"));
    responsible_ = filter(QStringLiteral("cbxResponsavel"), QStringLiteral("Responsável"));
    filters->addStretch(1);

    model_ = activityListModel(this);
    list()->setObjectName(QStringLiteral("lvAtividades"));
    setListModel(model_, activityColumnWidths());
    setStriped(true);

    new_ = addButton(QStringLiteral("btNovo"), QStringLiteral("Novo"));
    addBackButton(QStringLiteral("btVoltar"));
    print_ = addButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"));
    refresh_ = addButton(QStringLiteral("btAtualizar"), QStringLiteral("Atualizar"));
    connect(new_, &QPushButton::clicked, this, [this] { openActivity(QString()); });
    connect(print_, &QPushButton::clicked, this, &ActivityListScreen::printActivities);
    connect(refresh_, &QPushButton::clicked, this, &ActivityListScreen::refresh);
    // The row's key is the activity id that showActivities stored for it.
    connect(this, &framework::ListScreen::rowActivated, this,
            [this](int row) { openActivity(model_->keyAt(row)); });
}

void ActivityListScreen::firstShow() {
    showAgain();
}

void ActivityListScreen::showAgain() {
    // Any read failure has already been reported by readChoiceRows. The combos are filled with
    // whatever rows came back.
    const ChoiceRows rows = readChoiceRows(this);
    // A filter chosen stays chosen; one no longer offered is dropped.
    topic_->fill(rows.topics);
    status_->fill(rows.statuses);
    responsible_->fill(rows.responsibles);
    refresh();
}

void ActivityListScreen::refresh() {
    ActivityFilter f;
    f.company = session().user().company;
    // A blank held id sets no condition in readActivities.
    f.topicId = topic_->heldId();
    f.statusId = status_->heldId();
    f.responsibleId = responsible_->heldId();
    // A list's read: the observation comes as the shown line and RESULTADO is not read.
    f.forList = true;
    QList<Activity> activities;
    try {
        activities = readActivities(f);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        // The rows shown stay: a failed read does not empty the list.
        return;
    }
    showActivities(model_, activities);
}

void ActivityListScreen::openActivity(const QString& code) {
    // Parented on the session's main window when there is one, otherwise on this screen's window.
    // showAgain runs once run returns.
    ActivityRecordScreen::run(session(), code, session().mainWindow ? session().mainWindow : window());
    showAgain();
}

void ActivityListScreen::printActivities() {
    PgaReportScreen report(session(), session().mainWindow ? session().mainWindow : window());
    // When several rows are selected, only the first is printed.
    const QModelIndexList selected = list()->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        // The selected activity, printed at once, with its topic and situation.
        QList<Activity> read;
        const QString code = model_->keyAt(selected.first().row());
        try {
            // A full read (forList false) of that one activity within the user's company, giving
            // the stored texts the report needs.
            read = readActivities({.company = session().user().company, .activityId = code});
        } catch (const platform::db::Error& e) {
            core::ReportError(this, objectName(), core::LastStatement(), e.message());
            return;
        }
        // No row comes back when the activity is gone since the list was read. Then nothing is
        // printed and the report is not opened.
        if (read.isEmpty()) return;
        report.setActivity(read.first());
        // The responsible filter is left blank so it does not narrow the result beyond the
        // activity's own topic and situation.
        report.setFilters(read.first().topicId, read.first().statusId, QString());
        report.printNow();
    } else {
        report.setFilters(topic_->heldId(), status_->heldId(), responsible_->heldId());
    }
    // The report is shown modally in both cases, after printNow when a row was selected.
    platform::dialogs::execModal(&report);
}

}  // namespace activities
