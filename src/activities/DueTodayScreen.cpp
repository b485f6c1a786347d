/*
 * Lists the current company's activities due by today and keeps three things in step: the model's
 * rows, due_ and the legend. refresh reads the activities, stores them in due_ in list order,
 * fills the model from them, counts the overdue ones for the legend and enables the e-mail button.
 * OverdueDelegate asks the screen row by row through isOverdue, so due_ must always match the
 * model's rows. Both are changed only in refresh. Opening a row runs the record window modally and
 * refreshes afterwards. The e-mail receives due_ and today_ as they stand.
 */
#include "activities/DueTodayScreen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

#include "activities/ActivityRecordScreen.h"
#include "activities/DueTodayEmailScreen.h"
#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/Session.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"

namespace activities {

namespace {

const QColor kOverdue(0xB0, 0x00, 0x00);

// Overdue rows in red, their planned date told on hovering.
class OverdueDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the screen, so the screen outlives every call that dereferences
    // screen_.
    explicit OverdueDelegate(DueTodayScreen* screen) : QStyledItemDelegate(screen), screen_(screen) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Rows that are not overdue keep the default style, including the striping.
        if (!screen_->isOverdue(index.row())) return;
        // Red only: bold would no longer fit the dates in their columns.
        option->palette.setColor(QPalette::Text, kOverdue);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Only tooltips on overdue rows are handled here. isOverdue is checked first, so
        // activities() is indexed only for rows that exist.
        if (event->type() == QEvent::ToolTip && screen_->isOverdue(index.row())) {
            QToolTip::showText(
                event->globalPos(),
                QStringLiteral("Vencida em ") + core::dateText(screen_->activities()[index.row()].planned),
                view);
            // Returning true stops the base from also showing the item's own tooltip.
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    DueTodayScreen* screen_;
};

}  // namespace

DueTodayScreen::DueTodayScreen(framework::Session& session, QWidget* parent)
    : framework::ListScreen(session, QStringLiteral("frmAtividadesVencDia"),
                            QStringLiteral("LISTA DE ATIVIDADES VENCENDO"),
                            QStringLiteral("OPLEM / DURVENT\nLISTA DE ATIVIDADES VENCENDO"), parent) {
    // The legend gets stretch factor 1, so it takes the whole width of the filter area.
    auto* top = new QHBoxLayout(filterArea());
    legend_ = new QLabel(filterArea());
    legend_->setObjectName(QStringLiteral("lbLegenda"));
    top->addWidget(legend_, 1);
    model_ = activityListModel(this);
    list()->setObjectName(QStringLiteral("lvAtividades"));
    setListModel(model_, activityColumnWidths());
    setStriped(true);
    list()->setItemDelegate(new OverdueDelegate(this));
    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    // The button stays disabled until refresh finds at least one activity.
    email_->setEnabled(false);
    addBackButton(QStringLiteral("btVoltar"));
    connect(email_, &QPushButton::clicked, this, &DueTodayScreen::sendEmail);
    connect(this, &framework::ListScreen::rowActivated, this, &DueTodayScreen::openActivity);
}

framework::ListDialog* DueTodayScreen::dialog(framework::Session& session, QWidget* parent) {
    // The screen is built without a parent because the ListDialog takes it in. The dialog, not the
    // screen, is what the registry shows.
    return new framework::ListDialog(new DueTodayScreen(session), parent);
}

bool DueTodayScreen::isOverdue(int row) const {
    // A row outside due_, such as -1 from an invalid index, counts as not overdue instead of
    // indexing out of range.
    return row >= 0 && row < due_.size() && due_[row].overdueOn(today_);
}

void DueTodayScreen::firstShow() {
    // The first read happens on first show rather than in the constructor.
    refresh();
    if (due_.isEmpty()) {
        // Nothing due: the window closes before the user can act on it
        // (once its modal loop runs).
        if (auto* d = qobject_cast<QDialog*>(window()); d && static_cast<QWidget*>(d) != this)
            QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    }
}

void DueTodayScreen::refresh() {
    // The day is taken from core::now on every refresh, so a view left open past midnight uses the
    // new day the next time it is read.
    today_ = core::now().date();
    ActivityFilter f;
    f.company = session().user().company;
    f.dueBy = today_;
    QList<Activity> due;
    try {
        // On a database error the error is reported and due_ becomes empty. The list then clears,
        // the legend says none are due, and e-mail is disabled.
        due = readActivities(f, ActivityOrder::Due);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    due_ = std::move(due);
    showActivities(model_, due_);
    int overdue = 0;
    // With 5 activities listed and 2 of them overdue, the legend reads "Vencendo hoje (day): 3."
    // followed by the red "Vencidas: 2".
    for (const Activity& a : due_) overdue += a.overdueOn(today_) ? 1 : 0;
    QString text;
    if (due_.isEmpty())
        text = QStringLiteral("Nenhuma atividade vencendo hoje (%1) ou vencida.").arg(core::dateText(today_));
    else
        text =
            QStringLiteral("Vencendo hoje (%1): %2.").arg(core::dateText(today_)).arg(due_.size() - overdue);
    // When due_ is empty, overdue is 0, so the red note is only ever added after the count.
    if (overdue)
        text += QStringLiteral(
                    " <span style=\"color:%1\"><b>Vencidas: %2</b></span> (em vermelho, no início da lista).")
                    .arg(kOverdue.name())
                    .arg(overdue);
    legend_->setText(text);
    email_->setEnabled(!due_.isEmpty());
}

void DueTodayScreen::openActivity(int row) {
    // A row without a key opens nothing and does not refresh.
    const QString code = model_->keyAt(row);
    if (code.isEmpty()) return;
    // run is modal and returns only when the record window closes, so the refresh below reads the
    // list after any save or delete made there.
    ActivityRecordScreen::run(session(), code, window());
    // Concluded or moved on there, it leaves the list.
    refresh();
}

void DueTodayScreen::sendEmail() {
    // Guards a call when nothing is listed, matching the disabled button.
    if (due_.isEmpty()) return;
    DueTodayEmailScreen::run(session(), due_, today_, window());
}

}  // namespace activities
