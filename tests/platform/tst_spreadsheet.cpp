// The spreadsheet writers: the legacy stream written byte for byte as its
// record layout gives it and read back by xlrd and LibreOffice Calc; the
// .xlsx read back by openpyxl and LibreOffice with dates and times as typed
// cells; texts too long for a format cut and listed; a write that fails
// leaves the earlier file as it was.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "platform/sheet/LegacySheet.h"
#include "platform/sheet/Sheet.h"
#include "platform/sheet/XlsxSheet.h"
#include "support/SheetReaders.h"
#include "support/TestSupport.h"

using namespace platform::sheet;

namespace {

// Grids of expected cells: rows from the header row down, each a list of
// cells; a legacy cell as its Windows-1252 bytes.
using ByteGrid = QList<QList<QByteArray>>;

// The stream as the record layout gives it, built here from the grid: the
// start record, a text record for every cell of `columns` columns, column
// by column and each column from row 0 down, the end record.
QByteArray expectedStream(const ByteGrid& grid, int columns) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0x0809) << quint16(8) << quint16(0) << quint16(0x0010) << quint16(0) << quint16(0);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < grid.size(); ++r) {
            const QByteArray text = c < grid[r].size() ? grid[r][c] : QByteArray();
            s << quint16(0x0204) << quint16(text.size() + 8) << quint16(r) << quint16(c) << quint16(0)
              << quint16(text.size());
            s.writeRawData(text.constData(), int(text.size()));
        }
    }
    s << quint16(0x000A) << quint16(0);
    return out;
}

// The fixture workbook: an agenda of two meetings, accents, a multi-line
// text with CR LF and LF, dates, times, an empty cell and a number.
Sheet fixture() {
    Sheet s;
    s.name = QStringLiteral("Agenda");
    s.column(QStringLiteral("Data"))
        .column(QStringLiteral("Reunião / Evento"), 40)
        .column(QStringLiteral("Pauta"))
        .column(QStringLiteral("Hora Início"))
        .column(QStringLiteral("Participantes"))
        .column(QStringLiteral("Convidados"));
    s.row({QDate(2024, 3, 5), QStringLiteral("Reunião de Diretoria"),
           QStringLiteral("Ação 1\r\nAção 2\nCoração € 5"), QTime(14, 0), QStringLiteral("José, Conceição"),
           12});
    s.row({QDate(2024, 12, 31), QStringLiteral("Assembleia"), QString(), QTime(9, 30),
           QStringLiteral("Associados"), 2.5});
    return s;
}

// The fixture's cells as the legacy stream holds them.
ByteGrid fixtureBytes() {
    return {
        {"Data", "Reuni\xe3o / Evento", "Pauta",
         "Hora In\xed"
         "cio",
         "Participantes", "Convidados"},
        {"05/03/2024", "Reuni\xe3o de Diretoria", "A\xe7\xe3o 1\r\nA\xe7\xe3o 2\nCora\xe7\xe3o \x80 5",
         "14:00", "Jos\xe9, Concei\xe7\xe3o", "12"},
        {"31/12/2024", "Assembleia", "", "09:30", "Associados", "2,5"},
    };
}

// The same cells as text.
testing::Cells fixtureTexts() {
    testing::Cells cells;
    for (const QList<QByteArray>& row : fixtureBytes()) {
        QStringList r;
        for (const QByteArray& b : row) r << QString::fromLatin1(b).replace(QChar(0x80), QChar(0x20AC));
        cells << r;
    }
    return cells;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Line breaks as LibreOffice gives them back: one LF each.
testing::Cells withLineFeeds(testing::Cells cells) {
    for (QStringList& row : cells)
        for (QString& c : row) c.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return cells;
}

}  // namespace

class TestSpreadsheet : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString legacy_;
    QString xlsx_;
    testing::LibreOffice office_;
    // LibreOffice's readings of both fixture files, made once.
    QMap<QString, testing::Cells> officeCsv_;
    QString officeError_;
    bool converted_ = false;

    const QMap<QString, testing::Cells>& officeReadings() {
        if (!converted_) {
            converted_ = true;
            officeCsv_ = office_.toCsv({legacy_, xlsx_}, &officeError_);
        }
        return officeCsv_;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        legacy_ = dir_.filePath(QStringLiteral("agenda.xls"));
        xlsx_ = dir_.filePath(QStringLiteral("planilha.xlsx"));
        QVERIFY(writeLegacySheet(fixture(), legacy_).ok);
        QVERIFY(writeXlsx(fixture(), xlsx_).ok);
    }

    void valueTexts_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << QStringLiteral("05/03/2024")
                              << int(ValueKind::Date);
        QTest::newRow("time") << QVariant(QTime(14, 0, 59)) << QStringLiteral("14:00")
                              << int(ValueKind::Time);
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 7, 6)))
                                       << QStringLiteral("05/03/2024 08:07:06") << int(ValueKind::DateTime);
        QTest::newRow("whole number") << QVariant(1234) << QStringLiteral("1234") << int(ValueKind::Number);
        QTest::newRow("fraction") << QVariant(-1234.5) << QStringLiteral("-1234,5") << int(ValueKind::Number);
        QTest::newRow("whole double") << QVariant(3.0) << QStringLiteral("3") << int(ValueKind::Number);
        QTest::newRow("text") << QVariant(QStringLiteral("Ação\nfim")) << QStringLiteral("Ação\nfim")
                              << int(ValueKind::Text);
        QTest::newRow("empty text") << QVariant(QString()) << QString() << int(ValueKind::Empty);
        QTest::newRow("no value") << QVariant() << QString() << int(ValueKind::Empty);
        QTest::newRow("invalid date") << QVariant(QDate()) << QString() << int(ValueKind::Empty);
    }
    void valueTexts() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(valueText(value), text);
        QCOMPARE(int(kindOf(value)), kind);
    }

    // The stream, byte for byte: every cell of 200 columns (or of the
    // sheet's, when it has more), column by column, empty cells with length
    // 0, texts in Windows-1252 ('?' for what the page lacks).
    void legacyStreamByteForByte_data() {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<int>("columns");
        QTest::addColumn<ByteGrid>("grid");
        QTest::addColumn<int>("written");
        QTest::newRow("fixture workbook") << fixture() << kLegacyColumns << fixtureBytes() << 200;
        Sheet outside;
        outside.column(QStringLiteral("Texto"));
        outside.row({QStringLiteral("中文 ok 😀 € Œ")});
        QTest::newRow("outside the code page")
            << outside << kLegacyColumns << ByteGrid{{"Texto"}, {"?? ok ? \x80 \x8c"}} << 200;
        Sheet headerOnly;
        headerOnly.column(QStringLiteral("ATIVIDADE")).column(QStringLiteral("Responsável 1"));
        QTest::newRow("header only") << headerOnly << kLegacyColumns
                                     << ByteGrid{{"ATIVIDADE", "Respons\xe1vel 1"}} << 200;
        Sheet wide;
        wide.column(QStringLiteral("a")).column(QStringLiteral("b")).column(QStringLiteral("c"));
        wide.row({1, QString(), QStringLiteral("z")});
        QTest::newRow("more columns than asked")
            << wide << 2 << ByteGrid{{"a", "b", "c"}, {"1", "", "z"}} << 3;
    }
    void legacyStreamByteForByte() {
        QFETCH(Sheet, sheet);
        QFETCH(int, columns);
        QFETCH(ByteGrid, grid);
        QFETCH(int, written);
        const QString path = dir_.filePath(QStringLiteral("bytes.xls"));
        const WriteResult r = writeLegacySheet(sheet, path, columns);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.cut.isEmpty());
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(bytes, expectedStream(grid, written));
        // The start record, the first cell and the end record as the layout spells them.
        QCOMPARE(bytes.left(12), QByteArray("\x09\x08\x08\x00\x00\x00\x10\x00\x00\x00\x00\x00", 12));
        const QByteArray first = grid[0][0];
        QCOMPARE(bytes.mid(12, 12), QByteArray("\x04\x02", 2) + char(first.size() + 8) +
                                        QByteArray("\x00\x00\x00\x00\x00\x00\x00", 7) + char(first.size()) +
                                        QByteArray(1, '\0'));
        QCOMPARE(bytes.right(4), QByteArray("\x0a\x00\x00\x00", 4));
        qsizetype size = 12 + 4;
        for (const QList<QByteArray>& row : grid)
            for (const QByteArray& cell : row) size += 12 + cell.size();
        size += qsizetype(written - grid[0].size()) * grid.size() * 12;
        QCOMPARE(bytes.size(), size);
    }

    // xlrd reads the fixture with its texts, accents and line breaks.
    void legacyStreamReadByXlrd() {
        REQUIRE_SHEET_READERS();
        QString why;
        const QJsonObject reading = testing::readSheet(QStringLiteral("xls"), legacy_, &why);
        QVERIFY2(!reading.isEmpty(), qPrintable(why));
        QCOMPARE(reading.value(QStringLiteral("rows")).toInt(), 3);
        QCOMPARE(reading.value(QStringLiteral("columns")).toInt(), 200);
        const testing::Cells cells = testing::xlsCells(reading);
        QCOMPARE(testing::trimmed(cells), fixtureTexts());
        // Every cell a text cell, the empty ones too.
        for (const QJsonValue& row : reading.value(QStringLiteral("types")).toArray())
            for (const QJsonValue& t : row.toArray()) QCOMPARE(t.toString(), QStringLiteral("text"));
        QCOMPARE(cells[1][2], QStringLiteral("Ação 1\r\nAção 2\nCoração € 5"));
    }

    // LibreOffice Calc reads the same cells (a line break of either form as one).
    void legacyStreamReadByLibreOffice() {
        REQUIRE_SHEET_READERS();
        const auto& csv = officeReadings();
        QVERIFY2(csv.contains(legacy_), qPrintable(officeError_));
        QCOMPARE(testing::trimmed(csv.value(legacy_)), withLineFeeds(fixtureTexts()));
        QCOMPARE(csv.value(legacy_)[1][2], QStringLiteral("Ação 1\nAção 2\nCoração € 5"));
    }

    // openpyxl: dates and times are typed cells with their formats, the
    // header bold, multi-line texts wrapped, the widths set, the header
    // frozen.
    void xlsxReadByOpenpyxl() {
        REQUIRE_SHEET_READERS();
        QString why;
        const QJsonObject book = testing::readSheet(QStringLiteral("xlsx"), xlsx_, &why);
        QVERIFY2(!book.isEmpty(), qPrintable(why));
        QCOMPARE(book.value(QStringLiteral("title")).toString(), QStringLiteral("Agenda"));
        QCOMPARE(book.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
        const QJsonArray rows = book.value(QStringLiteral("cells")).toArray();
        QCOMPARE(rows.size(), 3);
        auto cell = [&](int r, int c) { return rows[r].toArray()[c].toObject(); };
        const QStringList headers = fixtureTexts()[0];
        for (int c = 0; c < headers.size(); ++c) {
            QCOMPARE(cell(0, c).value(QStringLiteral("value")).toString(), headers[c]);
            QVERIFY(cell(0, c).value(QStringLiteral("bold")).toBool());
        }
        struct Expected {
            int row, col;
            const char* type;
            QVariant value;
            const char* format;
        };
        const QList<Expected> expected = {
            {1, 0, "date", QStringLiteral("2024-03-05T00:00:00"), "dd/mm/yyyy"},
            {2, 0, "date", QStringLiteral("2024-12-31T00:00:00"), "dd/mm/yyyy"},
            {1, 3, "time", QStringLiteral("14:00:00"), "hh:mm"},
            {2, 3, "time", QStringLiteral("09:30:00"), "hh:mm"},
            {1, 5, "number", 12.0, "General"},
            {2, 5, "number", 2.5, "General"},
            {1, 1, "text", QStringLiteral("Reunião de Diretoria"), "General"},
            {1, 2, "text", QStringLiteral("Ação 1\nAção 2\nCoração € 5"), "General"},
            {1, 4, "text", QStringLiteral("José, Conceição"), "General"},
            {2, 2, "empty", QVariant(), "General"},
        };
        for (const Expected& e : expected) {
            const QJsonObject c = cell(e.row, e.col);
            const QByteArray where = QByteArray::number(e.row) + "," + QByteArray::number(e.col);
            const QJsonValue value = c.value(QStringLiteral("value"));
            QVERIFY2(c.value(QStringLiteral("type")).toString() == QLatin1String(e.type), where);
            if (!e.value.isValid())
                QVERIFY2(value.isNull(), where);
            else if (e.value.typeId() == QMetaType::Double)
                QVERIFY2(value.toDouble() == e.value.toDouble(), where);
            else
                QVERIFY2(value.toString() == e.value.toString(), where);
            QVERIFY2(c.value(QStringLiteral("format")).toString() == QLatin1String(e.format), where);
            QVERIFY2(!c.value(QStringLiteral("bold")).toBool(), where);
        }
        QVERIFY(cell(1, 2).value(QStringLiteral("wrap")).toBool());
        QVERIFY(!cell(1, 1).value(QStringLiteral("wrap")).toBool());
        // The row of the three-line text is three lines tall; the others keep the default.
        const QJsonArray heights = book.value(QStringLiteral("heights")).toArray();
        QCOMPARE(heights.size(), 3);
        QVERIFY(heights[0].isNull());
        QCOMPARE(heights[1].toDouble(), 45.0);
        QVERIFY(heights[2].isNull());
        // The width given, and the others from their longest line (the
        // format stores characters plus the cell's margins, under one more).
        const QJsonArray widths = book.value(QStringLiteral("widths")).toArray();
        QCOMPARE(widths.size(), 6);
        QCOMPARE(int(widths[1].toDouble()), 40);
        for (int c : {0, 2, 3, 4, 5}) {
            const double w = widths[c].toDouble();
            QVERIFY2(w >= 8 && w < 61, qPrintable(QString::number(w)));
        }
        QVERIFY(widths[4].toDouble() >= QStringLiteral("José, Conceição").size() + 2);
        QVERIFY(widths[2].toDouble() >= QStringLiteral("Coração € 5").size() + 2);
    }

    // LibreOffice: the dates and times are values it writes in its own form
    // (English, month first), the texts as written.
    void xlsxReadByLibreOffice() {
        REQUIRE_SHEET_READERS();
        const auto& csv = officeReadings();
        QVERIFY2(csv.contains(xlsx_), qPrintable(officeError_));
        const testing::Cells expected = {
            fixtureTexts()[0],
            {QStringLiteral("03/05/2024"), QStringLiteral("Reunião de Diretoria"),
             QStringLiteral("Ação 1\nAção 2\nCoração € 5"), QStringLiteral("02:00:00 PM"),
             QStringLiteral("José, Conceição"), QStringLiteral("12")},
            {QStringLiteral("12/31/2024"), QStringLiteral("Assembleia"), QString(),
             QStringLiteral("09:30:00 AM"), QStringLiteral("Associados"), QStringLiteral("2.5")},
        };
        QCOMPARE(testing::trimmed(csv.value(xlsx_)), expected);
    }

    // A text longer than a cell of the format holds is cut there and the
    // cell listed; one that fits is written whole.
    void longTextsCut_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("legacyLength");
        QTest::addColumn<int>("xlsxLength");
        QTest::newRow("fits both") << 32767 << 32767 << 32767;
        QTest::newRow("fits the legacy cell") << kLegacyMaxText << kLegacyMaxText << kXlsxMaxText;
        QTest::newRow("fits neither") << 70000 << kLegacyMaxText << kXlsxMaxText;
    }
    void longTextsCut() {
        QFETCH(int, length);
        QFETCH(int, legacyLength);
        QFETCH(int, xlsxLength);
        QString text(length, QLatin1Char('a'));
        text[0] = QChar(0xE7);  // ç
        Sheet s;
        s.column(QStringLiteral("Desdobramentos"));
        s.row({text});
        QList<CellRef> cut;
        const QByteArray bytes = legacyBytes(s, 1, &cut);
        QCOMPARE(cut, (legacyLength < length ? QList<CellRef>{{1, 0}} : QList<CellRef>{}));
        // The second record: the data cell.
        const int at = 12 + 12 + 14;
        QCOMPARE(quint16(uchar(bytes[at + 2]) | uchar(bytes[at + 3]) << 8), quint16(legacyLength + 8));
        QCOMPARE(quint16(uchar(bytes[at + 10]) | uchar(bytes[at + 11]) << 8), quint16(legacyLength));
        QCOMPARE(bytes.size(), 12 + 12 + 14 + 12 + legacyLength + 4);
        QCOMPARE(uchar(bytes[at + 12]), uchar(0xE7));

        const QString path = dir_.filePath(QStringLiteral("longo.xlsx"));
        const WriteResult r = writeXlsx(s, path);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.cut, (xlsxLength < length ? QList<CellRef>{{1, 0}} : QList<CellRef>{}));
        if (!testing::pythonReadersInstalled()) return;
        QString why;
        const QJsonObject book = testing::readSheet(QStringLiteral("xlsx"), path, &why);
        QVERIFY2(!book.isEmpty(), qPrintable(why));
        const QJsonObject c = book.value(QStringLiteral("cells")).toArray()[1].toArray()[0].toObject();
        const QString read = c.value(QStringLiteral("value")).toString();
        // One line wider than its column: wrapped, the row as tall as the format allows.
        QVERIFY(c.value(QStringLiteral("wrap")).toBool());
        QCOMPARE(book.value(QStringLiteral("heights")).toArray()[1].toDouble(), 409.0);
        QCOMPARE(read.size(), xlsxLength);
        QCOMPARE(read, text.left(xlsxLength));
    }

    // More data rows than the stream numbers: nothing written, the reason given.
    void tooManyRowsForTheLegacyStream() {
        Sheet s;
        s.column(QStringLiteral("n"));
        for (int i = 0; i <= kLegacyMaxRows; ++i) s.row({i});
        const QString path = dir_.filePath(QStringLiteral("linhas.xls"));
        writeFile(path, "anterior");
        const WriteResult r = writeLegacySheet(s, path, 1);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("65535")), qPrintable(r.error));
        QCOMPARE(fileBytes(path), QByteArray("anterior"));
    }

    // A folder that refuses new files: the writer fails with the path and
    // the reason, the earlier file stays as it was and nothing is left
    // beside it. A missing folder is not created by the writers.
    void failedWriteLeavesTheEarlierFile_data() {
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("legacy, read-only folder") << false << true;
        QTest::newRow("xlsx, read-only folder") << true << true;
        QTest::newRow("legacy, missing folder") << false << false;
        QTest::newRow("xlsx, missing folder") << true << false;
    }
    void failedWriteLeavesTheEarlierFile() {
        QFETCH(bool, xlsx);
        QFETCH(bool, readOnly);
        QTemporaryDir folder;
        const QString name = xlsx ? QStringLiteral("AGENDA.xlsx") : QStringLiteral("AGENDA.xls");
        QString path = folder.filePath(name);
        const QByteArray earlier = "arquivo anterior";
        writeFile(path, earlier);
        if (!readOnly) path = folder.filePath(QStringLiteral("nao-existe/") + name);
        WriteResult r;
        {
            std::optional<testing::ReadOnlyFolder> guard;
            if (readOnly) {
                guard.emplace(folder.path());
                QVERIFY(guard->refusesWrites());
            }
            r = xlsx ? writeXlsx(fixture(), path) : writeLegacySheet(fixture(), path);
        }
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(QStringLiteral("Não foi possível gravar o arquivo ") +
                                    QDir::toNativeSeparators(path) + QStringLiteral(": ")),
                 qPrintable(r.error));
        QCOMPARE(fileBytes(folder.filePath(name)), earlier);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("nao-existe"))));
    }

    // A write that succeeds replaces the earlier file whole.
    void successfulWriteReplacesTheFile() {
        QTemporaryDir folder;
        const QString legacy = folder.filePath(QStringLiteral("RELATORIO_PGA.xls"));
        const QString xlsx = folder.filePath(QStringLiteral("RELATORIO_PGA.xlsx"));
        writeFile(legacy, QByteArray(500000, 'x'));
        writeFile(xlsx, QByteArray(500000, 'x'));
        QVERIFY(writeLegacySheet(fixture(), legacy).ok);
        QVERIFY(writeXlsx(fixture(), xlsx).ok);
        QCOMPARE(fileBytes(legacy), expectedStream(fixtureBytes(), 200));
        QVERIFY(fileBytes(xlsx).startsWith("PK"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
};

QTEST_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
