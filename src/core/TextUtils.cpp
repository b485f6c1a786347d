#include "core/TextUtils.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include "core/AppInfo.h"

namespace core {

int CompareText(const QString& a, const QString& b) {
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Portuguese, QLocale::Brazil)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
    if (pattern.isEmpty()) return text;
    QString s = text;
    const qsizetype n = text.size();
    // Positions are scanned once, up to the original length. After a
    // replacement the scan goes on at the next position, so an occurrence that
    // moved into the current position (empty replacement) is passed over, and
    // a replacement containing the pattern is scanned again from there.
    for (qsizetype p = 0; p < n; ++p) {
        if (s.mid(p, pattern.size()) == pattern) {
            s.remove(p, pattern.size());
            s.insert(p, replacement);
        }
    }
    return s;
}

QString PadText(const QString& text, int width) {
    if (width <= 0) return QString();
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

std::optional<QDate> parseDate(const QString& typed) {
    QString t = typed.trimmed();
    QStringList parts = t.split(QLatin1Char('/'));
    if (parts.size() != 3) return std::nullopt;
    // Order of day, month and year as the short date format has them.
    const QString f = shortDateFormat();
    qsizetype pd = f.indexOf(QLatin1Char('d')), pm = f.indexOf(QLatin1Char('M')),
              py = f.indexOf(QLatin1Char('y'));
    if (pd < 0 || pm < 0 || py < 0) {
        pd = 0;
        pm = 1;
        py = 2;
    }
    auto rank = [&](qsizetype p) { return int(p > pd) + int(p > pm) + int(p > py); };
    int day = 0, month = 0, year = 0;
    for (const QString& part : parts)
        if (part.trimmed().isEmpty()) return std::nullopt;
    bool ok1, ok2, ok3;
    day = parts[rank(pd)].trimmed().toInt(&ok1);
    month = parts[rank(pm)].trimmed().toInt(&ok2);
    QString y = parts[rank(py)].trimmed();
    year = y.toInt(&ok3);
    if (!ok1 || !ok2 || !ok3) return std::nullopt;
    if (y.size() <= 2) {
        // Two-digit years fall within 50 years of today.
        int thisYear = now().date().year();
        int century = thisYear / 100 * 100;
        year += century;
        if (year > thisYear + 50) year -= 100;
        if (year <= thisYear - 50) year += 100;
    } else if (y.size() != 4) {
        return std::nullopt;
    }
    QDate d(year, month, day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

bool IsValidDate(const QString& typed) {
    if (typed == emptyDateMask()) return true;
    return parseDate(typed).has_value();
}

QDate storedDate(const QVariant& value) {
    QDate d;
    if (value.typeId() == QMetaType::QDate)
        d = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        d = value.toDateTime().date();
    else if (!value.isNull())
        d = parseDate(value.toString()).value_or(QDate());
    return d == zeroDate() ? QDate() : d;
}

QString MonthName(int month, bool shortName) {
    static const char* const names[] = {"JANEIRO",  "FEVEREIRO", "MARÇO",    "ABRIL",
                                        "MAIO",     "JUNHO",     "JULHO",    "AGOSTO",
                                        "SETEMBRO", "OUTUBRO",   "NOVEMBRO", "DEZEMBRO"};
    if (month < 1 || month > 12) return QString();
    QString name = QString::fromUtf8(names[month - 1]);
    return shortName ? name.left(3) : name;
}

QString DaysInMonth(const QString& monthYear) {
    const QString month = monthYear.mid(0, 2);
    const QString year = monthYear.mid(3, 2);
    if (QStringLiteral("01 03 05 07 08 10 12 ").contains(month)) return QStringLiteral("31");
    if (month != QLatin1String("02")) return QStringLiteral("30");
    return year.toInt() % 4 == 0 ? QStringLiteral("29") : QStringLiteral("28");
}

namespace {

int checkDigit(const QString& digits, const int* weights, int count) {
    int s = 0;
    for (int i = 0; i < count; ++i) s += digits.at(i).digitValue() * weights[i];
    int r = s % 11;
    return r < 2 ? 0 : 11 - r;
}

bool allDigits(const QString& s, int count) {
    if (s.size() < count) return false;
    for (int i = 0; i < count; ++i)
        if (!s.at(i).isDigit() || s.at(i).unicode() > 127) return false;
    return true;
}

}  // namespace

bool IsValidCnpj(const QString& digits) {
    if (!allDigits(digits, 12)) return false;
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    QString s = digits.left(12);
    s += QString::number(checkDigit(s, w1, 12));
    s += QString::number(checkDigit(s, w2, 13));
    return digits == s;
}

bool IsValidCpf(const QString& digits) {
    if (!allDigits(digits, 9)) return false;
    static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    QString s = digits.left(9);
    s += QString::number(checkDigit(s, w1, 9));
    s += QString::number(checkDigit(s, w2, 10));
    return digits == s;
}

QString FlagText(bool value) {
    return value ? QStringLiteral("S") : QStringLiteral("N");
}

bool IsFlagSet(const QString& text) {
    return text == QLatin1String("S") || text == QLatin1String("1");
}

qint64 FileSizeOf(const QString& path) {
    // Read from the file system, never by opening: a FIFO or a device would
    // block or never end.
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable()) return -1;
    return info.size();
}

}  // namespace core
