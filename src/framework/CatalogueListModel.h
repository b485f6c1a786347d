#pragma once
// The list of a catalogue's rows: "Código", "Descrição", "Ativo" ("SIM" or
// "NÃO"), read-only, in the order given.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace framework {

struct CatalogueRow {
    QString code;
    QString description;
    QString active;  // as the list shows it
};

class CatalogueListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<CatalogueRow> rows);
    void clear() { setRows({}); }
    const QList<CatalogueRow>& rows() const { return rows_; }
    QString codeAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CatalogueRow> rows_;
};

}  // namespace framework
