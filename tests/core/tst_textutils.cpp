// Text and date utilities and the rich-text-to-HTML converter of the e-mails.

#include <QTextCursor>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/TextUtils.h"
#include "platform/richtext/RichEdit.h"
#include "support/TestSupport.h"

using namespace core;

namespace {
const QString kHead = QStringLiteral("<HTML><BODY><BR>");
const QString kTail = QStringLiteral("<BR></BODY></HTML>");
QString fontSlot(const QString& face, int size, const QString& color) {
    return QStringLiteral("</font><font face=\"%1\" size=%2 color=\"%3\">").arg(face).arg(size).arg(color);
}
}  // namespace

class TestTextUtils : public QObject {
    Q_OBJECT
private slots:
    void init() { setShortDateFormat(dayFirstDateFormat()); }

    void replaceAll_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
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
    void replaceAll() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceAll(text, pattern, replacement), expected);
    }

    void padText() {
        QCOMPARE(PadText(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
        QCOMPARE(PadText(QStringLiteral("abc"), 2), QStringLiteral("ab"));
        QCOMPARE(PadText(QStringLiteral("abc"), 3), QStringLiteral("abc"));
        QCOMPARE(PadText(QString(), 0), QString());
        QCOMPARE(PadText(QStringLiteral("ENTIDADE"), 200).size(), 200);
    }

    void dates() {
        QVERIFY(IsValidDate(emptyDateMask()));
        QVERIFY(IsValidDate(QStringLiteral("29/02/2024")));
        QVERIFY(!IsValidDate(QStringLiteral("31/02/2024")));
        QVERIFY(!IsValidDate(QStringLiteral("29/02/2023")));
        QVERIFY(!IsValidDate(QStringLiteral("12/  /    ")));
        QVERIFY(!IsValidDate(QStringLiteral("abc")));
        QCOMPARE(parseDate(QStringLiteral("05/03/2024")).value(), QDate(2024, 3, 5));
    }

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

    void monthNames() {
        QCOMPARE(MonthName(3, true), QStringLiteral("MAR"));
        QCOMPARE(MonthName(3), QStringLiteral("MARÇO"));
        QCOMPARE(MonthName(1), QStringLiteral("JANEIRO"));
        QCOMPARE(MonthName(12), QStringLiteral("DEZEMBRO"));
        QCOMPARE(MonthName(13), QString());
        QCOMPARE(MonthName(0, true), QString());
    }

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
        for (const char* yes : {"S", "1"}) QVERIFY(IsFlagSet(QLatin1String(yes)));
        for (const char* no : {"s", "N", "", "NULL", "SIM", " S"})
            QVERIFY2(!IsFlagSet(QLatin1String(no)), no);
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(QByteArray(1234, 'x'));
        f.flush();
        QCOMPARE(FileSizeOf(f.fileName()), qint64(1234));
        QCOMPARE(FileSizeOf(f.fileName() + QStringLiteral(".nada")), qint64(-1));
    }

    void htmlSizes_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("size");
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
        c.insertText(QStringLiteral("vermelho"), red);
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
        c.setBlockFormat(centre);
        c.insertText(QStringLiteral("<b>STATUS:</b> título"));
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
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
        QVERIFY(html.contains(fontSlot(QStringLiteral("Courier New"), 5, QStringLiteral("#123456")) +
                              QStringLiteral("b")));
        QVERIFY(html.contains(fontSlot(QStringLiteral("Courier New"), 5, QStringLiteral("#800000")) +
                              QStringLiteral("c") + kTail));
    }
};

VELTRA_TEST_MAIN(TestTextUtils)
#include "tst_textutils.moc"
