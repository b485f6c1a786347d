#include "platform/richtext/RtfParser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/text/Codepage.h"

namespace platform::richtext {

// Maps an \fcharset number to a code page; 0 means none is known, and Reader::codepage then falls
// back to the document's code page, as it does for charset 1.
int codepageOfCharset(int charset) {
    switch (charset) {
        case 0:
            return 1252;
        case 1:
            return 0;  // default charset: the document's code page
        case 2:
            return 42;  // symbol
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return 0;
    }
}

// Linear search; the first entry with that number wins, and fontEntry never adds a second one for
// the same number.
const FontEntry* Parser::font(int number) const {
    for (const FontEntry& f : fonts_)
        if (f.number == number) return &f;
    return nullptr;
}

namespace {

// What the text of the current group feeds: the document, the font table, the colour table, or
// nothing.
enum class Dest : unsigned char { Normal, FontTable, ColorTable, Skip };

struct State {
    CharProps chr;
    ParProps par;
    Dest dest = Dest::Normal;
    int uc = 1;
};

// Destinations whose content is not document text.
bool isSkippedDestination(const char* w, size_t n) {
    // Compared by length and bytes because the word is not NUL-terminated: it points into the
    // input.
    static constexpr std::string_view words[] = {
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "fldinst",
        "xe",
        "tc",
        "txe",
        "rxe",
        "template",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "xmlnstbl",
        "fchars",
        "lchars",
        "pgdsctbl",
        "filetbl",
        "nonshppict",
        "shp",
        "do",
        "bkmkstart",
        "bkmkend",
        "annotation",
        "atnid",
        "atnauthor",
        "generator",
        "mmathPr",
        "userprops",
        "docvar",
        "ftnsep",
        "ftnsepc",
        "aftnsep",
        "aftnsepc",
        "pnseclvl",
        "pn",
        "private",
        "blipuid",
        "leveltext",
        "levelnumbers",
        "objdata",
        "formfield",
        "datafield",
        "wgrffmtfilter",
        "pgptbl",
        "protusertbl",
        "passwordhash",
    };
    for (std::string_view word : words)
        if (word.size() == n && std::memcmp(word.data(), w, n) == 0) return true;
    return false;
}

}  // namespace

// One pass over one data buffer; it writes into the Parser it was given (tables, default font,
// code page).
class Reader {
public:
    Reader(Parser& parser, Sink& sink, const QByteArray& data)
        : parser_(parser), sink_(sink), p_(data.constData()), end_(data.constData() + data.size()) {}

    bool run();

private:
    // Text assembly -------------------------------------------------------
    int codepage() const {
        // The character's font, or the \deff font when none was set; its \cpg wins over its
        // \fcharset, and when neither names a code page the document's \ansicpg is used. Example:
        // a font with \fcharset204 and no \cpg gives 1251.
        const FontEntry* f = parser_.font(cur_.chr.font < 0 ? parser_.defaultFont_ : cur_.chr.font);
        if (f) {
            if (f->codepage > 0) return f->codepage;
            int cp = codepageOfCharset(f->charset);
            if (cp > 0) return cp;
        }
        return parser_.ansiCodepage_;
    }
    // Each run handed to the sink has one set of properties: a change flushes what has gathered
    // before the new text joins.
    void syncRun() {
        if (!run_.isEmpty() && runProps_ != cur_.chr) flushRun();
        runProps_ = cur_.chr;
    }
    // The buffers keep their capacity across runs: a document has many short ones.
    void flushBytes() {
        if (bytes_.isEmpty()) return;
        // For code page 42 (the symbol charset) byte 0xB7 becomes U+2022 and the other bytes are
        // read as 1252.
        if (bytesCp_ == 42) {
            for (char c : bytes_) {
                auto b = static_cast<unsigned char>(c);
                run_.append(b == 0xB7 ? QChar(0x2022) : platform::text::decodeByte(b, 1252));
            }
        } else if (bytesCp_ == 1252) {
            for (char c : bytes_)
                run_.append(platform::text::decodeByte(static_cast<unsigned char>(c), 1252));
        } else {
            run_.append(platform::text::decode(bytes_, bytesCp_));
        }
        bytes_.resize(0);
    }
    void flushRun() {
        flushBytes();
        if (!run_.isEmpty()) {
            sink_.text(run_, runProps_);
            run_.resize(0);
            // Checked after every run, so the loop in run() stops before the next token.
            stop_ = sink_.full();
        }
    }
    // Bytes from \'hh and 8-bit characters; within a font table they become part of the font name,
    // kept raw until commitFontName decodes it.
    void addByte(unsigned char b) {
        if (b < 0x20) return;  // control characters are not text
        if (cur_.dest == Dest::FontTable) {
            fontName_.append(char(b));
            return;
        }
        if (cur_.dest != Dest::Normal) return;
        syncRun();
        int cp = codepage();
        // One batch of bytes is decoded with one code page: a switch to a font with another code
        // page flushes the bytes gathered so far first.
        if (!bytes_.isEmpty() && cp != bytesCp_) flushBytes();
        bytesCp_ = cp;
        bytes_.append(char(b));
    }
    void addChar(QChar c) {
        if (cur_.dest != Dest::Normal) return;
        // Control characters and object marks are not text; a tab is.
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0xFFFC) return;
        syncRun();
        flushBytes();
        run_.append(c);
    }
    // Paragraph marks outside the document text (font table, skipped groups) are dropped.
    void paragraphEnd() {
        if (cur_.dest != Dest::Normal) return;
        flushRun();
        sink_.paragraphEnd(cur_.par, cur_.chr);
        stop_ = sink_.full();
    }

    // Tables ----------------------------------------------------------------
    FontEntry& fontEntry(int number) {
        // Finds or appends the entry for a \f number, so an \fcharset or \cpg that comes before
        // the name still has an entry to fill.
        for (FontEntry& f : parser_.fonts_)
            if (f.number == number) return f;
        parser_.fonts_.append(FontEntry{number, QString(), 0, 0});
        return parser_.fonts_.last();
    }
    // The name gathered since the last \f, ';' or group close goes to the current font; with no \f
    // yet it is dropped, and an empty name leaves an earlier one in place.
    void commitFontName() {
        if (fontCurrent_ < 0) {
            fontName_.clear();
            return;
        }
        QString name = platform::text::decode(fontName_, 1252).trimmed();
        if (!name.isEmpty()) fontEntry(fontCurrent_).name = name;
        fontName_.clear();
    }
    // One colour table entry per ';'. An entry with none of \red, \green, \blue stays automatic:
    // in "{\colortbl;\red255\green0\blue0;}" entry 0 is automatic and entry 1 is (255, 0, 0),
    // which \cf1 then names.
    void commitColor() {
        ColorEntry e;
        if (colorSet_) {
            e.automatic = false;
            e.color = QColor(red_, green_, blue_);
        }
        parser_.colors_.append(e);
        colorSet_ = false;
        red_ = green_ = blue_ = 0;
    }

    // Tokens ------------------------------------------------------------------
    void openGroup() {
        if (skipChars_ > 0) skipChars_ = 0;
        // Beyond kMaxDepth groups nothing is pushed; overflow_ counts them so their closing braces
        // are matched without popping.
        if (stack_.size() >= size_t(Parser::kMaxDepth)) {
            ++overflow_;
            return;
        }
        stack_.push_back(cur_);
    }
    // False when the document's outermost group has closed.
    bool closeGroup() {
        if (skipChars_ > 0) skipChars_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return true;
        }
        // A font name left without a ';' ends with its group.
        if (cur_.dest == Dest::FontTable) commitFontName();
        if (stack_.empty()) return false;
        // The document's first '{' pushed the state in force before it, so one entry left means
        // the document group itself is closing; its paragraph properties are kept for documentEnd.
        if (stack_.size() == 1) {
            finalPar_ = cur_.par;
            haveFinal_ = true;
            return false;
        }
        cur_ = stack_.back();
        stack_.pop_back();
        return true;
    }
    void controlWord(const char* w, size_t n, bool hasParam, int param);
    void controlSymbol(char c);
    int readNumber(bool* has);

    Parser& parser_;
    Sink& sink_;
    bool stop_ = false;  // the sink is full
    const char* p_;
    const char* end_;
    std::vector<State> stack_;
    State cur_;
    // Groups opened beyond kMaxDepth that are still open.
    int overflow_ = 0;
    int skipChars_ = 0;
    QString run_;
    CharProps runProps_;
    // Bytes awaiting decoding, all in code page bytesCp_.
    QByteArray bytes_;
    int bytesCp_ = 1252;
    QByteArray fontName_;
    // The \f number being defined in the font table, -1 before the first.
    int fontCurrent_ = -1;
    bool colorSet_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;
    // Paragraph properties in force when the document group closed.
    ParProps finalPar_;
    bool haveFinal_ = false;
};

// Reads an optional '-' and digits after a control word. Only the first ten digits count; the rest
// are consumed, and the result is clamped to int: "\fs99999999999" gives 9999999999 and then
// INT_MAX. With no digit nothing is consumed, not even a '-', and *has is false.
int Reader::readNumber(bool* has) {
    const char* start = p_;
    bool neg = false;
    if (p_ < end_ && *p_ == '-') {
        neg = true;
        ++p_;
    }
    long long v = 0;
    int digits = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
        if (digits < 10) v = v * 10 + (*p_ - '0');
        ++digits;
        ++p_;
    }
    if (digits == 0) {
        p_ = start;
        *has = false;
        return 0;
    }
    *has = true;
    if (neg) v = -v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

bool Reader::run() {
    const char* q = p_;
    while (q < end_ && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) ++q;
    // Leading blanks are allowed; anything not starting "{\rtf" is refused before any sink call.
    if (end_ - q < 5 || std::memcmp(q, "{\\rtf", 5) != 0) return false;
    p_ = q;
    bool open = true;
    while (p_ < end_ && open) {
        // A full sink ends the reading at once, with no documentEnd.
        if (stop_) return true;
        const char c = *p_;
        if (c == '{') {
            ++p_;
            openGroup();
        } else if (c == '}') {
            ++p_;
            open = closeGroup();
        } else if (c == '\\') {
            ++p_;
            if (p_ >= end_) break;
            const char d = *p_;
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                const char* w = p_;
                // At most 32 letters are kept as the word.
                while (p_ < end_ && p_ - w < 32 && ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z')))
                    ++p_;
                // Longer words are not RTF; their excess letters are dropped.
                const size_t n = size_t(p_ - w);
                while (p_ < end_ && ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z'))) ++p_;
                bool has = false;
                int param = readNumber(&has);
                // One space after a control word delimits it and is not text.
                if (p_ < end_ && *p_ == ' ') ++p_;
                // \bin is never skipped as fallback text: its length must still be applied so its
                // data is passed over.
                if (skipChars_ > 0 && !(n == 3 && std::memcmp(w, "bin", 3) == 0)) {
                    --skipChars_;
                    continue;
                }
                controlWord(w, n, has, param);
            } else {
                ++p_;
                // Escaped braces, backslashes and \' are left for the steps below, which count
                // each as one skipped character; \' consumes its two hex digits first.
                if (skipChars_ > 0 && d != '{' && d != '}' && d != '\\' && d != '\'') {
                    --skipChars_;
                    continue;
                }
                if (d == '\'') {
                    // \'hh: one byte in the current code page.
                    auto hex = [](char h) -> int {
                        if (h >= '0' && h <= '9') return h - '0';
                        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                        return -1;
                    };
                    int hi = p_ < end_ ? hex(p_[0]) : -1;
                    int lo = p_ + 1 < end_ ? hex(p_[1]) : -1;
                    // A \' without two hex digits is dropped and the scan goes on after the quote.
                    if (hi < 0 || lo < 0) continue;
                    p_ += 2;
                    if (skipChars_ > 0) {
                        --skipChars_;
                        continue;
                    }
                    addByte(static_cast<unsigned char>(hi * 16 + lo));
                } else {
                    if (skipChars_ > 0) {
                        --skipChars_;
                        continue;
                    }
                    controlSymbol(d);
                }
            }
        } else if (c == '\r' || c == '\n') {
            // Bare line breaks in RTF are not text.
            ++p_;
        } else {
            ++p_;
            if (skipChars_ > 0) {
                --skipChars_;
                continue;
            }
            const auto b = static_cast<unsigned char>(c);
            if (cur_.dest == Dest::Normal) {
                if (b == '\t') {
                    addChar(QLatin1Char('\t'));
                } else if (b >= 0x20 && b < 0x80) {
                    syncRun();
                    flushBytes();
                    // A stretch of plain text goes in at once.
                    const char* s = p_ - 1;
                    while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x20 &&
                           static_cast<unsigned char>(*p_) < 0x80 && *p_ != '\\' && *p_ != '{' && *p_ != '}')
                        ++p_;
                    run_.append(QLatin1String(s, p_ - s));
                } else if (b >= 0x80) {
                    addByte(b);
                }
            } else if (cur_.dest == Dest::FontTable) {
                // In the font table ';' ends a font's name.
                if (c == ';')
                    commitFontName();
                else if (b >= 0x20)
                    fontName_.append(c);
            } else if (cur_.dest == Dest::ColorTable) {
                if (c == ';') commitColor();
            }
        }
    }
    // Reached at the end of the data or after the outermost group closes; truncated data still
    // gets its text and a documentEnd.
    flushRun();
    // The paragraph properties when the document group closed, or those in force when the data ran
    // out.
    sink_.documentEnd(haveFinal_ ? finalPar_ : cur_.par);
    return true;
}

// Symbols: escaped literals, special spaces and hyphens, the ignorable mark "\*" and an escaped
// line break, which ends a paragraph.
void Reader::controlSymbol(char d) {
    switch (d) {
        case '\\':
        case '{':
        case '}':
            if (cur_.dest == Dest::FontTable)
                fontName_.append(d);
            else
                addChar(QLatin1Char(d));
            break;
        case '~':
            addChar(QChar(0x00A0));
            break;
        case '_':
            addChar(QChar(0x2011));
            break;
        case '*':
            // The whole group is ignored, whatever the next word names.
            cur_.dest = Dest::Skip;
            break;
        case '\r':
        case '\n':
            paragraphEnd();
            break;
        case '\t':
            addChar(QLatin1Char('\t'));
            break;
        default:
            break;  // \- (optional hyphen), \: and others carry no text
    }
}

// Applies one control word to the current state. \bin is handled in any destination; in a skipped
// group nothing else counts; font and colour tables take only their own words; elsewhere the word
// is dispatched on its first letter and compared whole.
void Reader::controlWord(const char* w, size_t n, bool has, int param) {
    auto is = [&](std::string_view word) { return word.size() == n && std::memcmp(word.data(), w, n) == 0; };
    // "\b" and "\b1" turn a property on, "\b0" turns it off.
    auto on = [&] { return !has || param != 0; };

    if (is("bin")) {
        // Binary data: its bytes are not text in any destination.
        long long len = has ? std::max(param, 0) : 0;
        p_ += std::min<long long>(len, end_ - p_);
        return;
    }
    // Skip is part of State, so it lasts until the group that set it closes.
    if (cur_.dest == Dest::Skip) return;

    if (cur_.dest == Dest::FontTable) {
        if (is("f")) {
            commitFontName();
            // \f opens the next entry; the previous font's name, if it had no ';', is committed
            // first.
            fontCurrent_ = param;
            fontEntry(param);
        } else if (is("fcharset")) {
            if (fontCurrent_ >= 0) fontEntry(fontCurrent_).charset = param;
        } else if (is("cpg")) {
            if (fontCurrent_ >= 0) fontEntry(fontCurrent_).codepage = param;
        } else if (isSkippedDestination(w, n)) {
            cur_.dest = Dest::Skip;
        }
        return;
    }
    if (cur_.dest == Dest::ColorTable) {
        if (is("red")) {
            // Components are clamped to 0..255.
            red_ = std::clamp(param, 0, 255);
            colorSet_ = true;
        } else if (is("green")) {
            green_ = std::clamp(param, 0, 255);
            colorSet_ = true;
        } else if (is("blue")) {
            blue_ = std::clamp(param, 0, 255);
            colorSet_ = true;
        }
        return;
    }

    switch (w[0]) {
        case 'a':
            if (is("ansicpg")) {
                // \ansicpg0 or a negative value keeps the code page set before.
                if (param > 0) parser_.ansiCodepage_ = param;
            } else if (is("ansi")) {
                parser_.ansiCodepage_ = 1252;
            } else if (is("annotation") || is("atnid") || is("atnauthor") || is("aftnsep") ||
                       is("aftnsepc")) {
                cur_.dest = Dest::Skip;
            }
            return;
        case 'b':
            if (is("b")) {
                cur_.chr.bold = on();
            } else if (is("bullet")) {
                addChar(QChar(0x2022));
            } else if (is("bkmkstart") || is("bkmkend") || is("blipuid")) {
                cur_.dest = Dest::Skip;
            }
            return;
        case 'c':
            if (is("cf")) {
                // Negative indices become 0, the automatic colour.
                cur_.chr.color = std::max(param, 0);
            } else if (is("cb")) {
                cur_.chr.highlight = std::max(param, 0);
            } else if (is("colortbl")) {
                cur_.dest = Dest::ColorTable;
                // A second \colortbl starts the table over.
                parser_.colors_.clear();
                colorSet_ = false;
                red_ = green_ = blue_ = 0;
            } else if (is("cell") || is("nestcell")) {
                addChar(QLatin1Char('\t'));
            } else if (isSkippedDestination(w, n)) {
                cur_.dest = Dest::Skip;
            }
            return;
        case 'd':
            if (is("deff")) {
                // The font that characters without \f use; see codepage().
                parser_.defaultFont_ = param;
            } else if (isSkippedDestination(w, n)) {
                cur_.dest = Dest::Skip;
            }
            return;
        case 'e':
            if (is("emdash"))
                addChar(QChar(0x2014));
            else if (is("endash"))
                addChar(QChar(0x2013));
            else if (is("emspace"))
                addChar(QChar(0x2003));
            else if (is("enspace"))
                addChar(QChar(0x2002));
            return;
        case 'f':
            if (is("f")) {
                cur_.chr.font = param;
            } else if (is("fs")) {
                // \fs without a positive value is ignored; the size is capped at 3276 half-points.
                if (has && param > 0) cur_.chr.halfPoints = std::min(param, 3276);
            } else if (is("fi")) {
                cur_.par.firstIndent = param;
            } else if (is("fonttbl")) {
                cur_.dest = Dest::FontTable;
                fontCurrent_ = -1;
                fontName_.clear();
            } else if (isSkippedDestination(w, n)) {
                cur_.dest = Dest::Skip;
            }
            return;
        case 'h':
            if (is("highlight"))
                cur_.chr.highlight = std::max(param, 0);
            else if (isSkippedDestination(w, n))
                cur_.dest = Dest::Skip;
            return;
        case 'i':
            if (is("i"))
                cur_.chr.italic = on();
            else if (is("info"))
                cur_.dest = Dest::Skip;
            return;
        case 'l':
            // \line becomes U+2028, a line break inside the paragraph.
            if (is("line"))
                addChar(QChar(0x2028));
            else if (is("li"))
                cur_.par.leftIndent = param;
            else if (is("lquote"))
                addChar(QChar(0x2018));
            else if (is("ldblquote"))
                addChar(QChar(0x201C));
            else if (isSkippedDestination(w, n))
                cur_.dest = Dest::Skip;
            return;
        case 'm':
            if (is("mac"))
                parser_.ansiCodepage_ = 10000;
            else if (isSkippedDestination(w, n))
                cur_.dest = Dest::Skip;
            return;
        case 'n':
            if (is("nestrow"))
                paragraphEnd();
            else if (isSkippedDestination(w, n))
                cur_.dest = Dest::Skip;
            return;
        case 'p':
            if (is("par")) {
                paragraphEnd();
            } else if (is("pard")) {
                // \pard and \plain reset paragraph and character properties to their defaults, the
                // latter to font -1 and 24 half-points.
                cur_.par = ParProps();
            } else if (is("plain")) {
                cur_.chr = CharProps();
            } else if (is("pc")) {
                // \pc and \pca set the document code page to 437 and 850.
                parser_.ansiCodepage_ = 437;
            } else if (is("pca")) {
                parser_.ansiCodepage_ = 850;
            } else if (isSkippedDestination(w, n)) {
                cur_.dest = Dest::Skip;
            }
            return;
        case 'q':
            if (is("ql"))
                cur_.par.align = Align::Left;
            else if (is("qc"))
                cur_.par.align = Align::Center;
            else if (is("qr"))
                cur_.par.align = Align::Right;
            else if (is("qj"))
                cur_.par.align = Align::Justify;
            else if (is("qmspace"))
                addChar(QChar(0x2005));
            return;
        case 'r':
            if (is("ri"))
                cur_.par.rightIndent = param;
            else if (is("row"))
                paragraphEnd();
            else if (is("rquote"))
                addChar(QChar(0x2019));
            else if (is("rdblquote"))
                addChar(QChar(0x201D));
            else if (isSkippedDestination(w, n))
                cur_.dest = Dest::Skip;
            return;
        case 's':
            if (is("strike") || is("striked"))
                cur_.chr.strike = on();
            else if (is("sb"))
                cur_.par.spaceBefore = param;
            else if (is("sa"))
                cur_.par.spaceAfter = param;
            else if (isSkippedDestination(w, n))
                cur_.dest = Dest::Skip;
            return;
        case 't':
            if (is("tab"))
                addChar(QLatin1Char('\t'));
            else if (isSkippedDestination(w, n))
                cur_.dest = Dest::Skip;
            return;
        case 'u':
            if (is("u")) {
                int code = param;
                if (code < 0) code += 65536;
                if (code >= 0 && code <= 0xFFFF && code != 0) addChar(QChar(char16_t(code)));
                // The next uc characters are the fallback text and are skipped.
                skipChars_ = cur_.uc;
            } else if (is("uc")) {
                // Clamped to 0..16 and kept per group.
                cur_.uc = std::clamp(param, 0, 16);
            } else if (is("ulnone")) {
                cur_.chr.underline = false;
            } else if (n >= 2 && w[1] == 'l' && !is("ulc")) {
                cur_.chr.underline = on();  // \ul and its styles (\uld, \uldb, \ulw, ...)
            } else if (isSkippedDestination(w, n)) {
                cur_.dest = Dest::Skip;
            }
            return;
        case 'z':
            if (is("zwj"))
                addChar(QChar(0x200D));
            else if (is("zwnj"))
                addChar(QChar(0x200C));
            return;
        default:
            if (isSkippedDestination(w, n)) cur_.dest = Dest::Skip;
            return;
    }
}

// Each call starts with empty tables and the default code page, so one Parser can read several
// documents; the tables stay filled afterwards for callers to read.
bool Parser::parse(const QByteArray& data, Sink& sink) {
    fonts_.clear();
    colors_.clear();
    defaultFont_ = 0;
    ansiCodepage_ = 1252;
    Reader reader(*this, sink, data);
    return reader.run();
}

}  // namespace platform::richtext
