#pragma once
// The report engine's two passes: layout() places every band of a report on
// pages for one paint device (in the device's pixels), and paint() draws the
// pages, filling the page placeholders now that the number of pages is known.
// Used by ReportOutput; report screens describe reports (Report.h) and call
// the outputs.

#include <QFont>
#include <QList>
#include <QRectF>
#include <memory>

#include "platform/report/Report.h"

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace platform::report::layout {

struct Item {
    enum class Kind { Text, RichText, Fill, Frame };
    Kind kind = Kind::Text;
    QRectF rect;  // device pixels, page coordinates
    QString text;
    QFont font;
    QColor color;
    int flags = 0;              // Qt alignment and wrap flags of Text
    bool placeholders = false;  // Text: a literal whose placeholders are filled per page
    std::shared_ptr<QTextDocument> doc;
    qreal docTop = 0;    // RichText: where the slice starts in the document
    qreal penWidth = 0;  // Frame
};

struct Page {
    QList<Item> items;
};

struct Laid {
    QList<Page> pages;
    QList<Item> header;  // page coordinates, repeated on every page
    QList<Item> footer;
    int records = 0;
};

// False when the page has no room for the header, the footer and a body
// (margins or bands too large for the paper).
bool layout(const Report& report, const QList<Record>& records, QPagedPaintDevice* device, Laid& out);

// Paints the pages with the device's painter; the placeholders get the
// values of each page.
void paint(const Laid& laid, QPainter& painter, QPagedPaintDevice* device, const QDateTime& printedAt);

}  // namespace platform::report::layout
