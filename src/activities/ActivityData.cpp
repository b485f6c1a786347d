/*
 * Reads activities and the choice catalogues from the database and turns activities into rows of
 * the shared list model. readActivities builds one SQL text from the base select. For each filter
 * field that is set it appends a condition and its parameter together, then an ORDER BY. It opens
 * the query on core::Query1 and maps each row through activityOfRow. Date columns are compared
 * through dateColumn, so a stored zero date acts as NULL in filters and ordering.
 * activityListModel, activityColumnWidths and showActivities share the twelve-column layout that
 * Col names, with the activity id as each row's key.
 */
#include "activities/ActivityData.h"

#include <QWidget>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichText.h"

namespace activities {

namespace {

// The descriptions are joined within the activity's company.
const QString kSelect = QStringLiteral(
    "SELECT A.ID, A.ID_TOPICO, T.DESCRICAO AS TOPICO, A.ID_STATUS, S.DESCRICAO AS SITUACAO, A.ASSUNTO, "
    "A.PRAZO, A.OBSERVACAO, A.RESULTADO, A.ID_RESPONSAVEL1, R1.DESCRICAO AS GESTOR, A.ID_RESPONSAVEL2, "
    "R2.DESCRICAO AS RESPONSAVEL1, A.ID_RESPONSAVEL3, R3.DESCRICAO AS RESPONSAVEL2, A.DATA_INICIO, "
    "A.DATA_PREVISAO, A.DATA_CONCLUSAO, A.DATA_ALTERACAO, A.USUARIO "
    "FROM ATIVIDADE A "
    "LEFT JOIN ATIVIDADE_TOPICO T ON T.ID = A.ID_TOPICO AND T.ID_EMPRESA = A.ID_EMPRESA "
    "LEFT JOIN ATIVIDADE_STATUS S ON S.ID = A.ID_STATUS AND S.ID_EMPRESA = A.ID_EMPRESA "
    "LEFT JOIN ATIVIDADE_RESPONSAVEL R1 ON R1.ID = A.ID_RESPONSAVEL1 AND R1.ID_EMPRESA = A.ID_EMPRESA "
    "LEFT JOIN ATIVIDADE_RESPONSAVEL R2 ON R2.ID = A.ID_RESPONSAVEL2 AND R2.ID_EMPRESA = A.ID_EMPRESA "
    "LEFT JOIN ATIVIDADE_RESPONSAVEL R3 ON R3.ID = A.ID_RESPONSAVEL3 AND R3.ID_EMPRESA = A.ID_EMPRESA "
    "WHERE A.ID_EMPRESA = ? AND COALESCE(A.DELETADO, 'N') <> 'S'");

// A date column of the activity as the screens mean it: the zero date as NULL.
QString dateColumn(const char* column) {
    // For "DATA_PREVISAO" this gives NULLIF(A.DATA_PREVISAO, DATE '<zero date in ISO form>'). A
    // stored zero date then compares and sorts as NULL: neither >= nor <= is true against it, and
    // NULLS LAST puts it after every date.
    return QStringLiteral("NULLIF(A.%1, DATE '%2')")
        .arg(QLatin1String(column), core::zeroDate().toString(Qt::ISODate));
}

const char* periodColumn(PeriodDate d) {
    switch (d) {
        case PeriodDate::Start:
            return "DATA_INICIO";
        case PeriodDate::End:
            return "DATA_CONCLUSAO";
        case PeriodDate::Planned:
            break;
    }
    // Planned, and any value outside the three cases, falls through the switch to the planned
    // date.
    return "DATA_PREVISAO";
}

// A list's read: the same columns but the formatted texts, of which the
// observation comes as the line the list shows.
QString listSelect() {
    QString sql = kSelect;
    // Drops RESULTADO by replacing this exact text. It must stay spelled as in kSelect, or the
    // replace finds nothing and the full texts are read.
    sql.replace(QStringLiteral("A.OBSERVACAO, A.RESULTADO, "), QStringLiteral("A.OBSERVACAO, "));
    return sql;
}

// Reads the current row of core::Query1, so the query must be open and not at its end. forList
// must match the select the query was opened with, since a list's read has no RESULTADO column and
// brings the observation as a ListText rather than its stored text.
Activity activityOfRow(bool forList) {
    const auto text = [](const char* column) { return core::FieldText(core::Query1, QLatin1String(column)); };
    const auto date = [](const char* column) {
        return core::storedDate(core::FieldValue(core::Query1, QLatin1String(column)));
    };
    Activity a;
    a.id = text("ID");
    a.topicId = text("ID_TOPICO");
    a.topic = text("TOPICO");
    a.statusId = text("ID_STATUS");
    a.status = text("SITUACAO");
    a.subject = text("ASSUNTO");
    a.execution = text("PRAZO");
    if (forList) {
        a.observationLine = framework::ListText::fromField(core::Query1, QStringLiteral("OBSERVACAO"));
    } else {
        a.observation = text("OBSERVACAO");
        a.result = text("RESULTADO");
    }
    a.managerId = text("ID_RESPONSAVEL1");
    a.manager = text("GESTOR");
    a.responsible1Id = text("ID_RESPONSAVEL2");
    a.responsible1 = text("RESPONSAVEL1");
    a.responsible2Id = text("ID_RESPONSAVEL3");
    a.responsible2 = text("RESPONSAVEL2");
    a.start = date("DATA_INICIO");
    a.planned = date("DATA_PREVISAO");
    a.end = date("DATA_CONCLUSAO");
    // Not passed through storedDate: the change stamp is a date and time, kept as the database
    // returns it.
    a.changedAt = core::FieldValue(core::Query1, QStringLiteral("DATA_ALTERACAO")).toDateTime();
    a.user = text("USUARIO");
    return a;
}

// extra is appended right after ATIVO = 'S' with no separator, so it must begin with " AND ". The
// rows are not limited to any company.
framework::KeyedRows activeRows(const QString& table, const QString& extra = QString()) {
    return framework::KeyedComboBox::rowsOf(
        QStringLiteral("SELECT ID, DESCRICAO FROM %1 WHERE ATIVO = 'S'%2").arg(table, extra));
}

// The observation as the lists show it: on one line, a short copy.
QString observationShown(const Activity& a) {
    // A full read fills observation and leaves observationLine default, while a list's read does
    // the reverse. The emptiness of observation therefore picks which one to show.
    return a.observation.isEmpty() ? a.observationLine.shown()
                                   : framework::ListText::fromStored(a.observation).shown();
}

// Column indices of the list model, in the order of activityListModel's headers and of each row
// built in showActivities. Id is column 0.
enum Col { Id, Topic, Status, Start, Subject, Execution, Planned, End, Observation, Manager, Resp1, Resp2 };

}  // namespace

QList<Activity> readActivities(const ActivityFilter& f, ActivityOrder order) {
    QString sql = f.forList ? listSelect() : kSelect;
    // The only placeholder in kSelect is the company. Every later ? is appended together with its
    // value, so params stays in placeholder order.
    QVariantList params{core::IdValue(f.company)};
    const auto condition = [&](const QString& text, const QVariant& value) {
        sql += QStringLiteral(" AND ") + text;
        params << value;
    };
    // A blank or all-space id sets no condition, so an empty filter field means any value.
    if (!f.activityId.trimmed().isEmpty()) condition(QStringLiteral("A.ID = ?"), core::IdValue(f.activityId));
    if (!f.topicId.trimmed().isEmpty())
        condition(QStringLiteral("A.ID_TOPICO = ?"), core::IdValue(f.topicId));
    if (!f.statusId.trimmed().isEmpty())
        condition(QStringLiteral("A.ID_STATUS = ?"), core::IdValue(f.statusId));
    // The three placeholders need the same id three times, one per responsible column.
    if (!f.responsibleId.trimmed().isEmpty()) {
        const QVariant id = core::IdValue(f.responsibleId);
        sql +=
            QStringLiteral(" AND (A.ID_RESPONSAVEL1 = ? OR A.ID_RESPONSAVEL2 = ? OR A.ID_RESPONSAVEL3 = ?)");
        params << id << id << id;
    }
    // Due by the day means planned on or before it and no end date. A planned NULL or zero date
    // never passes the <= test.
    if (f.dueBy) {
        condition(dateColumn("DATA_PREVISAO") + QStringLiteral(" <= ?"), *f.dueBy);
        sql += QStringLiteral(" AND ") + dateColumn("DATA_CONCLUSAO") + QStringLiteral(" IS NULL");
    }
    // from and to both test the one column periodDate picks. An activity without that date fails
    // both comparisons, so it falls outside any period.
    const QString period = dateColumn(periodColumn(f.periodDate));
    if (f.from) condition(period + QStringLiteral(" >= ?"), *f.from);
    if (f.to) condition(period + QStringLiteral(" <= ?"), *f.to);
    const QString planned = dateColumn("DATA_PREVISAO") + QStringLiteral(" NULLS LAST");
    // Concluded ones come first, by end date, with those lacking an end date after them (NULLS
    // LAST). Each group is ordered by planned date, no date last, then by id. AsStored adds no
    // ORDER BY at all.
    if (order == ActivityOrder::Report)
        sql += QStringLiteral(" ORDER BY %1 NULLS LAST, %2, A.ID").arg(dateColumn("DATA_CONCLUSAO"), planned);
    if (order == ActivityOrder::Due) sql += QStringLiteral(" ORDER BY %1, A.ID").arg(planned);

    QList<Activity> out;
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, params);
    // Each row is mapped with the same forList that chose the select above.
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) out << activityOfRow(f.forList);
    return out;
}

framework::KeyedRows topicRows() {
    return activeRows(QStringLiteral("ATIVIDADE_TOPICO"));
}

framework::KeyedRows statusRows() {
    return activeRows(QStringLiteral("ATIVIDADE_STATUS"));
}

framework::KeyedRows responsibleRows() {
    return activeRows(QStringLiteral("ATIVIDADE_RESPONSAVEL"),
                      QStringLiteral(" AND COALESCE(DELETADO, 'N') <> 'S'"));
}

// screen must not be null, since its objectName labels the reported error. The three lists are
// read in turn, so a list read before the failing one keeps its rows and only the later ones stay
// empty.
ChoiceRows readChoiceRows(QWidget* screen) {
    ChoiceRows rows;
    try {
        rows.topics = topicRows();
        rows.statuses = statusRows();
        rows.responsibles = responsibleRows();
    } catch (const platform::db::Error& e) {
        core::ReportError(screen, screen->objectName(), core::LastStatement(), e.message());
    }
    return rows;
}

framework::TextListModel* activityListModel(QObject* parent) {
    auto* m = new framework::TextListModel(
        {QStringLiteral("id"), QStringLiteral("ATIVIDADE"), QStringLiteral("SITUAÇÃO"),
         QStringLiteral("DATA INÍCIO"), QStringLiteral("TEMA"), QStringLiteral("EXECUÇÃO"),
         QStringLiteral("DT.PREVISÃO"), QStringLiteral("DT.TÉRMINO"), QStringLiteral("OBSERVAÇÃO"),
         QStringLiteral("GESTOR"), QStringLiteral("RESPONSÁVEL 1"), QStringLiteral("RESPONSÁVEL 2")},
        parent);
    for (int c : {Status, Start, Planned, End, Manager, Resp1}) m->setAlignment(c, Qt::AlignCenter);
    return m;
}

QList<int> activityColumnWidths() {
    // Twelve widths in Col order. The 0 for Id keeps the key column out of sight.
    return {0, 160, 100, 80, 180, 110, 80, 80, 220, 115, 115, 115};
}

void showActivities(framework::TextListModel* model, const QList<Activity>& activities) {
    QList<QStringList> rows;
    QStringList keys;
    rows.reserve(activities.size());
    keys.reserve(activities.size());
    for (const Activity& a : activities) {
        // The observation on one line of the list.
        rows << QStringList{a.id,
                            a.topic,
                            a.status,
                            core::dateText(a.start),
                            a.subject,
                            a.execution,
                            core::dateText(a.planned),
                            core::dateText(a.end),
                            observationShown(a),
                            a.manager,
                            a.responsible1,
                            a.responsible2};
        // keys runs parallel to rows, so model->keyAt(row) gives back the activity id of that row.
        keys << a.id;
    }
    model->setRows(std::move(rows), std::move(keys));
}

}  // namespace activities
