/*
 * Builds the two agenda reports and the agenda spreadsheet from lists of events, and runs the two
 * screens that ask for their filters and print them. Both report layouts bind their field cells by
 * key to the record that recordOf makes of each event, so the keys there and in field() must stay
 * the same. Each screen's print() checks the period and reads the events. On a database error it
 * reports and stops; otherwise it hands the built report (or, for the list on the spreadsheet
 * device, the sheet) to the ReportScreen base. The print screen fills its status list once, on its
 * first show.
 */
#include "agenda/AgendaReportScreens.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/PeriodFields.h"
#include "framework/ScreenParts.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"

namespace agenda {

using namespace platform::report;

namespace {

// Turns an event into the keyed record both layouts read. Times go in as startText()/endText()
// text, and PAUTA takes e.agenda as it is, where the sheet takes agendaText().
Record recordOf(const Event& e) {
    return {{QStringLiteral("DATA"), e.date},
            {QStringLiteral("TIPO"), e.type},
            {QStringLiteral("STATUS"), e.status},
            {QStringLiteral("REUNIAO"), e.title},
            {QStringLiteral("PAUTA"), e.agenda},
            {QStringLiteral("HORA_INICIO"), e.startText()},
            {QStringLiteral("HORA_FIM"), e.endText()},
            {QStringLiteral("LOCAL"), e.place},
            {QStringLiteral("PARTICIPANTES"), e.participants},
            {QStringLiteral("OBSERVACAO"), e.remarks},
            {QStringLiteral("NOTA"), e.note},
            {QStringLiteral("ENDERECO"), e.address}};
}

}  // namespace

// Lays out one detail block per record. Each block has the title, the place, a
// date/time/type/status line, the wrapped address, then four headed rich-text sections. The
// records are the events in the order given.
Report agendaListReport(const QDate& from, const QDate& to, const QList<Event>& events) {
    Report r;
    r.title = QStringLiteral("AGENDA");
    // The heading gets one more line with the period, both dates written through core::dateText.
    houseHeading(r.pageHeader, QStringLiteral("MARDEVOLO"), r.title)
        .row({text(QStringLiteral("Período: ") + core::dateText(from) + QStringLiteral(" - ") +
                       core::dateText(to),
                   0, 0, Font(9, Bold))},
             0, 2);
    houseFooter(r.pageFooter, QStringLiteral("KDR0001"));
    const Font label(8, Bold);
    const Font value(9);
    Band& d = r.detail;
    d.keepTogether = false;
    d.row({text(QStringLiteral("REUNIÃO"), 0, 22, label),
           field(QStringLiteral("REUNIAO"), 22, 0, Font(10, Bold))},
          2);
    d.row({text(QStringLiteral("LOCAL"), 0, 22, label), field(QStringLiteral("LOCAL"), 22, 0, value)});
    // Label and value pairs sit side by side. DATA is at 0–22 with its value at 22–46, and DAS at
    // 48 with the start at 57–71. ATÉ is at 72 with the end at 81–95, and TIPO at 97–107 with its
    // value to 137. STATUS is at 138 with its value from 152. As in every row here, the last cell
    // has width 0.
    d.row({text(QStringLiteral("DATA"), 0, 22, label), field(QStringLiteral("DATA"), 22, 24, value),
           text(QStringLiteral("DAS"), 48, 9, label), field(QStringLiteral("HORA_INICIO"), 57, 14, value),
           text(QStringLiteral("ATÉ"), 72, 9, label), field(QStringLiteral("HORA_FIM"), 81, 14, value),
           text(QStringLiteral("TIPO"), 97, 10, label), field(QStringLiteral("TIPO"), 107, 30, value),
           text(QStringLiteral("STATUS"), 138, 14, label), field(QStringLiteral("STATUS"), 152, 0, value)});
    // The address is the one cell in this layout set to wrap.
    Cell address = field(QStringLiteral("ENDERECO"), 22, 0, value);
    address.wrap = true;
    d.row({text(QStringLiteral("ENDEREÇO"), 0, 22, label), address});
    // Heading text and record key per section; the first heading is printed over the PAUTA field.
    const QList<std::pair<QString, QString>> texts = {
        {QStringLiteral("PROVIDÊNCIAS / OBSERVAÇÕES:"), QStringLiteral("PAUTA")},
        {QStringLiteral("PARTICIPANTES"), QStringLiteral("PARTICIPANTES")},
        {QStringLiteral("OBSERVACAO"), QStringLiteral("OBSERVACAO")},
        {QStringLiteral("NOTA / RELEASE"), QStringLiteral("NOTA")}};
    for (qsizetype i = 0; i < texts.size(); ++i) {
        d.row({text(texts[i].first, 0, 0, label)}, 1.5);
        d.richText(texts[i].second, Font(9), 4);
        // Rules follow only the third and fourth sections: none for i = 0 (PAUTA) and 1
        // (PARTICIPANTES), one for i = 2 (OBSERVACAO) and 3 (NOTA).
        if (i >= 2) d.rule(0, 1, 1);
    }
    d.space(3);
    for (const Event& e : events) r.records << recordOf(e);
    return r;
}

// Twelve headed columns, then one row per event with twelve values in the same order as the
// columns; adding a column means adding a value at the same place in the row.
platform::sheet::Sheet agendaSheet(const QList<Event>& events) {
    platform::sheet::Sheet s;
    s.name = QStringLiteral("Agenda");
    s.column(QStringLiteral("Data"), 11)
        .column(QStringLiteral("Tipo"), 12)
        .column(QStringLiteral("Status"), 16)
        .column(QStringLiteral("Reunião / Evento"), 40)
        .column(QStringLiteral("Pauta"), 60)
        .column(QStringLiteral("Hora Início"), 10)
        .column(QStringLiteral("Hora Fim"), 10)
        .column(QStringLiteral("Local"), 30)
        .column(QStringLiteral("Participantes"), 40)
        .column(QStringLiteral("Observação"), 40)
        .column(QStringLiteral("Nota / Release"), 40)
        .column(QStringLiteral("Endereço / Link"), 40);
    // An invalid start or end time goes in as a null QVariant, so that cell gets no value.
    for (const Event& e : events)
        s.row({e.date, e.type, e.status, e.title, e.agendaText(),
               e.start.isValid() ? QVariant(e.start) : QVariant(),
               e.end.isValid() ? QVariant(e.end) : QVariant(), e.place, e.participants, e.remarks, e.note,
               e.address});
    return s;
}

Report agendaPrintReport(const QList<Event>& events) {
    Report r;
    r.title = QStringLiteral("Relação de Agendamentos");
    const Font head(9, Bold);
    // The column heads sit over the detail cells. Data is at 0, and Horário spans 22–58 over both
    // times (start 22+16 = 38, end 40+18 = 58). Reunião is at 60, Tipo at 142 and Status at 168.
    houseHeading(r.pageHeader, QStringLiteral("MARDEVOLO"), r.title)
        .row({text(QStringLiteral("Data"), 0, 22, head),
              text(QStringLiteral("- - -   Horário  - - -"), 22, 36, head),
              text(QStringLiteral("Reunião"), 60, 80, head), text(QStringLiteral("Tipo"), 142, 24, head),
              text(QStringLiteral("Status"), 168, 0, head)},
             0, 1)
        .rule(0, 0, 1);
    houseFooter(r.pageFooter, QStringLiteral("KDV0006"));
    const Font value(9);
    r.detail.keepTogether = false;
    r.detail.row(
        {field(QStringLiteral("DATA"), 0, 22, value), field(QStringLiteral("HORA_INICIO"), 22, 16, value),
         field(QStringLiteral("HORA_FIM"), 40, 18, value),
         field(QStringLiteral("REUNIAO"), 60, 80, Font(9, Bold)),
         field(QStringLiteral("TIPO"), 142, 24, value), field(QStringLiteral("STATUS"), 168, 0, value)},
        1.5);
    r.detail.richText(QStringLiteral("PAUTA"), Font(9), 22);
    for (const Event& e : events) r.records << recordOf(e);
    return r;
}

// ------------------------------------------------------------ agenda list

AgendaListReportScreen::AgendaListReportScreen(framework::Session& session, QWidget* parent)
    : framework::ReportScreen(session, QStringLiteral("frmRelAgenda"), QStringLiteral("IMPRESSÃO DA AGENDA"),
                              parent) {
    setWindowTitle(QStringLiteral("Impressão da Agenda"));
    auto* grid = new QGridLayout(body());
    addPeriod(grid, 0);
    addExcelDevice();
}

// Sets both dates of the period field; the agenda browser calls it with its month before showing
// this screen modally.
void AgendaListReportScreen::setPeriod(const QDate& from, const QDate& to) {
    period()->setPeriod(from, to);
}

void AgendaListReportScreen::print() {
    // A missing date stops here, before any read.
    if (!period()->checkFilled()) return;
    const QDate from = *period()->startDate();
    const QDate to = *period()->endDate();
    QList<Event> events;
    try {
        events = readEvents(from, to);
    } catch (const platform::db::Error& e) {
        // A lost connection is left to HandleLostConnection, and any other database error is shown
        // in a box; either way nothing is printed.
        if (!core::HandleLostConnection(this, objectName(), e))
            platform::dialogs::error(e.message(), QString(), this);
        return;
    }
    // The spreadsheet device exports the sheet as AGENDA.xls and skips the printed report.
    if (device() == Device::Excel) {
        exportSheet(agendaSheet(events), QStringLiteral("AGENDA.xls"));
        return;
    }
    output(agendaListReport(from, to, events));
}

// ------------------------------------------------------------ agenda print

AgendaPrintReportScreen::AgendaPrintReportScreen(framework::Session& session, QWidget* parent)
    : framework::ReportScreen(session, QStringLiteral("frmRelImpressaoAgenda"),
                              QStringLiteral("IMPRESSÃO DA AGENDA"), parent) {
    setWindowTitle(QStringLiteral("Relação de Agendamentos"));
    auto* grid = new QGridLayout(body());
    addPeriod(grid, 0);
    status_ = new framework::KeyedComboBox(body());
    status_->setObjectName(QStringLiteral("cbxStatus"));
    status_->setFirstEntryText(QStringLiteral("<TODOS STATUS>"));
    framework::paintField(status_, framework::FieldColour::List);
    grid->addWidget(framework::reportLabel(QStringLiteral("Status do Agendamento"), status_, body()), 1, 0);
    grid->addWidget(status_, 1, 1, 1, 3);
    type_ = new QComboBox(body());
    type_->setObjectName(QStringLiteral("cbxTipo"));
    // typeOfChoice reads the order of these three items as indexes 0, 1 and 2.
    type_->addItems({QStringLiteral(" GERAL"), QStringLiteral(" REUNIÕES"), QStringLiteral(" EVENTOS")});
    framework::paintField(type_, framework::FieldColour::List);
    grid->addWidget(framework::reportLabel(QStringLiteral("Tipo do Agendamento"), type_, body()), 2, 0);
    grid->addWidget(type_, 2, 1, 1, 3);
}

// Index 1 gives REUNIÃO and 2 gives EVENTO. Index 0, −1 (no current item) and any other index give
// an empty string.
QString AgendaPrintReportScreen::typeOfChoice(int index) {
    switch (index) {
        case 1:
            return QStringLiteral("REUNIÃO");
        case 2:
            return QStringLiteral("EVENTO");
        default:
            return QString();
    }
}

void AgendaPrintReportScreen::showEvent(QShowEvent* e) {
    framework::ReportScreen::showEvent(e);
    // filled_ makes the status query run on the first show only; later shows keep the list and the
    // held choice as they are.
    if (filled_) return;
    filled_ = true;
    try {
        status_->fill(framework::KeyedComboBox::rowsOf(
            QStringLiteral("SELECT ID, DESCRICAO FROM AGENDA_STATUS WHERE DELETADO = 'N' ORDER BY DESCRICAO "
                           "COLLATE UNICODE")));
    } catch (const platform::db::Error& err) {
        // A failed query is reported, and the screen stays open with whatever the list holds.
        core::ReportError(this, objectName(), core::LastStatement(), err.message());
    }
    // The held choice is cleared after filling, even after a failed query, before the focus goes
    // to the start date.
    status_->clearHeld();
    period()->start()->edit()->setFocus();
}

void AgendaPrintReportScreen::print() {
    // Both dates are needed, as on the agenda list: a blank one is asked for, not printed as an empty page.
    if (!period()->checkFilled()) return;
    const QDate from = *period()->startDate();
    const QDate to = *period()->endDate();
    QList<Event> events;
    try {
        // Unlike the agenda list, this read passes filters: liveOnly, the held status id and the
        // type from typeOfChoice.
        events = readEvents(
            from, to,
            {.liveOnly = true, .statusId = status_->heldId(), .type = typeOfChoice(type_->currentIndex())});
    } catch (const platform::db::Error& e) {
        if (!core::HandleLostConnection(this, objectName(), e))
            platform::dialogs::error(e.message(), QString(), this);
        return;
    }
    output(agendaPrintReport(events));
}

}  // namespace agenda
