// The agenda's e-mails: the invitation of one event (its covering text, the
// contents ticked, its documents, and the calendar invitation a calendar
// program takes: the same UID at every send, SEQUENCE rising once the event
// changed), the day reminder (a block per live event of the day, in order of
// start time), and the day list opened one second after each login, which
// lists the day it sends.
// Messages are received by a real SMTP server and read with Python's email
// package and the icalendar library.

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "AgendaFixture.h"
#include "agenda/AgendaEmailScreens.h"
#include "agenda/DayListScreen.h"
#include "core/AppInfo.h"
#include "framework/DateFields.h"
#include "framework/TextListModel.h"
#include "platform/richtext/RichEdit.h"
#include "shell/MainWindow.h"
#include "support/EmailDriver.h"

using agenda::AgendaInvitationScreen;
using agenda::DayReminderEmailScreen;
using namespace agendatest;
using testing::email::kPassword;
using testing::email::kUser;

namespace {

// What Python reads of an invitation: the parts' types, the bodies, the
// calendar's event (UID, SEQUENCE, METHOD, start and end in UTC, organiser,
// attendees) and the attachments' names.
const QString kReadInvitation = QStringLiteral(
    "import icalendar, datetime\n"
    "types = [p.get_content_type() + ';method=' + str(p.get_param('method') or '') for p in m.walk()]\n"
    "cal = None\n"
    "for p in m.walk():\n"
    "    if p.get_content_type() == 'text/calendar':\n"
    "        cal = icalendar.Calendar.from_ical(p.get_payload(decode=True))\n"
    "ev = [c for c in cal.walk('VEVENT')][0] if cal else None\n"
    "utc = lambda v: v.dt.astimezone(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M')\n"
    "print(json.dumps({'types': types,\n"
    "  'html': m.get_body(('html',)).get_content(), 'plain': m.get_body(('plain',)).get_content(),\n"
    "  'method': str(cal.get('method')) if cal else '',\n"
    "  'uid': str(ev.get('uid')) if ev else '', 'sequence': int(ev.get('sequence')) if ev else -1,\n"
    "  'summary': str(ev.get('summary')) if ev else '', 'location': str(ev.get('location')) if ev else '',\n"
    "  'start': utc(ev.get('dtstart')) if ev else '', 'end': utc(ev.get('dtend')) if ev else '',\n"
    "  'tzid': str(ev.get('dtstart').params.get('TZID', '')) if ev else '',\n"
    "  'organizer': str(ev.get('organizer')) if ev else '',\n"
    "  'attendees': [str(a) for a in (ev.get('attendee') if isinstance(ev.get('attendee'), list) else "
    "[ev.get('attendee')])] if ev else [],\n"
    "  'files': [p.get_filename() for p in m.iter_attachments()]}))\n");

// Reads the date and time as workstation-local time, converts to UTC and formats it as "yyyy-MM-dd
// HH:mm", the same form the Python reader's strftime('%Y-%m-%d %H:%M') prints. On a workstation at
// UTC-3, 2025-03-05 at 14:00 gives "2025-03-05 17:00". Expected calendar times therefore hold
// whatever zone the tests run in.
QString utcText(const QDate& d, const QTime& t) {
    return QDateTime(d, t).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

// The test class is a QObject so QtTest can run its private slots, and it mixes in
// testing::EmailDriver for the helpers the tests call unqualified. Event ids start at 9700 and
// rise with each added event, so no two tests share a row.
class TestAgendaEmail : public QObject, public testing::EmailDriver {
    Q_OBJECT

    int nextId = 9700;

    // The invitation of an event, `act` done in it while shown.
    bool invitation(int id, const std::function<void(AgendaInvitationScreen*)>& act) {
        // Passes the event id to the screen as text and runs `act` while the screen is modal.
        // Callers wrap the result in QVERIFY.
        return testing::inModal<AgendaInvitationScreen>(
            *rec, [&] { AgendaInvitationScreen::run(s.session(), QString::number(id), &s.mainWindow()); },
            act);
    }

private slots:
    // Runs once, before any test function; every test that adds events or documents depends on
    // these steps having succeeded.
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("agendaemail")));
        QVERIFY(makeDocumentsFolder());
        folder().createKey();
        writeIni();
        addStatuses();
    }
    void cleanupTestCase() { s.close(); }
    // A fresh Recorder for each test means messageTexts() holds only that test's messages.
    // invitationForCalendars depends on this, since it compares exactly two success messages.
    void init() {
        rec = std::make_unique<Recorder>();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    // Dropping the recorder here lets the next init() start with an empty one.
    void cleanup() { rec.reset(); }

    // The screen as it opens: the subject, the covering text (greeting and
    // the event's block, its type as the title's label), the three boxes
    // ticked, the event's documents (never its photos); unticking the boxes
    // leaves the covering text and the agenda.
    void opensComposed() {
        // The title's "<B" checks escaping: the HTML must show it as "&lt;B", while the plain text
        // keeps it as typed.
        const int ev = addEvent({.id = nextId++,
                                 .date = QDate(2024, 9, 10),
                                 .start = QTime(9, 0),
                                 .end = QTime(10, 15),
                                 .title = QStringLiteral("SELEÇÃO <B DE ESTAGIÁRIOS"),
                                 .type = QStringLiteral("ENTREVISTA"),
                                 .agenda = QStringLiteral("Roteiro"),
                                 .participants = QStringLiteral("RH"),
                                 .remarks = QStringLiteral("Sala 2"),
                                 .address = QStringLiteral("https://reuniao.example/abc"),
                                 .note = QStringLiteral("Sem release")});
        // The document id is kept so the screen's only offered document can be matched against it.
        const int doc =
            addDocument(framework::documents::kAgendaDocuments, ev, QStringLiteral("roteiro.pdf"), 10);
        // The photo is attached to the same event, so a count of one offered document shows that
        // photos are left out.
        addDocument(framework::documents::kAgendaPhotos, ev, QStringLiteral("foto.jpg"), 10);
        QVERIFY(invitation(ev, [&](AgendaInvitationScreen* m) {
            QCOMPARE(m->objectName(), QStringLiteral("frmAgendaEmail"));
            QCOMPARE(m->subject()->text(), QStringLiteral("Reunião/Evento Marcado - OPLEM / DURVENT"));
            QCOMPARE(m->optionCount(), 3);
            // All three content options start ticked.
            for (int i = 0; i < 3; ++i) QVERIFY(m->optionTicked(i));
            // The plain text is compared line by line, blank lines included, so any change of
            // wording, order or spacing in the covering text fails here.
            QCOMPARE(m->freeText()->toPlainText().split(u'\n'),
                     (QStringList{"Prezado(a),", "", "Segue abaixo informações da Reunião/Event agendado:",
                                  "", "DATA: 10/09/2024", "STATUS: MARCADA",
                                  "ENTREVISTA: SELEÇÃO <B DE ESTAGIÁRIOS", "LOCAL: SEDE",
                                  "ENDEREÇO/LINK: https://reuniao.example/abc", "HORÁRIO: 09:00 - 10:15"}));
            QCOMPARE(m->documents().size(), 1);
            QCOMPARE(m->documents().first().id, QString::number(doc));
            // Documents are offered unticked; only a document ticked by the user goes out.
            QVERIFY(!m->documents().first().ticked);
            QVERIFY(m->html().contains(QStringLiteral("<b>ENTREVISTA</b>")));
            QVERIFY(m->html().contains(QStringLiteral("SELEÇÃO &lt;B DE ESTAGIÁRIOS")));
            QVERIFY(m->plainText().contains(QStringLiteral("PARTICIPANTES: RH")));
            QVERIFY(m->plainText().contains(QStringLiteral("OBSERVAÇÕES: Sala 2")));
            // Each click unticks one option. Afterwards only the PAUTA heading and the agenda text
            // "Roteiro" remain of those sections, and the participants, note and remarks headings
            // must be gone.
            for (int i = 0; i < 3; ++i) QTest::mouseClick(m->optionBox(i), Qt::LeftButton);
            const QString plain = m->plainText();
            QVERIFY(plain.contains(QStringLiteral("PAUTA:")));
            QVERIFY(plain.contains(QStringLiteral("Roteiro")));
            for (const char* gone : {"PARTICIPANTES:", "NOTA/RELEASE:", "OBSERVAÇÕES:"})
                QVERIFY2(!plain.contains(QString::fromUtf8(gone)), gone);
            // Rejecting closes the screen without sending anything.
            m->reject();
        }));
        // Every document row is removed so later tests count only the documents they add
        // themselves; dayReminder, for example, expects exactly one.
        testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
    }

    // Sent twice: each message carries the calendar invitation as an
    // alternative and as a file; the UID stays, SEQUENCE rises after the
    // event's time changed; the times are the workstation's, the organiser
    // the sender and the attendees the recipients.
    void invitationForCalendars() {
        // The server must be up before its port is handed to useServer; otherwise the sends would
        // have nowhere to go.
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        const QDate day(2025, 3, 5);
        const int ev = addEvent({.id = nextId++,
                                 .date = day,
                                 .start = QTime(14, 0),
                                 .end = QTime(16, 30),
                                 .title = QStringLiteral("ASSEMBLEIA GERAL"),
                                 .place = QStringLiteral("AUDITÓRIO")});
        // The UID is read from the row before any send, and both messages must carry exactly this
        // value.
        const QString uid =
            testing::scalar(QStringLiteral("SELECT UID_CONVITE FROM AGENDA WHERE ID = ?"), {ev});
        QVERIFY(!uid.isEmpty());
        const int doc =
            addDocument(framework::documents::kAgendaDocuments, ev, QStringLiteral("edital.pdf"), 2000);
        // Both sends go through one lambda with the same recipients, copy and ticked document. The
        // two messages can then differ only through the row change made between them.
        auto send = [&] {
            return invitation(ev, [&](AgendaInvitationScreen* m) {
                testing::typeInto(m->recipients(), QStringLiteral("Diretoria <diretoria@associacao.org.br>"));
                testing::typeInto(m->copies(), QStringLiteral("socio@associacao.org.br"));
                tick(m, rowOf(m, doc));
                QVERIFY(sendAndWait(m));
            });
        };
        QVERIFY(send());
        // Moving the start from 14:00 to 15:00 is the change the second invitation must show:
        // SEQUENCE 1 and a start of 15:00.
        testing::exec(QStringLiteral("UPDATE AGENDA SET HORA_INICIO = '15:00', PAUTA = PAUTA WHERE ID = ?"),
                      {ev});
        QVERIFY(send());
        // Each raw message is read through kReadInvitation; an empty JSON object from a failed
        // read fails the check on each entry below.
        QVERIFY(server.waitForMessages(2));
        QList<QJsonObject> read;
        for (const QByteArray& raw : server.messages()) read << testing::readWithPython(raw, kReadInvitation);
        QCOMPARE(read.size(), 2);
        for (const QJsonObject& r : read) {
            QVERIFY(!r.isEmpty());
            const QStringList types = r[QStringLiteral("types")].toVariant().toStringList();
            // Each entry in "types" is a content type followed by ";method=" and the part's method
            // parameter. This check therefore requires the text/calendar part's Content-Type
            // header to carry method=REQUEST, in addition to the METHOD inside the calendar
            // checked next.
            QVERIFY2(types.contains(QStringLiteral("text/calendar;method=REQUEST")),
                     qPrintable(types.join(u' ')));
            QCOMPARE(r[QStringLiteral("method")].toString(), QStringLiteral("REQUEST"));
            QCOMPARE(r[QStringLiteral("uid")].toString(), uid);
            QCOMPARE(r[QStringLiteral("summary")].toString(), QStringLiteral("ASSEMBLEIA GERAL"));
            QCOMPARE(r[QStringLiteral("location")].toString(), QStringLiteral("AUDITÓRIO"));
            // The organiser is lower-cased before comparing, so only the address itself must
            // match: "mailto:" followed by the login used on the server.
            QCOMPARE(r[QStringLiteral("organizer")].toString().toLower(), QStringLiteral("mailto:") + kUser);
            const QStringList attendees = r[QStringLiteral("attendees")].toVariant().toStringList();
            // The attendees are the To address followed by the Cc address, each as a bare mailto:
            // without the display name "Diretoria".
            QCOMPARE(attendees.join(u' '),
                     QStringLiteral("mailto:diretoria@associacao.org.br mailto:socio@associacao.org.br"));
            // The ticked document and the calendar file.
            QCOMPARE(r[QStringLiteral("files")].toVariant().toStringList().join(u' '),
                     QStringLiteral("convite.ics edital.pdf"));
            QVERIFY(r[QStringLiteral("html")].toString().contains(QStringLiteral("ASSEMBLEIA GERAL")));
            // The end time was not changed, so both messages expect the same UTC end.
            QCOMPARE(r[QStringLiteral("end")].toString(), utcText(day, QTime(16, 30)));
        }
        // The first send carries SEQUENCE 0; the second, after the time change, carries 1.
        QCOMPARE(read[0][QStringLiteral("sequence")].toInt(), 0);
        QCOMPARE(read[1][QStringLiteral("sequence")].toInt(), 1);
        QCOMPARE(read[0][QStringLiteral("start")].toString(), utcText(day, QTime(14, 0)));
        QCOMPARE(read[1][QStringLiteral("start")].toString(), utcText(day, QTime(15, 0)));
        // TZID is checked only when the system zone has a name other than "UTC". Under UTC the
        // start's TZID parameter is not compared.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (zone != "UTC" && !zone.isEmpty())
            QCOMPARE(read[0][QStringLiteral("tzid")].toString(), QString::fromLatin1(zone));
        // One success message is expected per send, and no other message.
        QCOMPARE(rec->messageTexts(), (QStringList{QStringLiteral("E-Mail Enviado com sucesso!"),
                                                   QStringLiteral("E-Mail Enviado com sucesso!")}));
        // A save that changes nothing the calendar shows keeps the sequence.
        testing::exec(QStringLiteral("UPDATE AGENDA SET PARTICIPANTES = 'Outros' WHERE ID = ?"), {ev});
        // SEQUENCIA_CONVITE must still read "1" after the participants change.
        QCOMPARE(testing::scalar(QStringLiteral("SELECT SEQUENCIA_CONVITE FROM AGENDA WHERE ID = ?"), {ev}),
                 QStringLiteral("1"));
        testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
    }

    // The day reminder: a block per live event of the day in order of start
    // time, each ending in the 58-hyphen line; a deleted event and another
    // day's are left out; the documents of the day's events are offered.
    void dayReminder() {
        // TERCEIRA, starting at 16:00, is added first. The expected order PRIMEIRA, SEGUNDA,
        // TERCEIRA can therefore only come from start times, not from insertion order or ids.
        const QDate day(2025, 4, 14);
        const int late = addEvent(
            {.id = nextId++, .date = day, .start = QTime(16, 0), .title = QStringLiteral("TERCEIRA")});
        addEvent({.id = nextId++, .date = day, .start = QTime(8, 0), .title = QStringLiteral("PRIMEIRA")});
        addEvent({.id = nextId++, .date = day, .start = QTime(11, 0), .title = QStringLiteral("SEGUNDA")});
        // The deleted event starts at 09:00, between PRIMEIRA and SEGUNDA, so it would break the
        // order check if it were listed.
        addEvent({.id = nextId++,
                  .date = day,
                  .start = QTime(9, 0),
                  .title = QStringLiteral("APAGADA"),
                  .deleted = QStringLiteral("S")});
        // An event on the following day must not appear in this day's reminder.
        addEvent({.id = nextId++, .date = day.addDays(1), .title = QStringLiteral("OUTRO DIA")});
        const int doc =
            addDocument(framework::documents::kAgendaDocuments, late, QStringLiteral("lista.txt"), 5);
        bool seen = false;
        // The handler receives every modal dialog; dialogs of other types are skipped by the
        // failed cast. `seen` proves the reminder screen actually appeared.
        rec->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<DayReminderEmailScreen*>(d);
            if (!m) return;
            seen = true;
            QCOMPARE(m->objectName(), QStringLiteral("frmLembreteAgendaEmail"));
            QCOMPARE(m->subject()->text(), QStringLiteral("Reunião/Evento Marcado - OPLEM / DURVENT"));
            QCOMPARE(m->documents().size(), 1);
            QCOMPARE(m->documents().first().id, QString::number(doc));
            QVERIFY(!m->documents().first().ticked);
            const QString plain = m->plainText();
            // Three separator lines, one closing each of the three live events.
            QCOMPARE(plain.count(QString(58, u'-')), 3);
            const int a = plain.indexOf(QStringLiteral("REUNIÃO/EVENTO: PRIMEIRA"));
            const int b = plain.indexOf(QStringLiteral("REUNIÃO/EVENTO: SEGUNDA"));
            const int c = plain.indexOf(QStringLiteral("REUNIÃO/EVENTO: TERCEIRA"));
            // Requiring a > 0 means text comes before the first block, and b > a and c > b require
            // the blocks in start-time order. On failure the whole text is printed.
            QVERIFY2(a > 0 && b > a && c > b, qPrintable(plain));
            QVERIFY(!plain.contains(QStringLiteral("APAGADA")));
            QVERIFY(!plain.contains(QStringLiteral("OUTRO DIA")));
            // TERCEIRA was given only a start time. The trailing newline makes sure the expected
            // HORÁRIO line ends exactly at its end time.
            QVERIFY2(plain.contains(QStringLiteral("HORÁRIO: 16:00 - 10:00\n")), qPrintable(plain));
            QVERIFY(m->html().contains(QStringLiteral("<b>PAUTA:</b>")));
            m->reject();
        };
        // The day is passed as "dd/MM/yyyy" text, here "14/04/2025".
        DayReminderEmailScreen::run(s.session(), day.toString(QStringLiteral("dd/MM/yyyy")), &s.mainWindow());
        QVERIFY(seen);
        // A blank day finds nothing: the letter's first line alone.
        seen = false;
        rec->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<DayReminderEmailScreen*>(d);
            if (!m) return;
            seen = true;
            QVERIFY(m->events().isEmpty());
            QVERIFY(m->documents().isEmpty());
            QVERIFY(!m->plainText().contains(QStringLiteral("Prezado")));
            m->reject();
        };
        // An empty string is passed as the day.
        DayReminderEmailScreen::run(s.session(), QString(), &s.mainWindow());
        QVERIFY(seen);
        testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
    }

    // One second after a login the day list opens with today's events.
    void dayListAfterLogin() {
        // The day comes from core::now(), the same source the list is expected to show, and a
        // 07:00 event is added on that day.
        const QDate today = core::now().date();
        addEvent({.id = nextId++, .date = today, .start = QTime(7, 0), .title = QStringLiteral("HOJE CEDO")});
        QTimer* timer = s.mainWindow().reminderTimer();
        // An interval of 1000 ms is the one second after login.
        QCOMPARE(timer->interval(), 1000);
        QStringList listed;
        bool seen = false;
        rec->onModal = [&](QDialog* d) {
            auto* dialog = qobject_cast<framework::ListDialog*>(d);
            auto* list = dialog ? qobject_cast<agenda::DayListScreen*>(dialog->screen()) : nullptr;
            // The `seen` guard makes any later opening of the list return at once, so only the
            // first one is inspected.
            if (!list || seen) return;
            seen = true;
            QCOMPARE(d->objectName(), QStringLiteral("frmLembreteAgenda"));
            QCOMPARE(list->dateField()->text(), today.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(list->shownDay(), today);
            listed = titles(list);
            d->reject();
        };
        // The test starts the timer itself and waits up to 5000 ms for the list to open.
        timer->start();
        QTRY_VERIFY_WITH_TIMEOUT(seen, 5000);
        // The handler captures local variables by reference, so it is cleared before they go out
        // of scope.
        rec->onModal = nullptr;
        QVERIFY(listed.contains(QStringLiteral("HOJE CEDO")));
        // After firing once, the timer must no longer be running.
        QVERIFY(!timer->isActive());
    }

    // The list shows the day "Enviar E-mail" sends, however the day was
    // given: typed and Enter, picked in the calendar (which drops down
    // inside the screen from the field at its bottom), or typed and sent
    // at once. An impossible date is refused and cleared: today's day is
    // listed and sent again.
    void dayListShowsTheDayItSends_data() {
        // Each row names one way of giving the day; the test body branches on this text.
        QTest::addColumn<QString>("how");
        QTest::newRow("digitada e Enter") << "enter";
        QTest::newRow("escolhida no calendário") << "calendar";
        QTest::newRow("digitada e enviada") << "send";
        QTest::newRow("impossível") << "impossible";
    }
    void dayListShowsTheDayItSends() {
        QFETCH(QString, how);
        // 17/06/2025 is the day entered in every row except "impossible".
        const QDate other(2025, 6, 17);
        // Only the "enter" row adds an event on that day, so only that row can check the exact
        // list, ["NO DIA 17"].
        if (how == QLatin1String("enter"))
            addEvent(
                {.id = nextId++, .date = other, .start = QTime(10, 0), .title = QStringLiteral("NO DIA 17")});
        const QString otherText = other.toString(QStringLiteral("dd/MM/yyyy"));
        QStringList listed;
        QDate shown;
        QStringList emailed;
        QStringList mailedTitles;
        // One handler serves both dialogs. The reminder screen, opened by the e-mail button,
        // records the day it was given and the titles it holds, then closes. The list dialog is
        // driven to enter the day.
        rec->onModal = [&](QDialog* d) {
            if (auto* m = qobject_cast<DayReminderEmailScreen*>(d)) {
                emailed << m->recordCode();
                for (const agenda::Event& e : m->events()) mailedTitles << e.title;
                m->reject();
                return;
            }
            auto* dialog = qobject_cast<framework::ListDialog*>(d);
            auto* list = dialog ? qobject_cast<agenda::DayListScreen*>(dialog->screen()) : nullptr;
            if (!list) return;
            // Making the list dialog the active window lets the focus and the simulated keys reach
            // its date field.
            QApplication::setActiveWindow(d);
            QLineEdit* date = list->dateField()->edit();
            date->setFocus();
            // Selecting all first makes the typed text replace whatever the field already held.
            date->selectAll();
            if (how == QLatin1String("calendar")) {
                QTest::mouseClick(list->dateField()->calendarButton(), Qt::LeftButton);
                // The calendar must open as the active popup, and its whole frame must lie inside
                // the screen's available area; on failure its position and size are printed.
                auto* popup = qobject_cast<QCalendarWidget*>(QApplication::activePopupWidget());
                QVERIFY(popup);
                const QRect area = popup->screen()->availableGeometry();
                QVERIFY2(area.contains(popup->frameGeometry()),
                         qPrintable(QStringLiteral("calendário em %1,%2 %3x%4, tela %5x%6")
                                        .arg(popup->x())
                                        .arg(popup->y())
                                        .arg(popup->width())
                                        .arg(popup->height())
                                        .arg(area.width())
                                        .arg(area.height())));
                popup->setSelectedDate(other);
                // Return on the calendar's item view commits the selected date, which must then
                // show in the field as "17/06/2025".
                QTest::keyClick(popup->findChild<QAbstractItemView*>(), Qt::Key_Return);
                QCOMPARE(date->text(), otherText);
            } else if (how == QLatin1String("impossible")) {
                // "31022025" is 31 February 2025, a day that does not exist. Return must show
                // "Data Inválida !", blank the field and leave today's date shown.
                testing::typeText(date, QStringLiteral("31022025"));
                QTest::keyClick(date, Qt::Key_Return);
                QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
                QVERIFY(list->dateField()->isBlank());
                QCOMPARE(list->shownDay(), core::now().date());
            } else {
                // The date is typed without separators, as "17062025". In the "send" row no Enter
                // follows, so the e-mail button alone must take up the typed day.
                testing::typeText(date, other.toString(QStringLiteral("ddMMyyyy")));
                if (how == QLatin1String("enter")) QTest::keyClick(date, Qt::Key_Return);
            }
            // The list's titles and shown day are read after the e-mail button has been clicked,
            // so they can be compared with what was sent.
            QTest::mouseClick(list->emailButton(), Qt::LeftButton);
            listed = titles(list);
            shown = list->shownDay();
            d->reject();
        };
        // The handler runs inside execModal; the dialog is deleted by the test once execModal
        // returns.
        auto* dialog = agenda::DayListScreen::dialog(s.session(), &s.mainWindow());
        platform::dialogs::execModal(dialog);
        delete dialog;
        rec->onModal = nullptr;
        if (how == QLatin1String("impossible")) {
            // The blank field is today again; today's day goes out.
            QCOMPARE(shown, core::now().date());
            QCOMPARE(emailed, QStringList{core::now().date().toString(QStringLiteral("dd/MM/yyyy"))});
            return;
        }
        QCOMPARE(shown, other);
        QCOMPARE(emailed, QStringList{otherText});
        // The list and the e-mail must hold the same titles, in the same order.
        QCOMPARE(listed, mailedTitles);
        if (how == QLatin1String("enter")) QCOMPARE(listed, QStringList{QStringLiteral("NO DIA 17")});
    }

private:
    // Collects the text of column 4 from each row of the list's model, in row order.
    static QStringList titles(agenda::DayListScreen* list) {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r) out << list->model()->text(r, 4);
        return out;
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because a class with Q_OBJECT is declared
// in this .cpp file.
QTEST_MAIN(TestAgendaEmail)
#include "tst_agendaemail.moc"
