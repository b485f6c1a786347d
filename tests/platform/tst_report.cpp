// The report layer: small reports written as PDF and read back by poppler's
// tools (pdftotext, pdffonts, pdfinfo, pdftoppm), the printer reached without
// a dialog, and the preview recorded by the dialog layer.
#include <QAction>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "platform/dialogs/Dialogs.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "support/PdfText.h"

using namespace platform::report;

namespace {

// Looks the tool up on the PATH and returns its full path, or an empty string when it is not
// installed; run() then starts an empty program, which fails and yields nothing.
QString tool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

// Runs the program and returns its standard output. If it has not finished within 60 seconds or
// exits non-zero, it logs the program, its arguments and its standard error and returns an empty
// array, so callers that test contains() or isEmpty() see a failed tool as missing output.
QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(tool(program), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

using testing::pageOf;
using testing::pdfPages;

// A fixed printing time, so the {date} and {time} placeholders of the footer expand to the same
// text on every run and the page texts can be compared exactly.
const QDateTime kPrinted(QDate(2026, 12, 17), QTime(9, 5, 7));

// The page bands of the work-plan report's kind.
Report baseReport(const QString& title = QStringLiteral("Relação de Planos de Trabalho")) {
    // Header: the left cell starts at 0 and the title cell starts at 90 with width 0, aligned
    // right; a rule follows. Footer: a rule, then a row whose right cell holds the placeholders
    // {date}, {time}, {page} and {pages}, which pageBandsOnEveryPage checks after expansion, e.g.
    // "Página 2 de 3".
    Report r;
    r.title = title;
    r.printedAt = kPrinted;
    r.pageHeader
        .row({text(QStringLiteral("Mardevolo - M.D.V."), 0, 90, Font(10, Bold)),
              text(title, 90, 0, Font(10, Bold), Align::Right)})
        .rule();
    r.pageFooter.rule().row(
        {text(QStringLiteral("KDV0001a"), 0, 60, Font(8)),
         text(QStringLiteral("{date} {time}  Página {page} de {pages}"), 60, 0, Font(8), Align::Right)});
    return r;
}

// RTF as the rich-edit control writes it, one paragraph per line.
QString rtf(const QStringList& paragraphs, const QString& extraTables = QString()) {
    // extraTables goes after the font table and before \viewkind4, so a colour table passed there
    // can be referred to by \cf1 in a paragraph. Each paragraph is closed with \par and a newline,
    // and the document ends with the closing brace.
    QString s = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}") +
                extraTables + QStringLiteral("\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    for (const QString& p : paragraphs) s += p + QStringLiteral("\\par\n");
    return s + QStringLiteral("}");
}

// Gives "prefix 001" up to "prefix n", padded to three digits. For example, numbered("Alfa", 2)
// gives "Alfa 001" and "Alfa 002". Because of the padding no name is a substring of another, so
// count() and pageOf() match exactly one line.
QStringList numbered(const QString& prefix, int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

// Each test builds a Report, renders it to a PDF, or to the printer or preview, and reads back
// what landed on the pages. Every output file goes into dir_, which is removed with the test
// object.
class TestReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Writes r to dir_/name.pdf and returns the path even when writing fails; the failure is only
    // logged, so the caller sees it as missing or empty pages.
    QString pdf(const Report& r, const QString& name) {
        const QString path = dir_.filePath(name + QStringLiteral(".pdf"));
        QString why;
        if (!writePdf(r, path, &why)) qWarning() << "writePdf" << why;
        return path;
    }

private slots:
    // Every test writes into dir_, so nothing can run without it.
    void initTestCase() { QVERIFY(dir_.isValid()); }
    // Clears the printer set-up hook after each test, so a redirection to a PDF file installed by
    // one test cannot send a later test's printing there.
    void cleanup() { setPrinterSetup(nullptr); }

    // A field's date format is the house's: "mm" is the month (the minute
    // only after an hour), "nn" the minute.
    void dateFormats_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("printed");
        // A single instant with one-digit hours, minutes and seconds, so each row also checks the
        // zero padding.
        const QDateTime at(QDate(2027, 3, 15), QTime(9, 5, 7));
        QTest::newRow("data") << QVariant(at.date()) << "dd/mm/yyyy"
                              << "15/03/2027";
        QTest::newRow("data e hora") << QVariant(at) << "dd/mm/yyyy hh:mm:ss"
                                     << "15/03/2027 09:05:07";
        // A date-time given a date-only format prints only the date part.
        QTest::newRow("data de um carimbo") << QVariant(at) << "dd/mm/yyyy"
                                            << "15/03/2027";
        QTest::newRow("hora") << QVariant(at.time()) << "hh:mm"
                              << "09:05";
        // "nn" gives the minute even though no hour comes before it.
        QTest::newRow("minutos com n") << QVariant(at.time()) << "hh:nn"
                                       << "09:05";
        // "mm" with no hour before it is the month, not the minute.
        QTest::newRow("mês e ano") << QVariant(at.date()) << "mm/yyyy"
                                   << "03/2027";
        // An empty format falls back to date and time, with seconds.
        QTest::newRow("sem formato") << QVariant(at) << ""
                                     << "15/03/2027 09:05:07";
    }
    void dateFormats() {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, printed);
        QCOMPARE(formatValue(value, format), printed);
    }

    // Every page carries the header and the footer with its own number of
    // the total; records come in the order given, each once; dates print
    // day first.
    void pageBandsOnEveryPage() {
        REQUIRE_POPPLER();
        Report r = baseReport();
        // The label uses every style flag at once; the date field is right-aligned in the last
        // cell, which has width 0.
        r.detail.row({text(QStringLiteral("ITEM:"), 0, 20, Font(8, Bold | Italic | Underline)),
                      field(QStringLiteral("nome"), 20, 80, Font(9)),
                      field(QStringLiteral("prazo"), 100, 0, Font(9), Align::Right)});
        // 150 records are enough for at least three pages. Each name is zero-padded and unique,
        // and each deadline is i days after a fixed start, so the first and last deadlines can be
        // checked in day-first form.
        for (int i = 1; i <= 150; ++i)
            r.records << Record{
                {QStringLiteral("nome"), QStringLiteral("Registro %1").arg(i, 3, 10, QChar('0'))},
                {QStringLiteral("prazo"), QDate(2024, 1, 1).addDays(i)}};
        const QString path = pdf(r, QStringLiteral("bands"));
        const QStringList pages = pdfPages(path);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        // The page count computed without drawing must match the pages actually in the PDF.
        QCOMPARE(pageCount(r), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QString& p = pages[i];
            QVERIFY2(p.contains(QStringLiteral("Mardevolo - M.D.V.")), qPrintable(p));
            QVERIFY(p.contains(QStringLiteral("Relação de Planos de Trabalho")));
            QVERIFY(p.contains(QStringLiteral("KDV0001a")));
            QVERIFY2(p.contains(
                         QStringLiteral("17/12/2026 09:05:07 Página %1 de %2").arg(i + 1).arg(pages.size())),
                     qPrintable(p.right(300)));
            // The header is the first text of the page, the footer the last.
            QVERIFY(p.indexOf(QStringLiteral("Mardevolo")) < p.indexOf(QStringLiteral("Registro")));
            // No record text follows the footer code on any page, so the footer is drawn after the
            // last record of the page.
            QVERIFY(p.lastIndexOf(QStringLiteral("Registro")) < p.indexOf(QStringLiteral("KDV0001a")));
        }
        // On the joined text, each record name must occur exactly once, which rules out repeats at
        // page breaks, and at a strictly larger index than the one before, which keeps the order.
        const QString all = pages.join(QString());
        int at = -1;
        for (int i = 1; i <= 150; ++i) {
            const QString name = QStringLiteral("Registro %1").arg(i, 3, 10, QChar('0'));
            QCOMPARE(all.count(name), 1);
            const int next = all.indexOf(name);
            QVERIFY2(next > at, qPrintable(name));
            at = next;
        }
        QVERIFY(all.contains(QStringLiteral("02/01/2024")));
        QVERIFY(all.contains(QStringLiteral("30/05/2024")));
        // A4 paper.
        QVERIFY(run(QStringLiteral("pdfinfo"), {path}).contains("(A4)"));
    }

    // No record: one page with the page bands, no error.
    void emptyReport() {
        REQUIRE_POPPLER();
        Report r = baseReport();
        // A detail row with one field and no records at all.
        r.detail.row({field(QStringLiteral("nome"), 0, 0, Font(9))});
        // Even with no records the report has one page, carrying only the page bands.
        QCOMPARE(pageCount(r), 1);
        QString why;
        const QString path = dir_.filePath(QStringLiteral("empty.pdf"));
        QVERIFY2(writePdf(r, path, &why), qPrintable(why));
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("Mardevolo - M.D.V.")));
        QVERIFY(pages[0].contains(QStringLiteral("Página 1 de 1")));
        // The same from a source that has nothing to give.
        r.source = [] { return std::optional<Record>(); };
        // A source whose first call returns nothing counts as empty, just like an empty record
        // list.
        QCOMPARE(pageCount(r), 1);
    }

    // A formatted text longer than a page breaks across pages, each line
    // printed once, and what follows it comes after it on the later page.
    void formattedTextSpansPages() {
        REQUIRE_POPPLER();
        Report r = baseReport();
        // Rows, two rich-text fields and a rule make up one detail block per record; the rich
        // texts sit between ordinary rows, so the test can check the order around them.
        r.detail
            .row({text(QStringLiteral("ASSUNTO / ATIVIDADE:"), 0, 45, Font(8, Bold | Italic | Underline)),
                  field(QStringLiteral("titulo"), 45, 0, Font(9))})
            .row({text(QStringLiteral("PROVIDÊNCIAS / OBSERVAÇÕES:"), 0, 0,
                       Font(8, Bold | Italic | Underline))})
            .richText(QStringLiteral("providencia2"))
            .row({text(QStringLiteral("RESULTADO:"), 0, 0, Font(9, Bold | Italic | Underline))})
            .richText(QStringLiteral("observacao"))
            .row({text(QStringLiteral("Responsável:"), 0, 25, Font(8, Bold)),
                  field(QStringLiteral("responsavel1"), 25, 0, Font(9))})
            .rule();
        // The first record's rich text has 90 paragraphs, more than a page holds, and its
        // plain-text observation checks that a rich-text field also accepts text that is not RTF.
        r.records << Record{
            {QStringLiteral("titulo"), QStringLiteral("Reunião anual")},
            {QStringLiteral("providencia2"), rtf(numbered(QStringLiteral("Providência"), 90))},
            {QStringLiteral("observacao"), QStringLiteral("Resultado em texto simples")},
            {QStringLiteral("responsavel1"), QStringLiteral("Maria")}};
        // The second record has a one-line rich text and an empty observation; it must come after
        // the first record's last line.
        r.records << Record{{QStringLiteral("titulo"), QStringLiteral("Segundo item")},
                            {QStringLiteral("providencia2"), rtf({QStringLiteral("Curta")})},
                            {QStringLiteral("observacao"), QString()},
                            {QStringLiteral("responsavel1"), QStringLiteral("José")}};
        const QStringList pages = pdfPages(pdf(r, QStringLiteral("spanning")));
        QVERIFY2(pages.size() >= 2, qPrintable(pages.join(QStringLiteral("\n----\n"))));
        // Larger than a page: the block starts on the first page and breaks.
        QCOMPARE(pageOf(pages, QStringLiteral("Reunião anual")), 0);
        QCOMPARE(pageOf(pages, QStringLiteral("Providência 001")), 0);
        // The page that holds the last paragraph must be a later page, so the text did break.
        const int lastPage = pageOf(pages, QStringLiteral("Providência 090"));
        QVERIFY(lastPage >= 1);
        const QString all = pages.join(QString());
        // Each paragraph must appear exactly once across all pages, so no line is repeated or
        // dropped at a break.
        for (const QString& line : numbered(QStringLiteral("Providência"), 90))
            QVERIFY2(all.count(line) == 1, qPrintable(line));
        // The lines after the text follow it on its last page, in order.
        const QString& last = pages[lastPage];
        const int end = last.indexOf(QStringLiteral("Providência 090"));
        QVERIFY(last.indexOf(QStringLiteral("RESULTADO:")) > end);
        QVERIFY(last.indexOf(QStringLiteral("Resultado em texto simples")) >
                last.indexOf(QStringLiteral("RESULTADO:")));
        QVERIFY(last.indexOf(QStringLiteral("Maria")) >
                last.indexOf(QStringLiteral("Resultado em texto simples")));
        QVERIFY(last.indexOf(QStringLiteral("Segundo item")) > last.indexOf(QStringLiteral("Maria")));
        // The label after the rich text must not be pushed onto a page of its own.
        QCOMPARE(pageOf(pages, QStringLiteral("RESULTADO:")), lastPage);
    }

    // A block that does not fit on what is left of a page moves to the next
    // one whole; one that may break starts where it is.
    void blockMovesWhole_data() {
        QTest::addColumn<bool>("keepTogether");
        QTest::addColumn<int>("firstLinePage");
        // Kept together, the second block does not fit below the first and starts on page 1.
        QTest::newRow("kept together") << true << 1;
        // Allowed to break, the second block starts on page 0 right under the first, and its last
        // line still reaches page 1.
        QTest::newRow("may break") << false << 0;
    }
    void blockMovesWhole() {
        REQUIRE_POPPLER();
        QFETCH(bool, keepTogether);
        QFETCH(int, firstLinePage);
        Report r = baseReport();
        r.detail.keepTogether = keepTogether;
        r.detail.row({field(QStringLiteral("titulo"), 0, 0, Font(9, Bold))})
            .richText(QStringLiteral("texto"));
        // 50 lines fill most of the first page, so the second block's heading and 25 lines cannot
        // all fit below it.
        r.records << Record{{QStringLiteral("titulo"), QStringLiteral("Bloco A")},
                            {QStringLiteral("texto"), rtf(numbered(QStringLiteral("Alfa"), 50))}};
        r.records << Record{{QStringLiteral("titulo"), QStringLiteral("Bloco B")},
                            {QStringLiteral("texto"), rtf(numbered(QStringLiteral("Beta"), 25))}};
        const QStringList pages = pdfPages(pdf(r, QStringLiteral("keep")));
        // Both settings must give exactly two pages, so they differ only in where block B begins.
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pageOf(pages, QStringLiteral("Alfa 050")), 0);
        QCOMPARE(pageOf(pages, QStringLiteral("Bloco B")), firstLinePage);
        QCOMPARE(pageOf(pages, QStringLiteral("Beta 001")), firstLinePage);
        QCOMPARE(pageOf(pages, QStringLiteral("Beta 025")), 1);
    }

    // Group headers come before the first record and when the value changes,
    // and stay with the record after them.
    void groupsAndSummary() {
        REQUIRE_POPPLER();
        Report r = baseReport();
        Group g;
        // Records are grouped on the "entidade" value, and a group header is printed before the
        // first record and whenever that value changes.
        g.field = QStringLiteral("entidade");
        // A framed header with padding; its label and value cells must still come out as text.
        g.header.frame = true;
        g.header.padding = 1;
        g.header.row({text(QStringLiteral("Entidade:"), 0, 25, Font(9, Bold)),
                      field(QStringLiteral("entidade"), 25, 0, Font(9, Bold))});
        r.groups << g;
        r.detail.row({field(QStringLiteral("area"), 5, 0, Font(8))});
        // {count} in the summary expands to the number of records, here 3.
        r.summary.rule().row({text(QStringLiteral("Total de registros: {count}"), 0, 0, Font(8))});
        // The first two rows share one entity and the third changes it, so exactly two group
        // headers are expected.
        const QStringList rows[] = {{QStringLiteral("Alfa"), QStringLiteral("área 1")},
                                    {QStringLiteral("Alfa"), QStringLiteral("área 2")},
                                    {QStringLiteral("Beta"), QStringLiteral("área 3")}};
        for (const QStringList& row : rows)
            r.records << Record{{QStringLiteral("entidade"), row[0]}, {QStringLiteral("area"), row[1]}};
        const QString all = pdfPages(pdf(r, QStringLiteral("groups"))).join(QString());
        // The four spaces in the header entries stand for whatever gap pdftotext leaves between
        // two cells.
        const QStringList order = {QStringLiteral("Entidade:    Alfa"),
                                   QStringLiteral("área 1"),
                                   QStringLiteral("área 2"),
                                   QStringLiteral("Entidade:    Beta"),
                                   QStringLiteral("área 3"),
                                   QStringLiteral("Total de registros: 3")};
        // Two headers for three records: no header for the second record of the same group.
        QCOMPARE(all.count(QStringLiteral("Entidade:")), 2);
        int at = -1;
        for (const QString& t : order) {
            const int next = all.indexOf(QRegularExpression(QRegularExpression::escape(t).replace(
                QStringLiteral("\\ \\ \\ \\ "), QStringLiteral("\\s+"))));
            QVERIFY2(next > at, qPrintable(t + QStringLiteral("\n") + all));
            at = next;
        }
    }

    // Accented text of labels, values and RTF (escaped or in the code page)
    // comes back as it was.
    void accentedText() {
        REQUIRE_POPPLER();
        // The title passed here also reaches the page header through baseReport, so accented text
        // is checked in a header cell too.
        Report r = baseReport(QStringLiteral("Relação de Entidades x Área"));
        r.detail
            .row({text(QStringLiteral("ENTIDADE / INSTITUIÇÃO:"), 0, 50, Font(8, Bold)),
                  field(QStringLiteral("entidade"), 50, 0, Font(9))})
            .richText(QStringLiteral("texto"));
        r.records << Record{
            {QStringLiteral("entidade"), QStringLiteral("Associação São João — Ação & Ônus ç")},
            {QStringLiteral("texto"), rtf({QStringLiteral("Reuni\\'e3o de avalia\\'e7\\'e3o t\\'e9cnica"),
                                           QStringLiteral("Pre\\u231?o e \\u8364? cinquenta")})}};
        const QString all = pdfPages(pdf(r, QStringLiteral("accents"))).join(QString());
        // The expected texts are decoded from UTF-8, so the comparison does not depend on the
        // execution character set.
        for (const char* t :
             {"Relação de Entidades x Área", "ENTIDADE / INSTITUIÇÃO:", "Associação São João — Ação & Ônus ç",
              "Reunião de avaliação técnica", "Preço e € cinquenta"})
            QVERIFY2(all.contains(QString::fromUtf8(t)), t);
    }

    // The formatting of RTF reaches the page: bold and italic faces in the
    // file's fonts, colour on the rendered page.
    void richFormatting_data() {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("red");
        QTest::newRow("plain") << QStringLiteral("texto comum") << false << false << false;
        QTest::newRow("bold") << QStringLiteral("texto {\\b negrito} comum") << true << false << false;
        // \i0 ends the italic run; the control word takes one of the two spaces after it, which
        // leaves one space before "comum".
        QTest::newRow("italic") << QStringLiteral("texto \\i it\\'e1lico\\i0  comum") << false << true
                                << false;
        // \cf1 selects entry 1 of the colour table that richFormatting passes in, and \cf0 returns
        // to the default colour.
        QTest::newRow("red") << QStringLiteral("texto \\cf1 VERMELHO VERMELHO\\cf0  comum") << false << false
                             << true;
    }
    void richFormatting() {
        REQUIRE_POPPLER();
        QFETCH(QString, paragraph);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, red);
        // The report has no page bands, so the file's fonts come only from the plain label and the
        // rich text, and a bold or italic face can appear only through the RTF.
        Report r;
        r.title = QStringLiteral("Formato");
        r.detail.row({text(QStringLiteral("Texto:"), 0, 0, Font(9))})
            .richText(QStringLiteral("texto"), Font(12));
        r.records << Record{{QStringLiteral("texto"),
                             rtf({paragraph}, QStringLiteral("{\\colortbl ;\\red255\\green0\\blue0;}"))}};
        // The file is named after the data tag, so each row keeps its own PDF.
        const QString path = pdf(r, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(pdfPages(path).join(QString()).contains(QStringLiteral("comum")));
        const QByteArray fonts = run(QStringLiteral("pdffonts"), {path});
        QVERIFY(!fonts.isEmpty());
        // pdffonts lists the font names, so "Bold" appears only when a bold face was embedded.
        QCOMPARE(fonts.contains("Bold"), bold);
        QCOMPARE(fonts.contains("Italic") || fonts.contains("Oblique"), italic);
        QVERIFY(!tool(QStringLiteral("pdftoppm")).isEmpty());
        // Renders the page at 40 dpi to one file; -singlefile makes pdftoppm write exactly
        // page.png, with no page-number suffix.
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), path, dir_.filePath(QStringLiteral("page"))});
        const QImage img(dir_.filePath(QStringLiteral("page.png")));
        QVERIFY(!img.isNull());
        // Counts strongly red pixels: red above 180, with green and blue below 100. Black text,
        // grey anti-aliasing and the white background never pass all three tests.
        int reds = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                reds += c.red() > 180 && c.green() < 100 && c.blue() < 100;
            }
        QCOMPARE(reds > 0, red);
    }

    // A framed band gets its frame (a dark column along the left margin);
    // without the frame the margin stays blank.
    void frames_data() {
        QTest::addColumn<bool>("frame");
        QTest::newRow("framed") << true;
        QTest::newRow("plain") << false;
    }
    void frames() {
        REQUIRE_POPPLER();
        QFETCH(bool, frame);
        Report r;
        r.title = QStringLiteral("Moldura");
        // Five padded rows make the framed band tall enough for its left edge to cover many pixel
        // rows.
        r.detail.frame = frame;
        r.detail.padding = 2;
        for (int i = 0; i < 5; ++i) r.detail.row({text(QStringLiteral("Linha emoldurada"), 0, 0, Font(9))});
        // One empty record, so the detail band is printed exactly once.
        r.records << Record();
        const QString path = pdf(r, QString::fromLatin1(QTest::currentDataTag()));
        // pdftoppm with -singlefile adds ".png" to this root, which is why the image is loaded
        // with the extension appended.
        const QString png = dir_.filePath(QStringLiteral("frame"));
        // At 72 dpi one pixel is one point, so columns 17 to 19 straddle the margin line.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), path, png});
        const QImage img(png + QStringLiteral(".png"));
        QVERIFY(!img.isNull());
        int dark = 0;
        // The left margin of 6.35 mm is 18 points.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 17; x <= 19; ++x) dark += qGray(img.pixel(x, y)) < 180;
        // Framed needs at least 20 dark pixels in those columns, a vertical line; plain must have
        // none at all, since any text there would also count.
        QVERIFY2(frame ? dark >= 20 : dark == 0, qPrintable(QString::number(dark)));
    }

    // Paragraph alignment of RTF and the alignment of cells: where the words
    // stand on the page.
    void alignment() {
        REQUIRE_POPPLER();
        Report r;
        r.title = QStringLiteral("Alinhamento");
        // The centre cell spans 60 to 137 from the left margin, so its middle sits 98.5 from the
        // margin. The right cell starts at 137 with width 0 and must end at the right margin.
        r.detail
            .row({text(QStringLiteral("CELULAESQUERDA"), 0, 60, Font(9)),
                  text(QStringLiteral("CELULACENTRO"), 60, 77, Font(9), Align::Center),
                  text(QStringLiteral("CELULADIREITA"), 137, 0, Font(9), Align::Right)})
            .richText(QStringLiteral("texto"));
        // \qr and \qc set right and centre alignment, and each \pard resets the paragraph, so the
        // last paragraph falls back to the left.
        r.records << Record{{QStringLiteral("texto"),
                             QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                                            "\\pard\\qr PARAGRAFODIREITA\\par\\pard\\qc PARAGRAFOCENTRO"
                                            "\\par\\pard PARAGRAFOESQUERDA\\par}")}};
        const QString path = pdf(r, QStringLiteral("align"));
        // With -bbox, pdftotext writes HTML in which each word is an element carrying xMin and
        // xMax attributes; "-" sends it to standard output.
        const QString html = QString::fromUtf8(
            run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
        // Finds the element whose text is exactly the word and returns its xMin; a missing word
        // gives -1, which fails every range check below.
        auto xMin = [&](const QString& word) {
            const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>%1<").arg(word));
            const auto m = re.match(html);
            return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
        };
        auto xMax = [&](const QString& word) {
            const QRegularExpression re(QStringLiteral("xMax=\"([0-9.]+)\"[^>]*>%1<").arg(word));
            const auto m = re.match(html);
            return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
        };
        // A4 is 595 points wide; margins of 6.35 mm are 18 points.
        for (const char* w : {"CELULAESQUERDA", "PARAGRAFOESQUERDA"}) {
            const double x = xMin(QLatin1String(w));
            QVERIFY2(x >= 17 && x < 25, w);
        }
        for (const char* w : {"CELULADIREITA", "PARAGRAFODIREITA"}) {
            const double x = xMax(QLatin1String(w));
            // The right edge must end just inside 577 points, the page width less the right
            // margin.
            QVERIFY2(x > 570 && x <= 578, w);
        }
        for (const char* w : {"CELULACENTRO", "PARAGRAFOCENTRO"}) {
            const double mid = (xMin(QLatin1String(w)) + xMax(QLatin1String(w))) / 2;
            // Half of 595.2 points is 297.6; both centred words must have their middles within 8
            // points of it.
            QVERIFY2(qAbs(mid - 297.6) < 8, w);
        }
    }

    // A report whose bands leave no room on the paper fails in every output,
    // and says so; no half-written file, no empty preview.
    void reportThatDoesNotFit() {
        // The recorder captures messages and modal dialogs, so failures are checked without
        // anything being shown.
        platform::dialogs::Recorder rec;
        Report r = baseReport();
        // Top and bottom margins this large leave no room on the paper for the page bands and a
        // detail row.
        r.margins = QMarginsF(10, 140, 10, 140);
        r.detail.row({field(QStringLiteral("nome"), 0, 0, Font(9))});
        r.records << Record{{QStringLiteral("nome"), QStringLiteral("x")}};
        // -1 is how pageCount reports a report that cannot be laid out.
        QCOMPARE(pageCount(r), -1);
        const QString path = dir_.filePath(QStringLiteral("unfit.pdf"));
        QString why;
        QVERIFY(!writePdf(r, path, &why));
        QVERIFY(!why.isEmpty());
        // A failed write must leave no file at all behind.
        QVERIFY(!QFile::exists(path));
        const QString printed = dir_.filePath(QStringLiteral("unfitPrinted.pdf"));
        // The printer is redirected to a file, so the failing direct print cannot reach a real
        // device.
        testing::printToPdf(printed);
        QVERIFY(!printDirect(r));
        QCOMPARE(platform::report::preview(r), -1);
        // One message per failing output, in call order: first the direct print, then the preview.
        QCOMPARE(rec.messageTexts(), (QStringList{QStringLiteral("Não foi possível imprimir o relatório."),
                                                  QStringLiteral("Não foi possível montar o relatório.")}));
        // The failing preview must not open its dialog.
        QVERIFY(rec.modals.isEmpty());
    }

    // "Impressora": straight to the printer, no dialog of any kind. The
    // printer is sent to a PDF file through the printer set-up hook.
    void printerWithoutDialog() {
        REQUIRE_POPPLER();
        platform::dialogs::Recorder rec;
        const QString path = dir_.filePath(QStringLiteral("printer.pdf"));
        // Installs the printer set-up hook that sends the printer's output to this PDF file.
        testing::printToPdf(path);
        Report r = baseReport();
        r.detail.row({field(QStringLiteral("nome"), 0, 0, Font(9))});
        r.records << Record{{QStringLiteral("nome"), QStringLiteral("Impresso direto")}};
        QVERIFY(printDirect(r));
        // No file or print dialog was requested and no modal dialog was opened.
        QVERIFY(rec.requests.isEmpty());
        QVERIFY(rec.modals.isEmpty());
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("Impresso direto")));
        QVERIFY(pages[0].contains(QStringLiteral("Página 1 de 1")));
        const QByteArray info = run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains("(A4)"), info.constData());

        // Without any printer the user is told so, nothing else happens.
        setPrinterSetup(nullptr);
        // The no-printer case is checked only on machines without a default printer; elsewhere
        // printDirect would really print.
        if (!QPrinterInfo::defaultPrinter().isNull()) return;
        QVERIFY(!printDirect(r));
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Nenhuma impressora instalada.")});
        // The first recorded message carries the error icon.
        QCOMPARE(rec.messages().first().icon, platform::dialogs::Icon::Error);
        QVERIFY(rec.modals.isEmpty());
    }

    // "Vídeo": the preview goes through the dialog layer, maximised and
    // zoomed to the page width, with the number of pages; "Salvar PDF" writes
    // the file named in the save dialog; "Imprimir" prints without a dialog.
    // The records of a source are read once however often the preview paints.
    void preview() {
        REQUIRE_POPPLER();
        Report r = baseReport();
        r.detail.row({field(QStringLiteral("nome"), 0, 0, Font(9))}).richText(QStringLiteral("texto"));
        int reads = 0;
        // The source counts its calls and gives three records, each with 70 lines of rich text so
        // the report spans pages; the fourth call returns nothing to end the data.
        r.source = [&reads]() -> std::optional<Record> {
            if (++reads > 3) return std::nullopt;
            return Record{{QStringLiteral("nome"), QStringLiteral("Visto %1").arg(reads)},
                          {QStringLiteral("texto"), rtf(numbered(QStringLiteral("Linha"), 70))}};
        };
        const QString printed = dir_.filePath(QStringLiteral("fromPreview.pdf"));
        testing::printToPdf(printed);

        platform::dialogs::Recorder rec;
        // The answer has no extension; the saved file is then read back as salvo.pdf.
        rec.answerPath(dir_.filePath(QStringLiteral("salvo")));  // the extension is added
        int shownPages = -1, widgetPages = -1, turnedPages = -1;
        bool maximised = false, fitWidth = false, ownPrintHidden = false;
        // Runs while the preview is modal: it records the dialog's state, then clicks save, print
        // and landscape in that order.
        rec.onModal = [&](QDialog* d) {
            auto* dlg = qobject_cast<QPrintPreviewDialog*>(d);
            QVERIFY(dlg);
            // Maximised, and filling the screen where no window manager maximises it.
            maximised = (dlg->windowState() & Qt::WindowMaximized) &&
                        dlg->size() == dlg->screen()->availableGeometry().size();
            auto* w = dlg->findChild<QPrintPreviewWidget*>();
            QVERIFY(w);
            fitWidth = w->zoomMode() == QPrintPreviewWidget::FitToWidth;
            // The page count the dialog exposes as a property, compared below with the preview
            // widget's own count.
            shownPages = dlg->property("pageCount").toInt();
            widgetPages = w->pageCount();
            auto* bar = dlg->findChild<QToolBar*>();
            QVERIFY(bar);
            ownPrintHidden = true;
            // Qt's own "Print" action must not be visible; printing goes only through the action
            // that needs no dialog.
            for (QAction* a : bar->actions())
                if (a->isVisible() && a->text() == QLatin1String("Print")) ownPrintHidden = false;
            // Clicks the toolbar button of a visible action, as a user would.
            auto click = [&](QAction* a) {
                QVERIFY(a && a->isVisible());
                QWidget* b = bar->widgetForAction(a);
                QVERIFY(b);
                QTest::mouseClick(b, Qt::LeftButton);
            };
            // Save and print run while the page is still portrait, so both files must have the
            // portrait page count.
            click(dlg->findChild<QAction*>(QStringLiteral("salvarPdfAction")));
            click(dlg->findChild<QAction*>(QStringLiteral("imprimirAction")));
            // Turning the paper paints the pages again.
            for (QAction* a : bar->actions())
                if (a->text() == QLatin1String("Landscape")) click(a);
            turnedPages = dlg->property("pageCount").toInt();
        };
        const int pages = platform::report::preview(r);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmVisualizacao")});
        QVERIFY(maximised);
        QVERIFY(fitWidth);
        QVERIFY(ownPrintHidden);
        // Four reads: three records and the end marker, even though the preview is laid out again
        // for saving, printing and turning.
        QCOMPARE(reads, 4);  // three records and the end, read once
        QVERIFY(shownPages >= 2);
        QCOMPARE(widgetPages, shownPages);
        // Landscape pages are lower: more of them.
        QVERIFY2(turnedPages > shownPages, qPrintable(QString::number(turnedPages)));
        // preview() returns the page count of the last layout, the landscape one.
        QCOMPARE(pages, turnedPages);

        // The save dialog was asked through the dialog layer.
        QCOMPARE(rec.requests.size(), 1);
        QCOMPARE(rec.requests[0].kind, platform::dialogs::Kind::SaveFile);
        QCOMPARE(rec.requests[0].caption, QStringLiteral("Salvar PDF"));
        // The save dialog's suggested path ends with the report title and ".pdf".
        QVERIFY(rec.requests[0].directory.endsWith(QStringLiteral("Relação de Planos de Trabalho.pdf")));
        const QStringList saved = pdfPages(dir_.filePath(QStringLiteral("salvo.pdf")));
        QCOMPARE(saved.size(), shownPages);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(saved.join(QString()).count(QStringLiteral("Visto %1").arg(i)), 1);
        // The saved file's last page carries its own number as the total.
        QVERIFY(saved.last().contains(QStringLiteral("Página %1 de %1").arg(shownPages)));
        const QStringList fromPrinter = pdfPages(printed);
        // The printed copy also has the portrait count and contains the last record.
        QCOMPARE(fromPrinter.size(), shownPages);
        QVERIFY(fromPrinter.join(QString()).contains(QStringLiteral("Visto 3")));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
