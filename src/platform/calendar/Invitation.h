#pragma once
// Meeting invitations as calendar programs take them: an iCalendar object
// (RFC 5545) with METHOD:REQUEST and one VEVENT (iTIP, RFC 5546), written
// with libical.
//
// The event keeps one UID for its whole life, so that a calendar program
// that took an invitation replaces it with the next one instead of adding a
// second meeting; SEQUENCE says which of two invitations is the later (it
// rises when the meeting changes). Times are those of the workstation's
// time zone, written with a TZID and the zone's VTIMEZONE; a zone the
// calendar data does not know is written in UTC instead.
//
//   platform::calendar::Meeting m;
//   m.uid = "6f1c...";  m.sequence = 2;
//   m.start = QDateTime(QDate(2024, 3, 5), QTime(14, 0));
//   m.end = QDateTime(QDate(2024, 3, 5), QTime(16, 30));
//   m.summary = "Assembleia geral";
//   m.organizer = {"MARDEVOLO", "agenda@associacao.org.br"};
//   m.attendees = {{"", "diretoria@associacao.org.br"}};
//   QByteArray ics = platform::calendar::invitation(m);

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace platform::calendar {

struct Person {
    QString name;  // may be empty
    QString address;
};

struct Meeting {
    QString uid;
    int sequence = 0;
    // Local date-times of the zone given to invitation(). An end not after
    // the start is left out (the meeting then ends as it starts).
    QDateTime start;
    QDateTime end;
    QString summary;
    QString location;
    QString description;
    Person organizer;
    QList<Person> attendees;
    bool cancelled = false;  // STATUS:CANCELLED (the meeting will not happen)
};

// The iCalendar object of a meeting request, UTF-8, CRLF line ends, long
// lines folded. `stamp` is the DTSTAMP (now when invalid).
QByteArray invitation(const Meeting& meeting, const QTimeZone& zone = QTimeZone::systemTimeZone(),
                      const QDateTime& stamp = QDateTime());

}  // namespace platform::calendar
