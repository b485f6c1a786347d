/*
 * Builds report descriptions and formats their values. The cell factories fill in a Cell. field
 * and computed start from text(), so every kind shares its placement and font, and then each
 * overwrites the kind and its own member. Each band builder appends one Line and returns the band
 * for chaining, so onlyIf must follow straight after the builder it qualifies. qtDateTimeFormat
 * and formatValue turn record values into the printed text, and houseHeading and houseFooter
 * compose the shared page bands from these builders.
 */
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

// The field's name is kept in the text member, and layout uses it as the key into each record.
Cell field(const QString& name, double left, double width, const Font& f, Align a, const QString& format) {
    Cell c = text(name, left, width, f, a);
    c.kind = Cell::Kind::Field;
    c.format = format;
    return c;
}

Cell computed(std::function<QString(const Record&)> value, double left, double width, const Font& f,
              Align a) {
    // The text stays empty: at layout the cell's text comes from calling value on the record.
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
    // On a band with no lines yet this does nothing, so onlyIf called first is lost.
    if (!lines.isEmpty()) lines.last().onlyIf = fieldName;
    return *this;
}

// Works on runs of one repeated character and keeps the run's length. Tracing "dd/mm/yyyy hh:mm":
// the first "mm" has no hour before it, so it becomes "MM". Then "hh" sets afterHour, and the ':'
// (not a letter) leaves it set, so the second "mm" stays "mm". The result is "dd/MM/yyyy hh:mm".
QString qtDateTimeFormat(const QString& format) {
    // The house's forms: "m" is the month unless it follows an hour ("hh:mm"),
    // "n" the minute; the toolkit's: "M" the month, "m" the minute.
    QString out;
    out.reserve(format.size());
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c) ++run;
        const QChar lower = c.toLower();
        // Matching is case-insensitive, so an "MM" in the input follows the same rule as "mm".
        if (lower == QLatin1Char('m')) {
            out += QString(run, afterHour ? QLatin1Char('m') : QLatin1Char('M'));
            // Only the first m-run after an hour is the minute: in "hh:mm/mm" the second run is
            // the month.
            afterHour = false;
        } else if (lower == QLatin1Char('n')) {
            out += QString(run, QLatin1Char('m'));
        } else {
            out += format.mid(i, run);
            if (lower == QLatin1Char('h'))
                afterHour = true;
            else if (c.isLetter())
                afterHour = false;
        }
        i += run;
    }
    return out;
}

QString formatValue(const QVariant& value, const QString& format) {
    // A missing field (invalid QVariant) or a null value, such as an SQL NULL, prints as an empty
    // string.
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            return d.isValid() ? d.toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy")
                                                             : qtDateTimeFormat(format))
                               : QString();
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            return dt.isValid() ? dt.toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm:ss")
                                                               : qtDateTimeFormat(format))
                                : QString();
        }
        case QMetaType::QTime:
            return value.toTime().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss")
                                                            : qtDateTimeFormat(format));
        case QMetaType::Double:
        case QMetaType::Float: {
            // The Brazilian locale gives the decimal comma, and OmitGroupSeparator drops thousands
            // grouping. So 1234.5 prints "1234,50" with no format, and "1234,5" with format "1". A
            // format that is not a number converts to 0 decimals.
            QLocale br(QLocale::Portuguese, QLocale::Brazil);
            br.setNumberOptions(QLocale::OmitGroupSeparator);
            return br.toString(value.toDouble(), 'f', format.isEmpty() ? 2 : format.toInt());
        }
        default:
            // Integers, strings and every other type print through QVariant::toString with no
            // locale.
            return value.toString();
    }
}

// The brand takes the first 100 mm and the title takes the rest, right-aligned. The rule is 0.3 mm
// thick with 1 mm before and 2 mm after it. The header is returned so that further lines chain
// below the rule.
Band& houseHeading(Band& header, const QString& brand, const QString& title) {
    return header
        .row({text(brand, 0, 100, Font(10, Bold)), text(title, 100, 0, Font(10, Bold), Align::Right)})
        .rule(0.3, 1, 2);
}

// The code takes 40 mm, and the date, time and page placeholders fill the rest, right-aligned.
// They are replaced only when each page is painted, once the page count is known.
Band& houseFooter(Band& footer, const QString& code) {
    return footer.rule(0.3, 2, 1).row(
        {text(code, 0, 40, Font(8)),
         text(QStringLiteral("{date} {time}     Página {page} de {pages}"), 40, 0, Font(8), Align::Right)});
}

}  // namespace platform::report
