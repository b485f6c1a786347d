/*
 * Converts between the stored rich-text form (RTF) and Qt text documents, and derives plain text
 * and capped one-line previews from it. Reading runs the Parser over bytes and lets a Sink receive
 * each text run, paragraph end and document end: DocumentSink builds blocks in a QTextDocument,
 * TextSink gathers plain text with one newline between paragraphs, and LineSink folds everything
 * onto one line up to a limit. Writing goes the other way: Writer first collects the font and
 * colour tables from every block and fragment, then writes each block, emitting character control
 * words only where a property differs from the last one written. Stored strings are turned into
 * bytes by storedBytes before parsing, and isRtf decides whether a stored value is RTF or plain
 * text.
 */
#include "platform/richtext/RichText.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/richtext/RtfParser.h"
#include "platform/text/Codepage.h"

namespace platform::richtext {

namespace {

// RTF measures in twips; the document in pixels at 96 per inch.
constexpr double kTwipsPerPixel = 15.0;

// Skips leading spaces, tabs, CR and LF, then needs the five bytes "{\rtf"; for example
// "\r\n{\rtf1" passes and "{\rt" fails.
bool startsWithRtf(const char* p, qsizetype n) {
    qsizetype i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
    // The length test comes first so that memcmp never reads past the end of the data.
    return n - i >= 5 && std::memcmp(p + i, "{\\rtf", 5) == 0;
}

// Each paragraph goes into the document whole when its end gives its
// properties: one block inserted with its formats, then its runs. A document
// of many short paragraphs then costs one insertion per paragraph.
class DocumentSink : public Sink {
public:
    // Writing a whole document: the cursor starts in the single empty block of the cleared
    // document, which first_ lets the first paragraph reuse.
    DocumentSink(const Parser& parser, QTextDocument* doc) : parser_(parser), cursor_(doc) {}
    // Writing from a cursor on: the text goes in at its position, its block
    // taking the first paragraph; every character also gets `extra`.
    DocumentSink(const Parser& parser, const QTextCursor& at, const QTextCharFormat& extra)
        : parser_(parser), cursor_(at), extra_(extra) {}

    // Runs wait in runs_ because the block format is only known at the paragraph end; the
    // character format is resolved now, while these properties still apply.
    void text(const QString& run, const CharProps& props) override {
        runs_.append(Run{run, charFormat(props)});
    }

    // Three cases: a paragraph with text, an empty first paragraph that reuses the existing block,
    // and a later empty paragraph that gets a new block.
    void paragraphEnd(const ParProps& props, const CharProps& chr) override {
        const QTextBlockFormat& block = blockFormat(props);
        if (!runs_.isEmpty()) {
            putParagraph(block);
        } else if (first_) {
            // An empty paragraph shows (and types) in the properties at its end.
            cursor_.setBlockCharFormat(charFormat(chr));
            // Reusing the existing block rather than inserting one keeps the document from
            // starting with an extra empty paragraph.
            cursor_.setBlockFormat(block);
        } else {
            cursor_.insertBlock(block, charFormat(chr));
        }
        first_ = false;
    }

    // With first_ still set, even an empty document gets the block format of its trailing
    // properties.
    void documentEnd(const ParProps& props) override {
        // Text after the last paragraph end, or a document without any.
        if (!runs_.isEmpty() || first_) putParagraph(blockFormat(props));
    }

private:
    struct Run {
        QString text;
        QTextCharFormat format;
    };

    // The first paragraph takes over the cursor's block, so when inserting at a cursor that
    // block's format is replaced by the first paragraph's.
    void putParagraph(const QTextBlockFormat& block) {
        if (first_)
            cursor_.setBlockFormat(block);
        else
            cursor_.insertBlock(block);  // the block's own character format follows the text before it
        for (const Run& r : std::as_const(runs_)) cursor_.insertText(r.text, r.format);
        runs_.resize(0);
    }

    // Formats are cached by the raw bytes of the properties, so repeated runs with the same
    // properties build their format once; font -1 falls back to the parser's default font.
    QTextCharFormat charFormat(const CharProps& p) {
        auto it = cache_.constFind(key(p));
        if (it != cache_.constEnd()) return *it;
        QTextCharFormat f;
        const FontEntry* font = parser_.font(p.font < 0 ? parser_.defaultFont() : p.font);
        // Symbol-encoded text has been turned into its characters; the symbol
        // font itself would show them wrongly.
        if (font && !font->name.isEmpty() && font->charset != 2) f.setFontFamilies(QStringList{font->name});
        // Sizes come in half-points: 24 gives a 12-point font.
        f.setFontPointSize(p.halfPoints / 2.0);
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.italic);
        f.setFontUnderline(p.underline);
        f.setFontStrikeOut(p.strike);
        const auto& colors = parser_.colors();
        // Index 0 and entries marked automatic leave the foreground unset, so the document's
        // default colour applies; out-of-range indices are ignored the same way.
        if (p.color > 0 && p.color < colors.size() && !colors[p.color].automatic)
            f.setForeground(colors[p.color].color);
        if (p.highlight > 0 && p.highlight < colors.size() && !colors[p.highlight].automatic)
            f.setBackground(colors[p.highlight].color);
        // Merged last, so the extra properties override those from the text; caching the merged
        // result holds because extra_ never changes within one sink.
        if (!extra_.isEmpty()) f.merge(extra_);
        cache_.insert(key(p), f);
        return f;
    }

    // Compares exactly the fields makeBlockFormat reads, so a reused format equals the one that
    // would be built.
    static bool sameParagraph(const ParProps& a, const ParProps& b) {
        return a.align == b.align && a.leftIndent == b.leftIndent && a.rightIndent == b.rightIndent &&
               a.firstIndent == b.firstIndent && a.spaceBefore == b.spaceBefore &&
               a.spaceAfter == b.spaceAfter;
    }

    // Paragraphs mostly repeat the properties of the one before.
    const QTextBlockFormat& blockFormat(const ParProps& p) {
        // Returns a reference to lastBlock_, which the next call with different properties
        // overwrites; callers use it before calling again.
        if (!haveBlock_ || !sameParagraph(p, lastPar_)) {
            lastPar_ = p;
            lastBlock_ = makeBlockFormat(p);
            haveBlock_ = true;
        }
        return lastBlock_;
    }

    // Any alignment other than centre, right or justify becomes left. Indents and spacing convert
    // twips to pixels, 720 twips giving 48 px, and zero values leave the property unset.
    static QTextBlockFormat makeBlockFormat(const ParProps& p) {
        QTextBlockFormat f;
        switch (p.align) {
            case Align::Center:
                f.setAlignment(Qt::AlignHCenter);
                break;
            case Align::Right:
                f.setAlignment(Qt::AlignRight);
                break;
            case Align::Justify:
                f.setAlignment(Qt::AlignJustify);
                break;
            default:
                f.setAlignment(Qt::AlignLeft);
                break;
        }
        if (p.leftIndent) f.setLeftMargin(p.leftIndent / kTwipsPerPixel);
        if (p.rightIndent) f.setRightMargin(p.rightIndent / kTwipsPerPixel);
        if (p.firstIndent) f.setTextIndent(p.firstIndent / kTwipsPerPixel);
        if (p.spaceBefore) f.setTopMargin(p.spaceBefore / kTwipsPerPixel);
        if (p.spaceAfter) f.setBottomMargin(p.spaceAfter / kTwipsPerPixel);
        return f;
    }

    // The four flags share one byte, bold, italic, underline and strike in bits 0 to 3; the other
    // fields go in as their raw bytes.
    static QByteArray key(const CharProps& p) {
        QByteArray k;
        k.reserve(32);
        k.append(reinterpret_cast<const char*>(&p.font), sizeof p.font);
        k.append(reinterpret_cast<const char*>(&p.halfPoints), sizeof p.halfPoints);
        k.append(char(p.bold | p.italic << 1 | p.underline << 2 | p.strike << 3));
        k.append(reinterpret_cast<const char*>(&p.color), sizeof p.color);
        k.append(reinterpret_cast<const char*>(&p.highlight), sizeof p.highlight);
        return k;
    }

    const Parser& parser_;
    QTextCursor cursor_;
    QTextCharFormat extra_;
    bool first_ = true;  // the document's first block is still to be filled
    QList<Run> runs_;    // the paragraph being read
    // lastPar_ and lastBlock_ are meaningful only once haveBlock_ is set.
    ParProps lastPar_;
    QTextBlockFormat lastBlock_;
    bool haveBlock_ = false;
    QHash<QByteArray, QTextCharFormat> cache_;
};

// A paragraph end sets pending_ and its newline is written only before the next text or paragraph
// end, so the last paragraph adds none: "a\par\par b\par" gives "a", two newlines, "b".
class TextSink : public Sink {
public:
    void text(const QString& run, const CharProps&) override {
        if (pending_) {
            out.append(QLatin1Char('\n'));
            pending_ = false;
        }
        // Runs without a line separator are appended as they are; otherwise each U+2028 becomes a
        // newline.
        if (!run.contains(QChar(0x2028))) {
            out.append(run);
            return;
        }
        // Only the part just appended is scanned, starting at its old length.
        const qsizetype at = out.size();
        out.append(run);
        for (qsizetype i = at; i < out.size(); ++i)
            if (out.at(i) == QChar(0x2028)) out[i] = QLatin1Char('\n');
    }
    void paragraphEnd(const ParProps&, const CharProps&) override {
        if (pending_) out.append(QLatin1Char('\n'));
        pending_ = true;
    }
    void documentEnd(const ParProps&) override {}
    QString out;

private:
    bool pending_ = false;
};

// ------------------------------------------------------------------ writer

struct WriterState {
    int font = -1;
    int halfPoints = -1;
    int bold = -1, italic = -1, underline = -1, strike = -1;
    int color = -1;
    int highlight = -1;
};

class Writer {
public:
    explicit Writer(const QTextDocument* doc) : doc_(doc) {}

    // The tables are collected first because the header that lists them precedes the body; the
    // reserve is an estimate of twice the character count plus room for the header.
    QByteArray run() {
        collectTables();
        out_.reserve(doc_->characterCount() * 2 + 512);
        // The 1252 code page matches the encoding appendEscaped uses, and \deff0 names font 0, the
        // document's default font that collectTables adds first.
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1046{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            out_ += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            appendEscaped(fonts_[i], false);
            out_ += ";}";
        }
        out_ += "}\r\n";
        if (!colors_.isEmpty()) {
            // The leading empty entry is the automatic colour at index 0, matching addColor, which
            // numbers stored colours from 1.
            out_ += "{\\colortbl ;";
            for (const QColor& c : colors_)
                out_ += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
                        "\\blue" + QByteArray::number(c.blue()) + ";";
            out_ += "}\r\n";
        }
        out_ += "\\viewkind4\\uc1 ";
        for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
            writeParagraph(b.blockFormat());
            bool any = false;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                // Empty fragments write nothing, so they change no character state either.
                if (!frag.isValid() || frag.text().isEmpty()) continue;
                writeChar(frag.charFormat());
                appendEscaped(frag.text(), true);
                any = true;
            }
            // An empty block writes its own character format, so an empty paragraph keeps its font
            // and size; DocumentSink reads this back through the properties at the paragraph end.
            if (!any) writeChar(b.charFormat());
            // Every block, the last included, ends with \par; TextSink's delayed newline keeps
            // this from adding a trailing line break on reading.
            word("par");
            out_ += "\r\n";
        }
        out_ += "}\r\n";
        return out_;
    }

private:
    QString familyOf(const QTextCharFormat& f) const {
        const QStringList fams = f.fontFamilies().toStringList();
        if (!fams.isEmpty() && !fams.first().isEmpty()) return fams.first();
        return doc_->defaultFont().family();
    }
    // Falls back from the format's size to the default font's point size (which is not positive
    // for a font sized in pixels) and then to 12.
    double pointsOf(const QTextCharFormat& f) const {
        double pt = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0;
        if (pt <= 0) pt = doc_->defaultFont().pointSizeF();
        if (pt <= 0) pt = 12;
        return pt;
    }
    void addFont(const QString& fam) {
        if (!fontIndex_.contains(fam)) {
            fontIndex_.insert(fam, int(fonts_.size()));
            fonts_.append(fam);
        }
    }
    void addColor(const QColor& c) {
        const QRgb key = c.rgb();
        if (!colorIndex_.contains(key)) {
            colors_.append(c);
            // The index is the list size after the append, so the first colour gets 1.
            colorIndex_.insert(key, int(colors_.size()));  // index 0 is the automatic colour
        }
    }
    // Block character formats are visited too because writeChar uses them for empty blocks; a
    // colour missing from the table would be written as 0, the automatic colour.
    void collectTables() {
        addFont(doc_->defaultFont().family());
        for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
            auto visit = [this](const QTextCharFormat& f) {
                addFont(familyOf(f));
                if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                    addColor(f.foreground().color());
                if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
                    addColor(f.background().color());
            };
            visit(b.charFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().isValid()) visit(it.fragment().charFormat());
        }
    }

    // INT_MIN means no parameter. needDelimiter_ makes the next literal character start with a
    // space, which RTF needs to end the control word.
    void word(const char* w, int param = INT_MIN) {
        out_ += '\\';
        out_ += w;
        if (param != INT_MIN) out_ += QByteArray::number(param);
        needDelimiter_ = true;
    }

    void writeParagraph(const QTextBlockFormat& f) {
        word("pard");
        // Only the horizontal bits count; left alignment writes nothing because \pard already
        // resets to left.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            word("qc");
        else if (a & Qt::AlignRight)
            word("qr");
        else if (a & Qt::AlignJustify)
            word("qj");
        // Pixels back to twips, rounded: 48 px gives 720.
        auto twips = [](double px) { return int(std::lround(px * kTwipsPerPixel)); };
        if (f.leftMargin() != 0) word("li", twips(f.leftMargin()));
        if (f.rightMargin() != 0) word("ri", twips(f.rightMargin()));
        if (f.textIndent() != 0) word("fi", twips(f.textIndent()));
        if (f.topMargin() != 0) word("sb", twips(f.topMargin()));
        if (f.bottomMargin() != 0) word("sa", twips(f.bottomMargin()));
    }

    // Character state carries across paragraphs, since \pard resets only paragraph properties, so
    // a property is written only when it differs from state_.
    void writeChar(const QTextCharFormat& f) {
        auto flag = [this](int& cur, bool want, const char* onWord, const char* offWord) {
            if (cur == int(want)) return;
            cur = int(want);
            word(want ? onWord : offWord);
        };
        int color = 0;
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            color = colorIndex_.value(f.foreground().color().rgb(), 0);
        int highlight = 0;
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            highlight = colorIndex_.value(f.background().color().rgb(), 0);
        if (state_.color != color) {
            state_.color = color;
            word("cf", color);
        }
        if (state_.highlight != highlight) {
            state_.highlight = highlight;
            word("highlight", highlight);
        }
        // Any weight from DemiBold up is written as bold.
        flag(state_.bold, f.fontWeight() >= QFont::DemiBold, "b", "b0");
        flag(state_.italic, f.fontItalic(), "i", "i0");
        flag(state_.underline, f.fontUnderline(), "ul", "ulnone");
        flag(state_.strike, f.fontStrikeOut(), "strike", "strike0");
        const int font = fontIndex_.value(familyOf(f), 0);
        if (state_.font != font) {
            state_.font = font;
            word("f", font);
        }
        // Points to rounded half-points, at least 1: 10.5 pt gives 21.
        const int hp = std::max(1, int(std::lround(pointsOf(f) * 2)));
        if (state_.halfPoints != hp) {
            state_.halfPoints = hp;
            word("fs", hp);
        }
    }

    // body is true for text, where breaks and tabs become control words, and false for font names.
    void appendEscaped(const QString& text, bool body) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            const char16_t u = ch.unicode();
            // A newline or either Unicode separator inside a block becomes \line; paragraphs end
            // only with \par.
            if (body && (u == 0x2028 || u == 0x2029 || u == '\n')) {
                word("line");
                continue;
            }
            if (body && u == '\t') {
                word("tab");
                continue;
            }
            if (u < 0x20 || u == 0xFFFC) continue;  // control characters, embedded objects
            if (u < 0x80) {
                // The delimiter space is only needed before plain characters; the escapes below
                // start with a backslash, which ends a control word by itself.
                if (needDelimiter_) out_ += ' ';
                needDelimiter_ = false;
                if (u == '\\' || u == '{' || u == '}') out_ += '\\';
                out_ += char(u);
                continue;
            }
            // A character found in code page 1252 is written as \' and its byte in two lowercase
            // hex digits, e.g. byte 0xE9 as \'e9.
            const int b = platform::text::encodeChar(ch, 1252);
            if (b >= 0) {
                static const char hex[] = "0123456789abcdef";
                out_ += "\\'";
                out_ += hex[b >> 4];
                out_ += hex[b & 15];
                needDelimiter_ = false;
            } else {
                // The fallback is written as an escape: some readers take a
                // literal fallback character as the start of a word to drop.
                out_ += "\\u" + QByteArray::number(int(short(u))) + "\\'3f";
                needDelimiter_ = false;
            }
        }
    }

    const QTextDocument* doc_;
    QByteArray out_;
    QStringList fonts_;
    QHash<QString, int> fontIndex_;
    QList<QColor> colors_;
    QHash<QRgb, int> colorIndex_;
    WriterState state_;
    bool needDelimiter_ = false;
};

}  // namespace

// Byte form: only ASCII whitespace may precede the opening "{\rtf".
bool isRtf(const QByteArray& data) {
    return startsWithRtf(data.constData(), data.size());
}

// String form: any Unicode space may precede the marker; a string too short gives a shorter view,
// which never compares equal.
bool isRtf(const QString& stored) {
    qsizetype i = 0;
    while (i < stored.size() && stored.at(i).isSpace()) ++i;
    return QStringView(stored).mid(i, 5) == QLatin1String("{\\rtf");
}

// Returns false and leaves the document untouched when the data is not RTF. Undo is switched off
// while loading so the load is no undoable step, and its previous setting is restored afterwards.
bool read(const QByteArray& data, QTextDocument* doc) {
    if (!isRtf(data)) return false;
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    Parser parser;
    {
        // One change for the document's users: emptied and filled at once.
        QTextCursor batch(doc);
        batch.beginEditBlock();
        doc->clear();
        DocumentSink sink(parser, doc);
        parser.parse(data, sink);
        batch.endEditBlock();
    }
    doc->setUndoRedoEnabled(undo);
    return true;
}

namespace {
// The bytes of a stored RTF text: the editors write 7-bit RTF, where each
// character is its own byte; anything beyond is taken as the Windows page
// it came from.
QByteArray storedBytes(const QString& stored) {
    // ORing every UTF-16 unit gives a value below 0x80 only if all are ASCII, in which case
    // Latin-1 yields each character's own byte.
    const ushort* p = stored.utf16();
    ushort high = 0;
    for (qsizetype i = 0, n = stored.size(); i < n; ++i) high |= p[i];
    return high < 0x80 ? stored.toLatin1() : platform::text::encode(stored, 1252);
}
}  // namespace

// Plain text goes in as it is, with the extra format. For RTF the sink writes through its own copy
// of the cursor, so the given cursor is then moved to the document's end.
void insertStored(const QString& stored, QTextCursor& at, const QTextCharFormat& extra) {
    if (!isRtf(stored)) {
        at.insertText(stored, extra);
        return;
    }
    Parser parser;
    DocumentSink sink(parser, at, extra);
    parser.parse(storedBytes(stored), sink);
    at.movePosition(QTextCursor::End);
}

// read's result is not needed here because isRtf has already been checked.
void loadStored(const QString& stored, QTextDocument* doc) {
    if (isRtf(stored)) {
        read(storedBytes(stored), doc);
        return;
    }
    doc->setPlainText(stored);
}

QByteArray write(const QTextDocument* doc) {
    return Writer(doc).run();
}

void setEditorDefaults(QTextDocument* doc) {
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
}

// Every byte the Writer emits is below 0x80, so Latin-1 maps each to one character and storedBytes
// gets the same bytes back.
QString toStored(const QTextDocument* doc) {
    return QString::fromLatin1(write(doc));
}

// Gives an empty string when the parser reports failure.
QString toPlainText(const QByteArray& data) {
    Parser parser;
    TextSink sink;
    if (!parser.parse(data, sink)) return QString();
    // Lists keep many of these: without the room the appends left.
    sink.out.squeeze();
    return sink.out;
}

QString storedToPlainText(const QString& stored) {
    if (!isRtf(stored)) return stored;
    return toPlainText(storedBytes(stored));
}

namespace {

// Collects text on one line, blanks folded as QString::simplified() folds
// them, up to one character past the limit.
class LineSink : public Sink {
public:
    // A negative limit counts as 0; the reserve is capped at 256 so large limits allocate only as
    // text arrives.
    explicit LineSink(qsizetype maxChars) : max_(std::max<qsizetype>(0, maxChars)) {
        out.reserve(max_ < 256 ? max_ + 1 : 256);
    }
    void add(QStringView run) {
        for (QChar c : run) {
            // Stops one character past the limit, which makes full() true so the parser can stop
            // early and take() can report the cut.
            if (out.size() > max_) return;
            if (c.isSpace()) {
                // A blank counts only after some text and its space is written only before the
                // next non-blank, so leading and trailing blanks vanish: "  a \n b " gives "a b".
                blank_ = !out.isEmpty();
                continue;
            }
            if (blank_) {
                out.append(QLatin1Char(' '));
                blank_ = false;
                if (out.size() > max_) return;
            }
            out.append(c);
        }
    }
    void text(const QString& run, const CharProps&) override { add(run); }
    // A paragraph end folds like a blank, so paragraphs are joined by one space.
    void paragraphEnd(const ParProps&, const CharProps&) override { blank_ = !out.isEmpty(); }
    void documentEnd(const ParProps&) override {}
    bool full() const override { return out.size() > max_; }
    // The line within the limit; whether the text went on.
    QString take(bool* cut) {
        const bool over = out.size() > max_;
        if (over) out.truncate(max_);
        // A character cut in half is left out whole.
        if (over && !out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
        if (cut) *cut = over;
        out.squeeze();
        return std::move(out);
    }
    QString out;

private:
    qsizetype max_;
    bool blank_ = false;
};

// The parser's result is not checked, so malformed data still yields whatever text was read.
QString lineOfRtf(const QByteArray& data, qsizetype maxChars, bool* cut) {
    Parser parser;
    LineSink sink(maxChars);
    parser.parse(data, sink);
    return sink.take(cut);
}

QString lineOfPlain(QStringView text, qsizetype maxChars, bool* cut) {
    LineSink sink(maxChars);
    sink.add(text);
    return sink.take(cut);
}

// Checks eight bytes at a time against a mask with every high bit set, then the remaining bytes
// one by one; memcpy reads the word without needing alignment.
bool sevenBit(const QByteArray& data) {
    const char* p = data.constData();
    const char* const end = p + data.size();
    // Eight bytes at a time: none has its high bit.
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

}  // namespace

// Plain stored text is folded directly; RTF first becomes bytes through storedBytes.
QString storedToPlainLine(const QString& stored, qsizetype maxChars, bool* cut) {
    if (!isRtf(stored)) return lineOfPlain(stored, maxChars, cut);
    return lineOfRtf(storedBytes(stored), maxChars, cut);
}

// Seven-bit bytes read as Latin-1 unchanged, so they skip decoding; any other bytes are decoded as
// UTF-8 or ANSI and then handled as a stored string.
QString storedBytesToPlainLine(const QByteArray& stored, qsizetype maxChars, bool* cut) {
    if (sevenBit(stored))
        return isRtf(stored) ? lineOfRtf(stored, maxChars, cut)
                             : lineOfPlain(QString::fromLatin1(stored), maxChars, cut);
    const QString text = platform::text::decodeUtf8OrAnsi(stored);
    return storedToPlainLine(text, maxChars, cut);
}

}  // namespace platform::richtext
