#pragma once
// The activities of the management plan as the screens read them: the list
// and the due-today view, the PGA report and its spreadsheet, the choice
// lists of topics, situations and responsible persons.
//
// An activity is a row of ATIVIDADE read with the descriptions of its topic,
// situation and three responsible persons, each joined within the
// activity's company (a row of another company, or none, leaves the
// description empty). Activities marked deleted are never read; a
// responsible person marked deleted keeps its name on the activities that
// name it, but is no longer offered in the choice lists.
//
// A blank date of the record screen is stored as the zero date 30/12/1899
// (older installations hold it too); it is read as no date, as a NULL is:
// an invalid QDate, blank wherever it is shown, an empty cell in the sheets,
// and never within a period.
//
// An activity is concluded when it has an end date ("Data Término"); the
// situations are names of the company's own choosing and do not tell it.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "framework/KeyedComboBox.h"
#include "framework/ListText.h"

class QObject;
class QWidget;

namespace framework {
class TextListModel;
}

namespace activities {

struct Activity {
    QString id;
    QString topicId;
    QString topic;
    QString statusId;
    QString status;
    QString subject;      // ASSUNTO
    QString execution;    // PRAZO (a free text)
    QString observation;  // OBSERVACAO, as stored (RTF, or plain text); empty in a list's read
    QString result;       // RESULTADO, as stored; empty in a list's read
    // What a list shows of the observation (a list's read only): its plain
    // text on one line, a short copy.
    framework::ListText observationLine;
    QString managerId;    // ID_RESPONSAVEL1
    QString manager;
    QString responsible1Id;  // ID_RESPONSAVEL2, shown as "Responsável 1"
    QString responsible1;
    QString responsible2Id;  // ID_RESPONSAVEL3, shown as "Responsável 2"
    QString responsible2;
    QDate start;    // DATA_INICIO; invalid for NULL and the zero date
    QDate planned;  // DATA_PREVISAO
    QDate end;      // DATA_CONCLUSAO
    QDateTime changedAt;
    QString user;

    bool concluded() const { return end.isValid(); }
    // Not concluded and planned for a day before `today`.
    bool overdueOn(const QDate& today) const { return !concluded() && planned.isValid() && planned < today; }
};

// The date a period of the PGA report is taken on.
enum class PeriodDate { Planned, Start, End };

// Which activities a read takes, beside the company's.
struct ActivityFilter {
    QString company{};  // ID_EMPRESA
    QString activityId{};
    QString topicId{};
    QString statusId{};
    QString responsibleId{};  // the manager or either further responsible
    // Not concluded and planned for this day or before.
    std::optional<QDate> dueBy{};
    // The report's period: the date `periodDate` on or after `from` and on
    // or before `to` (an activity without that date is outside any period).
    PeriodDate periodDate = PeriodDate::Planned;
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    // A list's read: the observation as the list shows it (observationLine),
    // the formatted texts themselves not read.
    bool forList = false;
};

enum class ActivityOrder {
    AsStored,
    // The PGA report's, its preview, print and both sheets: concluded ones
    // by end date, then the others; each by planned date, then code. No date
    // comes after every date.
    Report,
    // The due-today view's: by planned date (the overdue first), then code.
    Due,
};

// The activities of a filter in an order. Throws the database layer's error.
QList<Activity> readActivities(const ActivityFilter& filter, ActivityOrder order = ActivityOrder::AsStored);

// The choice lists: the active rows (ATIVO "S"), of any company, in the
// order the database returns them; responsible persons marked deleted left
// out. Each read in a look-up of its own; throws the database layer's error.
framework::KeyedRows topicRows();
framework::KeyedRows statusRows();
framework::KeyedRows responsibleRows();
// The three lists' rows at once, for a screen: a failure to read them is
// reported (the error report, on `screen`) and leaves them empty.
struct ChoiceRows {
    framework::KeyedRows topics;
    framework::KeyedRows statuses;
    framework::KeyedRows responsibles;
};
ChoiceRows readChoiceRows(QWidget* screen);

// The list of the activity list and of the due-today view: the twelve
// columns (the id hidden), keyed by the activity id.
framework::TextListModel* activityListModel(QObject* parent);
QList<int> activityColumnWidths();
void showActivities(framework::TextListModel* model, const QList<Activity>& activities);

}  // namespace activities
