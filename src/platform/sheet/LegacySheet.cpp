/*
 * Turns a Sheet into the legacy text-cell stream and writes it to disk. legacyBytes checks the row
 * and column limits, then emits the start record, one text record per cell over every column and
 * row, and the end record; windows1252 supplies each cell's bytes. writeLegacySheet passes the
 * stream to detail::replaceFile and empties the list of cut cells whenever nothing was written, so
 * cells are reported as cut only alongside a written file.
 */
#include "platform/sheet/LegacySheet.h"

#include <algorithm>

#include "platform/sheet/SheetFile.h"
#include "platform/text/Codepage.h"

namespace platform::sheet {

namespace {

constexpr quint16 kStart = 0x0809;
constexpr quint16 kText = 0x0204;
constexpr quint16 kEnd = 0x000A;

// Low byte first: 0x0809 goes out as 09 08.
void putWord(QByteArray& out, quint16 w) {
    out.append(char(w & 0xFF));
    out.append(char(w >> 8));
}

// Windows-1252 bytes of a text, one per character: a character outside the
// page (a pair of surrogates counts as one) becomes '?'.
QByteArray windows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is one character outside the page, so it yields a single '?' and both
        // halves are skipped; a lone surrogate goes on to encodeChar.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        const int b = platform::text::encodeChar(ch, 1252);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

}  // namespace

QByteArray legacyBytes(const Sheet& sheet, int columns, QList<CellRef>* cut, QString* error) {
    // A sheet with more headers than `columns` widens the stream; values past the width in a long
    // row are not written.
    const int width = std::max(columns, int(sheet.columns.size()));
    if (sheet.rows.size() > kLegacyMaxRows) {
        if (error)
            *error = QStringLiteral("A planilha tem %1 linhas; o arquivo .xls comporta até %2.")
                         .arg(sheet.rows.size())
                         .arg(kLegacyMaxRows);
        return QByteArray();
    }
    if (width > 0x10000) {
        if (error)
            *error = QStringLiteral("A planilha tem %1 colunas; o arquivo .xls comporta até %2.")
                         .arg(width)
                         .arg(0x10000);
        return QByteArray();
    }
    // One extra row for the header: 3 data rows give rows 0 to 3.
    const int rowCount = int(sheet.rows.size()) + 1;

    QByteArray out;
    // 12 bytes of start record, 12 per cell when its text is empty (4 of record head, 8 of
    // position and length), 4 of end; longer texts grow the buffer.
    out.reserve(12 + qsizetype(width) * rowCount * 12 + 4);
    putWord(out, kStart);
    putWord(out, 8);
    putWord(out, 0);
    putWord(out, 0x0010);
    putWord(out, 0);
    putWord(out, 0);
    for (int c = 0; c < width; ++c) {
        for (int r = 0; r < rowCount; ++r) {
            const QString text = r == 0 ? (c < sheet.columns.size() ? sheet.columns.at(c).header : QString())
                                        : valueText(sheet.value(r - 1, c));
            QByteArray bytes = windows1252(text);
            if (bytes.size() > kLegacyMaxText) {
                bytes.truncate(kLegacyMaxText);
                // r already counts the header as row 0, as CellRef does.
                if (cut) cut->append(CellRef{r, c});
            }
            putWord(out, kText);
            // The length counts the 8 bytes of row, column, 0 and L; with at most 65527 bytes of
            // text it stays within 16 bits: 65527 + 8 = 65535.
            putWord(out, quint16(bytes.size() + 8));
            putWord(out, quint16(r));
            putWord(out, quint16(c));
            putWord(out, 0);
            putWord(out, quint16(bytes.size()));
            out.append(bytes);
        }
    }
    putWord(out, kEnd);
    putWord(out, 0);
    return out;
}

WriteResult writeLegacySheet(const Sheet& sheet, const QString& path, int columns) {
    WriteResult result;
    const QByteArray bytes = legacyBytes(sheet, columns, &result.cut, &result.error);
    // A stream holds at least its start and end records, so empty bytes mean a limit error from
    // legacyBytes.
    if (bytes.isEmpty()) {
        result.cut.clear();
        result.error = detail::writeError(path, result.error);
        return result;
    }
    result.error = detail::replaceFile(path, bytes);
    result.ok = result.error.isEmpty();
    if (!result.ok) result.cut.clear();
    return result;
}

}  // namespace platform::sheet
