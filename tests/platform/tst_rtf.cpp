// The RTF reader and writer against RTF written by other programs
// (LibreOffice, pandoc, AbiWord) and by the Windows rich-edit control, and
// the writer's output read back by LibreOffice and unrtf.

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

#include "platform/richtext/RichText.h"
#include "support/TestSupport.h"

namespace {

// Fixtures are read from the RTF_FIXTURES directory; a missing file aborts the whole run with
// qFatal instead of failing one row, so a broken checkout is seen at once.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(RTF_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Text as a reader shows it: BOM and line-end differences removed, blanks folded.
QString normalized(QString s) {
    // A leading byte order mark is dropped so a reference file written with one compares equal to
    // text that has none.
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = s.split(QLatin1Char('\n'));
    // simplified trims each line and folds each run of blanks, tabs included, to one space, so "
    // a\t b " becomes "a b".
    for (QString& l : lines) l = l.simplified();
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// Format of the first character of the first occurrence of text.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& text) {
    // find returns the first match as a selection; a missing word aborts the run, because every
    // later check on that format would be meaningless.
    QTextCursor c = doc.find(text);
    if (c.isNull()) qFatal("text not found: %s", qPrintable(text));
    // The const_cast is needed only because QTextCursor's constructor takes a non-const document;
    // this cursor just reads.
    QTextCursor at(const_cast<QTextDocument*>(&doc));
    // charFormat reports the character before the cursor, so one past the match start gives the
    // match's first character.
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

Qt::Alignment alignAt(const QTextDocument& doc, const QString& text) {
    // Only the horizontal bits are compared, so vertical or absolute flags in a block format do
    // not change the result.
    return doc.find(text).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

QString family(const QTextCharFormat& f) {
    QStringList fams = f.fontFamilies().toStringList();
    // A format with no family set gives an empty string, which callers treat as the document
    // default.
    return fams.isEmpty() ? QString() : fams.first();
}

// Every character's text and formatting, for comparing two documents.
QStringList signature(const QTextDocument& doc) {
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Each block becomes one line that starts with its horizontal alignment as an integer in
        // brackets.
        QString line =
            QStringLiteral("[%1]").arg(int(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            // A fragment without a family is given the document's default, so a document that
            // names its font explicitly and one that inherits the same font give equal signatures.
            const QString fam = family(f).isEmpty() ? doc.defaultFont().family() : family(f);
            // Each fragment is written as family, point size, four 0/1 flags for bold, italic,
            // underline and strike-out, colour and then its text, e.g.
            // "{Arial|12|1000|#ff0000}ação". The colour is empty when no foreground is set, so an
            // explicit black and no colour differ.
            line += QStringLiteral("{%1|%2|%3%4%5%6|%7}%8")
                        .arg(fam)
                        .arg(f.fontPointSize())
                        .arg(f.fontWeight() >= QFont::DemiBold)
                        .arg(f.fontItalic())
                        .arg(f.fontUnderline())
                        .arg(f.fontStrikeOut())
                        .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name()
                                                                         : QString())
                        .arg(fr.text());
        }
        out << line;
    }
    return out;
}

QString runTool(const QString& program, const QStringList& args, QByteArray* out) {
    QProcess p;
    p.start(program, args);
    // Each tool gets two minutes; on timeout only the word "timeout" is returned and out is left
    // untouched.
    if (!p.waitForFinished(120000)) return QStringLiteral("timeout");
    *out = p.readAllStandardOutput();
    // An empty result means exit code 0; otherwise the tool's error output is returned, and
    // comparing it with an empty string prints it when a test fails.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

bool toolMissing(const QString& tool) {
    // findExecutable searches PATH, so a tool is missing only when no executable of that name is
    // found there.
    if (!QStandardPaths::findExecutable(tool).isEmpty()) return false;
    return true;
}

}  // namespace

class TestRtf : public QObject {
    Q_OBJECT

    QTemporaryDir loProfile;

    // LibreOffice's reading of an RTF file, as text.
    QString libreOfficeText(const QString& rtfPath) {
        // The output directory is removed again when the function returns.
        QTemporaryDir out;
        QByteArray ignored;
        QString err = runTool(
            QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + loProfile.path(), QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
             QStringLiteral("--outdir"), out.path(), rtfPath},
            &ignored);
        // The converted file is named after the input's base name with ".txt"; when it is absent
        // the tool's error text is returned inside the result, so the failing comparison shows
        // why.
        QFile f(QDir(out.path()).filePath(QFileInfo(rtfPath).completeBaseName() + QStringLiteral(".txt")));
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<no output: %1>").arg(err);
        return QString::fromUtf8(f.readAll());
    }

private slots:
    // Our reading of each fixture gives the text LibreOffice reads from it.
    void fixturesReadAsLibreOfficeReadsThem_data() {
        QTest::addColumn<QString>("name");
        // Each name stands for a pair of fixtures: name.rtf and name.lo.txt, the latter holding
        // LibreOffice's text of the former.
        for (const char* n : {"libreoffice", "pandoc", "abiword", "richedit20", "wordpad"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void fixturesReadAsLibreOfficeReadsThem() {
        QFETCH(QString, name);
        const QByteArray data = fixture(name + QStringLiteral(".rtf"));
        const QString reference = QString::fromUtf8(fixture(name + QStringLiteral(".lo.txt")));
        // Both reading paths are checked against the same reference: the direct conversion to text
        // and the reading into a QTextDocument.
        QCOMPARE(normalized(platform::richtext::toPlainText(data)), normalized(reference));
        QTextDocument doc;
        QVERIFY(platform::richtext::read(data, &doc));
        // QTextDocument keeps an RTF line break inside a paragraph as U+2028, which the reference
        // shows as a new line, so it is turned into a newline before comparing.
        QCOMPARE(normalized(doc.toPlainText().replace(QChar(0x2028), QLatin1Char('\n'))),
                 normalized(reference));
    }

    void formattingOfConverterOutput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasColorAndFonts");
        QTest::newRow("libreoffice") << "libreoffice" << true;
        QTest::newRow("abiword") << "abiword" << true;
    }
    void formattingOfConverterOutput() {
        QFETCH(QString, name);
        QTextDocument doc;
        QVERIFY(platform::richtext::read(fixture(name + QStringLiteral(".rtf")), &doc));
        // Each word checks one formatting feature of the same sample text: a bold centred title,
        // italic, non-italic, underlined and red words, and a right-aligned line in Courier New.
        QVERIFY(formatAt(doc, QStringLiteral("Reunião")).fontWeight() >= QFont::DemiBold);
        QCOMPARE(alignAt(doc, QStringLiteral("Reunião")), Qt::Alignment(Qt::AlignHCenter));
        QVERIFY(formatAt(doc, QStringLiteral("coração")).fontItalic());
        QVERIFY(!formatAt(doc, QStringLiteral("Ações")).fontItalic());
        QVERIFY(formatAt(doc, QStringLiteral("informação")).fontUnderline());
        QCOMPARE(formatAt(doc, QStringLiteral("atenção")).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(alignAt(doc, QStringLiteral("Preço")), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(family(formatAt(doc, QStringLiteral("Preço"))), QStringLiteral("Courier New"));
        // The size is checked with a lower bound rather than an exact value.
        QVERIFY(formatAt(doc, QStringLiteral("Preço")).fontPointSize() >= 16);
    }

    void formattingOfPandocOutput() {
        QTextDocument doc;
        QVERIFY(platform::richtext::read(fixture(QStringLiteral("pandoc.rtf")), &doc));
        QVERIFY(formatAt(doc, QStringLiteral("Diretoria")).fontWeight() >= QFont::DemiBold);
        // In the pandoc output "Diretoria" is bold but "Reunião", in the same title, is not, so
        // the bold must start exactly where the markup starts it.
        QVERIFY(formatAt(doc, QStringLiteral("Reunião")).fontWeight() < QFont::DemiBold);
        QVERIFY(formatAt(doc, QStringLiteral("coração")).fontItalic());
        QCOMPARE(family(formatAt(doc, QStringLiteral("Ações"))), QStringLiteral("Helvetica"));
        QCOMPARE(doc.blockCount(), 3);
    }

    // The rich-edit control's own form: code page escapes, fonts, sizes, colours, alignment.
    void richEditSamples() {
        QTextDocument doc;
        QVERIFY(platform::richtext::read(fixture(QStringLiteral("richedit20.rtf")), &doc));
        const QTextCharFormat title = formatAt(doc, QStringLiteral("Reunião"));
        QVERIFY(title.fontWeight() >= QFont::DemiBold);
        QCOMPARE(family(title), QStringLiteral("Tahoma"));
        QCOMPARE(title.fontPointSize(), 10.0);
        QCOMPARE(alignAt(doc, QStringLiteral("Reunião")), Qt::Alignment(Qt::AlignHCenter));
        QVERIFY(formatAt(doc, QStringLiteral("Ações")).fontWeight() < QFont::DemiBold);
        // An uncoloured run must carry no foreground property at all, not an explicit default
        // colour, which the round-trip signature would otherwise show as a colour.
        QVERIFY(!formatAt(doc, QStringLiteral("Ações")).hasProperty(QTextFormat::ForegroundBrush));
        QCOMPARE(formatAt(doc, QStringLiteral("atenção")).foreground().color(), QColor(255, 0, 0));
        const QTextCharFormat price = formatAt(doc, QStringLiteral("Preço"));
        QCOMPARE(family(price), QStringLiteral("Arial"));
        QCOMPARE(price.fontPointSize(), 14.0);
        QCOMPARE(price.foreground().color(), QColor(0, 0, 128));
        QCOMPARE(alignAt(doc, QStringLiteral("Preço")), Qt::Alignment(Qt::AlignRight));
        // The bullet and the tab after it are kept as characters in the text.
        QVERIFY(doc.toPlainText().contains(QStringLiteral("\u2022\tItem com marcador")));
        // The indent is compared exactly with -200 / 15, about -13.33, so the reader must convert
        // this value with that same division.
        QCOMPARE(doc.find(QStringLiteral("Item com")).blockFormat().textIndent(), -200 / 15.0);

        // The same document is reused to read the second fixture.
        QVERIFY(platform::richtext::read(fixture(QStringLiteral("wordpad.rtf")), &doc));
        QCOMPARE(formatAt(doc, QStringLiteral("Ata da")).fontPointSize(), 16.0);
        QCOMPARE(alignAt(doc, QStringLiteral("Aos quinze")), Qt::Alignment(Qt::AlignJustify));
        QVERIFY(formatAt(doc, QStringLiteral("Pauta")).fontWeight() >= QFont::DemiBold);
        QVERIFY(formatAt(doc, QStringLiteral("Pauta")).fontUnderline());
        QVERIFY(formatAt(doc, QStringLiteral("Riscado")).fontStrikeOut());
        QCOMPARE(formatAt(doc, QStringLiteral("Texto em azul")).foreground().color(), QColor(0, 77, 187));
        // The line mixes Latin, Cyrillic, Greek, the euro sign and a character outside the Basic
        // Multilingual Plane, which needs a surrogate pair.
        QVERIFY(doc.toPlainText().contains(QStringLiteral("Győr Москва e € αβ \U0001F600.")));
        // A line break must stay inside its paragraph as U+2028 rather than start a new block.
        QVERIFY(doc.find(QStringLiteral("quebrada"))
                    .block()
                    .text()
                    .contains(QStringLiteral("Linha\u2028quebrada")));
        QVERIFY(doc.toPlainText().contains(QStringLiteral("(€ 1.000,00)")));
        QCOMPARE(family(formatAt(doc, QStringLiteral("fim"))), QStringLiteral("Courier New"));
    }

    // Text, accents and formatting survive read, write and read again.
    void roundTrip_data() { fixturesReadAsLibreOfficeReadsThem_data(); }
    void roundTrip() {
        QFETCH(QString, name);
        QTextDocument first;
        QVERIFY(platform::richtext::read(fixture(name + QStringLiteral(".rtf")), &first));
        const QByteArray written = platform::richtext::write(&first);
        QTextDocument second;
        QVERIFY(platform::richtext::read(written, &second));
        // The signatures compare every fragment's text and format after one write and read.
        QCOMPARE(signature(second), signature(first));
        // Writing the re-read document must give exactly the same bytes, so the writer's output is
        // stable after one pass.
        QCOMPARE(platform::richtext::write(&second), written);
    }

    // The writer's form: the rich-edit header, 7-bit output, escapes.
    void writerForm() {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        red.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Chaves {a} e barra \\ "));
        c.insertText(QStringLiteral("ação"), red);
        c.insertText(QStringLiteral(" \u20ac \u4e2d\t\U0001F600"), QTextCharFormat());
        c.insertBlock();
        c.insertText(QStringLiteral("linha"));
        const QByteArray out = platform::richtext::write(&doc);
        QVERIFY(out.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
        QVERIFY(out.contains("\\viewkind4\\uc1"));
        // The colour table has an empty first entry, the automatic colour, and then only red, the
        // one colour used.
        QVERIFY(out.contains("{\\colortbl ;\\red255\\green0\\blue0;}"));
        // Braces and backslashes in the text are escaped so they are not read as markup.
        QVERIFY(out.contains("\\{a\\}"));
        QVERIFY(out.contains("\\\\"));
        // ç and ã are written as their Windows-1252 byte values in hex escapes, e7 and e3.
        QVERIFY(out.contains("a\\'e7\\'e3o"));
        // The euro sign has byte 0x80 in Windows-1252, so it also gets a hex escape instead of a
        // Unicode one.
        QVERIFY(out.contains("\\'80"));
        QVERIFY(out.contains("\\u20013\\'3f"));
        // U+1F600 is written as its surrogate pair as signed 16-bit numbers: 0xD83D is 55357, less
        // 65536 gives -10179; 0xDE00 is 56832, less 65536 gives -8704.
        QVERIFY(out.contains("\\u-10179\\'3f\\u-8704\\'3f"));
        QVERIFY(out.contains("\\tab"));
        // Every output byte must be 7-bit, which the escapes above make possible.
        for (char ch : out) QVERIFY(static_cast<unsigned char>(ch) < 0x80);
        // "\pard" also contains "\par", so count("\par") counts both words; the two left over are
        // the \par words ending the document's two paragraphs.
        QCOMPARE(out.count("\\par"), out.count("\\pard") + 2);  // one \par per paragraph
        // Reading the output back as text must undo every escape, the surrogate pair included.
        QCOMPARE(platform::richtext::toPlainText(out),
                 QStringLiteral("Chaves {a} e barra \\ ação € 中\t\U0001F600\nlinha"));
    }

    // Other readers read the writer's RTF with the same text.
    void otherReadersReadOurRtf_data() { fixturesReadAsLibreOfficeReadsThem_data(); }
    void otherReadersReadOurRtf() {
        QFETCH(QString, name);
        QTextDocument doc;
        QVERIFY(platform::richtext::read(fixture(name + QStringLiteral(".rtf")), &doc));
        QTemporaryDir dir;
        const QString path = dir.filePath(name + QStringLiteral("-ours.rtf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(platform::richtext::write(&doc));
        f.close();
        // The reference is our reader's text of the original fixture, so the other readers must
        // find in our output what we found in the source.
        const QString ours =
            normalized(platform::richtext::toPlainText(fixture(name + QStringLiteral(".rtf"))));

        if (toolMissing(QStringLiteral("soffice"))) {
            // Without soffice the LibreOffice check is skipped silently, unless
            // VELTRA_TEST_REQUIRE_TOOLS is set, which turns the missing tool into a failure.
            if (qEnvironmentVariableIsSet("VELTRA_TEST_REQUIRE_TOOLS")) QFAIL("LibreOffice not installed");
        } else {
            QCOMPARE(normalized(libreOfficeText(path)), ours);
        }
        if (toolMissing(QStringLiteral("unrtf"))) {
            if (qEnvironmentVariableIsSet("VELTRA_TEST_REQUIRE_TOOLS")) QFAIL("unrtf not installed");
            // QSKIP ends this row here, after the LibreOffice check has run.
            QSKIP("unrtf not installed");
        }
        // unrtf's text mode knows Latin-1 only; its HTML mode names every character.
        QByteArray out;
        QCOMPARE(runTool(QStringLiteral("unrtf"),
                         {QStringLiteral("--html"), QStringLiteral("--nopict"), path}, &out),
                 QString());
        QTextDocument html;
        // QTextDocument parses unrtf's HTML, which turns its character entities back into
        // characters.
        html.setHtml(QString::fromUtf8(out));
        // unrtf lays tabs and breaks out its own way: the words must be the same.
        auto words = [](const QString& s) {
            QString t = s;
            // No-break spaces become plain spaces so they split words like any other blank.
            t.replace(QChar(0x00A0), QLatin1Char(' '));
            return t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        };
        QCOMPARE(words(html.toPlainText()), words(ours));
    }

    void plainTextStoredValues() {
        QTextDocument doc;
        platform::richtext::loadStored(QStringLiteral("texto simples\nsegunda linha {com chaves}"), &doc);
        // A plain-text value becomes one block per line.
        QCOMPARE(doc.blockCount(), 2);
        // The braces stay literal text, because a value that is not RTF is not parsed as markup.
        QCOMPARE(doc.toPlainText(), QStringLiteral("texto simples\nsegunda linha {com chaves}"));
        QCOMPARE(platform::richtext::storedToPlainText(QStringLiteral("ação")), QStringLiteral("ação"));
        // isRtf needs the backslash of "{\rtf"; blanks and line ends before the group are allowed,
        // as the next check shows.
        QVERIFY(!platform::richtext::isRtf(QStringLiteral("{rtf1 não é}")));
        QVERIFY(platform::richtext::isRtf(QStringLiteral("  \r\n{\\rtf1 x}")));
        // The fixture is handed over as Latin-1 text, one character per byte, and only its first
        // line is compared.
        QCOMPARE(platform::richtext::storedToPlainText(
                     QString::fromLatin1(fixture(QStringLiteral("richedit20.rtf"))))
                     .section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Reunião de Diretoria"));
        // An empty editor stores one empty paragraph and reads back empty.
        QTextDocument empty;
        const QString stored = platform::richtext::toStored(&empty);
        QTextDocument back;
        platform::richtext::loadStored(stored, &back);
        // A QTextDocument has at least one block, so an empty editor comes back as one empty
        // paragraph.
        QCOMPARE(back.blockCount(), 1);
        QVERIFY(back.toPlainText().isEmpty());
    }

    // Stored RTF to plain text, whether the editors' 7-bit form or a value
    // that carries its characters as they are (read in Windows-1252).
    void storedRtfToPlainText_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("7-bit, escaped accents, runs, line break")
            << QStringLiteral(
                   "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\\f0 "
                   "Reuni\\'e3o \\b com\\b0  a \\cf1 diretoria\\cf0\\par Of\\'edcio\\line "
                   "enviado\\par}")
            << QStringLiteral("Reunião com a diretoria\nOfício\nenviado");
        // Here the accents and the euro sign are not escaped but stand in the RTF as characters.
        QTest::newRow("characters as they are")
            << QStringLiteral("{\\rtf1\\ansi Reunião \\i de\\i0  €5\\par Ofício\\par}")
            << QStringLiteral("Reunião de €5\nOfício");
        // A character that Windows-1252 cannot hold comes out as '?'.
        QTest::newRow("outside the code page")
            << QStringLiteral("{\\rtf1\\ansi a\u4E2D b\\par}") << QStringLiteral("a? b");
        QTest::newRow("blanks before the group")
            << QStringLiteral("\r\n {\\rtf1\\ansi x\\'e7\\par}") << QStringLiteral("xç");
    }
    void storedRtfToPlainText() {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(platform::richtext::storedToPlainText(stored), text);
    }

    // A stored value's text on one line, as the lists keep it: what
    // storedToPlainText() gives, simplified; cut after the characters asked
    // for, and told so; from stored bytes too (7-bit, UTF-8 or Windows-1252).
    void storedToPlainLine_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("cut");
        // The sample has leading blanks, an empty paragraph from two \par words, a \line and a
        // \tab, all of which fold into single spaces in the line.
        const QString rtf = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\\f0 "
            "  Reuni\\'e3o \\b com\\b0  a \\cf1 diretoria\\cf0\\par\\par Of\\'edcio\\line "
            "enviado\\tab hoje \\par}");
        // The whole line is 43 characters: "Reunião" 7, "com" 3, "a" 1, "diretoria" 9, "Ofício" 6,
        // "enviado" 7, "hoje" 4, together 37, plus six single spaces.
        QTest::newRow("whole") << rtf << 1000 << QStringLiteral("Reunião com a diretoria Ofício enviado hoje")
                               << false;
        // A limit equal to the length keeps everything and does not count as cut.
        QTest::newRow("exactly as long")
            << rtf << 43 << QStringLiteral("Reunião com a diretoria Ofício enviado hoje") << false;
        QTest::newRow("cut in a run") << rtf << 10 << QStringLiteral("Reunião co") << true;
        // A limit of 23 ends exactly after "diretoria"; more text follows, so it still counts as
        // cut.
        QTest::newRow("cut at a paragraph") << rtf << 23 << QStringLiteral("Reunião com a diretoria") << true;
        // A limit of 24 keeps the following space: the line is cut as it stands, with no trimming
        // after the cut.
        QTest::newRow("cut before a blank")
            << rtf << 24 << QStringLiteral("Reunião com a diretoria ") << true;
        QTest::newRow("plain text") << QStringLiteral("  texto \n\n simples\t{x}  ") << 100
                                    << QStringLiteral("texto simples {x}") << false;
        QTest::newRow("plain text cut")
            << QStringLiteral("texto simples") << 5 << QStringLiteral("texto") << true;
        // The emoji takes UTF-16 units 2 and 3, so a limit of 3 would split it; only "ab" is kept
        // and the line counts as cut.
        QTest::newRow("a character of two halves is not cut")
            << QStringLiteral("ab\U0001F600c") << 3 << QStringLiteral("ab") << true;
        // An empty value gives an empty line that is not cut.
        QTest::newRow("empty") << QString() << 10 << QString() << false;
        // A limit of 0 on non-empty text keeps nothing and counts as cut.
        QTest::newRow("nothing kept") << QStringLiteral("abc") << 0 << QString() << true;
    }
    void storedToPlainLine() {
        QFETCH(QString, stored);
        QFETCH(int, max);
        QFETCH(QString, line);
        QFETCH(bool, cut);
        // The flag starts at the opposite of the expected value, so a function that never writes
        // it fails the check.
        bool wasCut = !cut;
        QCOMPARE(platform::richtext::storedToPlainLine(stored, max, &wasCut), line);
        QCOMPARE(wasCut, cut);
        // The same from the bytes the database hands over.
        wasCut = !cut;
        // The same value as UTF-8 bytes must give the same line and the same flag.
        QCOMPARE(platform::richtext::storedBytesToPlainLine(stored.toUtf8(), max, &wasCut), line);
        QCOMPARE(wasCut, cut);
        // An uncut line must equal the whole simplified text.
        if (!cut) QCOMPARE(line, platform::richtext::storedToPlainText(stored).simplified());
    }
    // Against the whole text of larger documents: the line is its simplified
    // form, cut anywhere; Windows-1252 bytes read as such.
    void plainLineOfDocuments() {
        for (const char* name :
             {"richedit20.rtf", "wordpad.rtf", "libreoffice.rtf", "abiword.rtf", "pandoc.rtf"}) {
            const QByteArray data = fixture(QString::fromLatin1(name));
            const QString full = platform::richtext::toPlainText(data).simplified();
            QVERIFY(!full.isEmpty());
            // The limits cover one character, lengths in the middle, one short of the full text,
            // exactly the full text and beyond it.
            for (int max : {1, 17, 100, int(full.size()) - 1, int(full.size()), int(full.size()) + 5}) {
                bool cut = false;
                const QString line = platform::richtext::storedBytesToPlainLine(data, max, &cut);
                QCOMPARE(line, full.left(max));
                // The line counts as cut exactly when the limit is shorter than the full
                // simplified text.
                QCOMPARE(cut, max < full.size());
            }
        }
        bool cut = true;
        QCOMPARE(
            platform::richtext::storedBytesToPlainLine(QByteArray("{\\rtf1\\ansi S\xe3o Paulo}"), 100, &cut),
            QStringLiteral("São Paulo"));
        QVERIFY(!cut);
        // A value that is not RTF and is valid UTF-8 is decoded as UTF-8.
        QCOMPARE(platform::richtext::storedBytesToPlainLine(QByteArray("a\xc3\xa7\xc3\xa3o"), 100, &cut),
                 QStringLiteral("ação"));
    }

    void codePagesAndUnicode_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        // \ansicpg1251 changes the code page used for hex escapes, so these bytes give Cyrillic
        // letters.
        QTest::newRow("ansicpg1251") << QByteArray(
                                            "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
                                     << QStringLiteral("Привет");
        // Font f1 declares charset 238 and font f0 none, so the same byte f5 gives ő under f1 and
        // õ under f0.
        QTest::newRow("font charset")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1\\fcharset238 B;}}\\f1 \\'f5\\f0 \\'f5}")
            << QStringLiteral("őõ");
        QTest::newRow("uc2") << QByteArray("{\\rtf1\\uc2 a\\u233xyb}") << QStringLiteral("aéb");
        QTest::newRow("uc0") << QByteArray("{\\rtf1\\uc0 \\u233 b}") << QStringLiteral("éb");
        QTest::newRow("uc fallback escape")
            << QByteArray("{\\rtf1\\uc1 \\u8364\\'80 x}") << QStringLiteral("€ x");
        QTest::newRow("uc in group") << QByteArray("{\\rtf1 {\\uc3 \\u233?}x}") << QStringLiteral("éx");
        // \~ is a no-break space, \- an optional hyphen that is dropped, and \_ the non-breaking
        // hyphen U+2011.
        QTest::newRow("symbols") << QByteArray("{\\rtf1 a\\~b\\-c\\_d\\{\\}\\\\}")
                                 << QStringLiteral("a\u00a0bc\u2011d{}\\");
        QTest::newRow("raw 8-bit") << QByteArray("{\\rtf1\\ansi a\xe7\xe3o}") << QStringLiteral("ação");
        // A field's instruction is dropped and only its result text is kept.
        QTest::newRow("fields")
            << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt site}}}")
            << QStringLiteral("site");
        // Info, stylesheet, starred and picture groups are dropped. \bin3 takes the three bytes
        // "{}}" after its space as data, so those braces do not count as group marks and the next
        // '}' ends the picture.
        QTest::newRow("skipped")
            << QByteArray(
                   "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\*\\x y}{\\pict\\bin3 {}}}z}")
            << QStringLiteral("z");
        // Unknown control words are ignored together with their numeric parameters.
        QTest::newRow("unknown words") << QByteArray("{\\rtf1\\foo12 a\\bar b}") << QStringLiteral("ab");
        // A backslash before a line feed ends a paragraph like \par.
        QTest::newRow("backslash newline") << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a\nb");
        // \cell becomes a tab and \row a newline, so each table row is one line of tab-separated
        // cells.
        QTest::newRow("table") << QByteArray("{\\rtf1 a\\cell b\\cell\\row c}")
                               << QStringLiteral("a\tb\t\nc");
    }
    void codePagesAndUnicode() {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QCOMPARE(platform::richtext::toPlainText(data), text);
    }

    // Broken input is read as far as it goes, never crashing or hanging.
    // Malformed input: the reader keeps the text it can tell from the
    // markup, drops what it cannot, and its document survives a round trip.
    void malformedInput_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");  // what the reader must produce
        // The text of groups that are never closed is still kept: "a ", then "b".
        QTest::newRow("unbalanced open") << QByteArray("{\\rtf1 {\\b a {\\i b") << "a b";
        // Text after the document's closing brace is not part of it.
        QTest::newRow("unbalanced close") << QByteArray("{\\rtf1 a}}}} b") << "a";
        QTest::newRow("truncated word") << QByteArray("{\\rtf1 a\\b") << "a";
        // An escape cut after one hex digit keeps that digit as text.
        QTest::newRow("truncated escape") << QByteArray("{\\rtf1 a\\'e") << "ae";
        // An escape without hex digits keeps its letters as text.
        QTest::newRow("bad escape") << QByteArray("{\\rtf1 a\\'zz b}") << "azz b";
        QTest::newRow("huge numbers")
            << QByteArray(
                   "{\\rtf1\\fs999999999999999 \\f-99999999999\\u99999999999 \\uc99999 \\li-9999999999 x}")
            << "x";
        // \binN takes the next N bytes as binary data, even past the end.
        QTest::newRow("huge bin") << QByteArray("{\\rtf1 \\bin99999999999 abc}") << "";
        // A control word of 100000 letters is skipped as one word, and the text after it is kept.
        QTest::newRow("long word") << (QByteArray("{\\rtf1 \\") + QByteArray(100000, 'a') + " x}") << "x";
        // 200000 nested groups must still give their one letter.
        QTest::newRow("deep nesting")
            << (QByteArray("{\\rtf1 ") + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + "}")
            << "x";
        // The font table never closes: what follows is part of it.
        QTest::newRow("font table garbage")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0{\\f1{\\f2;}}}\\f0 x}") << "";
        QTest::newRow("colour table garbage")
            << QByteArray("{\\rtf1{\\colortbl\\red999;;\\blue-5}\\cf99 x\\cf2 y}") << "xy";
        QTest::newRow("only header") << QByteArray("{\\rtf") << "";
        // The length is given because the literal holds NUL bytes, which the reader drops; 12
        // bytes include both NULs.
        QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b\0}", 12) << "ab";
    }
    void malformedInput() {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        // The same text is expected from the direct conversion, from reading into a document and
        // from reading the writer's output of that document.
        QCOMPARE(platform::richtext::toPlainText(data), text);
        QTextDocument doc;
        QVERIFY(platform::richtext::read(data, &doc));
        QCOMPARE(doc.toPlainText(), text);
        QTextDocument again;
        QVERIFY(platform::richtext::read(platform::richtext::write(&doc), &again));
        QCOMPARE(again.toPlainText(), text);
    }
};

VELTRA_TEST_MAIN(TestRtf)
#include "tst_rtf.moc"
