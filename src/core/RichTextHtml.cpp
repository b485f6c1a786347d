#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFragment>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/TextUtils.h"
#include "platform/text/ColorNames.h"

namespace core {

int HtmlFontSize(double points) {
    const long pt = std::lround(points);
    if (pt <= 9) return 1;
    if (pt <= 11) return 2;
    if (pt <= 13) return 3;
    if (pt <= 17) return 4;
    if (pt <= 21) return 5;
    if (pt <= 31) return 6;
    return 7;
}

namespace {

// A value inside a double-quoted attribute (a font name must not end the
// attribute or the tag), or a record's data in a letter: text, never markup.
QString escaped(QStringView v) {
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        switch (c.unicode()) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '"':
                out += QStringLiteral("&quot;");
                break;
            case '\'':
                out += QStringLiteral("&#39;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

enum Slot { Bold, Underline, Italic, Font, Center, Right, SlotCount };

// The six slots of one position: the tag each one stands for and what it means.
struct Slots {
    std::array<QString, SlotCount> tags;
    std::array<bool, SlotCount> on{};  // Font: always on
    QString face;
    int size = 0;
    QString color;
    bool escape = false;  // a record's data: its characters are text, never markup
};

// The page a browser shows for the HTML being written, built from the same
// steps: one paragraph per line, bold, italic and underline as counts of
// open elements (a formatting element that a colour change closes goes on,
// as in a browser), the font of the open <font>, the alignment of the
// innermost open <center> or <div align="right">. White space collapses as
// in HTML. Text that carries markup of its own beyond <b>, <i>, <u>, <br>
// and the references &amp; &lt; &gt; &quot; &apos; &nbsp; and &#N; stops it:
// the page is then not built.
//
// Each line also gets a key (its alignment, runs and their formats) so that a
// page already shown can be brought up to date line by line.
class PageBuilder {
public:
    // One edit block: the cursor does not lay out each line as it grows.
    explicit PageBuilder(QTextDocument* page) : cursor_(page) { cursor_.beginEditBlock(); }

    bool ok() const { return ok_; }
    QStringList takeLineKeys() { return std::move(keys_); }

    void slotChanged(Slot slot, const Slots& s) {
        readText();
        if (!ok_) return;
        switch (slot) {
            case Bold:
                count(bold_, s.on[Bold]);
                break;
            case Underline:
                count(underline_, s.on[Underline]);
                break;
            case Italic:
                count(italic_, s.on[Italic]);
                break;
            case Font:
                flush();
                font_ = &s;
                break;
            case Center:
            case Right:
                block(slot, s.on[slot]);
                break;
            case SlotCount:
                break;
        }
    }

    void lineBreak() {
        readText();
        if (ok_) breakLine();
    }

    // The letter's own text is read when the markup written next ends it, so
    // that a tag or a reference split between two runs of the same slots
    // reads as a browser reads it.
    void text(QStringView t) {
        if (ok_) text_ += t;
    }

    void finish() {
        readText();
        flush();
        if (lines_ > 0) keys_.append(key_);
        cursor_.endEditBlock();
    }

private:
    static bool space(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
    static bool special(QChar c) { return c == u'<' || c == u'&' || space(c); }
    static bool asciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    void breakLine() {
        startLine();
        flush();
        lineOpen_ = false;
    }

    void readText() {
        if (text_.isEmpty()) return;
        const QString t = std::move(text_);
        text_.clear();
        qsizetype i = 0;
        while (i < t.size() && ok_) {
            // Plain characters go in as one piece.
            qsizetype j = i;
            while (j < t.size() && !special(t[j])) ++j;
            if (j > i) {
                characters(t.mid(i, j - i));
                i = j;
                continue;
            }
            const QChar c = t[i];
            if (c == u'<')
                i = tag(t, i) + 1;
            else if (c == u'&')
                i = reference(t, i) + 1;
            else {
                space();
                ++i;
            }
        }
    }

    void count(int& n, bool open) {
        flush();
        if (open)
            ++n;
        else if (n > 0)
            --n;
    }

    // <center> and <div align="right"> are blocks: a line open before one
    // ends; a closing tag closes what is open inside it too.
    void block(Slot kind, bool open) {
        flush();
        lineOpen_ = false;
        if (open) {
            blocks_.push_back(kind);
            return;
        }
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
            if (*it == kind) {
                blocks_.erase(std::prev(it.base()), blocks_.end());
                return;
            }
        }
    }

    void startLine() {
        if (lineOpen_) return;
        QTextBlockFormat f;
        QChar align = u'L';
        if (!blocks_.empty()) {
            const bool centre = blocks_.back() == Center;
            f.setAlignment(centre ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignAbsolute);
            align = centre ? u'C' : u'R';
        }
        if (lines_++ == 0) {
            cursor_.setBlockFormat(f);
        } else {
            cursor_.insertBlock(f, QTextCharFormat());
            keys_.append(key_);
        }
        key_ = align;
        lineOpen_ = true;
        lastWasSpace_ = true;  // white space at the start of a line is not shown
    }

    void space() {
        if (!lineOpen_ || lastWasSpace_) return;
        run_ += u' ';
        lastWasSpace_ = true;
    }

    void characters(QStringView t) {
        if (!lineOpen_) startLine();
        run_ += t;
        lastWasSpace_ = false;
    }

    // The run written so far, in the format of its bold, italic and underline
    // counts and font.
    void flush() {
        if (run_.isEmpty()) return;
        const int flags = (bold_ > 0 ? 1 : 0) | (italic_ > 0 ? 2 : 0) | (underline_ > 0 ? 4 : 0);
        auto found = formats_.find({font_, flags});
        if (found == formats_.end()) {
            Format made;
            if (font_) {
                made.format.setFontFamilies(QStringList{font_->face});
                made.format.setProperty(QTextFormat::FontSizeAdjustment, font_->size - 3);
                made.format.setForeground(QColor::fromString(font_->color));
                made.key = font_->face + u'|' + QString::number(font_->size) + u'|' + font_->color;
            }
            if (flags & 1) made.format.setFontWeight(QFont::Bold);
            if (flags & 2) made.format.setFontItalic(true);
            if (flags & 4) made.format.setFontUnderline(true);
            made.key = QChar(u'\x01') + made.key + u'|' + QString::number(flags) + QChar(u'\x02');
            found = formats_.emplace(std::make_pair(font_, flags), std::move(made)).first;
        }
        cursor_.insertText(run_, found->second.format);
        key_ += found->second.key;
        key_ += run_;
        run_.clear();
    }

    // A tag inside the text; returns the position of its '>'.
    qsizetype tag(QStringView t, qsizetype at) {
        const qsizetype next = at + 1;
        if (next >= t.size() ||
            !(asciiLetter(t[next]) || t[next] == u'/' || t[next] == u'!' || t[next] == u'?')) {
            characters(u"<");  // not a tag: the character itself
            return at;
        }
        const qsizetype end = t.indexOf(u'>', next);
        if (end < 0) {
            ok_ = false;
            return t.size();
        }
        // A name alone, blanks and a "/" at its end allowed (<br />); anything
        // more (attributes) is markup this page does not read.
        QString name = t.mid(next, end - next).toString().toLower();
        while (name.endsWith(u' ') || (name.endsWith(u'/') && name.size() > 1)) name.chop(1);
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return space(c); })) {
            ok_ = false;
            return t.size();
        }
        if (name == u"b" || name == u"/b")
            count(bold_, name.front() != u'/');
        else if (name == u"i" || name == u"/i")
            count(italic_, name.front() != u'/');
        else if (name == u"u" || name == u"/u")
            count(underline_, name.front() != u'/');
        else if (name == u"br" || name == u"/br")
            breakLine();
        else
            ok_ = false;
        return end;
    }

    // A character reference; returns the position of its ';'.
    qsizetype reference(QStringView t, qsizetype at) {
        const qsizetype next = at + 1;
        if (next >= t.size() || !(t[next].isLetterOrNumber() || t[next] == u'#')) {
            characters(u"&");
            return at;
        }
        const qsizetype end = t.indexOf(u';', next);
        if (end < 0 || end - next > 10) {
            ok_ = false;
            return t.size();
        }
        const QStringView name = t.mid(next, end - next);
        char32_t code = 0;
        if (name == u"amp")
            code = '&';
        else if (name == u"lt")
            code = '<';
        else if (name == u"gt")
            code = '>';
        else if (name == u"quot")
            code = '"';
        else if (name == u"apos")
            code = '\'';
        else if (name == u"nbsp")
            code = 0xA0;
        else if (name.startsWith(u'#'))
            code = number(name.mid(1));
        // White space collapses; controls, separators and what a browser
        // maps otherwise (&#128; to &#159;) are not read here.
        if (code == 9 || code == 10 || code == 12 || code == 13 || code == 32) {
            space();
            return end;
        }
        if (code < 32 || (code >= 0x7F && code <= 0x9F) || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0x2028 || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1 || code == 0xFFFC ||
            code > 0x10FFFF) {
            ok_ = false;
            return t.size();
        }
        characters(QString::fromUcs4(&code, 1));
        return end;
    }

    // The number of "&#N;" or "&#xN;": digits only; 0 when it is not one.
    static char32_t number(QStringView n) {
        int base = 10;
        if (n.startsWith(u'x') || n.startsWith(u'X')) {
            base = 16;
            n = n.mid(1);
        }
        if (n.isEmpty() || n.size() > 8) return 0;
        char32_t value = 0;
        for (QChar c : n) {
            const int digit = c >= u'0' && c <= u'9'                 ? c.unicode() - '0'
                              : base == 16 && c >= u'a' && c <= u'f' ? c.unicode() - 'a' + 10
                              : base == 16 && c >= u'A' && c <= u'F' ? c.unicode() - 'A' + 10
                                                                     : -1;
            if (digit < 0) return 0;
            value = value * char32_t(base) + char32_t(digit);
        }
        return value;
    }

    struct Format {
        QTextCharFormat format;
        QString key;
    };

    QTextCursor cursor_;
    bool ok_ = true;
    int bold_ = 0, underline_ = 0, italic_ = 0;
    const Slots* font_ = nullptr;  // the open <font>
    std::vector<Slot> blocks_;
    int lines_ = 0;
    bool lineOpen_ = false;
    bool lastWasSpace_ = true;
    QString run_;
    std::map<std::pair<const Slots*, int>, Format> formats_;
    QString key_;
    QStringList keys_;
    QString text_;  // text not read yet
};

class HtmlBuilder {
public:
    HtmlBuilder(const QTextDocument* doc, PageBuilder* page) : doc_(doc), page_(page) {}

    QString run() {
        out_ = QStringLiteral("<HTML><BODY><BR>");
        if (page_) page_->lineBreak();
        int last = doc_->begin().charFormatIndex();
        Qt::Alignment lastAlign = doc_->begin().blockFormat().alignment();
        for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
            const Qt::Alignment align = b.blockFormat().alignment();
            int blockLast = b.charFormatIndex();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid() || f.length() == 0) continue;
                const Slots& at = position(f.charFormatIndex(), align);
                text(f.text(), at.escape);
                blockLast = f.charFormatIndex();
            }
            last = blockLast;
            lastAlign = align;
            if (b.next().isValid()) {
                // The paragraph mark: its slots, then the break.
                position(blockLast, align);
                lineBreak(QStringLiteral("<br>\r\n"));
            }
        }
        // The end position, one step past the last character.
        position(last, lastAlign);
        lineBreak(QStringLiteral("<BR>"));
        out_ += QStringLiteral("</BODY></HTML>");
        if (page_) page_->finish();
        return out_;
    }

private:
    // The characters themselves; a line break inside a paragraph is "<br>".
    void text(const QString& t, bool escape) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = t.indexOf(QChar(0x2028), from);
            const QStringView raw = QStringView(t).mid(from, at < 0 ? t.size() - from : at - from);
            QString safe;
            if (escape) safe = escaped(raw);
            const QStringView piece = escape ? QStringView(safe) : raw;
            out_ += piece;
            if (page_) page_->text(piece);
            if (at < 0) break;
            lineBreak(QStringLiteral("<br>\n"));
            from = at + 1;
        }
    }

    void lineBreak(const QString& tag) {
        out_ += tag;
        if (page_) page_->lineBreak();
    }

    const Slots& slotsOf(int formatIndex, Qt::Alignment align) {
        const Qt::Alignment a = align & Qt::AlignHorizontal_Mask;
        const quint64 key = (quint64(quint32(formatIndex)) << 16) | quint64(a.toInt());
        auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;

        const QTextCharFormat f = doc_->allFormats().value(formatIndex).toCharFormat();
        Slots s;
        s.on[Bold] = f.fontWeight() >= QFont::DemiBold;
        s.on[Underline] = f.fontUnderline();
        s.on[Italic] = f.fontItalic();
        s.on[Font] = true;
        s.on[Center] = bool(a & Qt::AlignHCenter);
        s.on[Right] = (a & Qt::AlignRight) && !(a & Qt::AlignHCenter);
        s.tags[Bold] = s.on[Bold] ? QStringLiteral("<b>") : QStringLiteral("</b>");
        s.tags[Underline] = s.on[Underline] ? QStringLiteral("<u>") : QStringLiteral("</u>");
        s.tags[Italic] = s.on[Italic] ? QStringLiteral("<i>") : QStringLiteral("</i>");
        const QStringList fams = f.fontFamilies().toStringList();
        s.face = !fams.isEmpty() && !fams.first().isEmpty() ? fams.first() : doc_->defaultFont().family();
        const double pt =
            f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc_->defaultFont().pointSizeF();
        s.size = HtmlFontSize(pt);
        const bool automatic =
            !f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush;
        s.color = platform::text::htmlColorOf(f.foreground().color(), automatic);
        s.tags[Font] = QStringLiteral("</font><font face=\"%1\" size=%2 color=\"%3\">")
                           .arg(escaped(s.face))
                           .arg(s.size)
                           .arg(escaped(s.color));
        s.tags[Center] = s.on[Center] ? QStringLiteral("<center>") : QStringLiteral("</center>");
        s.tags[Right] = s.on[Right] ? QStringLiteral("<div align=\"right\">") : QStringLiteral("</div>");
        s.escape = f.boolProperty(kLetterDataProperty);
        return cache_.emplace(key, std::move(s)).first->second;
    }

    const Slots& position(int formatIndex, Qt::Alignment align) {
        const Slots& cur = slotsOf(formatIndex, align);
        for (int i = 0; i < SlotCount; ++i) {
            if (prev_ && cur.tags[size_t(i)] == prev_->tags[size_t(i)]) continue;
            out_ += cur.tags[size_t(i)];
            if (page_) page_->slotChanged(Slot(i), cur);
        }
        prev_ = &cur;
        return cur;
    }

    const QTextDocument* doc_;
    PageBuilder* page_;
    QString out_;
    std::unordered_map<quint64, Slots> cache_;  // node-based: references stay valid
    const Slots* prev_ = nullptr;
};

}  // namespace

QString RichTextToHtml(const QTextDocument* doc) {
    return HtmlBuilder(doc, nullptr).run();
}

QString RichTextToHtml(const QTextEdit* editor) {
    return RichTextToHtml(editor->document());
}

HtmlLetter RichTextToHtmlPage(const QTextDocument* doc) {
    HtmlLetter letter;
    auto page = std::make_unique<QTextDocument>();
    page->setUndoRedoEnabled(false);
    PageBuilder builder(page.get());
    letter.html = HtmlBuilder(doc, &builder).run();
    if (builder.ok()) {
        letter.page = std::move(page);
        letter.lineKeys = builder.takeLineKeys();
    }
    return letter;
}

QString LetterPlainText(const QTextDocument* doc) {
    // The tags a letter's own text carries; data is never searched for them.
    static const QRegularExpression tags(QStringLiteral("</?(?:b|i|u|br|center|font|div)(?:\\s[^<>]*)?/?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin()) out += QLatin1Char('\n');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            QString t = f.text();
            if (!f.charFormat().boolProperty(kLetterDataProperty)) t.remove(tags);
            t.replace(QChar(0x2028), QLatin1Char('\n'));
            t.replace(QChar::Nbsp, QLatin1Char(' '));
            out += t;
        }
    }
    return out;
}

namespace {

// Where the lines [first, first + count) of a page start, with their breaks;
// when no line follows them, from the break before the first one to the end.
std::pair<int, int> lineSpan(const QTextDocument* doc, int first, int count, bool toEnd) {
    const int end = doc->characterCount() - 1;
    if (toEnd) {
        if (first == 0) return {0, end};
        const QTextBlock before = doc->findBlockByNumber(first - 1);
        return {before.position() + before.length() - 1, end};
    }
    return {doc->findBlockByNumber(first).position(), doc->findBlockByNumber(first + count).position()};
}

}  // namespace

void ShowPage(QTextEdit* view, QStringList* shownKeys, HtmlLetter& letter) {
    Q_ASSERT(letter.page);
    QTextDocument* shown = view->document();
    const QTextDocument* page = letter.page.get();
    const QStringList& keys = letter.lineKeys;
    const int oldLines = shown->blockCount();
    const int newLines = page->blockCount();
    // The lines kept: the same at the start and at the end.
    int same = 0, sameAtEnd = 0;
    if (shownKeys->size() == oldLines && keys.size() == newLines) {
        while (same < oldLines && same < newLines && shownKeys->at(same) == keys.at(same)) ++same;
        while (sameAtEnd < oldLines - same && sameAtEnd < newLines - same &&
               shownKeys->at(oldLines - 1 - sameAtEnd) == keys.at(newLines - 1 - sameAtEnd))
            ++sameAtEnd;
    }
    if (same == oldLines && same == newLines) return;

    const bool toEnd = sameAtEnd == 0;
    const auto [oldFrom, oldTo] = lineSpan(shown, same, oldLines - same - sameAtEnd, toEnd);
    const auto [newFrom, newTo] = lineSpan(page, same, newLines - same - sameAtEnd, toEnd);
    *shownKeys = keys;
    if (2 * (newTo - newFrom) > page->characterCount()) {
        // Most of it is new: the view takes the page itself, cheaper than
        // copying it in. A page it took before goes (its own first document
        // goes with the view's text control).
        QTextDocument* taken = letter.page.release();
        taken->setDefaultFont(shown->defaultFont());
        taken->setParent(view);
        QTextDocument* previous = shown->parent() == view ? shown : nullptr;
        view->setDocument(taken);
        delete previous;
        return;
    }
    QTextCursor edit(shown);
    edit.beginEditBlock();
    edit.setPosition(oldFrom);
    edit.setPosition(oldTo, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    if (newTo > newFrom) {
        QTextCursor from(const_cast<QTextDocument*>(page));
        from.setPosition(newFrom);
        from.setPosition(newTo, QTextCursor::KeepAnchor);
        edit.insertFragment(QTextDocumentFragment(from));
    }
    // A line that the insert merged into another keeps the page's alignment.
    for (int i = std::max(0, same - 1); i <= newLines - sameAtEnd && i < newLines; ++i)
        QTextCursor(shown->findBlockByNumber(i)).setBlockFormat(page->findBlockByNumber(i).blockFormat());
    edit.endEditBlock();
}

}  // namespace core
