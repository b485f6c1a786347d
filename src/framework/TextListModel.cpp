/*
 * Serves a table of strings to Qt views: rows of texts under fixed headers, with an optional key
 * per row for finding a row again. setRows() replaces rows and keys together inside a model reset,
 * so attached views drop their selection and current index.
 */
#include "framework/TextListModel.h"

namespace framework {

TextListModel::TextListModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent),
      headers_(std::move(headers)),
      alignments_(headers_.size(), Qt::AlignLeft | Qt::AlignVCenter) {}

void TextListModel::setRows(QList<QStringList> rows, QStringList keys) {
    beginResetModel();
    rows_ = std::move(rows);
    // Keys match rows by index. keyAt() checks bounds, so rows beyond a shorter key list get an
    // empty key.
    keys_ = std::move(keys);
    endResetModel();
}

QString TextListModel::keyAt(int row) const {
    return row >= 0 && row < keys_.size() ? keys_[row] : QString();
}

int TextListModel::rowOf(const QString& key) const {
    // An empty key never matches. With duplicate keys the first row wins, and a missing key gives
    // -1.
    return key.isEmpty() ? -1 : int(keys_.indexOf(key));
}

QString TextListModel::text(int row, int column) const {
    // A row shorter than the header list shows empty text in its missing columns.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size()) return {};
    return rows_[row][column];
}

void TextListModel::setAlignment(int column, Qt::Alignment alignment) {
    // Vertical centring is always added, whatever alignment is passed; columns out of range are
    // ignored.
    if (column >= 0 && column < alignments_.size()) alignments_[column] = alignment | Qt::AlignVCenter;
}

int TextListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TextListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return text(index.row(), index.column());
    // value() gives a default alignment for a column outside the list instead of failing.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignments_.value(index.column()));
    return {};
}

QVariant TextListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
        return {};
    return headers_[section];
}

}  // namespace framework
