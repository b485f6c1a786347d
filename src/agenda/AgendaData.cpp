/*
 * Reads agenda events and turns them into rows of a text list. readEvents and readEvent open the
 * shared core::Query1 with the kColumns list, and eventOfRow copies that query's current row into
 * an Event. eventOfRow is therefore only meaningful right after one of them has opened that query.
 * columnHeader, columnWidth and cellText map each Column to its header, width and cell.
 * eventListModel builds the model from the headers, and showEvents fills it with one row per
 * event, keyed by the event's id.
 */
#include "agenda/AgendaData.h"

#include "core/DataAccess.h"
#include "core/TextUtils.h"
#include "framework/TextListModel.h"
#include "platform/richtext/RichText.h"

namespace agenda {

namespace {

// S.DESCRICAO is aliased STATUS so that eventOfRow can read it by that name; both queries select
// this list.
const QString kColumns = QStringLiteral(
    "A.ID, A.DELETADO, A.DATA, A.ID_STATUS, S.DESCRICAO AS STATUS, A.REUNIAO, A.PAUTA, A.HORA_INICIO, "
    "A.HORA_FIM, A.LOCAL, A.PARTICIPANTES, A.OBSERVACAO, A.ENDERECO, A.NOTA, A.EVENTO_REUNIAO, A.USUARIO, "
    "A.UID_CONVITE, A.SEQUENCIA_CONVITE");

// An invalid or null time gives an empty text instead of a formatted one.
QString hhmm(const QTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : QString();
}

Event eventOfRow() {
    const auto text = [](const char* column) { return core::FieldText(core::Query1, QLatin1String(column)); };
    const auto value = [](const char* column) {
        return core::FieldValue(core::Query1, QLatin1String(column));
    };
    Event e;
    e.id = text("ID");
    // Only S, after trimming, marks an event as deleted; any other value counts as live.
    e.deleted = text("DELETADO").trimmed() == QLatin1String("S");
    e.date = value("DATA").toDate();
    e.statusId = text("ID_STATUS");
    e.status = text("STATUS");
    e.title = text("REUNIAO");
    e.agenda = text("PAUTA");
    e.start = value("HORA_INICIO").toTime();
    e.end = value("HORA_FIM").toTime();
    e.place = text("LOCAL");
    e.participants = text("PARTICIPANTES");
    e.remarks = text("OBSERVACAO");
    e.address = text("ENDERECO");
    e.note = text("NOTA");
    e.type = text("EVENTO_REUNIAO");
    e.user = text("USUARIO");
    e.uid = text("UID_CONVITE");
    e.sequence = value("SEQUENCIA_CONVITE").toInt();
    return e;
}

}  // namespace

QStringList eventTypes() {
    return {QStringLiteral("REUNIÃO"), QStringLiteral("EVENTO"), QStringLiteral("ENTREVISTA")};
}

QString Event::dateText() const {
    return core::dateText(date);
}

QString Event::startText() const {
    return hhmm(start);
}

QString Event::endText() const {
    return hhmm(end);
}

QString Event::agendaText() const {
    return platform::richtext::storedToPlainText(agenda);
}

Period monthOf(const QDate& day) {
    const QDate first(day.year(), day.month(), 1);
    // Runs from the first to the last day of the given day's month: 15 February 2024 gives 1 to 29
    // February.
    return {first, QDate(day.year(), day.month(), first.daysInMonth())};
}

QString monthLabel(const QDate& day) {
    return QStringLiteral("       ") + core::MonthName(day.month()) + QStringLiteral(" de ") +
           QString::number(day.year()).rightJustified(4, QLatin1Char('0'));
}

QList<Event> readEvents(const QDate& from, const QDate& to, const EventFilter& filter) {
    // The inner join leaves out events whose status row is missing; BETWEEN includes both from and
    // to.
    QString sql = QStringLiteral(
                      "SELECT %1 FROM AGENDA A JOIN AGENDA_STATUS S ON S.ID = A.ID_STATUS "
                      "WHERE A.DATA BETWEEN ? AND ?")
                      .arg(kColumns);
    // Parameters are appended in the order their placeholders appear: the two dates, then the
    // status id, then the type.
    QVariantList params{from, to};
    if (filter.liveOnly) sql += QStringLiteral(" AND A.DELETADO = 'N'");
    if (!filter.statusId.isEmpty()) {
        sql += QStringLiteral(" AND A.ID_STATUS = ?");
        // The status id is bound as an integer, so a non-numeric id binds 0.
        params << filter.statusId.toLongLong();
    }
    if (!filter.type.isEmpty()) {
        sql += QStringLiteral(" AND A.EVENTO_REUNIAO = ?");
        params << filter.type;
    }
    // Sorting by date, then start time, then id gives the same order on every read.
    sql += QStringLiteral(" ORDER BY A.DATA, A.HORA_INICIO, A.ID");
    QList<Event> events;
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, params);
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) events << eventOfRow();
    return events;
}

std::optional<Event> readEvent(const QString& id, bool liveOnly) {
    const QVariant key = core::IdValue(id);
    // An id that core::IdValue does not accept gives no event, and no query is run.
    if (key.isNull()) return std::nullopt;
    // The outer join keeps an event whose status row is missing, with an empty status, unlike
    // readEvents.
    QString sql = QStringLiteral(
                      "SELECT %1 FROM AGENDA A LEFT OUTER JOIN AGENDA_STATUS S ON S.ID = A.ID_STATUS "
                      "WHERE A.ID = ?")
                      .arg(kColumns);
    if (liveOnly) sql += QStringLiteral(" AND A.DELETADO = 'N'");
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, {key});
    if (core::IsEmpty(core::Query1)) return std::nullopt;
    return eventOfRow();
}

QString oneLine(const QString& text) {
    QString t = text;
    // CR LF is replaced first so that it becomes a single space: a\r\nb gives a b.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.trimmed();
}

QString columnHeader(Column c, bool dayList) {
    switch (c) {
        case Column::Id:
            return QStringLiteral("ID");
        case Column::Date:
            return QStringLiteral("DATA");
        case Column::Type:
            return QStringLiteral("TIPO");
        case Column::Status:
            return QStringLiteral("STATUS");
        case Column::Title:
            // The day list heads the title column with REUNIÃO alone.
            return dayList ? QStringLiteral("REUNIÃO") : QStringLiteral("REUNIÃO / EVENTO");
        case Column::Agenda:
            return QStringLiteral("PAUTA");
        case Column::Start:
            return QStringLiteral("HR.INÍCIO");
        case Column::End:
            return QStringLiteral("HR.FIM");
        case Column::Place:
            return QStringLiteral("LOCAL");
        case Column::Participants:
            return QStringLiteral("PARTICIPANTES");
    }
    return QString();
}

int columnWidth(Column c) {
    switch (c) {
        case Column::Id:
            // The id column gets a width of 0.
            return 0;
        case Column::Date:
        case Column::Start:
        case Column::End:
            return 80;
        case Column::Type:
        case Column::Status:
            return 100;
        case Column::Title:
            return 300;
        case Column::Agenda:
            return 250;
        case Column::Place:
            return 200;
        case Column::Participants:
            return 120;
    }
    // Reached only by a value outside the enum, as in columnHeader and cellText.
    return 100;
}

QString cellText(const Event& e, Column c) {
    switch (c) {
        case Column::Id:
            return e.id;
        case Column::Date:
            return e.dateText();
        case Column::Type:
            return e.type;
        case Column::Status:
            return e.status;
        case Column::Title:
            return e.title;
        case Column::Agenda:
            // The stored rich text is turned into plain text and then flattened to one line for
            // the cell.
            return oneLine(e.agendaText());
        case Column::Start:
            return e.startText();
        case Column::End:
            return e.endText();
        case Column::Place:
            return e.place;
        case Column::Participants:
            return oneLine(e.participants);
    }
    return QString();
}

framework::TextListModel* eventListModel(const QList<Column>& columns, bool dayList, QObject* parent) {
    QStringList headers;
    for (Column c : columns) headers << columnHeader(c, dayList);
    auto* model = new framework::TextListModel(headers, parent);
    // Date and time columns are centred; the others keep the model's default alignment.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] == Column::Date || columns[i] == Column::Start || columns[i] == Column::End)
            model->setAlignment(i, Qt::AlignCenter);
    return model;
}

QList<int> columnWidths(const QList<Column>& columns) {
    QList<int> widths;
    for (Column c : columns) widths << columnWidth(c);
    return widths;
}

void showEvents(framework::TextListModel* model, const QList<Column>& columns, const QList<Event>& events) {
    QList<QStringList> rows;
    QStringList keys;
    rows.reserve(events.size());
    keys.reserve(events.size());
    for (const Event& e : events) {
        QStringList row;
        row.reserve(columns.size());
        for (Column c : columns) row << cellText(e, c);
        rows << row;
        keys << e.id;
    }
    // rows and keys are parallel: keys holds each event's id in the same order as its row.
    model->setRows(std::move(rows), std::move(keys));
}

}  // namespace agenda
