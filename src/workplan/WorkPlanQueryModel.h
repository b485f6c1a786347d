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
// the stored RTF; and it reads them only when the row is first painted (or
// for every row when the list is sorted by one of them): a refresh of many
// items reads their other columns alone.
struct WorkPlanRow {
    QString code;
    QString subject;
    QDate start;
    QDate deadline;
    QDate end;
    QString status;
    framework::ListText provisions;  // PROVIDENCIA2, once read
    framework::ListText results;     // OBSERVACAO, once read
    bool textsRead = false;
};

// The company's items that are not marked deleted and pass the filter,
// ordered by deadline, without their formatted texts. Runs in a look-up of
// its own; database errors reach the caller as platform::db::Error.
QList<WorkPlanRow> queryWorkPlan(const QString& company, const WorkPlanFilter& filter);

// The kept copies of both formatted texts of some items, by code (an item
// no longer stored is left out). A look-up of its own, on a query of its own
// (the shared ones are left as they are); database errors reach the caller.
struct WorkPlanTexts {
    framework::ListText provisions;
    framework::ListText results;
};
QHash<QString, WorkPlanTexts> queryListTexts(const QStringList& codes);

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
    // Texts could not be read (for the rows painted, or for an order): those
    // rows show them empty, or keep the order of their kept copies, until the
    // next setRows(). Emitted once per setRows(), after the paint or the
    // order that met the failure.
    void readFailed(const QString& statement, const QString& message);

private:
    void applySort();
    void orderAgreeingCopies(int column);
    // The texts of the painted row and of the rows about it, read at once.
    void readTextsAround(int row) const;
    // The texts of every row not read yet (for an order by them).
    void readAllTexts();
    // Reads the texts of the rows at the given positions; false on a failure (told once).
    bool readTexts(const QList<qsizetype>& positions) const;
    void tellFailure(const QString& message) const;

    FullTextReader fullTexts_;
    mutable bool failureTold_ = false;

    // Texts are read into the rows as they are painted.
    mutable QList<WorkPlanRow> rows_;
    int sortColumn_ = -1;  // -1: as queried (by deadline)
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace workplan
