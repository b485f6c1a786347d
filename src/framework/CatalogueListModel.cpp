/*
 * Serves a list of catalogue rows to a view as a flat, read-only table with three columns. The
 * rows are replaced all at once through setRows, which wraps the swap in a model reset so that
 * attached views drop their old indexes.
 */
#include "framework/CatalogueListModel.h"

namespace framework {

void CatalogueListModel::setRows(QList<CatalogueRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QString CatalogueListModel::codeAt(int row) const {
    // A row out of range, including -1 from an invalid index, gives an empty code.
    return row >= 0 && row < rows_.size() ? rows_[row].code : QString();
}

int CatalogueListModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has children, so a valid parent has no rows and no columns.
    return parent.isValid() ? 0 : int(rows_.size());
}

int CatalogueListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant CatalogueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    // Only the display role is served, and every other role gets an empty value.
    if (role != Qt::DisplayRole) return {};
    const CatalogueRow& r = rows_[index.row()];
    switch (index.column()) {
        case 0:
            return r.code;
        case 1:
            return r.description;
        case 2:
            return r.active;
        default:
            return {};
    }
}

QVariant CatalogueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return QStringLiteral("Código");
        case 1:
            return QStringLiteral("Descrição");
        case 2:
            return QStringLiteral("Ativo");
        default:
            return {};
    }
}

}  // namespace framework
