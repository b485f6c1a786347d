#pragma once
// Formatted texts as the database keeps them: RTF in the form the Windows
// rich-edit control writes. Reading fills a QTextDocument (text, fonts,
// sizes, colours, bold, italic, underline, strike-out, alignment, indents);
// writing produces RTF that the rich-edit control, word processors and
// converters read back. A stored value that is not RTF is plain text.

#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

namespace platform::richtext {

// True when the data starts (after blanks) with "{\rtf".
bool isRtf(const QByteArray& data);
bool isRtf(const QString& stored);

// Reads RTF into the document (replacing its content). False when the data is not RTF.
bool read(const QByteArray& data, QTextDocument* doc);
// A stored value into the document: RTF is read, any other text is taken as plain text.
void loadStored(const QString& stored, QTextDocument* doc);

// A stored value into a document at the cursor, the cursor's paragraph
// taking the first one (its format and text), each character also getting
// the properties of `extra`; the cursor ends after the text (at the end of
// the document: insert at the end). Plain text goes in with `extra` alone.
void insertStored(const QString& stored, QTextCursor& at, const QTextCharFormat& extra = {});

// The document as RTF ("{\rtf1\ansi\ansicpg1252\deff0 ..."), 7-bit text.
QByteArray write(const QTextDocument* doc);
// The form kept in the database.
QString toStored(const QTextDocument* doc);

// The font the editors give text that names none (Arial, 10 points).
void setEditorDefaults(QTextDocument* doc);

// The text of RTF data, paragraphs separated by line breaks ("\n").
QString toPlainText(const QByteArray& data);
// The text of a stored value, RTF or plain.
QString storedToPlainText(const QString& stored);

// A stored value's text on one line, as lists show it: paragraph ends, line
// breaks and runs of blanks each one blank, trimmed (storedToPlainText()
// simplified). At most maxChars characters are kept and the reading stops
// after them; *cut tells whether the text went on beyond.
QString storedToPlainLine(const QString& stored, qsizetype maxChars, bool* cut = nullptr);
// The same of stored bytes as the database hands them (UTF-8, or Windows-1252
// where they are no UTF-8): 7-bit RTF is read without a conversion.
QString storedBytesToPlainLine(const QByteArray& stored, qsizetype maxChars, bool* cut = nullptr);

}  // namespace platform::richtext
