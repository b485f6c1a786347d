/*
 * Decides what kind of value a cell holds, renders values as the legacy stream's text, and
 * implements the Sheet builders and accessors. kindOf classifies a QVariant; valueText switches on
 * that kind, with numberText for numbers; hasData uses kindOf to judge the first row.
 */
#include "platform/sheet/Sheet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace platform::sheet {

ValueKind kindOf(const QVariant& value) {
    // isNull catches a variant holding, for example, a null QString before its type is examined.
    if (!value.isValid() || value.isNull()) return ValueKind::Empty;
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().isEmpty() ? ValueKind::Empty : ValueKind::Text;
        case QMetaType::QDate:
            return value.toDate().isValid() ? ValueKind::Date : ValueKind::Empty;
        case QMetaType::QTime:
            return value.toTime().isValid() ? ValueKind::Time : ValueKind::Empty;
        case QMetaType::QDateTime:
            return value.toDateTime().isValid() ? ValueKind::DateTime : ValueKind::Empty;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return ValueKind::Number;
        default:
            // Other types, such as bool or QByteArray, become text through toString; those with no
            // text form count as empty.
            return value.toString().isEmpty() ? ValueKind::Empty : ValueKind::Text;
    }
}

namespace {

QString numberText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            // NaN and infinities become an empty cell.
            if (!std::isfinite(d)) return QString();
            // Whole numbers without decimals; others with up to 15 digits.
            if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
            // Fifteen significant digits hide binary error: 0.1 + 0.2 gives "0.3", then "0,3";
            // 1234.5 gives "1234,5".
            QString s = QString::number(d, 'g', 15);
            s.replace(QLatin1Char('.'), QLatin1Char(','));
            return s;
        }
        default:
            // Integer types use QVariant's own text, with no grouping.
            return value.toString();
    }
}

}  // namespace

QString valueText(const QVariant& value) {
    switch (kindOf(value)) {
        case ValueKind::Empty:
            return QString();
        case ValueKind::Date:
            return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        case ValueKind::Time:
            return value.toTime().toString(QStringLiteral("hh:mm"));
        case ValueKind::DateTime:
            return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        case ValueKind::Number:
            return numberText(value);
        case ValueKind::Text:
            return value.toString();
    }
    // Reached only when the kind lies outside the enum's values.
    return QString();
}

Sheet& Sheet::column(const QString& header, double width) {
    columns.append(Column{header, width});
    return *this;
}

Sheet& Sheet::row(const QVariantList& values) {
    rows.append(values);
    return *this;
}

QVariant Sheet::value(int row, int column) const {
    // Negative or past-the-end rows and negative columns read as empty instead of indexing out of
    // range.
    if (row < 0 || row >= rows.size() || column < 0) return QVariant();
    const QVariantList& r = rows.at(row);
    return column < r.size() ? r.at(column) : QVariant();
}

bool Sheet::hasData() const {
    if (rows.isEmpty()) return false;
    // Only the first row is checked: a sheet whose first row is blank counts as empty even when
    // later rows hold values.
    for (const QVariant& v : rows.first())
        if (kindOf(v) != ValueKind::Empty) return true;
    return false;
}

}  // namespace platform::sheet
