#include "workplan/WorkPlanQueryModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "core/DataAccess.h"
#include "core/TextUtils.h"
#include "platform/richtext/RichText.h"
#include "platform/text/ColorNames.h"

namespace workplan {

namespace {

// Odd rows of the list, counted from 0.
constexpr quint32 kLightGrey = 14671839;  // $DFDFDF

QDate dateOf(const QVariant& v) {
    return v.isNull() ? QDate() : v.toDate();
}

QString dayFirst(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

}  // namespace

void WorkPlanRow::readTexts() const {
    if (textsRead_) return;
    textsRead_ = true;
    provisions_ = platform::richtext::storedToPlainText(provisionsStored);
    results_ = platform::richtext::storedToPlainText(resultsStored);
}

const QString& WorkPlanRow::provisions() const {
    readTexts();
    return provisions_;
}

const QString& WorkPlanRow::results() const {
    readTexts();
    return results_;
}

QList<WorkPlanRow> queryWorkPlan(const QString& company, const WorkPlanFilter& filter) {
    QString sql = QStringLiteral(
        "SELECT P.ID, P.TITULO, P.PROVIDENCIA2, P.DATA_INICIO, P.PRAZO_CONCLUSAO, P.DATA_TERMINO, "
        "P.OBSERVACAO, S.DESCRICAO AS STATUS_DESCRICAO "
        "FROM PLANO_TRABALHO P "
        "LEFT OUTER JOIN RESPONSAVEL R ON R.ID = P.ID_RESPONSAVEL1 "
        "LEFT OUTER JOIN STATUS_TRABALHO S ON S.ID = P.ID_STATUS "
        "WHERE P.ID_EMPRESA = ? AND P.DELETADO = 'N'");
    QVariantList params{company.toInt()};
    if (!filter.entity.isEmpty()) {
        sql += QStringLiteral(" AND P.ID_TIPO = ?");
        params << filter.entity.toInt();
    }
    if (!filter.area.isEmpty()) {
        sql += QStringLiteral(" AND P.ID_SUBITEM = ?");
        params << filter.area.toInt();
    }
    if (!filter.responsible.isEmpty()) {
        sql +=
            QStringLiteral(" AND (P.ID_RESPONSAVEL1 = ? OR P.ID_RESPONSAVEL2 = ? OR P.ID_RESPONSAVEL3 = ?)");
        const int r = filter.responsible.toInt();
        params << r << r << r;
    }
    if (!filter.status.isEmpty()) {
        sql += QStringLiteral(" AND P.ID_STATUS = ?");
        params << filter.status.toInt();
    }
    if (filter.concludedFrom.isValid()) {
        sql += QStringLiteral(" AND (P.DATA_TERMINO IS NULL OR P.DATA_TERMINO >= ?)");
        params << filter.concludedFrom;
    }
    sql += QStringLiteral(" ORDER BY P.PRAZO_CONCLUSAO");

    QList<WorkPlanRow> rows;
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, params);
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
        WorkPlanRow r;
        r.code = core::FieldText(core::Query1, QStringLiteral("ID"));
        r.subject = core::FieldText(core::Query1, QStringLiteral("TITULO"));
        r.provisionsStored = core::FieldText(core::Query1, QStringLiteral("PROVIDENCIA2"));
        r.start = dateOf(core::FieldValue(core::Query1, QStringLiteral("DATA_INICIO")));
        r.deadline = dateOf(core::FieldValue(core::Query1, QStringLiteral("PRAZO_CONCLUSAO")));
        r.end = dateOf(core::FieldValue(core::Query1, QStringLiteral("DATA_TERMINO")));
        r.resultsStored = core::FieldText(core::Query1, QStringLiteral("OBSERVACAO"));
        r.status = core::FieldText(core::Query1, QStringLiteral("STATUS_DESCRICAO"));
        rows << r;
    }
    return rows;
}

WorkPlanQueryModel::WorkPlanQueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void WorkPlanQueryModel::setRows(QList<WorkPlanRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    applySort();
    endResetModel();
}

QString WorkPlanQueryModel::codeAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].code : QString();
}

int WorkPlanQueryModel::rowOf(const QString& code) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].code == code) return i;
    return -1;
}

int WorkPlanQueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int WorkPlanQueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WorkPlanQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const WorkPlanRow& r = rows_[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Codigo:
                return r.code;
            case Assunto:
                return r.subject;
            case Providencias:
                return r.provisions();
            case DataInicio:
                return dayFirst(r.start);
            case Prazo:
                return dayFirst(r.deadline);
            case Termino:
                return dayFirst(r.end);
            case Resultados:
                return r.results();
            case Status:
                return r.status;
            default:
                return {};
        }
    }
    if (role == Qt::TextAlignmentRole && (index.column() == DataInicio || index.column() == Prazo))
        return int(Qt::AlignCenter);
    if (role == Qt::BackgroundRole)
        return QBrush(index.row() % 2 ? platform::text::fromValue(kLightGrey) : QColor(Qt::white));
    return {};
}

QVariant WorkPlanQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeaders[ColumnCount] = {"Código", "Assunto", "Providências", "Data Início",
                                                      "Prazo",  "Término", "Resultados",   "Status"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

Qt::ItemFlags WorkPlanQueryModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void WorkPlanQueryModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged();
    sortColumn_ = column;
    sortOrder_ = order;
    const QModelIndexList before = persistentIndexList();
    QList<QString> codes;
    for (const QModelIndex& i : before) codes << codeAt(i.row());
    applySort();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) after << index(rowOf(codes[i]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void WorkPlanQueryModel::applySort() {
    if (sortColumn_ < 0) return;
    const int c = sortColumn_;
    // Undated rows come first, as the database sorts nulls.
    auto less = [c](const WorkPlanRow& a, const WorkPlanRow& b) {
        switch (c) {
            case Codigo:
                return a.code.toLongLong() < b.code.toLongLong();
            case Assunto:
                return core::CompareText(a.subject, b.subject) < 0;
            case Providencias:
                return core::CompareText(a.provisions(), b.provisions()) < 0;
            case DataInicio:
                return a.start < b.start;
            case Prazo:
                return a.deadline < b.deadline;
            case Termino:
                return a.end < b.end;
            case Resultados:
                return core::CompareText(a.results(), b.results()) < 0;
            default:
                return core::CompareText(a.status, b.status) < 0;
        }
    };
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), less);
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&less](const WorkPlanRow& a, const WorkPlanRow& b) { return less(b, a); });
}

}  // namespace workplan
