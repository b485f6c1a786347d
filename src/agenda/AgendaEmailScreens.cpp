/*
 * Builds the agenda's two e-mail screens on framework::EmailScreen, each supplying its setup and
 * overriding loadRecord and writeLetter. The invitation screen reads one event, deleted ones
 * included, and fills an editable covering text from the shared block lines. In completeMessage it
 * attaches an iCalendar invitation built from the event and from the message's sender and
 * recipients. The reminder screen parses a day, reads that day's live events, writes one block per
 * event and offers the documents of all of them. Both letters open with the same head line and
 * carry the same subject.
 */
#include "agenda/AgendaEmailScreens.h"

#include <QTextCursor>
#include <QTextDocument>
#include <tuple>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/DocumentPlacing.h"
#include "framework/Session.h"
#include "platform/calendar/Invitation.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichEdit.h"

namespace agenda {

namespace {

const QString kSubject = QStringLiteral("Reunião/Evento Marcado - OPLEM / DURVENT");

// Times as the agenda shows them, hours and minutes.
QString timeText(const QTime& t) {
    // An invalid time gives an empty string, so an event with neither time shows " - " on the
    // HORÁRIO line.
    return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : QString();
}

// The block's lines: a label (shown bold) and the event's value.
QList<std::pair<QString, QString>> blockLines(const Event& e, BlockForm form) {
    // The order here is the order of the lines in both the covering text and the reminder block.
    // Only the title's label depends on the form: an invitation labels it with the event's trimmed
    // type, a reminder with a fixed label.
    return {{QStringLiteral("DATA"), e.dateText()},
            {QStringLiteral("STATUS"), e.status},
            {form == BlockForm::Invitation ? e.type.trimmed() : QStringLiteral("REUNIÃO/EVENTO"), e.title},
            {QStringLiteral("LOCAL"), e.place},
            {QStringLiteral("ENDEREÇO/LINK"), e.address},
            {QStringLiteral("HORÁRIO"), timeText(e.start) + QStringLiteral(" - ") + timeText(e.end)}};
}

// Each label is wrapped in bold tags and passed to the letter separately from its value.
void writeBlock(framework::Letter& letter, const Event& e, BlockForm form) {
    for (const auto& [label, value] : blockLines(e, form))
        letter.field(QStringLiteral("<b>") + label + QStringLiteral("</b>: "), value);
}

QString letterHead() {
    // The date is taken from core::now() when the letter is written, not the event's day.
    return QStringLiteral("MENSAGEM ENVIADA DO SISTEMA DE MARDEVOLO - DATA: ") +
           core::now().date().toString(core::dayFirstDateFormat());
}

// "Name <x@y>" or "x@y" as a calendar's person.
platform::calendar::Person personOf(const QString& text) {
    const QString t = text.trimmed();
    // lastIndexOf takes the final pair of angle brackets, so a name that itself contains '<' still
    // yields the trailing address. With no '<', or a '>' before it, the whole trimmed text is the
    // address and the name is empty. Example: "\"Desk\" <x@y>" gives open 7 and close 11, the name
    // "Desk" once its quotes are stripped, and the address mid(8, 3) = "x@y".
    const qsizetype open = t.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = t.lastIndexOf(QLatin1Char('>'));
    if (open < 0 || close < open) return {QString(), t};
    QString name = t.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return {name, t.mid(open + 1, close - open - 1).trimmed()};
}

}  // namespace

// ------------------------------------------------------------ invitation

namespace {

framework::EmailScreenSetup invitationSetup() {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmAgendaEmail");
    s.subject = kSubject;
    s.optionsCaption = QStringLiteral("  Conteúdo do E-Mail ");
    // The positions of these options are the values of Option below: 0 remarks, 1 participants, 2
    // note.
    s.options = {{QStringLiteral("Observações"), true},
                 {QStringLiteral("Participantes"), true},
                 {QStringLiteral("Nota / Release"), true}};
    s.documentKind = framework::documents::kAgendaDocuments;
    return s;
}

enum Option { Remarks = 0, Participants = 1, Note = 2 };

}  // namespace

AgendaInvitationScreen::AgendaInvitationScreen(framework::Session& session, const QString& eventId,
                                               QWidget* parent)
    : framework::EmailScreen(session, eventId, invitationSetup(), parent) {}

void AgendaInvitationScreen::run(framework::Session& session, const QString& eventId, QWidget* parent) {
    // The screen lives on the stack for the duration of the modal run. The session's main window
    // is preferred as parent, and the given parent is used only when there is none.
    AgendaInvitationScreen screen(session, eventId, session.mainWindow ? session.mainWindow : parent);
    screen.runModal();
}

void AgendaInvitationScreen::loadRecord() {
    // Both are reset first, so a failed or empty read leaves an empty event and found_ false, and
    // completeMessage then attaches no invitation.
    event_ = Event();
    found_ = false;
    try {
        // Passing false reads deleted events too; completeMessage marks the invitation as
        // cancelled for them.
        if (std::optional<Event> e = readEvent(recordCode(), false)) {
            event_ = *e;
            found_ = true;
        }
    } catch (const platform::db::Error& e) {
        // The error is reported and the covering text is still built, with empty values.
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    // The covering text, the user's to edit: the labels bold, the event's
    // values data (never markup in the HTML, even as the user edits them).
    QTextDocument* doc = freeText()->document();
    doc->clear();
    QTextCursor c(doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat data;
    data.setProperty(core::kLetterDataProperty, true);
    const QStringList intro = {QStringLiteral("Prezado(a),"), QString(),
                               QStringLiteral("Segue abaixo informações da Reunião/Event agendado:"),
                               QString()};
    // The first intro line goes into the document's existing first block; every later line, and
    // each label line, opens a new block.
    bool first = true;
    for (const QString& line : intro) {
        if (!first) c.insertBlock(QTextBlockFormat(), plain);
        first = false;
        c.insertText(line, plain);
    }
    for (const auto& [label, value] : blockLines(event_, BlockForm::Invitation)) {
        c.insertBlock(QTextBlockFormat(), plain);
        c.insertText(label, bold);
        c.insertText(QStringLiteral(": "), plain);
        // An empty value leaves only the bold label and ": ", with no data run.
        if (!value.isEmpty()) c.insertText(value, data);
    }
}

void AgendaInvitationScreen::writeLetter(framework::Letter& letter) {
    letter.line(letterHead());
    letter.line(QStringLiteral(" "));
    letter.richText(freeText()->document());
    // The agenda is written from the event as stored, independent of the covering text the user
    // may have edited.
    letter.line(QStringLiteral("<b>PAUTA:</b> "));
    letter.storedText(event_.agenda);
    letter.line(QStringLiteral(" "));
    // The letter's order (participants, note, remarks) differs from the options' order; each entry
    // carries its option index so the right tick box is consulted.
    const QList<std::tuple<int, QString, QString>> parts = {
        {Participants, QStringLiteral("<b>PARTICIPANTES:</b> "), event_.participants},
        {Note, QStringLiteral("<b>NOTA/RELEASE:</b> "), event_.note},
        {Remarks, QStringLiteral("<b>OBSERVAÇÕES:</b> "), event_.remarks}};
    for (const auto& [option, label, value] : parts) {
        if (!optionTicked(option)) continue;
        letter.field(label, value);
        letter.line(QStringLiteral(" "));
    }
}

void AgendaInvitationScreen::completeMessage(platform::mail::Message& message) {
    // Cleared first, so lastCalendar() is empty whenever no invitation goes out.
    calendar_.clear();
    // Without the event (or its day) there is no meeting to offer.
    if (!found_ || !event_.date.isValid() || !event_.start.isValid()) return;
    platform::calendar::Meeting m;
    // A stored UID keeps every invitation of an event under one identifier. Without one it is
    // derived from the id, e.g. id 42 gives "agenda-42".
    m.uid =
        event_.uid.trimmed().isEmpty() ? QStringLiteral("agenda-%1").arg(event_.id) : event_.uid.trimmed();
    m.sequence = event_.sequence;
    m.start = QDateTime(event_.date, event_.start);
    // The end is optional; a meeting without a valid end time is sent with only a start.
    if (event_.end.isValid()) m.end = QDateTime(event_.date, event_.end);
    m.summary = event_.title;
    // Example: place "SALA 1" and address "x@y" give "SALA 1 - x@y"; a blank address leaves just
    // the place.
    m.location = event_.address.trimmed().isEmpty()
                     ? event_.place
                     : event_.place + QStringLiteral(" - ") + event_.address.trimmed();
    QString description = event_.agendaText().trimmed();
    if (!event_.address.trimmed().isEmpty())
        description += QStringLiteral("\n\nEndereço/Link: ") + event_.address.trimmed();
    m.description = description.trimmed();
    m.organizer = {message.fromName, message.fromAddress};
    // Only the To and Cc lists become attendees, and blank entries are skipped.
    for (const QStringList* list : {&message.to, &message.cc})
        for (const QString& a : *list)
            if (!a.trimmed().isEmpty()) m.attendees << personOf(a);
    m.cancelled = event_.deleted;
    calendar_ = platform::calendar::invitation(m);
    message.calendar = calendar_;
    // Logs the UID and sequence actually sent, e.g. "agenda-42 SEQUENCE 3".
    core::WriteTraceValue(QStringLiteral("EnvioEmail|Convite"),
                          m.uid + QStringLiteral(" SEQUENCE ") + QString::number(m.sequence));
}

// ------------------------------------------------------------ day reminder

namespace {

framework::EmailScreenSetup reminderSetup() {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmLembreteAgendaEmail");
    s.subject = kSubject;
    // No editable covering text and no content options: the reminder letter always includes every
    // section.
    s.freeText = false;
    s.documentKind = framework::documents::kAgendaDocuments;
    return s;
}

}  // namespace

DayReminderEmailScreen::DayReminderEmailScreen(framework::Session& session, const QString& dayText,
                                               QWidget* parent)
    : framework::EmailScreen(session, dayText, reminderSetup(), parent) {}

void DayReminderEmailScreen::run(framework::Session& session, const QString& dayText, QWidget* parent) {
    DayReminderEmailScreen screen(session, dayText, session.mainWindow ? session.mainWindow : parent);
    screen.runModal();
}

void DayReminderEmailScreen::loadRecord() {
    events_.clear();
    // A blank or unparsable day leaves events_ empty, so the letter holds only its head.
    const std::optional<QDate> day = core::parseDate(recordCode().trimmed());
    if (!day) return;
    try {
        // The same day at both ends reads that one day, using the default filter of live events of
        // any status and type.
        events_ = readEvents(*day, *day);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
}

QList<framework::EmailDocument> DayReminderEmailScreen::readDocuments() {
    QList<framework::EmailDocument> rows;
    // Documents are offered event by event, in the order the events were read.
    for (const Event& e : events_) rows << documentsOf(e.id);
    return rows;
}

void DayReminderEmailScreen::writeLetter(framework::Letter& letter) {
    letter.line(letterHead());
    letter.line(QStringLiteral(" "));
    for (const Event& e : events_) {
        letter.line(QStringLiteral("Prezado(a),"));
        letter.line(QStringLiteral(" "));
        letter.line(QStringLiteral("Segue abaixo informações da Reunião/Evento agendado:"));
        letter.line(QStringLiteral(" "));
        writeBlock(letter, e, BlockForm::Reminder);
        letter.line(QStringLiteral(" "));
        letter.line(QStringLiteral("<b>PAUTA:</b> "));
        letter.storedText(e.agenda);
        letter.line(QStringLiteral(" "));
        letter.field(QStringLiteral("<b>PARTICIPANTES:</b> "), e.participants);
        letter.line(QStringLiteral(" "));
        letter.field(QStringLiteral("<b>NOTA/RELEASE:</b> "), e.note);
        letter.line(QStringLiteral(" "));
        letter.field(QStringLiteral("<b>OBSERVAÇÕES:</b> "), e.remarks);
        letter.line(QStringLiteral(" "));
        // A line of 58 dashes separates consecutive events' blocks and also follows the last one.
        letter.line(QString(58, QLatin1Char('-')));
    }
}

}  // namespace agenda
