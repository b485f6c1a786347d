#pragma once
// What the agenda suites share: the statuses and events of their cases
// (written as the event screen writes them), and the event screen found
// while it is shown modally.

#include <QApplication>
#include <QDate>
#include <QTextDocument>
#include <QTime>
#include <QtTest>

#include "agenda/AgendaEventScreen.h"
#include "framework/RecordDialog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichText.h"
#include "support/ScreenDriver.h"
#include "support/TestSupport.h"

namespace agendatest {

// Statuses besides the five of a new database: two live ones ("DIRETORIA",
// "MARCADA") and one deleted.
constexpr int kConfirmed = 801, kScheduled = 802, kRetired = 803;

inline void addStatuses() {
    testing::exec(QStringLiteral("INSERT INTO AGENDA_STATUS (ID, DESCRICAO, DELETADO) VALUES (?, ?, ?)"),
                  {kScheduled, QStringLiteral("MARCADA"), QStringLiteral("N")});
    testing::exec(QStringLiteral("INSERT INTO AGENDA_STATUS (ID, DESCRICAO, DELETADO) VALUES (?, ?, ?)"),
                  {kConfirmed, QStringLiteral("DIRETORIA"), QStringLiteral("N")});
    testing::exec(QStringLiteral("INSERT INTO AGENDA_STATUS (ID, DESCRICAO, DELETADO) VALUES (?, ?, ?)"),
                  {kRetired, QStringLiteral("ANTIGA"), QStringLiteral("S")});
}

// The stored (RTF) form of a plain text.
inline QString stored(const QString& text) {
    return testing::storedText(text);
}

struct EventRow {
    int id = 0;
    QDate date{};
    QTime start{9, 0};
    QTime end{10, 0};
    QString title = QStringLiteral("REUNIÃO");
    int status = kScheduled;
    QString type = QStringLiteral("REUNIÃO");
    QString deleted = QStringLiteral("N");
    QString agenda{};  // plain; stored as RTF ("Pauta de <title>" when empty)
    QString place = QStringLiteral("SEDE");
    QString participants = QStringLiteral("Diretoria");
    QString remarks{};
    QString address{};
    QString note{};
};

inline int addEvent(const EventRow& e) {
    const QString agenda = e.agenda.isEmpty() ? QStringLiteral("Pauta de ") + e.title : e.agenda;
    const auto orNull = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    testing::exec(
        QStringLiteral("INSERT INTO AGENDA (ID, DELETADO, DATA, ID_STATUS, REUNIAO, PAUTA, HORA_INICIO, "
                       "HORA_FIM, LOCAL, PARTICIPANTES, OBSERVACAO, ENDERECO, NOTA, EVENTO_REUNIAO, USUARIO) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'TESTE')"),
        {e.id, e.deleted, e.date, e.status ? QVariant(e.status) : QVariant(), e.title, stored(agenda),
         e.start, e.end, e.place, orNull(e.participants), orNull(e.remarks), orNull(e.address),
         orNull(e.note), e.type});
    return e.id;
}

// Runs `work` in the event screen opened by `open` (a click on "Novo", a
// double click on an event), while it is shown; false when none opened.
inline bool inEventScreen(platform::dialogs::Recorder& rec, const std::function<void()>& open,
                          const std::function<void(agenda::AgendaEventScreen*)>& work) {
    return testing::inRecordDialog<agenda::AgendaEventScreen>(rec, open, work);
}

}  // namespace agendatest
