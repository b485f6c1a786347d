#pragma once
// The work-plan list of the query screen: the filter it is read with, the
// query of the current company's items, and the table model that shows them.

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "framework/ListText.h"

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

// One item of the list, as shown. Of the two formatted texts the row keeps
// what the list shows, their plain text on one line (a short copy), never
// the stored RTF: a list of many items keeps little per item.
struct WorkPlanRow {
    QString code;
    QString subject;
    framework::ListText provisions;  // PROVIDENCIA2
    QDate start;
    QDate deadline;
    QDate end;
    framework::ListText results;  // OBSERVACAO
    QString status;
};

// The company's items that are not marked deleted and pass the filter,
// ordered by deadline. Runs in a look-up of its own; database errors reach
// the caller as platform::db::Error.
QList<WorkPlanRow> queryWorkPlan(const QString& company, const WorkPlanFilter& filter);

// The full plain texts (on one line) of a text column of the list
// (WorkPlanQueryModel::Providencias or Resultados) for some items, by code.
// A look-up of its own; database errors reach the caller.
QHash<QString, QString> queryFullTexts(int column, const QStringList& codes);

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
    // Sorts by a column (dates as dates, texts as a Brazilian reader
    // orders them); the order holds across setRows(). Items whose kept
    // copies of a formatted text agree are ordered by their full texts,
    // read for them alone.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The full plain texts of one text column (Providencias or Resultados)
    // of the given items, by code; queryFullTexts() unless set.
    using FullTextReader = std::function<QHash<QString, QString>(int column, const QStringList& codes)>;
    void setFullTextReader(FullTextReader reader) { fullTexts_ = std::move(reader); }

signals:
    // The full texts for an order could not be read: those items stay in
    // the order of their kept copies. Emitted once the order stands.
    void readFailed(const QString& message);

private:
    void applySort();
    void orderAgreeingCopies(int column);

    FullTextReader fullTexts_;

    QList<WorkPlanRow> rows_;
    int sortColumn_ = -1;  // -1: as queried (by deadline)
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace workplan
