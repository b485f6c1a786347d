#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <array>
#include <cmath>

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

// A value inside a double-quoted attribute: a font name must not end the
// attribute or the tag.
QString attributeValue(const QString& v) {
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

class HtmlBuilder {
public:
    explicit HtmlBuilder(const QTextDocument* doc) : doc_(doc) {}

    QString run() {
        out_ = QStringLiteral("<HTML><BODY><BR>");
        QTextCharFormat last = doc_->begin().charFormat();
        Qt::Alignment lastAlign = doc_->begin().blockFormat().alignment();
        for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
            const Qt::Alignment align = b.blockFormat().alignment();
            QTextCharFormat blockLast = b.charFormat();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid() || f.text().isEmpty()) continue;
                position(f.charFormat(), align);
                const QString text = f.text();
                for (QChar ch : text) {
                    if (ch == QChar(0x2028)) {
                        out_ += QStringLiteral("<br>\n");
                        continue;
                    }
                    out_ += ch;
                }
                blockLast = f.charFormat();
            }
            last = blockLast;
            lastAlign = align;
            if (b.next().isValid()) {
                // The paragraph mark: its slots, then the break.
                position(blockLast, align);
                out_ += QStringLiteral("<br>\r\n");
            }
        }
        // The end position, one step past the last character.
        position(last, lastAlign);
        out_ += QStringLiteral("<BR></BODY></HTML>");
        return out_;
    }

private:
    void position(const QTextCharFormat& f, Qt::Alignment align) {
        std::array<QString, SlotCount> cur;
        cur[Bold] = f.fontWeight() >= QFont::DemiBold ? QStringLiteral("<b>") : QStringLiteral("</b>");
        cur[Underline] = f.fontUnderline() ? QStringLiteral("<u>") : QStringLiteral("</u>");
        cur[Italic] = f.fontItalic() ? QStringLiteral("<i>") : QStringLiteral("</i>");
        const QStringList fams = f.fontFamilies().toStringList();
        const QString face =
            !fams.isEmpty() && !fams.first().isEmpty() ? fams.first() : doc_->defaultFont().family();
        double pt =
            f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc_->defaultFont().pointSizeF();
        const bool automatic =
            !f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush;
        cur[Font] = QStringLiteral("</font><font face=\"%1\" size=%2 color=\"%3\">")
                        .arg(attributeValue(face))
                        .arg(HtmlFontSize(pt))
                        .arg(attributeValue(platform::text::htmlColorOf(f.foreground().color(), automatic)));
        const Qt::Alignment a = align & Qt::AlignHorizontal_Mask;
        cur[Center] = (a & Qt::AlignHCenter) ? QStringLiteral("<center>") : QStringLiteral("</center>");
        cur[Right] = ((a & Qt::AlignRight) && !(a & Qt::AlignHCenter))
                         ? QStringLiteral("<div align=\"right\">")
                         : QStringLiteral("</div>");
        for (int i = 0; i < SlotCount; ++i)
            if (first_ || cur[size_t(i)] != prev_[size_t(i)]) out_ += cur[size_t(i)];
        prev_ = cur;
        first_ = false;
    }

    const QTextDocument* doc_;
    QString out_;
    std::array<QString, SlotCount> prev_;
    bool first_ = true;
};

}  // namespace

QString RichTextToHtml(const QTextDocument* doc) {
    return HtmlBuilder(doc).run();
}

QString RichTextToHtml(const QTextEdit* editor) {
    return RichTextToHtml(editor->document());
}

}  // namespace core
