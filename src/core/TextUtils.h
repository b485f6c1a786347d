#pragma once
// Small text, date and number helpers shared by the screens.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTextFormat>
#include <QVariant>
#include <memory>
#include <optional>

class QTextEdit;

namespace core {

// Replaces the pattern scanning positions 1..n of the original length once,
// going on after each replacement at the next position (see the notes in the
// implementation for the cases of adjacent patterns).
QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement);
// Compares two texts as a Brazilian reader orders them (accents after the
// plain letter, not after Z), whatever the process locale: <0, 0 or >0.
int CompareText(const QString& a, const QString& b);
// The first width characters of text, padded with blanks on the right to width.
QString PadText(const QString& text, int width);
// The empty date mask "  /  /    ".
inline QString emptyDateMask() {
    return QStringLiteral("  /  /    ");
}
// True for the empty mask or a text that is a date in the short date format.
bool IsValidDate(const QString& typed);
// A date typed in the short date format; nullopt when it is not one.
std::optional<QDate> parseDate(const QString& typed);
// The zero date, 30/12/1899: what the activity records store for a date
// left blank (older installations hold it too). It is no date.
inline QDate zeroDate() {
    return QDate(1899, 12, 30);
}
// A stored date value (a date, a date-time, a typed date, NULL) as a date:
// invalid for NULL and for the zero date.
QDate storedDate(const QVariant& value);
// A date as the screens and sheets show it, dd/mm/yyyy; blank for no date.
inline QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
// Month name in upper case ("MARÇO"), or its first three letters; empty outside 1..12.
QString MonthName(int month, bool shortName = false);
// Days of the month "mm/yy": "28", "29", "30" or "31".
QString DaysInMonth(const QString& monthYear);
bool IsValidCnpj(const QString& digits);
bool IsValidCpf(const QString& digits);
QString FlagText(bool value);
bool IsFlagSet(const QString& text);
// Size of a file in bytes; -1 when it cannot be read.
qint64 FileSizeOf(const QString& path);

// The HTML body of the e-mails from a formatted text: for every position of
// the text (and the end), the bold, underline, italic, font, centre and right
// slots are emitted where they change, then the character itself unescaped,
// "<br>" before each line break. Characters whose format carries
// kLetterDataProperty (a record's data put into a letter) are escaped
// instead (&, <, >), so that they never act as markup.
inline constexpr int kLetterDataProperty = QTextFormat::UserProperty + 0x4c01;
QString RichTextToHtml(const QTextEdit* editor);
QString RichTextToHtml(const QTextDocument* doc);

// The HTML of a formatted text and the page a browser shows for it.
struct HtmlLetter {
    QString html;  // as RichTextToHtml
    // Built in the same pass: a line per paragraph, bold, italic and
    // underline that stay on across a change of colour or font as browsers
    // keep them, white space collapsed. Null when the text carries markup of
    // its own beyond <b>, <i>, <u>, <br> and character references: the HTML
    // must then be read by an HTML reader.
    std::unique_ptr<QTextDocument> page;
    QStringList lineKeys;  // a key per line of the page: its alignment, runs and formats
};
HtmlLetter RichTextToHtmlPage(const QTextDocument* doc);
// Brings the page a view showed before (its line keys in shownKeys; none
// when unknown) to the letter's page, replacing only the lines that differ,
// so that the view lays out only those again. When most of the page is new
// the view takes the letter's page itself (letter.page is then null) and
// a page it took before, a document whose parent is the view, is deleted.
void ShowPage(QTextEdit* view, QStringList* shownKeys, HtmlLetter& letter);
// The plain text of a letter, for readers that show no HTML: its paragraphs
// and line breaks as lines, the tags of its markup (<b>, <i>, <u>, <br> and
// the like) left out, the record's data as it is.
QString LetterPlainText(const QTextDocument* doc);
// The HTML font size (1..7) of a point size.
int HtmlFontSize(double points);

}  // namespace core
