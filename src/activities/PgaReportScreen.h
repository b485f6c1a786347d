#pragma once
// The PGA report (TfrmRelatorioPGA, "RELATÓRIO DE ATIVIDADES - PGA"): the
// activities of the current company, optionally of one topic, one situation
// and one responsible person (as manager or either further responsible) and
// of a period taken on the date the screen's "Período pela" names (the
// planned date by default, or the start or the end date), printed as KDV0006
// or exported with "  Excel" as RELATORIO_PGA.xls (the legacy stream) and
// RELATORIO_PGA.xlsx beside it. The preview, the print and both sheets take
// the same activities in the same order (ActivityOrder::Report); a print
// that finds none says so instead of an empty page.
//
// A formatted text goes into the sheet as plain text: in the .xls cut to
// 32,600 characters, in the .xlsx whole up to the format's 32,767; each cut
// is told in the trace log ("Campo OBSERVACAO > 32600", "Registro id -
// <code>").
//
// The activity list opens the screen with its filters, or with one activity
// (printed at once to the preview): that activity is shown as a filter of
// its own, "Atividade", which the user clears with "Todas" for the prints
// that follow; the screen lives for that one opening. The filters handed
// over are selected in the lists, and one not offered there still filters.

#include <QDate>

#include "activities/ActivityData.h"
#include "framework/ReportScreen.h"
#include "platform/sheet/Sheet.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace framework {
class KeyedComboBox;
}

namespace activities {

// The longest text of a cell of the .xls export and of the .xlsx export.
inline constexpr int kPgaLegacyTextLimit = 32600;
inline constexpr int kPgaXlsxTextLimit = 32767;

// The KDV0006 layout of activities.
platform::report::Report pgaReport(const QList<Activity>& activities);
// The export's two sheets of the same rows, each text made plain once: the
// .xls one with its formatted texts cut to kPgaLegacyTextLimit, the .xlsx one
// to kPgaXlsxTextLimit (each cut told in the trace log).
struct PgaSheets {
    platform::sheet::Sheet legacy, xlsx;
};
PgaSheets pgaSheets(const QList<Activity>& activities);
// "  Excel": RELATORIO_PGA.xls and RELATORIO_PGA.xlsx by the shared export,
// its boxes owned by `owner`.
framework::ExportOutcome exportPga(QWidget* owner, const QList<Activity>& activities);

class PgaReportScreen : public framework::ReportScreen {
    Q_OBJECT
public:
    explicit PgaReportScreen(framework::Session& session, QWidget* parent = nullptr);

    // Filters handed over before the screen is shown (empty: none). The
    // single activity is shown by its code and subject.
    void setActivity(const Activity& activity);
    void setFilters(const QString& topicId, const QString& statusId, const QString& responsibleId);
    // "&Imprimir" as if pressed (the activity list's print of one activity).
    void printNow() { print(); }

    // The single activity the prints are restricted to; empty for none.
    QString activityId() const { return activityId_; }
    QLineEdit* activityField() const { return activity_; }
    QPushButton* clearActivityButton() const { return clearActivity_; }
    // The single activity's restriction lifted ("Todas").
    void clearActivity();

    framework::KeyedComboBox* topicList() const { return topic_; }
    framework::KeyedComboBox* statusList() const { return status_; }
    framework::KeyedComboBox* responsibleList() const { return responsible_; }
    // "Período pela": the date the period is taken on.
    QComboBox* periodDateList() const { return periodDate_; }
    PeriodDate periodDate() const;

protected:
    void showEvent(QShowEvent* e) override;
    void print() override;

private:
    ActivityFilter filter() const;
    QString noActivitiesMessage(const ActivityFilter& f) const;

    QLabel* activityLabel_ = nullptr;
    QLineEdit* activity_ = nullptr;
    QPushButton* clearActivity_ = nullptr;
    QComboBox* periodDate_ = nullptr;
    framework::KeyedComboBox* topic_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    framework::KeyedComboBox* responsible_ = nullptr;
    QString activityId_;
    bool filled_ = false;
};

}  // namespace activities
