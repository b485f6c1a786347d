#pragma once
// The agenda's e-mail screens, on the shared e-mail screen:
//
// AgendaInvitationScreen (TfrmAgendaEmail) sends one event with a covering
// text the user may edit (filled with a greeting and the event's block) and
// the contents ticked ("Observações", "Participantes", "Nota / Release"),
// the event's documents (kind 6) to tick, and a calendar invitation
// (iCalendar, METHOD:REQUEST) that the recipients' calendar programs take in
// one click: the same UID in every invitation of the event, its SEQUENCE
// rising when the event changed, the sender as organiser and the recipients
// as attendees, in the workstation's time zone.
//
// DayReminderEmailScreen (TfrmLembreteAgendaEmail) sends every live event of
// one day in one letter, a block per event in order of start time, with the
// documents of those events offered (none ticked).

#include <QList>

#include "agenda/AgendaData.h"
#include "framework/EmailScreen.h"

namespace agenda {

// The event block of the letters: day, status, title (labelled with the
// event's type in an invitation), place, address, times.
enum class BlockForm { Invitation, Reminder };

class AgendaInvitationScreen : public framework::EmailScreen {
    Q_OBJECT
public:
    AgendaInvitationScreen(framework::Session& session, const QString& eventId, QWidget* parent = nullptr);
    static void run(framework::Session& session, const QString& eventId, QWidget* parent);

    // The event as read at show; empty fields when it was not found.
    const Event& event() const { return event_; }
    // The calendar object the last send carried.
    QByteArray lastCalendar() const { return calendar_; }

protected:
    void loadRecord() override;
    void writeLetter(framework::Letter& letter) override;
    void completeMessage(platform::mail::Message& message) override;

private:
    Event event_;
    bool found_ = false;
    QByteArray calendar_;
};

class DayReminderEmailScreen : public framework::EmailScreen {
    Q_OBJECT
public:
    // dayText: the day list's date as typed (a blank or impossible one finds no events).
    DayReminderEmailScreen(framework::Session& session, const QString& dayText, QWidget* parent = nullptr);
    static void run(framework::Session& session, const QString& dayText, QWidget* parent);

    const QList<Event>& events() const { return events_; }

protected:
    void loadRecord() override;
    void writeLetter(framework::Letter& letter) override;
    QList<framework::EmailDocument> readDocuments() override;

private:
    QList<Event> events_;
};

}  // namespace agenda
