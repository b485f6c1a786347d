#pragma once

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <map>
#include <memory>

namespace framework {

// A letter being written into a document: paragraphs of the letter's own
// text (whose literal "<b>" tags pass into the HTML the e-mail screens make
// of it), labelled values of a record (data, escaped in that HTML), and
// formatted texts with their formatting. The e-mail screens compose their
// letters with it; a printed letter (stored as RTF) is written the same way.
// The document is changed in one edit that ends with the letter's life.
class Letter {
public:
    // Stored texts already read, by their stored form: a record's texts are
    // read once however often the letter is composed again.
    using ReadTexts = std::map<QString, std::unique_ptr<QTextDocument>>;

    explicit Letter(QTextDocument* doc, ReadTexts* readTexts = nullptr);
    ~Letter();
    Letter(const Letter&) = delete;
    Letter& operator=(const Letter&) = delete;
    // A paragraph of the letter's own text (literal "<b>" tags pass into the HTML).
    void line(const QString& text);
    // A paragraph of the letter's own text in bold (a printed letter's label lines).
    void boldLine(const QString& text);
    // A paragraph of a label of the letter's own (literal tags pass) followed
    // by a record's value, which is data: its characters never act as markup.
    void field(const QString& label, const QString& value);
    // A formatted text with its formatting, from its first paragraph on (the
    // user's own text: literal tags typed into it pass into the HTML).
    void richText(const QTextDocument* source);
    // A record's stored formatted text (RTF, or plain text): data, as field values.
    void storedText(const QString& stored);
    // A heading of the letter's own in bold over a record's stored text; both
    // are left out when the text shows no character (an editor saved it
    // empty). Whether they were written.
    bool storedSection(const QString& heading, const QString& stored);

private:
    void startParagraph();
    void append(const QString& text, bool data, bool bold = false);
    int end() const;
    QTextDocument* doc_;
    QTextCursor edit_;
    ReadTexts* readTexts_;
    bool empty_ = true;
    bool undo_;  // the document's undo as it was, back at the end
};

}  // namespace framework
