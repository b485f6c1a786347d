/*
 * Lists one day's events and sends that day's reminder e-mail, with shownDay_ recording the day
 * the list holds. fill() reads the field, setting a blank one to today, and records the day it
 * lists. The field's edited signal, the key filter and sendEmail all lead to fill(). The last two
 * go through followField, which first refuses a date that is neither blank nor valid.
 */
#include "agenda/DayListScreen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "agenda/AgendaEmailScreens.h"
#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/DateFields.h"
#include "framework/Session.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"

namespace agenda {

namespace {

// Same columns as the browser, but with Status before Type.
const QList<Column> kColumns = {Column::Id,    Column::Date,        Column::Status, Column::Type,
                                Column::Title, Column::Agenda,      Column::Start,  Column::End,
                                Column::Place, Column::Participants};

}  // namespace

DayListScreen::DayListScreen(framework::Session& session, QWidget* parent)
    : framework::ListScreen(session, QStringLiteral("frmLembreteAgenda"), QStringLiteral("Agenda do dia"),
                            QStringLiteral("AGENDA DE REUNIÃOES E EVENTOS\nOPLEM / DURVENT"), parent) {
    filterArea()->hide();
    model_ = eventListModel(kColumns, true, this);
    list()->setObjectName(QStringLiteral("ListView1"));
    setListModel(model_, columnWidths(kColumns));

    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    addBackButton(QStringLiteral("btVoltar"));
    QWidget* bar = email_->parentWidget();
    date_ = new framework::DateField(QStringLiteral("data_inicio"), bar);
    // The field's Enter and left arrow are the screen's (below); leaving checks nothing.
    date_->setCheckOnLeave(false);
    date_->edit()->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("Data de Início"), bar);
    label->setBuddy(date_->edit());
    // The spacing, the label and the date field go into the bottom bar two, three and four places
    // past the e-mail button.
    bottomBar()->insertSpacing(bottomBar()->indexOf(email_) + 2, 16);
    bottomBar()->insertWidget(bottomBar()->indexOf(email_) + 3, label);
    bottomBar()->insertWidget(bottomBar()->indexOf(label) + 1, date_);
    connect(email_, &QPushButton::clicked, this, &DayListScreen::sendEmail);
    // A whole date typed or picked in the calendar shows its day at once.
    connect(date_, &framework::DateField::edited, this, [this] {
        const std::optional<QDate> day = date_->date();
        // The list is read again only for a whole date that differs from the one listed.
        if (day && *day != shownDay_) fill();
    });
}

framework::ListDialog* DayListScreen::dialog(framework::Session& session, QWidget* parent) {
    // The screen is built without a parent and handed to a new ListDialog.
    return new framework::ListDialog(new DayListScreen(session), parent);
}

void DayListScreen::firstShow() {
    core::useDayFirstDates();
    fill();
}

void DayListScreen::fill() {
    // A blank field is set to today first, so the first show or a cleared field lists today.
    if (date_->isBlank()) date_->setDate(core::now().date());
    QList<Event> events;
    shownDay_ = date_->date().value_or(QDate());
    // An invalid date leaves shownDay_ invalid and the list empty, with no query made.
    if (shownDay_.isValid()) {
        try {
            events = readEvents(shownDay_, shownDay_);
        } catch (const platform::db::Error& e) {
            core::ReportError(this, objectName(), core::LastStatement(), e.message());
        }
    }
    showEvents(model_, kColumns, events);
}

bool DayListScreen::followField() {
    if (!date_->isBlank() && !date_->isValid()) {
        platform::dialogs::error(QStringLiteral("Data Inválida !"), QString(), this);
        date_->clear();
        date_->edit()->setFocus();
        return false;
    }
    fill();
    return true;
}

void DayListScreen::sendEmail() {
    // The e-mail sends the day listed: a date typed and not yet shown is shown first.
    if (date_->date() != std::optional<QDate>(shownDay_) && !followField()) return;
    if (!shownDay_.isValid()) return;
    DayReminderEmailScreen::run(session(), core::dateText(shownDay_), this);
}

bool DayListScreen::eventFilter(QObject* watched, QEvent* e) {
    if (watched == date_->edit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left) {
            // A refused date keeps the key: the cursor stays.
            if (!followField()) return true;
            // Enter and Return are consumed here; the left arrow goes on to the edit, so the
            // cursor still moves.
            return key != Qt::Key_Left;
        }
    }
    return framework::ListScreen::eventFilter(watched, e);
}

}  // namespace agenda
