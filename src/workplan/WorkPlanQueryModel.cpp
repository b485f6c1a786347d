/*
 * Reads a company's work-plan items for the query list and serves them as an eight-column
 * read-only table. queryWorkPlan fetches the light columns only. The two formatted texts are read
 * later through readItems: a window at a time when data() paints a text cell of an unread row, or
 * every row before a sort on a text column. Such a sort compares the short list copies, and
 * orderAgreeingCopies then fetches the full texts for the runs the copies cannot settle. A read
 * failure is told once per setRows, through a queued readFailed signal.
 */
#include "workplan/WorkPlanQueryModel.h"

#include <QBrush>
#include <QColor>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "core/DataAccess.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichText.h"
#include "platform/text/ColorNames.h"

namespace workplan {

namespace {

// Odd rows of the list, counted from 0.
constexpr quint32 kLightGrey = 14671839;  // $DFDFDF

QDate dateOf(const QVariant& v) {
    // A null value gives an invalid date, which dayFirst shows as empty and which sorts before any
    // valid date.
    return v.isNull() ? QDate() : v.toDate();
}

QString dayFirst(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

}  // namespace

QList<WorkPlanRow> queryWorkPlan(const QString& company, const WorkPlanFilter& filter) {
    QString sql = QStringLiteral(
        "SELECT P.ID, P.TITULO, P.DATA_INICIO, P.PRAZO_CONCLUSAO, P.DATA_TERMINO, "
        "S.DESCRICAO AS STATUS_DESCRICAO "
        "FROM PLANO_TRABALHO P "
        "LEFT OUTER JOIN RESPONSAVEL R ON R.ID = P.ID_RESPONSAVEL1 "
        "LEFT OUTER JOIN STATUS_TRABALHO S ON S.ID = P.ID_STATUS "
        "WHERE P.ID_EMPRESA = ? AND P.DELETADO = 'N'");
    // params grows in step with the SQL: each condition appends its values right after its text,
    // in placeholder order.
    QVariantList params{company.toInt()};
    // An empty filter adds no condition. Ids are passed as toInt().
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
        // One value for each of three placeholders: an item matches when the person is any of its
        // three responsible persons.
        const int r = filter.responsible.toInt();
        params << r << r << r;
    }
    if (!filter.status.isEmpty()) {
        sql += QStringLiteral(" AND P.ID_STATUS = ?");
        params << filter.status.toInt();
    }
    if (filter.concludedFrom.isValid()) {
        // Items with no end date always pass; ended items pass when they ended on or after
        // concludedFrom.
        sql += QStringLiteral(" AND (P.DATA_TERMINO IS NULL OR P.DATA_TERMINO >= ?)");
        params << filter.concludedFrom;
    }
    // Ordered by deadline as the database sorts it; the model keeps this order until a column sort
    // is set.
    sql += QStringLiteral(" ORDER BY P.PRAZO_CONCLUSAO");

    QList<WorkPlanRow> rows;
    // The few status descriptions, shared by the rows that show them.
    QHash<QString, QString> statuses;
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, params);
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
        WorkPlanRow r;
        r.code = core::FieldText(core::Query1, QStringLiteral("ID"));
        r.subject = core::FieldText(core::Query1, QStringLiteral("TITULO"));
        r.start = dateOf(core::FieldValue(core::Query1, QStringLiteral("DATA_INICIO")));
        r.deadline = dateOf(core::FieldValue(core::Query1, QStringLiteral("PRAZO_CONCLUSAO")));
        r.end = dateOf(core::FieldValue(core::Query1, QStringLiteral("DATA_TERMINO")));
        const QString status = core::FieldText(core::Query1, QStringLiteral("STATUS_DESCRICAO"));
        // Rows with the same description take the string stored in the hash, so they share one
        // copy.
        auto shared = statuses.constFind(status);
        if (shared == statuses.constEnd()) shared = statuses.insert(status, status);
        r.status = *shared;
        rows << std::move(r);
    }
    return rows;
}

namespace {

// The statement of the last read of readItems(), for the error report.
QString& itemsStatement() {
    // Kept across calls so that tellFailure can report the statement behind a failure.
    static QString s;
    return s;
}

// Reads `columns` of the PLANO_TRABALHO rows of the given codes (ID first),
// on a query of its own inside a look-up (so the shared queries keep what
// they hold: a list paints while a screen may walk one); each statement is
// traced. Calls `row` on each row of those codes. The codes go by a few
// hundred: those close together as one range of ids (rows of other codes in
// it are passed over unread), the others as a list.
void readItems(const QString& columns, const QStringList& codes,
               const std::function<void(const platform::db::Query&)>& row) {
    core::DataModule* dm = core::DataModule::instance();
    // With no data module or no codes, nothing is read and row is never called.
    if (!dm || codes.isEmpty()) return;
    QList<qlonglong> ids;
    ids.reserve(codes.size());
    // Codes become numbers, sorted and made unique, so a repeated code is read once.
    for (const QString& c : codes) ids << c.toLongLong();
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The ids actually asked for; a range query also returns rows in between, which this set
    // passes over.
    const QSet<qlonglong> wanted(ids.cbegin(), ids.cend());
    constexpr qsizetype kBatch = 200;
    constexpr qsizetype kRange = 2000;
    platform::db::ReadGuard look(dm->workTransaction);
    platform::db::Query q(dm->workTransaction);  // freed before the look-up ends
    const auto run = [&](const QString& sql, const QVariantList& params) {
        core::WriteTrace(sql);
        itemsStatement() = sql;
        q.setSql(sql);
        q.setParams(params);
        q.open();
        for (; !q.atEnd(); q.next())
            if (wanted.contains(q.value(0).toLongLong())) row(q);
    };
    for (qsizetype at = 0; at < ids.size();) {
        const qsizetype n = std::min(kRange, ids.size() - at);
        // A range is used only when a full 2000 ids remain and they span less than 4000. For
        // example, ids from 5000 to 7500 give 2500 < 4000, so one BETWEEN reads them and skips the
        // 501 not asked for.
        if (n == kRange && ids[at + n - 1] - ids[at] < 2 * kRange) {
            run(QStringLiteral("SELECT ID, %1 FROM PLANO_TRABALHO WHERE ID BETWEEN ? AND ?").arg(columns),
                {ids[at], ids[at + n - 1]});
            at += n;
            continue;
        }
        // Otherwise the next 200 ids, or fewer at the end, go as an IN list.
        const qsizetype m = std::min(kBatch, ids.size() - at);
        QVariantList params;
        for (qsizetype i = at; i < at + m; ++i) params << ids[i];
        run(QStringLiteral("SELECT ID, %1 FROM PLANO_TRABALHO WHERE ID IN (%2)")
                .arg(columns, QStringList(m, QStringLiteral("?")).join(u',')),
            params);
        at += m;
    }
    // The query is closed before the read guard declared above it ends.
    q.close();
}

}  // namespace

QHash<QString, WorkPlanTexts> queryListTexts(const QStringList& codes) {
    QHash<QString, WorkPlanTexts> texts;
    readItems(QStringLiteral("PROVIDENCIA2, OBSERVACAO"), codes, [&texts](const platform::db::Query& q) {
        // Columns 1 and 2 are the two texts, in the order named above, after ID at 0.
        texts.insert(q.value(0).toString(),
                     {framework::ListText::fromField(q, 1), framework::ListText::fromField(q, 2)});
    });
    return texts;
}

QHash<QString, QString> queryFullTexts(int column, const QStringList& codes) {
    QHash<QString, QString> texts;
    // Any column other than Providencias reads OBSERVACAO.
    readItems(column == WorkPlanQueryModel::Providencias ? QStringLiteral("PROVIDENCIA2")
                                                         : QStringLiteral("OBSERVACAO"),
              codes, [&texts](const platform::db::Query& q) {
                  // The largest length is given, so the plain line is never cut, unlike the list
                  // copies.
                  texts.insert(q.value(0).toString(),
                               platform::richtext::storedToPlainLine(q.value(1).toString(),
                                                                     std::numeric_limits<qsizetype>::max()));
              });
    return texts;
}

WorkPlanQueryModel::WorkPlanQueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void WorkPlanQueryModel::setRows(QList<WorkPlanRow> rows) {
    // The failure flag is reset so that a failure on the new rows is told again. The current sort
    // is applied before the views see the rows.
    beginResetModel();
    failureTold_ = false;
    rows_ = std::move(rows);
    applySort();
    endResetModel();
}

QString WorkPlanQueryModel::codeAt(int row) const {
    // Out of range gives an empty code.
    return row >= 0 && row < rows_.size() ? std::as_const(rows_)[row].code : QString();
}

int WorkPlanQueryModel::rowOf(const QString& code) const {
    // A linear search that gives -1 when the code is not listed.
    for (int i = 0; i < rows_.size(); ++i)
        if (std::as_const(rows_)[i].code == code) return i;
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
    // An unread row reads the texts of the window around it before any text cell is shown; r is
    // taken only after that read.
    if (role == Qt::DisplayRole && (index.column() == Providencias || index.column() == Resultados) &&
        !std::as_const(rows_)[index.row()].textsRead)
        readTextsAround(index.row());
    const WorkPlanRow& r = std::as_const(rows_)[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Codigo:
                return r.code;
            case Assunto:
                return r.subject;
            case Providencias:
                return r.provisions.shown();
            case DataInicio:
                return dayFirst(r.start);
            case Prazo:
                return dayFirst(r.deadline);
            case Termino:
                return dayFirst(r.end);
            case Resultados:
                return r.results.shown();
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
    // Same order as the column enum; a section out of range gives an empty value.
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
    // Persistent indexes are carried over by code, not by row. Each is recorded before applySort
    // and looked up after it, keeping its column.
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
    // A negative column means no sort has been chosen yet; the database order then stays.
    if (sortColumn_ < 0) return;
    const int c = sortColumn_;
    // Every row's copy must be read before comparing, and the read stops at the first failing
    // chunk.
    if (c == Providencias || c == Resultados) readAllTexts();
    // Undated rows come first, as the database sorts nulls.
    auto less = [c](const WorkPlanRow& a, const WorkPlanRow& b) {
        switch (c) {
            case Codigo:
                // Codes compare as numbers, so "9" comes before "10".
                return a.code.toLongLong() < b.code.toLongLong();
            case Assunto:
                return core::CompareText(a.subject, b.subject) < 0;
            case Providencias:
                return core::CompareText(a.provisions.text(), b.provisions.text()) < 0;
            case DataInicio:
                return a.start < b.start;
            case Prazo:
                return a.deadline < b.deadline;
            case Termino:
                return a.end < b.end;
            case Resultados:
                return core::CompareText(a.results.text(), b.results.text()) < 0;
            default:
                return core::CompareText(a.status, b.status) < 0;
        }
    };
    // Descending swaps the arguments rather than reversing the result, so equal rows keep their
    // relative order in both directions.
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), less);
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&less](const WorkPlanRow& a, const WorkPlanRow& b) { return less(b, a); });
    // Rows whose cut copies tie are ordered again by their full texts.
    if (c == Providencias || c == Resultados) orderAgreeingCopies(c);
}

namespace {

// A text as the collation compares it first: without accents and case.
// Texts that differ so are ordered by where they differ; only texts equal
// so may come in another order once the rest of them is compared.
QString withoutAccentsAndCase(const QString& text) {
    // For example, "Ação" decomposes into A, c, combining cedilla, a, combining tilde and o.
    // Dropping the marks and folding the case gives "acao".
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar ch : d)
        if (ch.category() != QChar::Mark_NonSpacing) out.append(ch);
    return out.toCaseFolded();
}

}  // namespace

// The copies order the rows as their full texts do, except among rows whose
// copies are equal but for accents and case and one of which is cut: these
// lie next to each other after the sort, and each such run is ordered again
// by the full texts.
void WorkPlanQueryModel::orderAgreeingCopies(int column) {
    const auto copyOf = [column](const WorkPlanRow& r) -> const framework::ListText& {
        return column == Providencias ? r.provisions : r.results;
    };
    QList<std::pair<qsizetype, qsizetype>> runs;  // [first, last)
    QStringList codes;
    QString previous;
    qsizetype first = 0;
    bool cut = false;
    const auto close = [&](qsizetype end) {
        // A run is kept only when it has at least two rows and at least one of them is cut; any
        // other tie is already settled by the copies.
        if (end - first > 1 && cut) {
            runs.append({first, end});
            for (qsizetype i = first; i < end; ++i) codes << rows_[i].code;
        }
    };
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        QString key = withoutAccentsAndCase(copyOf(rows_[i]).text());
        // A new key closes the run before it and starts another.
        if (i == 0 || key != previous) {
            close(i);
            first = i;
            cut = false;
        }
        cut = cut || copyOf(rows_[i]).cut();
        previous = std::move(key);
    }
    close(rows_.size());
    if (runs.isEmpty()) return;

    QHash<QString, QString> full;
    try {
        // The fullTexts_ hook is used when set, otherwise the database.
        full = fullTexts_ ? fullTexts_(column, codes) : queryFullTexts(column, codes);
    } catch (const platform::db::Error& e) {
        // On failure, the order by copies stays as it is.
        tellFailure(e.message());
        return;
    }
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    for (const auto& [from, to] : runs) {
        // Each run is sorted by full text in the direction of the main sort, and is stable for
        // texts that compare equal.
        std::stable_sort(rows_.begin() + from, rows_.begin() + to,
                         [&full, ascending](const WorkPlanRow& a, const WorkPlanRow& b) {
                             const int order = core::CompareText(full.value(a.code), full.value(b.code));
                             return ascending ? order < 0 : order > 0;
                         });
    }
}

void WorkPlanQueryModel::readTextsAround(int row) const {
    // A screen of rows is painted from its top row down: that row, a few
    // before it and a screenful after it are read at once.
    constexpr int kBefore = 16, kAfter = 112;
    QList<qsizetype> positions;
    // The window is up to 16 rows before and 112 rows from the row, clipped to the list. Row 100
    // gives rows 84 to 211; row 5 gives rows 0 to 116. Only unread rows are read.
    for (qsizetype i = std::max(0, row - kBefore), end = std::min<qsizetype>(rows_.size(), row + kAfter);
         i < end; ++i)
        if (!std::as_const(rows_)[i].textsRead) positions << i;
    readTexts(positions);
}

void WorkPlanQueryModel::readAllTexts() {
    constexpr qsizetype kChunk = 2000;
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].textsRead) positions << i;
        // A read goes out at every 2000 unread rows, and for the rest at the last row.
        if (positions.size() == kChunk || (i + 1 == rows_.size() && !positions.isEmpty())) {
            // A failing chunk stops the loop, and the rows after it stay unread.
            if (!readTexts(positions)) return;
            positions.clear();
        }
    }
}

bool WorkPlanQueryModel::readTexts(const QList<qsizetype>& positions) const {
    if (positions.isEmpty()) return true;
    QStringList codes;
    for (qsizetype i : positions) codes << std::as_const(rows_)[i].code;
    QHash<QString, WorkPlanTexts> texts;
    bool ok = true;
    try {
        texts = queryListTexts(codes);
    } catch (const platform::db::Error& e) {
        // Shown empty until the next refresh, rather than asked again at each paint.
        ok = false;
        tellFailure(e.message());
    }
    for (qsizetype i : positions) {
        WorkPlanRow& r = rows_[i];
        const auto t = texts.constFind(r.code);
        // A code with no row returned keeps empty texts but is still marked read.
        if (t != texts.constEnd()) {
            r.provisions = t->provisions;
            r.results = t->results;
        }
        r.textsRead = true;
    }
    return ok;
}

void WorkPlanQueryModel::tellFailure(const QString& message) const {
    // Once per setRows, so a failing read repeated across paints reports only once.
    if (failureTold_) return;
    failureTold_ = true;
    // Not while the list paints or sorts: once control is back in the event loop.
    auto* self = const_cast<WorkPlanQueryModel*>(this);
    // The statement is copied now, before a later read replaces it.
    QMetaObject::invokeMethod(
        self, [self, statement = itemsStatement(), message] { emit self->readFailed(statement, message); },
        Qt::QueuedConnection);
}

}  // namespace workplan
