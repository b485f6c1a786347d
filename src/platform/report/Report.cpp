#include "platform/report/Report.h"

#include <QDate>
#include <QLocale>

namespace platform::report {

Cell text(const QString& literal, double left, double width, const Font& f, Align a) {
    Cell c;
    c.kind = Cell::Kind::Text;
    c.text = literal;
    c.left = left;
    c.width = width;
    c.font = f;
    c.align = a;
    return c;
}

Cell field(const QString& name, double left, double width, const Font& f, Align a, const QString& format) {
    Cell c = text(name, left, width, f, a);
    c.kind = Cell::Kind::Field;
    c.format = format;
    return c;
}

Cell computed(std::function<QString(const Record&)> value, double left, double width, const Font& f,
              Align a) {
    Cell c = text(QString(), left, width, f, a);
    c.kind = Cell::Kind::Computed;
    c.value = std::move(value);
    return c;
}

Band& Band::row(const QList<Cell>& cells, double spaceBefore, double spaceAfter) {
    Line l;
    l.kind = Line::Kind::Cells;
    l.cells = cells;
    l.spaceBefore = spaceBefore;
    l.spaceAfter = spaceAfter;
    lines.append(l);
    return *this;
}

Band& Band::richText(const QString& fieldName, const Font& f, double left, double width) {
    Line l;
    l.kind = Line::Kind::RichText;
    l.field = fieldName;
    l.font = f;
    l.left = left;
    l.width = width;
    lines.append(l);
    return *this;
}

Band& Band::rule(double thickness, double spaceBefore, double spaceAfter, double left, double width) {
    Line l;
    l.kind = Line::Kind::Rule;
    l.height = thickness;
    l.spaceBefore = spaceBefore;
    l.spaceAfter = spaceAfter;
    l.left = left;
    l.width = width;
    lines.append(l);
    return *this;
}

Band& Band::space(double mm) {
    Line l;
    l.kind = Line::Kind::Space;
    l.height = mm;
    lines.append(l);
    return *this;
}

Band& Band::onlyIf(const QString& fieldName) {
    if (!lines.isEmpty()) lines.last().onlyIf = fieldName;
    return *this;
}

QString formatValue(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            return d.isValid() ? d.toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format)
                               : QString();
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            return dt.isValid()
                       ? dt.toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm:ss") : format)
                       : QString();
        }
        case QMetaType::QTime:
            return value.toTime().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
        case QMetaType::Double:
        case QMetaType::Float: {
            QLocale br(QLocale::Portuguese, QLocale::Brazil);
            br.setNumberOptions(QLocale::OmitGroupSeparator);
            return br.toString(value.toDouble(), 'f', format.isEmpty() ? 2 : format.toInt());
        }
        default:
            return value.toString();
    }
}

}  // namespace platform::report
