#pragma once
// RTF reader: a tokenizer and state machine that hands text runs and
// paragraph ends to a sink. It reads what the Windows rich-edit control,
// WordPad, word processors and converters write: groups, control words and
// symbols, \'hh escapes in the document's or font's code page, \uN with \ucN
// skipping, font and colour tables, character and paragraph properties.
// Destinations that carry no document text (style sheets, information,
// pictures, objects, headers, footers, ignorable "\*" groups) are skipped and
// unknown control words are ignored. Malformed input (unbalanced braces,
// truncation, huge numbers, deep nesting) is read as far as it goes; the
// parser neither recurses nor allocates without bound.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVector>

namespace platform::richtext {

enum class Align { Left, Center, Right, Justify };

struct CharProps {
    int font = -1;        // index in the font table; -1: the document's default font
    int halfPoints = 24;  // \fs
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;      // \cf: index in the colour table; 0 is the automatic colour
    int highlight = 0;  // \highlight / \cb
    bool operator==(const CharProps& o) const {
        return font == o.font && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic &&
               underline == o.underline && strike == o.strike && color == o.color && highlight == o.highlight;
    }
    bool operator!=(const CharProps& o) const { return !(*this == o); }
};

struct ParProps {
    Align align = Align::Left;
    int leftIndent = 0;   // twips
    int rightIndent = 0;  // twips
    int firstIndent = 0;  // twips
    int spaceBefore = 0;  // twips
    int spaceAfter = 0;   // twips
};

struct FontEntry {
    int number = 0;
    QString name;
    int charset = 0;
    int codepage = 0;  // \cpg, 0 when absent
};

struct ColorEntry {
    bool automatic = true;
    QColor color;
};

// Receives the document as the parser reads it.
class Sink {
public:
    virtual ~Sink() = default;
    // A run of text with its character properties (tables as read so far).
    virtual void text(const QString& run, const CharProps& props) = 0;
    // The end of a paragraph (\par), with the paragraph's properties.
    virtual void paragraphEnd(const ParProps& props, const CharProps& charProps) = 0;
    // The end of the document; the properties in force for the last paragraph.
    virtual void documentEnd(const ParProps& props) = 0;
    // True when the sink has what it wants: the reading stops there (without
    // documentEnd), at most one run of text later.
    virtual bool full() const { return false; }
};

class Reader;

class Parser {
public:
    // Reads the document into the sink. False when the data is not RTF.
    bool parse(const QByteArray& data, Sink& sink);

    const QVector<FontEntry>& fonts() const { return fonts_; }
    const QVector<ColorEntry>& colors() const { return colors_; }
    int defaultFont() const { return defaultFont_; }
    int ansiCodepage() const { return ansiCodepage_; }
    // The font entry for a \f number, or nullptr.
    const FontEntry* font(int number) const;

    static constexpr int kMaxDepth = 512;

private:
    friend class Reader;
    QVector<FontEntry> fonts_;
    QVector<ColorEntry> colors_;
    int defaultFont_ = 0;
    int ansiCodepage_ = 1252;
};

// Code page of an \fcharset value (0 when the charset names none).
int codepageOfCharset(int charset);

}  // namespace platform::richtext
