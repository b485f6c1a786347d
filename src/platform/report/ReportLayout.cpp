/*
 * Turns a Report into pages in two phases. layout() measures each band against a record in device
 * units through Engine. It then places the measured lines on pages through a Pager, which tracks
 * the current y, the body's top and bottom, and whether the page holds anything yet. The page
 * header and footer are laid out once, apart from the body, and repeated on every page. paint()
 * must run after layout() on the same device: it draws each page's items between that header and
 * footer, and fills the placeholders with the page count, which is known only after layout. A
 * formatted text becomes one QTextDocument whose line bottoms are its break points, so a text
 * spanning pages is painted as slices of the same document.
 */
#include "platform/report/ReportLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "platform/richtext/RichText.h"

namespace platform::report::layout {

namespace {

// An empty family falls back to Arial, and a size of zero or less falls back to 9 points.
QFont toQFont(const Font& f) {
    QFont q(f.family.isEmpty() ? QStringLiteral("Arial") : f.family);
    q.setPointSizeF(f.points > 0 ? f.points : 9);
    q.setBold(f.style & Bold);
    q.setItalic(f.style & Italic);
    q.setUnderline(f.style & Underline);
    // Printed Latin text is not shaped (no ligatures; kerning stays), which
    // lays out long texts in half the time. Scripts that need shaping are
    // shaped all the same.
    q.setStyleStrategy(QFont::PreferNoShaping);
    return q;
}

int qtAlign(Align a) {
    switch (a) {
        case Align::Center:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft;
}

// A string of only blanks counts as empty, so onlyIf also drops a line whose field holds spaces.
bool isBlank(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// One line of a band measured for a record.
struct Measured {
    bool rich = false;
    // In device units, as are all the other lengths here.
    qreal height = 0;   // the whole line, spacing included (a formatted text: before + text + after)
    QList<Item> items;  // fixed lines: relative to the line's top
    // Formatted text
    std::shared_ptr<QTextDocument> doc;
    QColor color;
    // The document's full height is appended last, so the final slice always reaches the end of
    // the document.
    QList<qreal> breaks;  // where the document may break: the bottoms of its lines, ascending
    qreal x = 0, width = 0, before = 0, after = 0, docHeight = 0;
};

struct Pager {
    QList<Page>* pages = nullptr;
    qreal top = 0, bottom = 0, y = 0;
    // Prevents moving to a new page while the current one is still empty, which would leave blank
    // pages behind and loop forever on oversize lines.
    bool placed = false;  // something is on the current page
    void newPage() {
        // The new page starts at top, the body's top below the page header, not at the sheet's
        // edge.
        pages->append(Page{});
        y = top;
        placed = false;
    }
    Page& page() { return pages->last(); }
    qreal body() const { return bottom - top; }
};

class Engine {
public:
    // Uses the device's logical DPI, so mmX(25.4) equals dpiX. At 600 dpi, 10 mm is about 236.2
    // units.
    explicit Engine(QPagedPaintDevice* device)
        : dev_(device), dpiX_(device->logicalDpiX()), dpiY_(device->logicalDpiY()) {}

    qreal mmX(double v) const { return v * dpiX_ / 25.4; }
    qreal mmY(double v) const { return v * dpiY_ / 25.4; }

    QList<Measured> measure(const Band& band, const Record& rec, qreal left, qreal width) const {
        QList<Measured> out;
        // Padding is taken off both sides of the band's width. The vertical padding is added
        // separately, by total() and place().
        const qreal pad = mmX(band.padding);
        left += pad;
        width -= 2 * pad;
        for (const Line& line : band.lines) {
            // A line whose onlyIf field is blank is left out of the measurement, so it takes no
            // space at all.
            if (!line.onlyIf.isEmpty() && isBlank(rec.value(line.onlyIf))) continue;
            switch (line.kind) {
                case Line::Kind::Cells:
                    out.append(cells(line, rec, left, width));
                    break;
                case Line::Kind::RichText:
                    out.append(richText(line, rec, left, width));
                    break;
                case Line::Kind::Rule: {
                    Measured m;
                    m.before = mmY(line.spaceBefore);
                    // A thickness of 0 means a 0.2 mm hairline, and the rule is never thinner than
                    // one device unit. At 72 dpi, 0.2 mm is about 0.57, which becomes 1.
                    const qreal h = std::max(mmY(line.height > 0 ? line.height : 0.2), 1.0);
                    const auto [x, w] = span(line.left, line.width, left, width);
                    Item it;
                    it.kind = Item::Kind::Fill;
                    it.rect = QRectF(x, m.before, w, h);
                    it.color = Qt::black;
                    m.items.append(it);
                    m.height = m.before + h + mmY(line.spaceAfter);
                    out.append(m);
                    break;
                }
                case Line::Kind::Space: {
                    Measured m;
                    // A Space line is its spaceBefore, height and spaceAfter added together, with
                    // no items.
                    m.height = mmY(line.spaceBefore + line.height + line.spaceAfter);
                    out.append(m);
                    break;
                }
            }
        }
        return out;
    }

    // The height of a measured band with its padding.
    static qreal total(const QList<Measured>& ms, qreal pad) {
        // Padding counts twice, once above and once below the lines.
        qreal h = 2 * pad;
        for (const Measured& m : ms) h += m.height;
        return h;
    }

private:
    // x and width of a piece placed at `leftMm` with `widthMm` (0: up to the right edge).
    std::pair<qreal, qreal> span(double leftMm, double widthMm, qreal left, qreal width) const {
        const qreal x = left + mmX(leftMm);
        // A width of 0 reaches the band's right edge. A piece placed beyond that edge gets width 0
        // rather than a negative one.
        qreal w = widthMm > 0 ? mmX(widthMm) : left + width - x;
        return {x, std::max<qreal>(w, 0)};
    }

    Measured cells(const Line& line, const Record& rec, qreal left, qreal width) const {
        Measured m;
        m.before = mmY(line.spaceBefore);
        // Cells of different sizes share their baseline.
        qreal ascent = 0;
        // Finds the tallest ascent in the row. Each cell is then shifted down by the difference
        // from its own ascent, so an 8-point and a 10-point cell share one baseline.
        for (const Cell& c : line.cells)
            ascent = std::max(ascent, QFontMetricsF(toQFont(c.font), dev_).ascent());
        qreal lineHeight = 0;
        for (const Cell& c : line.cells) {
            const auto [x, w] = span(c.left, c.width, left, width);
            // Cells that get no width, for example ones past the right edge, are dropped from the
            // row.
            if (w <= 0) continue;
            Item it;
            it.kind = Item::Kind::Text;
            it.font = toQFont(c.font);
            it.color = c.font.color.isValid() ? c.font.color : QColor(Qt::black);
            switch (c.kind) {
                case Cell::Kind::Text:
                    it.text = c.text;
                    it.placeholders = true;
                    break;
                case Cell::Kind::Field:
                    // A field missing from the record formats as empty (an invalid QVariant).
                    it.text = formatValue(rec.value(c.text), c.format);
                    break;
                case Cell::Kind::Computed:
                    it.text = c.value ? c.value(rec) : QString();
                    break;
            }
            const QFontMetricsF fm(it.font, dev_);
            const qreal offset = ascent - fm.ascent();
            it.flags = qtAlign(c.align) | Qt::AlignTop;
            qreal h = fm.height();
            if (c.wrap) {
                it.flags |= Qt::TextWordWrap;
                // A wrapping cell is measured against an almost unbounded height to find how many
                // lines it takes. It is never shorter than one line.
                h = std::max(h, fm.boundingRect(QRectF(0, 0, w, 1e9), it.flags, it.text).height());
            } else {
                it.flags |= Qt::TextSingleLine;
            }
            it.rect = QRectF(x, m.before + offset, w, h);
            // The row is as tall as its lowest cell, counting the baseline offset.
            lineHeight = std::max(lineHeight, offset + h);
            m.items.append(it);
        }
        m.height = m.before + lineHeight + mmY(line.spaceAfter);
        return m;
    }

    Measured richText(const Line& line, const Record& rec, qreal left, qreal width) const {
        Measured m;
        m.rich = true;
        m.before = mmY(line.spaceBefore);
        m.after = mmY(line.spaceAfter);
        const auto [x, w] = span(line.left, line.width, left, width);
        m.x = x;
        m.width = w;
        m.color = line.font.color.isValid() ? line.font.color : QColor(Qt::black);
        const QVariant value = rec.value(line.field);
        // A value that already holds a RichDocument is reused through the shared pointer and
        // reconfigured below. Anything else is loaded from its stored text into a new document.
        const bool ready = value.canConvert<RichDocument>() && value.value<RichDocument>().doc;
        m.doc = ready ? value.value<RichDocument>().doc : std::make_shared<QTextDocument>();
        QTextDocument* doc = m.doc.get();
        doc->setUndoRedoEnabled(false);
        doc->setDocumentMargin(0);
        doc->setUseDesignMetrics(true);
        doc->setDefaultFont(toQFont(line.font));
        if (!ready) platform::richtext::loadStored(value.toString(), doc);
        doc->setTextWidth(std::max<qreal>(w, 1));
        // Everything the layout depends on is set before it is made, and it
        // is made once for the device: each change to a laid-out document
        // would lay it out again.
        doc->documentLayout()->setPaintDevice(dev_);
        // Marks the whole document dirty after the paint device is set, so it is laid out once
        // with the device's metrics.
        doc->markContentsDirty(0, doc->characterCount());
        m.docHeight = doc->size().height();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QTextLayout* tl = b.layout();
            if (!tl) continue;
            // Line positions are relative to their block, so each block's top is added to give
            // document coordinates.
            const qreal top = doc->documentLayout()->blockBoundingRect(b).top();
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine l = tl->lineAt(i);
                m.breaks.append(top + l.y() + l.height());
            }
        }
        m.breaks.append(m.docHeight);
        // Sorting keeps breaks ascending, which the slicing loop in place() relies on.
        std::sort(m.breaks.begin(), m.breaks.end());
        m.height = m.before + m.docHeight + m.after;
        return m;
    }

    QPagedPaintDevice* dev_;
    qreal dpiX_, dpiY_;
};

// Places a measured band from the pager's position on; keeps it together
// or breaks it as the band asks and the room allows.
void place(const Engine& e, const Band& band, const QList<Measured>& ms, qreal left, qreal width, Pager& p) {
    const qreal pad = e.mmY(band.padding);
    const qreal total = Engine::total(ms, pad);
    // A band moves whole only if something is already on the page, it does not fit in what
    // remains, and it would fit on an empty body. A band larger than the body stays and breaks
    // instead.
    if (band.keepTogether && p.placed && total > p.bottom - p.y && total <= p.body()) p.newPage();

    // Each page a framed band covers gets its own frame, from segTop to where the band ends on
    // that page.
    qreal segTop = p.y;
    bool segUsed = false;
    auto closeSegment = [&](qreal bottom) {
        // No frame is drawn for a segment with nothing placed in it.
        if (!band.frame || !segUsed) return;
        Item f;
        f.kind = Item::Kind::Frame;
        f.rect = QRectF(left, segTop, width, bottom - segTop);
        f.color = Qt::black;
        f.penWidth = std::max(e.mmX(0.2), 1.0);
        p.page().items.append(f);
    };
    auto breakPage = [&] {
        // The frame closes below the bottom padding. The new page then starts with the top
        // padding.
        closeSegment(p.y + pad);
        p.newPage();
        segTop = p.y;
        segUsed = false;
        p.y += pad;
    };
    p.y += pad;
    for (const Measured& m : ms) {
        if (!m.rich) {
            // A fixed line is never split. It moves to the next page if it and the bottom padding
            // overflow, but on an empty page it is placed even when it overflows.
            if (p.placed && p.y + m.height + pad > p.bottom) breakPage();
            for (Item it : m.items) {
                it.rect.translate(0, p.y);
                p.page().items.append(it);
            }
            p.y += m.height;
            p.placed = segUsed = true;
            continue;
        }
        if (p.placed && p.y + m.before + pad > p.bottom) breakPage();
        p.y += m.before;
        qreal off = 0;
        // Each pass places one slice: the furthest break that fits in the room left. With breaks
        // 20, 40, 60 and 45 units of room from offset 0, the slice is 0 to 40 and the next page
        // starts at offset 40.
        while (m.docHeight > 0) {
            const qreal room = p.bottom - pad - p.y;
            qreal end = off;
            for (qreal b : m.breaks) {
                // The 0.01 tolerance absorbs rounding, so a break falling exactly at the room's
                // edge still fits.
                if (b - off > room + 0.01) break;
                // Only breaks beyond the current offset count, so every slice moves forward.
                if (b > off + 0.01) end = b;
            }
            if (end <= off) {
                // Not even one line of the text fits: on a fresh page, unless
                // this page is fresh already (a line taller than a page is cut).
                if (p.placed) {
                    breakPage();
                    continue;
                }
                // On an empty page, a line taller than the room is cut at the room itself (at
                // least one unit), never past the document's end.
                end = std::min(off + std::max<qreal>(room, 1), m.docHeight);
            }
            Item it;
            it.kind = Item::Kind::RichText;
            it.rect = QRectF(m.x, p.y, m.width, end - off);
            it.doc = m.doc;
            it.docTop = off;
            it.color = m.color;
            p.page().items.append(it);
            p.y += end - off;
            p.placed = segUsed = true;
            off = end;
            // Once the last slice is placed, the loop ends without breaking the page.
            if (off >= m.docHeight - 0.01) break;
            breakPage();
        }
        p.y += m.after;
    }
    p.y += pad;
    closeSegment(p.y);
}

// A page band laid out once, from y = 0; its height.
qreal placeFixedBand(const Engine& e, const Band& band, qreal left, qreal width, QList<Item>& items) {
    QList<Page> pages;
    Pager p;
    p.pages = &pages;
    p.top = 0;
    p.bottom = 1e12;
    p.newPage();
    place(e, band, e.measure(band, Record(), left, width), left, width, p);
    items = pages.first().items;
    return band.isEmpty() ? 0 : p.y;
}

QString groupKey(const Record& r, const Group& g) {
    // Groups compare values as text in the default format. Values that print alike count as the
    // same group, and a missing field gives an empty key.
    return formatValue(r.value(g.field));
}

QString fill(QString text, int page, int pages, int records, const QDateTime& at) {
    // A text without '{' skips the five replacements.
    if (!text.contains(QLatin1Char('{'))) return text;
    text.replace(QStringLiteral("{pages}"), QString::number(pages));
    text.replace(QStringLiteral("{page}"), QString::number(page));
    text.replace(QStringLiteral("{count}"), QString::number(records));
    text.replace(QStringLiteral("{date}"), at.date().toString(QStringLiteral("dd/MM/yyyy")));
    text.replace(QStringLiteral("{time}"), at.time().toString(QStringLiteral("hh:mm:ss")));
    return text;
}

void paintItem(const Item& it, QPainter& painter, int page, int pages, int records, const QDateTime& at) {
    switch (it.kind) {
        case Item::Kind::Text:
            painter.setFont(it.font);
            painter.setPen(it.color);
            painter.drawText(it.rect, it.flags,
                             it.placeholders ? fill(it.text, page, pages, records, at) : it.text);
            break;
        case Item::Kind::Fill:
            painter.fillRect(it.rect, it.color);
            break;
        case Item::Kind::Frame: {
            painter.save();
            painter.setPen(QPen(it.color, it.penWidth));
            painter.setBrush(Qt::NoBrush);
            // The pen is inset by half its width so the stroke stays inside the band's rectangle.
            const qreal h = it.penWidth / 2;
            painter.drawRect(it.rect.adjusted(h, h, -h, -h));
            painter.restore();
            break;
        }
        case Item::Kind::RichText: {
            painter.save();
            // Shifts the painter so that document y docTop lands at the item's top.
            painter.translate(it.rect.left(), it.rect.top() - it.docTop);
            // Only the slice's lines are drawn: the lines of the slices
            // before and after end and start exactly at its edges.
            const qreal edge = 0.01;
            // The slice is narrowed by a small edge at top and bottom, so a line ending exactly on
            // a slice boundary is drawn by one slice only. It extends a width to each side, so
            // text overhanging its box is not cut.
            const QRectF slice(-it.rect.width(), it.docTop + edge, 3 * it.rect.width(),
                               std::max<qreal>(it.rect.height() - 2 * edge, edge));
            painter.setClipRect(slice.adjusted(0, -edge, 0, edge));
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = slice;
            ctx.palette.setColor(QPalette::Text, it.color);
            it.doc->documentLayout()->draw(&painter, ctx);
            painter.restore();
            break;
        }
    }
}

}  // namespace

bool layout(const Report& report, const QList<Record>& records, QPagedPaintDevice* device, Laid& out) {
    // Any earlier result is discarded, so a failed layout leaves out empty.
    out = Laid{};
    out.records = int(records.size());
    const Engine e(device);
    const qreal pageW = device->width();
    const qreal pageH = device->height();
    const qreal left = e.mmX(report.margins.left());
    const qreal width = pageW - left - e.mmX(report.margins.right());
    // A text width of 10 mm or less, after the margins, fails the layout.
    if (width <= e.mmX(10)) return false;

    const qreal headerH = placeFixedBand(e, report.pageHeader, left, width, out.header);
    const qreal footerH = placeFixedBand(e, report.pageFooter, left, width, out.footer);
    const qreal top = e.mmY(report.margins.top());
    // The footer sits directly above the bottom margin, and the body ends where it begins.
    const qreal footerTop = pageH - e.mmY(report.margins.bottom()) - footerH;
    for (Item& it : out.header) it.rect.translate(0, top);
    for (Item& it : out.footer) it.rect.translate(0, footerTop);

    Pager p;
    p.pages = &out.pages;
    p.top = top + headerH;
    p.bottom = footerTop;
    // Header and footer together must leave at least 10 mm of body, or the layout fails.
    if (p.body() < e.mmY(10)) return false;
    p.newPage();

    const qreal spacing = e.mmY(report.bandSpacing);
    const Record* previous = nullptr;
    for (const Record& rec : records) {
        // The outermost group whose value changed, and every group inside it, start anew.
        int changed = int(report.groups.size());
        for (int g = 0; g < report.groups.size(); ++g) {
            if (!previous || groupKey(*previous, report.groups[g]) != groupKey(rec, report.groups[g])) {
                changed = g;
                break;
            }
        }
        const QList<Measured> detail = e.measure(report.detail, rec, left, width);
        const qreal detailH = Engine::total(detail, e.mmY(report.detail.padding));
        if (changed < report.groups.size()) {
            QList<QList<Measured>> headers;
            // The detail counts at most one body's height, so an oversize detail still lets its
            // headers move to a fresh page with it.
            qreal need = std::min(detailH, p.body());
            for (int g = changed; g < report.groups.size(); ++g) {
                const Band& h = report.groups[g].header;
                headers.append(e.measure(h, rec, left, width));
                need += Engine::total(headers.last(), e.mmY(h.padding));
            }
            // A group header stays with the record after it.
            if (p.placed && need > p.bottom - p.y && need <= p.body()) p.newPage();
            for (int g = changed; g < report.groups.size(); ++g)
                place(e, report.groups[g].header, headers[g - changed], left, width, p);
        }
        place(e, report.detail, detail, left, width, p);
        // The spacing follows every detail, including the last one before the summary.
        p.y += spacing;
        previous = &rec;
    }
    if (!report.summary.isEmpty()) {
        // The summary sees the last record's fields, or an empty record when there are none.
        const Record last = records.isEmpty() ? Record() : records.last();
        place(e, report.summary, e.measure(report.summary, last, left, width), left, width, p);
    }
    return true;
}

void paint(const Laid& laid, QPainter& painter, QPagedPaintDevice* device, const QDateTime& printedAt) {
    const int pages = int(laid.pages.size());
    for (int i = 0; i < pages; ++i) {
        // Every page after the first needs the device's new page. layout() always leaves at least
        // one page when it succeeds.
        if (i > 0) device->newPage();
        for (const Item& it : laid.header) paintItem(it, painter, i + 1, pages, laid.records, printedAt);
        for (const Item& it : laid.pages[i].items)
            paintItem(it, painter, i + 1, pages, laid.records, printedAt);
        // The footer is drawn last, so it lies over anything the body placed in its area.
        for (const Item& it : laid.footer) paintItem(it, painter, i + 1, pages, laid.records, printedAt);
    }
}

}  // namespace platform::report::layout
