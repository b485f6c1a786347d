#pragma once
// A read-only list of text rows under fixed headers, each row with a key
// (the record's code, a change number) that the list does not show.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace framework {

class TextListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TextListModel(QStringList headers, QObject* parent = nullptr);

    void setRows(QList<QStringList> rows, QStringList keys = {});
    // The key of a row; "" out of range.
    QString keyAt(int row) const;
    // The row of a key; -1 when none has it.
    int rowOf(const QString& key) const;
    QString text(int row, int column) const;
    // A column's alignment (left unless set).
    void setAlignment(int column, Qt::Alignment alignment);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    QList<Qt::Alignment> alignments_;
    QList<QStringList> rows_;
    QStringList keys_;
};

}  // namespace framework
