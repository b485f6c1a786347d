// Text and date utilities and the rich-text-to-HTML converter of the e-mails.

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QtTest>
#include <vector>

#include "core/AppInfo.h"
#include "core/TextUtils.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichText.h"
#include "platform/text/ColorNames.h"
#include "support/TestSupport.h"

using namespace core;

namespace {
// Tests the text, date, tax-number, flag and file helpers of core, and the conversion of a rich
// text document into e-mail HTML and into a page built from that HTML. Helpers build letters as
// QTextDocuments from paragraphs of formatted runs (writeLetter with formatOf). describe turns a
// page into one line per block of alignment and format marks. slotByPositionHtml recomputes the
// expected HTML one character at a time, so RichTextToHtml and RichTextToHtmlPage can be checked
// against it. Every expected body is wrapped in kHead and kTail.
const QString kHead = QStringLiteral("<HTML><BODY><BR>");
const QString kTail = QStringLiteral("<BR></BODY></HTML>");
// Builds one font slot the way the converter writes it: the previous font tag is closed before the
// new one opens. For example, fontSlot("Arial", 2, "#000000") gives "</font><font face=\"Arial\"
// size=2 color=\"#000000\">".
QString fontSlot(const QString& face, int size, const QString& color) {
    return QStringLiteral("</font><font face=\"%1\" size=%2 color=\"%3\">").arg(face).arg(size).arg(color);
}

// A letter as the e-mail screens write it: paragraphs of runs, each run in
// one of a few formats, each paragraph with its alignment.
struct Run {
    // May hold U+2028 line separators, which the conversion writes as line breaks inside the
    // paragraph.
    QString text;
    // 0 plain, 1 bold, 2 italic, 3 italic red, 4 underlined Courier New 14,
    // 5 and 6 12 and 13 points (one HTML size), 7 struck out, 8 on yellow
    int format = 0;
};
// The runs are inserted in order, and an empty runs list gives an empty paragraph. Left is the
// default alignment.
struct Paragraph {
    std::vector<Run> runs;
    Qt::Alignment align = Qt::AlignLeft;
};

// Format 0 and any code outside 1 to 8 give an empty format with no property set, so the
// document's defaults apply to the run.
QTextCharFormat formatOf(int format) {
    QTextCharFormat f;
    if (format == 1) f.setFontWeight(QFont::Bold);
    if (format == 2 || format == 3) f.setFontItalic(true);
    if (format == 3) f.setForeground(QColor(255, 0, 0));
    if (format == 4) {
        f.setFontUnderline(true);
        f.setFontFamilies({QStringLiteral("Courier New")});
        f.setFontPointSize(14);
    }
    // Per the htmlSizes rows, 12 and 13 points both map to HTML size 3, so runs in formats 5 and 6
    // get identical slots and must not produce a tag change between them.
    if (format == 5 || format == 6) f.setFontPointSize(format == 5 ? 12 : 13);
    if (format == 7) f.setFontStrikeOut(true);
    if (format == 8) f.setBackground(QColor(Qt::yellow));
    return f;
}

// The e-mail body as written by the plain form of the conversion: every
// position's six slots compared with the previous position's, one character
// after another.
QString slotByPositionHtml(const QTextDocument* doc) {
    // The same opening as kHead.
    QString out = QStringLiteral("<HTML><BODY><BR>");
    // The slots of the previous position. While this is empty, the next call writes all six slots.
    QStringList prev;
    // Computes the six slots for one format and paragraph alignment, and appends only the slots
    // that differ from the previous position's.
    auto position = [&](const QTextCharFormat& f, Qt::Alignment align) {
        const QStringList fams = f.fontFamilies().toStringList();
        // Falls back to the document's default family when the format names no family, or names an
        // empty one first.
        const QString face =
            !fams.isEmpty() && !fams.first().isEmpty() ? fams.first() : doc->defaultFont().family();
        // The point size is taken from the format if set, else from the default font. HtmlFontSize
        // then maps it, so 18 pt becomes size=5.
        const double pt =
            f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc->defaultFont().pointSizeF();
        // The colour counts as automatic when no foreground brush is set, or when the brush is
        // NoBrush. That flag is handed to htmlColorOf with the brush colour.
        const bool automatic =
            !f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush;
        const QString colour = platform::text::htmlColorOf(f.foreground().color(), automatic);
        // Only the horizontal bits count. AlignJustify is neither HCenter nor Right, so it yields
        // "</center>" and "</div>" just as left does.
        const Qt::Alignment a = align & Qt::AlignHorizontal_Mask;
        // The slot order is fixed: bold, underline, italic, font, centre, right. Bold starts at
        // DemiBold here.
        const QStringList cur = {
            f.fontWeight() >= QFont::DemiBold ? QStringLiteral("<b>") : QStringLiteral("</b>"),
            f.fontUnderline() ? QStringLiteral("<u>") : QStringLiteral("</u>"),
            f.fontItalic() ? QStringLiteral("<i>") : QStringLiteral("</i>"),
            QStringLiteral("</font><font face=\"%1\" size=%2 color=\"%3\">")
                .arg(face, QString::number(HtmlFontSize(pt)), colour),
            (a & Qt::AlignHCenter) ? QStringLiteral("<center>") : QStringLiteral("</center>"),
            ((a & Qt::AlignRight) && !(a & Qt::AlignHCenter)) ? QStringLiteral("<div align=\"right\">")
                                                              : QStringLiteral("</div>")};
        // Slots are compared index by index, so one changed slot emits only its own tag.
        for (int i = 0; i < cur.size(); ++i)
            if (prev.isEmpty() || cur[i] != prev[i]) out += cur[i];
        prev = cur;
    };
    // last and lastAlign keep the final paragraph's format and alignment for the closing position
    // call after the loop.
    QTextCharFormat last;
    Qt::Alignment lastAlign;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment align = b.blockFormat().alignment();
        // Starts from the block's own character format, so an empty paragraph puts that format
        // into the slots of its break.
        QTextCharFormat blockLast = b.charFormat();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            for (QChar c : it.fragment().text()) {
                // Slots are checked before every character, not once per fragment.
                position(it.fragment().charFormat(), align);
                // Characters other than U+2028 are copied unescaped. A literal "<b>" in the text
                // therefore reaches the HTML as markup, as htmlOfParagraphs expects.
                out += c == QChar(0x2028) ? QStringLiteral("<br>\n") : QString(c);
                blockLast = it.fragment().charFormat();
            }
        last = blockLast;
        lastAlign = align;
        // A paragraph break is preceded by the slots of the paragraph's last character and of its
        // own alignment. No break follows the last paragraph.
        if (b.next().isValid()) {
            position(blockLast, align);
            out += QStringLiteral("<br>\r\n");
        }
    }
    // In an empty document this is the only call, so all six slots are written once, as
    // htmlOfAnEmptyEditor expects.
    position(last, lastAlign);
    return out + QStringLiteral("<BR></BODY></HTML>");
}

// Writes a letter into doc from scratch with the editor's defaults. An empty letter leaves one
// empty block.
void writeLetter(QTextDocument* doc, const std::vector<Paragraph>& letter) {
    doc->clear();
    platform::richtext::setEditorDefaults(doc);
    QTextCursor c(doc);
    for (size_t i = 0; i < letter.size(); ++i) {
        QTextBlockFormat bf;
        bf.setAlignment(letter[i].align);
        // The first paragraph reuses the block that clear leaves. Later ones start a new block
        // with an empty character format, so no format carries over from the previous run.
        if (i == 0)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf, QTextCharFormat());
        for (const Run& r : letter[i].runs) c.insertText(r.text, formatOf(r.format));
    }
}

// A page line by line: "L|", "C|" or "R|", then the runs, each after the
// marks of its format ("b", "i", "u", "*" for a colour other than black, "#"
// for another font than the letter's first) when they change.
QStringList describe(const QTextDocument* page) {
    QStringList lines;
    for (QTextBlock b = page->begin(); b.isValid(); b = b.next()) {
        // Centre is tested before right, so a justified block reads as "L|".
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        QString line = (a & Qt::AlignHCenter) ? QStringLiteral("C|")
                       : (a & Qt::AlignRight) ? QStringLiteral("R|")
                                              : QStringLiteral("L|");
        // Reset for each line, so the first fragment of every line writes its marks, even "{}".
        QString last;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QString marks = QStringLiteral("{");
            // Bold starts at Bold here, where the slot form uses DemiBold.
            if (f.fontWeight() >= QFont::Bold) marks += u'b';
            if (f.fontItalic()) marks += u'i';
            if (f.fontUnderline()) marks += u'u';
            // A default QBrush is black, so a run with no foreground set gets no "*".
            if (f.foreground().color() != QColor(Qt::black)) marks += u'*';
            // Only Courier New gets the "#" mark, whatever the letter's first font is.
            if (f.fontFamilies().toStringList().value(0) == QLatin1String("Courier New")) marks += u'#';
            marks += u'}';
            // Marks are written only when they differ from the previous fragment's in the same
            // line.
            if (marks != last) line += marks;
            last = marks;
            line += it.fragment().text();
        }
        lines << line;
    }
    return lines;
}
}  // namespace

class TestTextUtils : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function, so every date below is read day first.
    void init() { setShortDateFormat(dayFirstDateFormat()); }

    // The rows fix ReplaceAll's exact results, including repeated patterns and replacements that
    // contain the pattern.
    void replaceAll_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        // Removing a quote from a doubled pair leaves one quote, while replacing it with a bar
        // gives two bars. So removal and replacement do not act alike on a pair.
        QTest::newRow("two quotes removed keep one") << "A''B"
                                                     << "'"
                                                     << ""
                                                     << "A'B";
        QTest::newRow("two quotes to bars") << "A''B"
                                            << "'"
                                            << "|"
                                            << "A||B";
        QTest::newRow("three quotes removed") << "'''"
                                              << "'"
                                              << ""
                                              << "'";
        QTest::newRow("separate quotes removed") << "D'AVILA O'NEIL"
                                                 << "'"
                                                 << ""
                                                 << "DAVILA ONEIL";
        QTest::newRow("same length replaces all") << "a.b.c"
                                                  << "."
                                                  << ","
                                                  << "a,b,c";
        // With a replacement that contains the pattern, the rows fix the result as "bbaa", not
        // "baba".
        QTest::newRow("longer replacement rescanned") << "aa"
                                                      << "a"
                                                      << "ba"
                                                      << "bbaa";
        QTest::newRow("multi-char pattern") << "x--y--z"
                                            << "--"
                                            << "-"
                                            << "x-y-z";
        QTest::newRow("no match") << "abc"
                                  << "z"
                                  << "y"
                                  << "abc";
        QTest::newRow("empty text") << ""
                                    << "'"
                                    << ""
                                    << "";
    }
    // Runs once for each row of replaceAll_data.
    void replaceAll() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceAll(text, pattern, replacement), expected);
    }

    // Shorter text is padded with spaces to the width, and longer text is cut to it. A long width
    // still gives exactly that many characters.
    void padText() {
        QCOMPARE(PadText(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
        QCOMPARE(PadText(QStringLiteral("abc"), 2), QStringLiteral("ab"));
        QCOMPARE(PadText(QStringLiteral("abc"), 3), QStringLiteral("abc"));
        QCOMPARE(PadText(QString(), 0), QString());
        QCOMPARE(PadText(QStringLiteral("ENTIDADE"), 200).size(), 200);
    }

    void dates() {
        // An untouched date mask counts as valid, while a partly filled one does not.
        QVERIFY(IsValidDate(emptyDateMask()));
        QVERIFY(IsValidDate(QStringLiteral("29/02/2024")));
        QVERIFY(!IsValidDate(QStringLiteral("31/02/2024")));
        // 2023 is not a leap year, so 29 February is rejected; 2024 is accepted.
        QVERIFY(!IsValidDate(QStringLiteral("29/02/2023")));
        QVERIFY(!IsValidDate(QStringLiteral("12/  /    ")));
        QVERIFY(!IsValidDate(QStringLiteral("abc")));
        QCOMPARE(parseDate(QStringLiteral("05/03/2024")).value(), QDate(2024, 3, 5));
    }

    // Takes "MM/YY" and gives the count as a string. Year "00" gives 29 days in February, so it
    // counts as a leap year.
    void daysInMonth_data() {
        QTest::addColumn<QString>("monthYear");
        QTest::addColumn<QString>("days");
        QTest::newRow("feb 24") << "02/24"
                                << "29";
        QTest::newRow("feb 00") << "02/00"
                                << "29";
        QTest::newRow("feb 23") << "02/23"
                                << "28";
        QTest::newRow("apr") << "04/23"
                             << "30";
        QTest::newRow("dec") << "12/23"
                             << "31";
        QTest::newRow("jan") << "01/24"
                             << "31";
        QTest::newRow("aug") << "08/24"
                             << "31";
        QTest::newRow("sep") << "09/24"
                             << "30";
    }
    void daysInMonth() {
        QFETCH(QString, monthYear);
        QFETCH(QString, days);
        QCOMPARE(DaysInMonth(monthYear), days);
    }

    // With true, the name is the three-letter form. Months outside 1 to 12 give an empty string.
    void monthNames() {
        QCOMPARE(MonthName(3, true), QStringLiteral("MAR"));
        QCOMPARE(MonthName(3), QStringLiteral("MARÇO"));
        QCOMPARE(MonthName(1), QStringLiteral("JANEIRO"));
        QCOMPARE(MonthName(12), QStringLiteral("DEZEMBRO"));
        QCOMPARE(MonthName(13), QString());
        QCOMPARE(MonthName(0, true), QString());
    }

    // Only bare digit strings of exact length pass. A formatted number, a letter, a wrong length
    // or a changed last digit fails.
    void taxNumbers_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("cnpj");
        QTest::addColumn<bool>("valid");
        QTest::newRow("cnpj ok") << "11222333000181" << true << true;
        QTest::newRow("cnpj ok 2") << "45997418000153" << true << true;
        QTest::newRow("cnpj last digit") << "11222333000182" << true << false;
        QTest::newRow("cnpj formatted") << "11.222.333/0001-81" << true << false;
        QTest::newRow("cnpj letter") << "1122233300018a" << true << false;
        QTest::newRow("cnpj short") << "1122233300018" << true << false;
        QTest::newRow("cpf ok") << "52998224725" << false << true;
        QTest::newRow("cpf ok zero digit") << "11144477735" << false << true;
        QTest::newRow("cpf wrong") << "52998224726" << false << false;
        QTest::newRow("cpf formatted") << "529.982.247-25" << false << false;
        QTest::newRow("cpf long") << "529982247250" << false << false;
    }
    void taxNumbers() {
        QFETCH(QString, number);
        QFETCH(bool, cnpj);
        QFETCH(bool, valid);
        QCOMPARE(cnpj ? IsValidCnpj(number) : IsValidCpf(number), valid);
    }

    void flagsAndFiles() {
        QCOMPARE(FlagText(true), QStringLiteral("S"));
        QCOMPARE(FlagText(false), QStringLiteral("N"));
        // Only "S" and "1" count as set. The check is case-sensitive and does not trim, so "s",
        // "SIM" and " S" fail.
        for (const char* yes : {"S", "1"}) QVERIFY(IsFlagSet(QLatin1String(yes)));
        for (const char* no : {"s", "N", "", "NULL", "SIM", " S"})
            QVERIFY2(!IsFlagSet(QLatin1String(no)), no);
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(QByteArray(1234, 'x'));
        // Flushed so the size read from the file name is the 1234 bytes just written.
        f.flush();
        QCOMPARE(FileSizeOf(f.fileName()), qint64(1234));
        // A file that does not exist gives -1.
        QCOMPARE(FileSizeOf(f.fileName() + QStringLiteral(".nada")), qint64(-1));
    }

    void htmlSizes_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("size");
        // The bands are 8–9 → 1, 10–11 → 2, 12–13 → 3, 14–17 → 4, 18–21 → 5, 22–31 → 6 and 32 up →
        // 7. Each row is named by its point size.
        for (auto [pt, sz] : std::initializer_list<std::pair<double, int>>{{8, 1},
                                                                           {9, 1},
                                                                           {10, 2},
                                                                           {11, 2},
                                                                           {12, 3},
                                                                           {13, 3},
                                                                           {14, 4},
                                                                           {17, 4},
                                                                           {18, 5},
                                                                           {21, 5},
                                                                           {22, 6},
                                                                           {31, 6},
                                                                           {32, 7},
                                                                           {72, 7}})
            QTest::newRow(qPrintable(QString::number(pt))) << pt << sz;
    }
    void htmlSizes() {
        QFETCH(double, points);
        QFETCH(int, size);
        QCOMPARE(HtmlFontSize(points), size);
    }

    void htmlOfAnEmptyEditor() {
        platform::richtext::RichEdit editor;
        // No characters at all: the closing position writes every slot once, from the editor's
        // defaults.
        QCOMPARE(RichTextToHtml(&editor),
                 kHead + QStringLiteral("</b></u></i>") +
                     fontSlot(QStringLiteral("Arial"), 2, QStringLiteral("#000000")) +
                     QStringLiteral("</center></div>") + kTail);
    }

    // A red bold word in black text: only the changes are emitted.
    void htmlOfARedBoldWord() {
        platform::richtext::RichEdit editor;
        QTextCursor c = editor.textCursor();
        c.insertText(QStringLiteral("um "));
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        red.setFontWeight(QFont::Bold);
        // Bold and font change together. Underline, italic and alignment stay as they were, so
        // their slots are not repeated.
        c.insertText(QStringLiteral("vermelho"), red);
        // An empty format, so " dois" returns to plain black rather than keeping red bold. That
        // closes </b> and writes the black font slot again.
        c.insertText(QStringLiteral(" dois"), QTextCharFormat());
        const QString black = fontSlot(QStringLiteral("Arial"), 2, QStringLiteral("#000000"));
        QCOMPARE(RichTextToHtml(&editor),
                 kHead + QStringLiteral("</b></u></i>") + black + QStringLiteral("</center></div>um ") +
                     QStringLiteral("<b>") + fontSlot(QStringLiteral("Arial"), 2, QStringLiteral("#FF0000")) +
                     QStringLiteral("vermelho</b>") + black + QStringLiteral(" dois") + kTail);
    }

    // Paragraph breaks, alignment slots, colour names and literal tags.
    void htmlOfParagraphs() {
        platform::richtext::RichEdit editor;
        QTextCursor c = editor.textCursor();
        QTextBlockFormat centre;
        centre.setAlignment(Qt::AlignHCenter);
        // The first block becomes centred, so its first character opens "<center>" and keeps
        // "</div>".
        c.setBlockFormat(centre);
        c.insertText(QStringLiteral("<b>STATUS:</b> título"));
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        // The break after "título" carries the centred paragraph's slots. The second paragraph's
        // first character then changes the font and both alignment slots.
        c.insertBlock(right);
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("Courier New")});
        f.setFontPointSize(18);
        f.setForeground(QColor(0xC0, 0xDC, 0xC0));  // another named colour of the toolkit
        c.insertText(QStringLiteral("a"), f);
        f.setForeground(QColor(0x12, 0x34, 0x56));  // a colour without a name
        c.insertText(QStringLiteral("b"), f);
        f.setForeground(QColor(0x80, 0, 0));
        c.insertText(QStringLiteral("c"), f);
        const QString html = RichTextToHtml(&editor);
        QVERIFY(html.startsWith(kHead + QStringLiteral("</b></u></i>") +
                                fontSlot(QStringLiteral("Arial"), 2, QStringLiteral("#000000")) +
                                QStringLiteral("<center></div><b>STATUS:</b> título")));
        QVERIFY(html.contains(QStringLiteral("título<br>\r\n")));
        // Slots come in their fixed order: the font before the alignment.
        QVERIFY(html.contains(QStringLiteral("título<br>\r\n") +
                              fontSlot(QStringLiteral("Courier New"), 5, QStringLiteral("#000000")) +
                              QStringLiteral("</center><div align=\"right\">a")));
        // A colour without a name is written as its hex value.
        QVERIFY(html.contains(fontSlot(QStringLiteral("Courier New"), 5, QStringLiteral("#123456")) +
                              QStringLiteral("b")));
        // The last run's slots are also the closing ones, so kTail follows "c" directly.
        QVERIFY(html.contains(fontSlot(QStringLiteral("Courier New"), 5, QStringLiteral("#800000")) +
                              QStringLiteral("c") + kTail));
    }

    // The page built with the HTML is what a browser shows for it: the
    // literal label tags as bold, references as their characters, white
    // space collapsed, italic going on across a change of colour, a line per
    // paragraph and per line break, the alignment of its <center> or <div>.
    void pageOfTheHtml() {
        QTextDocument letter;
        writeLetter(&letter, {{{{QStringLiteral("MARDEVOLO")}}},
                              {{{QStringLiteral("<b>STATUS:</b> ABERTO")}}},
                              {{{QStringLiteral("  dois   espaços\te tab  ")}}},
                              {{{QStringLiteral("a &amp; b &lt; c, 5 < 6 & 7 &#233;")}}},
                              {{{QStringLiteral("it"), 2}, {QStringLiteral("ál"), 3}, {QStringLiteral("x")}}},
                              {{{QStringLiteral("um") + QChar(0x2028) + QStringLiteral("dois"), 4}}},
                              {{{QStringLiteral("meio")}}, Qt::AlignHCenter},
                              {{{QStringLiteral("direita")}}, Qt::AlignRight},
                              {{{QStringLiteral("fim")}}},
                              {{{QStringLiteral("x<"), 5}, {QStringLiteral("b>y</b> &#10;z"), 6}}},
                              {{{QStringLiteral("dir")}}, Qt::AlignRight},
                              {{{QStringLiteral("centro")}}, Qt::AlignHCenter}});
        // Gives the HTML and, when the page can be built, the page built from it plus one key per
        // page line.
        const HtmlLetter converted = RichTextToHtmlPage(&letter);
        // Building the page does not change the HTML.
        QCOMPARE(converted.html, RichTextToHtml(&letter));
        QVERIFY(converted.page);
        QCOMPARE(
            describe(converted.page.get()),
            QStringList({QStringLiteral("L|"), QStringLiteral("L|{}MARDEVOLO"),
                         QStringLiteral("L|{b}STATUS:{} ABERTO"), QStringLiteral("L|{}dois espaços e tab "),
                         QStringLiteral("L|{}a & b < c, 5 < 6 & 7 é"), QStringLiteral("L|{i}it{i*}ál{}x"),
                         QStringLiteral("L|{u#}um"), QStringLiteral("L|{u#}dois"), QStringLiteral("C|{}meio"),
                         QStringLiteral("R|{}direita"), QStringLiteral("L|{}fim"),
                         // a tag split between two runs of the same slots is read whole
                         QStringLiteral("L|{}x{b}y{} z"),
                         // "<center></div>": closing the right-aligned block closes the centre too
                         QStringLiteral("R|{}dir"), QStringLiteral("L|{}centro")}));
        // One key for each line of the page. ShowPage compares these keys.
        QCOMPARE(converted.lineKeys.size(), converted.page->blockCount());

        // Where the HTML nests well, the page reads as the toolkit's own HTML
        // reader reads it (but for a last empty line that a browser does not
        // show after the closing <BR>; the reader also takes "< 6" for a tag).
        QTextDocument plain;
        writeLetter(&plain, {{{{QStringLiteral("MARDEVOLO - DATA: 17/12/2026")}}},
                             {{{QStringLiteral("<b>STATUS:</b> ABERTO")}}},
                             {},
                             {{{QStringLiteral("  dois   espaços\te tab  ")}}},
                             {{{QStringLiteral("a &amp; b &lt; c & d")}}},
                             {{{QStringLiteral("negrito "), 1}, {QStringLiteral("itálico"), 2}}}});
        const HtmlLetter read = RichTextToHtmlPage(&plain);
        QTextDocument reader;
        reader.setHtml(read.html);
        // The reader ends with an empty line that the page leaves out, hence the added newline.
        QCOMPARE(read.page->toPlainText() + u'\n', reader.toPlainText());
    }

    // The conversion writes what the slot-by-position form writes, for
    // letters of every format, empty paragraphs, line breaks inside
    // formatted runs and changes of alignment.
    void htmlAsSlotByPosition() {
        // A fixed seed, so every run tests the same 200 letters.
        QRandomGenerator random(1712);
        // Each word gets "z" appended, so even the empty word gives a non-empty run. The separator
        // and tag words put line breaks and literal markup into formatted runs.
        const QStringList words = {QStringLiteral("reunião"), QStringLiteral("<b>STATUS:</b> "),
                                   QStringLiteral("x") + QChar(0x2028) + QStringLiteral("y"), QString(),
                                   QStringLiteral(" a  b ")};
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        for (int n = 0; n < 200; ++n) {
            // One to seven paragraphs of zero to three runs, in formats 0 to 8 and in any of four
            // alignments, justify included.
            std::vector<Paragraph> paragraphs(size_t(random.bounded(1, 8)));
            for (Paragraph& p : paragraphs) {
                for (int r = random.bounded(4); r > 0; --r)
                    p.runs.push_back(
                        {words[random.bounded(int(words.size()))] + QStringLiteral("z"), random.bounded(9)});
                p.align = aligns[random.bounded(4)];
            }
            QTextDocument letter;
            writeLetter(&letter, paragraphs);
            QCOMPARE(RichTextToHtml(&letter), slotByPositionHtml(&letter));
            // The page form must write the same HTML as the plain conversion.
            QCOMPARE(RichTextToHtmlPage(&letter).html, slotByPositionHtml(&letter));
        }
    }

    // Markup of the letter's own beyond bold, italic, underline, line breaks
    // and references: no page, the HTML is to be read by an HTML reader.
    void pageNotBuiltForOtherMarkup_data() {
        QTest::addColumn<QString>("text");
        // Each text is markup or a reference the page builder does not read. "antes" first, so the
        // page would otherwise have content.
        for (const char* t :
             {"<p>x</p>", "a <script>x</script>", "<b", "&copy;", "<!-- nota -->", "<img src=x>", "&#0;",
              "<b r>x", "</ b>x", "&#128;", "&#8232;", "&#x;", "&#+9;"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void pageNotBuiltForOtherMarkup() {
        QFETCH(QString, text);
        QTextDocument letter;
        writeLetter(&letter, {{{{QStringLiteral("antes")}}}, {{{text}}}});
        const HtmlLetter converted = RichTextToHtmlPage(&letter);
        QCOMPARE(converted.html, RichTextToHtml(&letter));
        // No page; the HTML is still written as usual.
        QVERIFY(!converted.page);
    }

    // A page shown is brought up to date line by line: after every change it
    // is the new page, and a change of a few lines replaces only those.
    void showPageReplacesTheLinesThatDiffer() {
        // A fixed seed, so the 300 steps repeat exactly.
        QRandomGenerator random(20261217);
        const QStringList words = {QStringLiteral("reunião"),
                                   QStringLiteral("<b>STATUS:</b>"),
                                   QStringLiteral("diretoria"),
                                   QStringLiteral("  "),
                                   QStringLiteral("ação"),
                                   QStringLiteral("a &amp; b"),
                                   QStringLiteral("x") + QChar(0x2028) + QStringLiteral("y")};
        // Left is listed twice, so half of the paragraphs are left-aligned.
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // Zero to three runs in formats 0 to 4, each word followed by " fim".
        auto paragraph = [&] {
            Paragraph p;
            const int runs = random.bounded(4);
            for (int r = 0; r < runs; ++r)
                p.runs.push_back(
                    {words[random.bounded(int(words.size()))] + QStringLiteral(" fim"), random.bounded(5)});
            p.align = aligns[random.bounded(4)];
            return p;
        };
        std::vector<Paragraph> letter;
        for (int i = 0; i < 60; ++i) letter.push_back(paragraph());

        QTextBrowser view;
        // The keys of the page now shown. ShowPage reads and updates them, so they must persist
        // across calls.
        QStringList shownKeys;
        int changed = 0;
        QMetaObject::Connection watch;
        // Reconnects to whatever document the view holds now. The old connection is dropped first,
        // so changes are not counted twice.
        auto watchChanges = [&] {
            QObject::disconnect(watch);
            watch = QObject::connect(view.document(), &QTextDocument::contentsChange,
                                     [&](int, int removed, int added) { changed += removed + added; });
        };
        QTextDocument doc;
        for (int step = 0; step < 300; ++step) {
            // One change of the letter: a paragraph removed, added, rewritten, or none.
            const int at = letter.empty() ? 0 : random.bounded(int(letter.size()));
            // Step 0 is forced to change 3. Since 0 % 50 == 0, the whole letter is rewritten
            // there, and the first show skips the locality check.
            const int change = step == 0 ? 3 : random.bounded(5);
            // Change 4, change 3 off a multiple of 50, and a removal or rewrite on an empty letter
            // leave the letter as it was.
            if (change == 0 && !letter.empty())
                letter.erase(letter.begin() + at);
            else if (change == 1)
                letter.insert(letter.begin() + at, paragraph());
            else if (change == 2 && !letter.empty())
                letter[size_t(at)] = paragraph();
            else if (change == 3 && step % 50 == 0)
                for (Paragraph& p : letter) p = paragraph();  // now and then a whole new letter
            // The whole document is rewritten every step. Only the shown view is brought up to
            // date line by line.
            writeLetter(&doc, letter);
            HtmlLetter converted = RichTextToHtmlPage(&doc);
            QVERIFY(converted.page);
            const QStringList expected = describe(converted.page.get());
            const QString expectedText = converted.page->toPlainText();
            // Kept so the check below can tell that the view still holds the same document object.
            QTextDocument* before = view.document();
            watchChanges();
            changed = 0;
            ShowPage(&view, &shownKeys, converted);
            QCOMPARE(describe(view.document()), expected);
            QCOMPARE(view.document()->toPlainText(), expectedText);
            // A change of a paragraph or two changes only those lines of the page shown.
            if (change < 3 && step > 0) {
                QCOMPARE(view.document(), before);
                QVERIFY2(changed < 400, qPrintable(QString::number(changed)));
            }
        }
        // A page whose keys are not known is replaced whole; the view keeps one page.
        shownKeys.clear();
        view.setHtml(QStringLiteral("<p>outra</p><p>página</p>"));
        writeLetter(&doc, letter);
        HtmlLetter converted = RichTextToHtmlPage(&doc);
        const QStringList expected = describe(converted.page.get());
        ShowPage(&view, &shownKeys, converted);
        QCOMPARE(describe(view.document()), expected);
        // Exactly one QTextDocument is left as a direct child of the view, so no earlier page
        // stays behind beside the new one.
        QCOMPARE(view.findChildren<QTextDocument*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }
};

VELTRA_TEST_MAIN(TestTextUtils)
#include "tst_textutils.moc"
