#pragma once
// Printed reports described as data. A report is a set of bands laid out on
// A4 pages (margins in millimetres): a page header and a page footer repeated
// on every page, optional group headers, one detail band per record and an
// optional summary after the last record. A band is a list of lines; a line
// is a row of cells (labels, field values), a formatted text (RTF or plain,
// full width or placed), a rule, or blank space. Formatted texts grow with
// their content and break across pages, pushing the lines after them onto
// later pages. A band that does not fit on what is left of a page moves to
// the next page whole, unless it is larger than a page: then it breaks.
//
// The page bands are laid out once, without a record: they hold texts, rules
// and frames (their fields print empty).
//
// Texts of cells may carry placeholders, replaced when the page is painted:
//   {page}  the page number        {pages}  the number of pages
//   {date}  the printing date      {time}   the printing time
//   {count} the number of records
// The report is laid out completely before the first page is painted, so
// "{page} de {pages}" is right on every page.
//
// The records come from the caller: a list of field name -> value maps, or a
// source function that hands over one record per call (for reading a query).
// No record gives one page with the page header and footer.
//
// A report screen describes its layout once and fills the records from its
// own query:
//
//   using namespace platform::report;
//   Report r;
//   r.title = QStringLiteral("Relação de Entidades x Área");
//   r.pageHeader.frame = true;
//   r.pageHeader.row({text(QStringLiteral("MARDEVOLO"), 0, 90, Font(10, Bold)),
//                     text(r.title, 90, 0, Font(10, Bold), Align::Right)});
//   r.pageFooter.rule().row({text(QStringLiteral("PTB0001"), 0, 60, Font(8)),
//                            text(QStringLiteral("{date} {time}   Página {page} de {pages}"),
//                                 60, 0, Font(8), Align::Right)});
//   r.detail.row({field(QStringLiteral("entidade"), 0, 95, Font(8)),
//                 field(QStringLiteral("area"), 100, 0, Font(8))});
//   r.records = rowsFromTheQuery;
//   output(r);  // in a framework::ReportScreen's print(): preview or printer by `dispositivo`
//   // elsewhere: preview(r), printDirect(r) or writePdf(r, path) (ReportOutput.h)

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace platform::report {

// One record: field name -> value. Dates (QDate, QDateTime) are written
// "dd/mm/yyyy" unless the cell names a format.
using Record = QVariantMap;

// The value of a formatted text's field that is already a document (the
// letter just written and stored): laid out as it is instead of read again
// from its stored form. The report takes it over (its width, margins and
// layout are the report's from then on).
struct RichDocument {
    std::shared_ptr<QTextDocument> doc;
};

enum class Align { Left, Center, Right };

enum Style : int { Plain = 0, Bold = 0x1, Italic = 0x2, Underline = 0x4 };

struct Font {
    Font() = default;
    explicit Font(double points_, int style_ = Plain, const QString& family_ = QStringLiteral("Arial"))
        : family(family_), points(points_), style(style_) {}

    QString family = QStringLiteral("Arial");
    double points = 9;
    int style = Plain;  // Style flags
    QColor color = Qt::black;
};

// A piece of a row, placed in millimetres from the band's left edge.
struct Cell {
    enum class Kind { Text, Field, Computed };
    Kind kind = Kind::Text;
    QString text;      // Text: the literal (placeholders allowed); Field: the field's name
    double left = 0;   // mm from the band's left edge
    double width = 0;  // mm; 0: up to the band's right edge
    Font font;
    Align align = Align::Left;
    QString format;     // Field: the format of a date or date-time value ("dd/mm/yyyy")
    bool wrap = false;  // long text breaks into lines within the width (the row grows)
    std::function<QString(const Record&)> value;  // Computed: the text from the record
};
Cell text(const QString& literal, double left, double width, const Font& f, Align a = Align::Left);
Cell field(const QString& name, double left, double width, const Font& f, Align a = Align::Left,
           const QString& format = QString());
Cell computed(std::function<QString(const Record&)> value, double left, double width, const Font& f,
              Align a = Align::Left);

struct Line {
    enum class Kind { Cells, RichText, Rule, Space };
    Kind kind = Kind::Cells;
    QList<Cell> cells;       // Cells
    QString field;           // RichText: the field holding the stored text (RTF or plain)
    double left = 0;         // RichText, Rule: mm from the band's left edge
    double width = 0;        // RichText, Rule: mm; 0: up to the band's right edge
    Font font;               // RichText: the font of text that names none
    double height = 0;       // Space: mm; Rule: the line's thickness in mm (0: a hairline of 0.2 mm)
    double spaceBefore = 0;  // mm
    double spaceAfter = 0;   // mm
    QString onlyIf;          // a field name: the line is left out when that field is empty
};

struct Band {
    QList<Line> lines;
    bool frame = false;        // a frame around the band, on every page it takes
    double padding = 0;        // mm between the frame and the lines
    bool keepTogether = true;  // moves whole to the next page when it does not fit

    bool isEmpty() const { return lines.isEmpty(); }
    // Builders: each appends a line and returns the band.
    Band& row(const QList<Cell>& cells, double spaceBefore = 0, double spaceAfter = 0);
    Band& richText(const QString& field, const Font& f = Font(), double left = 0, double width = 0);
    Band& rule(double thickness = 0, double spaceBefore = 0.5, double spaceAfter = 0.5, double left = 0,
               double width = 0);
    Band& space(double mm);
    // Applies to the line appended last.
    Band& onlyIf(const QString& field);
};

// A group header is printed before the first record and whenever the group
// field's value changes from one record to the next; it stays on the page of
// the record that follows it.
struct Group {
    QString field;
    Band header;
};

struct Report {
    QString title;  // the preview's caption, the PDF's title, the file name offered when saving
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35};  // mm: left, top, right, bottom
    double bandSpacing = 0;                     // mm between detail bands

    Band pageHeader;
    Band pageFooter;
    QList<Group> groups;  // outermost first
    Band detail;
    Band summary;  // after the last record

    QList<Record> records;
    // When set, read instead of `records`: called until it returns nullopt.
    // It is read once per output.
    std::function<std::optional<Record>()> source;

    // The date and time the placeholders print; now when not set.
    QDateTime printedAt;
};

// The house's page bands, shared by the reports:
// - the heading: the brand ("MARDEVOLO") bold on the left and the title bold
//   on the right, then a rule; further header lines follow it;
// - the footer: a rule, then the report's code on the left and the printing
//   date and time with "Página n de m" on the right.
Band& houseHeading(Band& header, const QString& brand, const QString& title);
Band& houseFooter(Band& footer, const QString& code);

// The text of a value as a report prints it: dates "dd/mm/yyyy" (or the
// format given), date-times "dd/mm/yyyy hh:mm:ss", fractional numbers with a
// decimal comma and no grouping (format: the number of decimals, 2 when not
// given), everything else as text.
QString formatValue(const QVariant& value, const QString& format = QString());
// A date or time format of the house ("dd/mm/yyyy", "hh:mm", "hh:nn"; "m"
// the month unless it follows an hour, "n" the minute) in the toolkit's form
// ("dd/MM/yyyy", "hh:mm").
QString qtDateTimeFormat(const QString& format);

}  // namespace platform::report

Q_DECLARE_METATYPE(platform::report::RichDocument)
