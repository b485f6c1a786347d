#pragma once
// The work-plan list of the query screen: the filter it is read with, the
// query of the current company's items, and the table model that shows them.

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

namespace workplan {

// The held filters of the query screen, ids as text ("" = no filter), and the
// end-date limit (null = items of any end date).
struct WorkPlanFilter {
    QString entity;       // PLANO_TRABALHO.ID_TIPO
    QString area;         // PLANO_TRABALHO.ID_SUBITEM (the second area is not considered)
    QString responsible;  // any of ID_RESPONSAVEL1..3
    QString status;       // PLANO_TRABALHO.ID_STATUS
    QDate concludedFrom;  // items without end date or ending on or after it
};

// One item of the list, as shown. The two formatted texts are kept as
// stored and turned into plain text when the row is first shown (or sorted
// by them), not for every row at each refresh.
struct WorkPlanRow {
    QString code;
    QString subject;
    QString provisionsStored;  // PROVIDENCIA2 as stored (RTF)
    QDate start;
    QDate deadline;
    QDate end;
    QString resultsStored;  // OBSERVACAO as stored
    QString status;

    // The plain text of the provisions and of the results.
    const QString& provisions() const;
    const QString& results() const;

private:
    void readTexts() const;
    mutable bool textsRead_ = false;
    mutable QString provisions_;
    mutable QString results_;
};

// The company's items that are not marked deleted and pass the filter,
// ordered by deadline. Runs in a look-up of its own; database errors reach
// the caller as platform::db::Error.
QList<WorkPlanRow> queryWorkPlan(const QString& company, const WorkPlanFilter& filter);

class WorkPlanQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Codigo,
        Assunto,
        Providencias,
        DataInicio,
        Prazo,
        Termino,
        Resultados,
        Status,
        ColumnCount
    };

    explicit WorkPlanQueryModel(QObject* parent = nullptr);

    void setRows(QList<WorkPlanRow> rows);
    const QList<WorkPlanRow>& rows() const { return rows_; }
    // The item code of a row; "" outside the list.
    QString codeAt(int row) const;
    // The row of an item code; -1 when not listed.
    int rowOf(const QString& code) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts by a column (dates as dates); the order holds across setRows().
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void applySort();

    QList<WorkPlanRow> rows_;
    int sortColumn_ = -1;  // -1: as queried (by deadline)
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace workplan
