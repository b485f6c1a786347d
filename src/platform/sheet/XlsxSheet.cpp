#include "platform/sheet/XlsxSheet.h"

#include <xlsxwriter.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>

#include "platform/sheet/SheetFile.h"

namespace platform::sheet {

namespace {

constexpr double kMinWidth = 8;
constexpr double kMaxWidth = 60;
// Points: a line of the default font, and the tallest row the format allows.
constexpr double kLineHeight = 15;
constexpr double kMaxRowHeight = 409;

struct Formats {
    lxw_format* header = nullptr;
    lxw_format* headerWrap = nullptr;
    lxw_format* wrap = nullptr;
    lxw_format* plain = nullptr;
    lxw_format* date = nullptr;
    lxw_format* time = nullptr;
    lxw_format* dateTime = nullptr;
};

Formats addFormats(lxw_workbook* wb) {
    Formats f;
    f.header = workbook_add_format(wb);
    format_set_bold(f.header);
    f.headerWrap = workbook_add_format(wb);
    format_set_bold(f.headerWrap);
    format_set_text_wrap(f.headerWrap);
    format_set_align(f.headerWrap, LXW_ALIGN_VERTICAL_TOP);
    f.wrap = workbook_add_format(wb);
    format_set_text_wrap(f.wrap);
    format_set_align(f.wrap, LXW_ALIGN_VERTICAL_TOP);
    // Every data cell at the top, beside the wrapped ones of its row.
    f.plain = workbook_add_format(wb);
    format_set_align(f.plain, LXW_ALIGN_VERTICAL_TOP);
    f.date = workbook_add_format(wb);
    format_set_num_format(f.date, "dd/mm/yyyy");
    format_set_align(f.date, LXW_ALIGN_VERTICAL_TOP);
    f.time = workbook_add_format(wb);
    format_set_num_format(f.time, "hh:mm");
    format_set_align(f.time, LXW_ALIGN_VERTICAL_TOP);
    f.dateTime = workbook_add_format(wb);
    format_set_num_format(f.dateTime, "dd/mm/yyyy hh:mm:ss");
    format_set_align(f.dateTime, LXW_ALIGN_VERTICAL_TOP);
    return f;
}

// Every line break as LF, the form the format's readers break lines at.
QString lineFeeds(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// The text cut to `max` characters (a pair of surrogates is one); true when cut.
bool cutToCharacters(QString& text, int max) {
    if (text.size() <= max) return false;
    qsizetype i = 0;
    int count = 0;
    while (i < text.size() && count < max) {
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        ++count;
    }
    if (i >= text.size()) return false;
    text.truncate(i);
    return true;
}

lxw_datetime toLxw(const QDate& d, const QTime& t) {
    lxw_datetime v{};
    if (d.isValid()) {
        v.year = d.year();
        v.month = d.month();
        v.day = d.day();
    }
    if (t.isValid()) {
        v.hour = t.hour();
        v.min = t.minute();
        v.sec = t.second() + t.msec() / 1000.0;
    }
    return v;
}

bool holdsDate(const QDate& d) {
    return d >= QDate(1900, 1, 1) && d <= QDate(9999, 12, 31);
}

// The characters a value takes on screen, for the column's width.
int shownLength(const QVariant& value) {
    switch (kindOf(value)) {
        case ValueKind::Empty:
            return 0;
        case ValueKind::Date:
            return 10;
        case ValueKind::Time:
            return 5;
        case ValueKind::DateTime:
            return 19;
        case ValueKind::Number:
        case ValueKind::Text:
            break;
    }
    int longest = 0;
    for (QStringView line : QStringView(lineFeeds(valueText(value))).split(QLatin1Char('\n')))
        longest = std::max(longest, int(line.size()));
    return longest;
}

// The lines a text takes in a column `chars` characters wide, its long
// lines wrapped.
int linesIn(const QString& text, double chars) {
    const qsizetype perLine = std::max(1, int(chars) - 1);
    int lines = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n')))
        lines += int(std::max<qsizetype>(1, (line.size() + perLine - 1) / perLine));
    return lines;
}

// Writes the cells of one row and tells how many lines its tallest cell takes.
class Writer {
public:
    Writer(lxw_worksheet* ws, const Formats& f, const QList<double>& widths, QList<CellRef>& cut)
        : ws_(ws), f_(f), widths_(widths), cut_(cut) {}

    int lines() const { return lines_; }
    void startRow() { lines_ = 1; }

    // A text with line breaks, or longer than its column, wraps in the cell.
    lxw_error text(int row, int col, const QString& value, bool header) {
        QString t = lineFeeds(value);
        if (t.isEmpty()) return LXW_NO_ERROR;
        if (cutToCharacters(t, kXlsxMaxText)) cut_.append(CellRef{row, col});
        const int lines = linesIn(t, widths_.value(col, kMinWidth));
        lines_ = std::max(lines_, lines);
        const bool wrap = lines > 1;
        lxw_format* format = header ? (wrap ? f_.headerWrap : f_.header) : (wrap ? f_.wrap : f_.plain);
        return worksheet_write_string(ws_, lxw_row_t(row), lxw_col_t(col), t.toUtf8().constData(), format);
    }

    lxw_error value(int row, int col, const QVariant& v) {
        switch (kindOf(v)) {
            case ValueKind::Empty:
                return LXW_NO_ERROR;
            case ValueKind::Text:
                return text(row, col, v.toString(), false);
            case ValueKind::Number:
                return worksheet_write_number(ws_, lxw_row_t(row), lxw_col_t(col), v.toDouble(), f_.plain);
            case ValueKind::Date: {
                const QDate d = v.toDate();
                if (!holdsDate(d)) return text(row, col, valueText(v), false);
                lxw_datetime dt = toLxw(d, QTime());
                return worksheet_write_datetime(ws_, lxw_row_t(row), lxw_col_t(col), &dt, f_.date);
            }
            case ValueKind::Time: {
                lxw_datetime dt = toLxw(QDate(), v.toTime());
                return worksheet_write_datetime(ws_, lxw_row_t(row), lxw_col_t(col), &dt, f_.time);
            }
            case ValueKind::DateTime: {
                const QDateTime when = v.toDateTime();
                if (!holdsDate(when.date())) return text(row, col, valueText(v), false);
                lxw_datetime dt = toLxw(when.date(), when.time());
                return worksheet_write_datetime(ws_, lxw_row_t(row), lxw_col_t(col), &dt, f_.dateTime);
            }
        }
        return LXW_NO_ERROR;
    }

private:
    lxw_worksheet* ws_;
    const Formats& f_;
    const QList<double>& widths_;
    QList<CellRef>& cut_;
    int lines_ = 1;
};

// The worksheet's name when the format allows it, else "Planilha1".
lxw_worksheet* addWorksheet(lxw_workbook* wb, const QString& name) {
    const QByteArray utf8 = name.trimmed().toUtf8();
    if (!utf8.isEmpty() && workbook_validate_sheet_name(wb, utf8.constData()) == LXW_NO_ERROR)
        return workbook_add_worksheet(wb, utf8.constData());
    return workbook_add_worksheet(wb, "Planilha1");
}

// The width of each column, in characters: the one given, or its longest
// line's.
QList<double> columnWidths(const Sheet& sheet, int count) {
    QList<double> widths;
    for (int c = 0; c < count; ++c) {
        double chars = c < sheet.columns.size() ? sheet.columns.at(c).width : 0;
        if (chars <= 0) {
            // The header is bold: a little wider than its letters.
            int longest = c < sheet.columns.size() ? int(sheet.columns.at(c).header.size() * 1.15) : 0;
            for (const QVariantList& row : sheet.rows)
                if (c < row.size()) longest = std::max(longest, shownLength(row.at(c)));
            chars = std::clamp(double(longest) + 2, kMinWidth, kMaxWidth);
        }
        widths << chars;
    }
    return widths;
}

// A row of wrapped cells is as tall as its tallest cell: the readers do not
// measure rows when they open a file.
lxw_error fitRow(lxw_worksheet* ws, int row, int lines) {
    if (lines <= 1) return LXW_NO_ERROR;
    return worksheet_set_row(ws, lxw_row_t(row), std::min(kLineHeight * lines, kMaxRowHeight), nullptr);
}

// Fills the worksheet; the first error of the library stops it.
lxw_error fill(lxw_workbook* wb, lxw_worksheet* ws, const Sheet& sheet, QList<CellRef>& cut) {
    const Formats formats = addFormats(wb);
    int count = int(sheet.columns.size());
    for (const QVariantList& r : sheet.rows) count = std::max(count, int(r.size()));
    const QList<double> widths = columnWidths(sheet, count);
    for (int c = 0; c < count; ++c)
        if (lxw_error e = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr)) return e;

    Writer w(ws, formats, widths, cut);
    w.startRow();
    for (int c = 0; c < count; ++c) {
        const QString header = c < sheet.columns.size() ? sheet.columns.at(c).header : QString();
        if (lxw_error e = w.text(0, c, header, true)) return e;
    }
    if (lxw_error e = fitRow(ws, 0, w.lines())) return e;
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows.at(r);
        w.startRow();
        for (int c = 0; c < row.size(); ++c)
            if (lxw_error e = w.value(r + 1, c, row.at(c))) return e;
        if (lxw_error e = fitRow(ws, r + 1, w.lines())) return e;
    }
    worksheet_freeze_panes(ws, 1, 0);
    return LXW_NO_ERROR;
}

QString libraryError(lxw_error e) {
    return QString::fromUtf8(lxw_strerror(e));
}

}  // namespace

WriteResult writeXlsx(const Sheet& sheet, const QString& path) {
    WriteResult result;
    if (sheet.rows.size() > kXlsxMaxRows) {
        result.error = detail::writeError(
            path, QStringLiteral("a planilha tem %1 linhas; o arquivo .xlsx comporta até %2")
                      .arg(sheet.rows.size())
                      .arg(kXlsxMaxRows));
        return result;
    }
    // The library writes the workbook, and its own pieces, into a folder of
    // ours; the finished file then takes the target's place.
    QTemporaryDir work;
    if (!work.isValid()) {
        result.error = detail::writeError(path, work.errorString());
        return result;
    }
    const QByteArray workPath = QFile::encodeName(work.path());
    const QString built = work.filePath(QStringLiteral("planilha.xlsx"));
    QByteArray tmpdir = workPath;
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(built).constData(), &options);
    if (!wb) {
        result.error = detail::writeError(path, libraryError(LXW_ERROR_MEMORY_MALLOC_FAILED));
        return result;
    }
    lxw_worksheet* ws = addWorksheet(wb, sheet.name);
    const lxw_error filled = ws ? fill(wb, ws, sheet, result.cut) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // Closing frees the workbook whatever happened before.
    const lxw_error closed = workbook_close(wb);
    if (filled != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        result.cut.clear();
        result.error = detail::writeError(path, libraryError(filled != LXW_NO_ERROR ? filled : closed));
        return result;
    }
    QFile file(built);
    if (!file.open(QIODevice::ReadOnly)) {
        result.cut.clear();
        result.error = detail::writeError(path, file.errorString());
        return result;
    }
    result.error = detail::replaceFile(path, file.readAll());
    result.ok = result.error.isEmpty();
    if (!result.ok) result.cut.clear();
    return result;
}

}  // namespace platform::sheet
