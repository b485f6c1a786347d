#pragma once
// The agenda's events as the screens read them: the month a date falls in,
// the events of a period (live ones, or all; of one status and type), one
// event, and the rows their lists show.
//
// An event is a row of AGENDA joined to its status (AGENDA_STATUS): an event
// whose status row is missing is not read. Events come ordered by day and
// start time. Times are shown as hh:mm, dates day first.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class QObject;

namespace framework {
class TextListModel;
}

namespace agenda {

// The three types an event is saved with, the first the default.
QStringList eventTypes();

struct Event {
    QString id;
    bool deleted = false;
    QDate date;
    QString statusId;
    QString status;  // the status's description
    QString title;   // REUNIAO
    QString agenda;  // PAUTA, as stored (RTF, or plain text)
    QTime start;
    QTime end;
    QString place;
    QString participants;
    QString remarks;  // OBSERVACAO
    QString address;  // ENDERECO (address or link)
    QString note;     // NOTA (note or press release)
    QString type;     // EVENTO_REUNIAO
    QString user;
    QString uid;  // the invitations' calendar identifier
    int sequence = 0;

    QString dateText() const;
    QString startText() const;  // hh:mm, "" when none
    QString endText() const;
    // The agenda without formatting.
    QString agendaText() const;
};

// The first and last day of the month of a date (the calendar's: February
// has 29 days in leap years).
struct Period {
    QDate first;
    QDate last;
};
Period monthOf(const QDate& day);
// The month label of the agenda browser: seven blanks, the month in
// capitals, " de " and the year ("       MARÇO de 2020").
QString monthLabel(const QDate& day);

// Which events a period read takes.
struct EventFilter {
    bool liveOnly = true;  // DELETADO "N" only
    QString statusId;      // one status; empty: any
    QString type;          // one stored type; empty: any
};

// The events of the days from..to (both included), in order of day and start
// time. Throws the database layer's error.
QList<Event> readEvents(const QDate& from, const QDate& to, const EventFilter& filter = {});
// One event by its id (live only, or deleted too); nothing when there is none.
std::optional<Event> readEvent(const QString& id, bool liveOnly);

// A list cell of a multi-line text: its lines joined by blanks.
QString oneLine(const QString& text);

// The columns of the lists of events (the browser's and the day list's),
// each with its header and width; the id column is hidden.
enum class Column { Id, Date, Type, Status, Title, Agenda, Start, End, Place, Participants };
QString columnHeader(Column c, bool dayList = false);
int columnWidth(Column c);
// The cell of an event in a column (the agenda without formatting, on one line).
QString cellText(const Event& e, Column c);
// A list of events with these columns: its model (keyed by the event id) and
// the widths for ListScreen::setListModel.
framework::TextListModel* eventListModel(const QList<Column>& columns, bool dayList, QObject* parent);
QList<int> columnWidths(const QList<Column>& columns);
void showEvents(framework::TextListModel* model, const QList<Column>& columns, const QList<Event>& events);

}  // namespace agenda
