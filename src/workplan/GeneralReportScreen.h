#pragma once
// The general report of the work plan (`TfrmRelatorioGeral`, report
// "KDV0001"): the company's items with all their data, filtered by entity
// (one from the list, or several from "M", the selection dialog), area (as
// first or second area), status, responsible person (any of the three) and
// dates, ordered by deadline. The query screen prints a single item through a
// screen of this class that it never shows.

#include <QDate>
#include <QList>
#include <QVariantMap>

#include "framework/ReportScreen.h"

class QLineEdit;
class QPushButton;

namespace framework {
class KeyedComboBox;
}

namespace workplan {

struct GeneralReportFilter {
    QString item;      // a single item code
    QString entities;  // one entity id, or several joined with ", "
    QString area;      // as first or second area
    QString status;
    QString responsible;  // as responsible 1, 2 or 3
    QDate start;          // DATA_INICIO on or after
    QDate end;            // DATA_TERMINO on or before
};

// The rows of the report, in print order: ID, TITULO, PROVIDENCIA2,
// OBSERVACAO (stored texts), DATA_INICIO, PRAZO_CONCLUSAO, DATA_TERMINO,
// DATA_ALTERACAO, STATUS, ENTIDADE, AREA1, AREA2, RESPONSAVEL1..3, and
// DESCRICAO, ID_SUBITEM, ID_SUBITEM2, which the layout does not print. Items marked deleted are left out.
// Throws the database layer's error.
QList<QVariantMap> generalReportRows(const QString& company, const GeneralReportFilter& filter);

// The layout of report "KDV0001", without records.
platform::report::Report generalReportLayout();

class GeneralReportScreen : public framework::ReportScreen {
    Q_OBJECT
public:
    explicit GeneralReportScreen(framework::Session& session, QWidget* parent = nullptr);

    framework::KeyedComboBox* entityList() const { return entity_; }
    framework::KeyedComboBox* areaList() const { return area_; }
    framework::KeyedComboBox* statusList() const { return status_; }
    framework::KeyedComboBox* responsibleList() const { return responsible_; }
    QPushButton* selectionButton() const { return select_; }
    QLineEdit* startDate() const;
    QLineEdit* endDate() const;
    const GeneralReportFilter& filter() const { return filter_; }

    // The query screen's single-item print: the item and its filters, then
    // printReport() without showing the screen.
    void setItemFilters(const QString& item, const QString& entity, const QString& area,
                        const QString& status);
    void printReport() { print(); }
    // The rows the last print printed.
    const QList<QVariantMap>& printedRows() const { return rows_; }

protected:
    void print() override;
    void showEvent(QShowEvent* e) override;

private:
    void refillLists();
    void chooseEntities();

    framework::KeyedComboBox* entity_ = nullptr;
    framework::KeyedComboBox* area_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    framework::KeyedComboBox* responsible_ = nullptr;
    QPushButton* select_ = nullptr;
    GeneralReportFilter filter_;
    QList<QVariantMap> rows_;
};

}  // namespace workplan
