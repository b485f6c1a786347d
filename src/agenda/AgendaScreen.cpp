/*
 * Shows the events of one month in a striped list under a bar of month buttons and a month label.
 * reference_ is the day that picks the month: period() derives the first and last days from it.
 * setReference is the one place it changes, and it relabels and rereads the list each time. The
 * month arrows, Mês atual, opening an event and printing all go through period() or setReference,
 * so the list, the label and the printed period name the same month.
 */
#include "agenda/AgendaScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "agenda/AgendaEventScreen.h"
#include "agenda/AgendaReportScreens.h"
#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/Session.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/ColorNames.h"

namespace agenda {

namespace {

// Column order for this list. The same list goes to eventListModel, columnWidths and showEvents,
// so they stay in step; here Type comes before Status.
const QList<Column> kColumns = {Column::Id,    Column::Date,        Column::Type,  Column::Status,
                                Column::Title, Column::Agenda,      Column::Start, Column::End,
                                Column::Place, Column::Participants};

// A month arrow: the words with the arrow's glyph on the side it points to.
QToolButton* monthButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

AgendaScreen::AgendaScreen(framework::Session& session, QWidget* parent)
    : framework::ListScreen(session, QStringLiteral("frmAgenda"), QStringLiteral("Agenda"),
                            QStringLiteral("AGENDA DE REUNIÃOES E EVENTOS\nOPLEM / DURVENT"), parent) {
    QWidget* bar = filterArea();
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    // The filter bar gets a fixed Window colour, which shows only because autoFillBackground is
    // set above.
    p.setColor(QPalette::Window, platform::text::fromValue(0x93D8FD));
    bar->setPalette(p);
    auto* row = new QHBoxLayout(bar);
    previous_ = monthButton(bar, QStringLiteral("btMesAnterior"), QStringLiteral("◀  Mês anterior"),
                            QStringLiteral("Mês anterior"));
    next_ = monthButton(bar, QStringLiteral("btProximoMes"), QStringLiteral("Próximo mês  ▶"),
                        QStringLiteral("Próximo mês"));
    current_ = new QPushButton(QStringLiteral("Mês atual"), bar);
    current_->setObjectName(QStringLiteral("btMesAtual"));
    label_ = new QLabel(bar);
    label_->setObjectName(QStringLiteral("lblMes"));
    QFont f = label_->font();
    f.setBold(true);
    // The month label is bold at 1.4 times its default point size; for example, 9 pt becomes 12.6
    // pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    label_->setFont(f);
    row->addWidget(previous_);
    row->addWidget(current_);
    row->addWidget(next_);
    // Stretch 1 gives the label the bar's spare width, so the three buttons keep their own size on
    // the left.
    row->addWidget(label_, 1);

    model_ = eventListModel(kColumns, false, this);
    list()->setObjectName(QStringLiteral("ListView1"));
    setListModel(model_, columnWidths(kColumns));
    setStriped(true);

    new_ = addButton(QStringLiteral("btNovo"), QStringLiteral("Novo"));
    addBackButton(QStringLiteral("btVoltar"));
    print_ = addButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"));

    connect(previous_, &QToolButton::clicked, this, [this] { setReference(reference_.addMonths(-1)); });
    connect(next_, &QToolButton::clicked, this, [this] { setReference(reference_.addMonths(1)); });
    connect(current_, &QPushButton::clicked, this, [this] { setReference(core::now().date()); });
    // Novo opens the event screen with an empty id; an activated row opens it with that row's key.
    connect(new_, &QPushButton::clicked, this, [this] { openEvent(QString()); });
    connect(print_, &QPushButton::clicked, this, &AgendaScreen::printMonth);
    connect(this, &ListScreen::rowActivated, this, [this](int r) { openEvent(model_->keyAt(r)); });
}

void AgendaScreen::firstShow() {
    core::useDayFirstDates();
    // The first show lands on today's month, after core::useDayFirstDates.
    setReference(core::now().date());
}

void AgendaScreen::setReference(const QDate& day) {
    // QDate::addMonths keeps the day where the month has it, else takes its last day.
    reference_ = day;
    label_->setText(agenda::monthLabel(day));
    refresh();
}

void AgendaScreen::refresh() {
    const Period month = period();
    QList<Event> events;
    try {
        events = readEvents(month.first, month.last);
    } catch (const platform::db::Error& e) {
        // After a read error the list is still refilled, with no events.
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    showEvents(model_, kColumns, events);
}

void AgendaScreen::openEvent(const QString& id) {
    AgendaEventScreen::run(session(), id, this);
    // Back on the agenda: its name in the status bar again, its month read again.
    framework::values(session()).setPanel(1, objectName());
    refresh();
}

void AgendaScreen::printMonth() {
    const Period month = period();
    // The report is a local screen, parented to the session's main window when there is one, else
    // to this browser; it lives until execModal returns.
    AgendaListReportScreen report(session(), session().mainWindow ? session().mainWindow : this);
    report.setPeriod(month.first, month.last);
    platform::dialogs::execModal(&report);
}

}  // namespace agenda
