#pragma once
// The agenda's two report screens:
//
// AgendaListReportScreen (TfrmRelAgenda, "IMPRESSÃO DA AGENDA", KDR0001):
// the live events of a period, one block each with all its texts; or, with
// "  Excel", the same events exported as AGENDA.xls (the legacy stream) and
// AGENDA.xlsx beside it. The agenda browser opens it with its month.
//
// AgendaPrintReportScreen (TfrmRelImpressaoAgenda, "IMPRESSÃO DA AGENDA",
// KDV0006): a line per live event of the period with its agenda below,
// optionally of one status ("<TODOS STATUS>": any) and one type (" GERAL":
// any; " REUNIÕES": "REUNIÃO"; " EVENTOS": "EVENTO").
//
// Both ask for the two dates of the period before printing ("Informe a
// Data de Início" / "Informe a Data de Término").

#include <QDate>

#include "agenda/AgendaData.h"
#include "framework/ReportScreen.h"
#include "platform/sheet/Sheet.h"

class QComboBox;

namespace framework {
class KeyedComboBox;
}

namespace agenda {

// The agenda list's layout for a period and its events.
platform::report::Report agendaListReport(const QDate& from, const QDate& to, const QList<Event>& events);
// The export's sheet: the twelve columns and a row per event.
platform::sheet::Sheet agendaSheet(const QList<Event>& events);
// The agenda print's layout.
platform::report::Report agendaPrintReport(const QList<Event>& events);

class AgendaListReportScreen : public framework::ReportScreen {
    Q_OBJECT
public:
    explicit AgendaListReportScreen(framework::Session& session, QWidget* parent = nullptr);
    void setPeriod(const QDate& from, const QDate& to);

protected:
    void print() override;
};

class AgendaPrintReportScreen : public framework::ReportScreen {
    Q_OBJECT
public:
    explicit AgendaPrintReportScreen(framework::Session& session, QWidget* parent = nullptr);

    framework::KeyedComboBox* statusList() const { return status_; }
    QComboBox* typeList() const { return type_; }
    // The stored type a choice of the type list selects; empty for " GERAL".
    static QString typeOfChoice(int index);

protected:
    void showEvent(QShowEvent* e) override;
    void print() override;

private:
    framework::KeyedComboBox* status_ = nullptr;
    QComboBox* type_ = nullptr;
    bool filled_ = false;
};

}  // namespace agenda
