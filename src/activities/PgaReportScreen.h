#pragma once
// The PGA report (TfrmRelatorioPGA, "RELATÓRIO DE ATIVIDADES - PGA"): the
// activities of the current company, optionally of one topic, one situation
// and one responsible person and of a period (started on or after its start,
// ended on or before its end), printed as KDV0006 in order of end date, or
// exported with "  Excel" as RELATORIO_PGA.xls (the legacy stream) and
// RELATORIO_PGA.xlsx beside it in order of code.
//
// The sheet's responsible person is "Responsável 1" or "Responsável 2" of
// the activity only (the manager is not a column of the sheet). A formatted
// text goes into the sheet as plain text: in the .xls cut to 32,600
// characters, in the .xlsx whole up to the format's 32,767; each cut is told
// in the trace log ("Campo OBSERVACAO > 32600", "Registro id - <code>").
//
// The activity list opens the screen with its filters, or with one activity
// (printed at once to the preview); the filters handed over are selected in
// the lists, and one not offered there still filters.

#include <QDate>

#include "activities/ActivityData.h"
#include "framework/ReportScreen.h"
#include "platform/sheet/Sheet.h"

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

    // Filters handed over before the screen is shown (empty: none).
    void setActivity(const QString& id) { activityId_ = id; }
    void setFilters(const QString& topicId, const QString& statusId, const QString& responsibleId);
    // "&Imprimir" as if pressed (the activity list's print of one activity).
    void printNow() { print(); }

    framework::KeyedComboBox* topicList() const { return topic_; }
    framework::KeyedComboBox* statusList() const { return status_; }
    framework::KeyedComboBox* responsibleList() const { return responsible_; }

protected:
    void showEvent(QShowEvent* e) override;
    void print() override;

private:
    ActivityFilter filter() const;

    framework::KeyedComboBox* topic_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    framework::KeyedComboBox* responsible_ = nullptr;
    QString activityId_;
    bool filled_ = false;
};

}  // namespace activities
