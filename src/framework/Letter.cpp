#include "framework/Letter.h"

#include <QTextBlock>
#include <QTextDocumentFragment>

#include "core/TextUtils.h"
#include "platform/richtext/RichText.h"

namespace framework {

Letter::Letter(QTextDocument* doc, ReadTexts* readTexts)
    : doc_(doc), edit_(doc), readTexts_(readTexts), undo_(doc->isUndoRedoEnabled()) {
    // A letter is written, never undone: no undo steps for its texts.
    doc_->setUndoRedoEnabled(false);
    // One edit: the cursors do not measure the letter as it grows.
    edit_.beginEditBlock();
}

Letter::~Letter() {
    edit_.endEditBlock();
    doc_->setUndoRedoEnabled(undo_);
}

void Letter::startParagraph() {
    if (!empty_) {
        QTextCursor c(doc_);
        c.movePosition(QTextCursor::End);
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    empty_ = false;
}

int Letter::end() const {
    return doc_->characterCount() - 1;
}

void Letter::append(const QString& text, bool data, bool bold) {
    QTextCursor c(doc_);
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    if (data) f.setProperty(core::kLetterDataProperty, true);
    if (bold) f.setFontWeight(QFont::Bold);
    c.insertText(text, f);
}

void Letter::line(const QString& text) {
    startParagraph();
    append(text, false);
}

void Letter::boldLine(const QString& text) {
    startParagraph();
    append(text, true, true);
}

void Letter::field(const QString& label, const QString& value) {
    startParagraph();
    append(label, false);
    if (!value.isEmpty()) append(value, true);
}

void Letter::richText(const QTextDocument* source) {
    startParagraph();
    QTextCursor c(doc_);
    c.movePosition(QTextCursor::End);
    if (source->isEmpty()) return;
    const int first = c.blockNumber();
    c.insertFragment(QTextDocumentFragment(source));
    // The first paragraph merges into the letter's own and loses its format
    // (alignment); every paragraph gets its format back.
    QTextBlock target = doc_->findBlockByNumber(first);
    for (QTextBlock b = source->begin(); b.isValid() && target.isValid();
         b = b.next(), target = target.next())
        QTextCursor(target).setBlockFormat(b.blockFormat());
}

void Letter::storedText(const QString& stored) {
    auto read = [&stored] {
        auto doc = std::make_unique<QTextDocument>();
        platform::richtext::setEditorDefaults(doc.get());
        platform::richtext::loadStored(stored, doc.get());
        // The record's text is data: its characters never act as markup.
        QTextCursor all(doc.get());
        all.select(QTextCursor::Document);
        QTextCharFormat data;
        data.setProperty(core::kLetterDataProperty, true);
        all.mergeCharFormat(data);
        return doc;
    };
    if (!readTexts_) {
        // Read once: straight into the letter.
        startParagraph();
        QTextCursor c(doc_);
        c.movePosition(QTextCursor::End);
        QTextCharFormat data;
        data.setProperty(core::kLetterDataProperty, true);
        platform::richtext::insertStored(stored, c, data);
        return;
    }
    auto it = readTexts_->find(stored);
    if (it == readTexts_->end()) it = readTexts_->emplace(stored, read()).first;
    richText(it->second.get());
}

bool Letter::storedSection(const QString& heading, const QString& stored) {
    const bool wasEmpty = empty_;
    const int start = end();
    boldLine(heading);
    const int textStart = end();
    storedText(stored);
    const int stop = end();
    // The text is read once, into the letter: what it shows is looked at there.
    for (int at = textStart; at < stop; ++at)
        if (!doc_->characterAt(at).isSpace()) return true;
    QTextCursor c(doc_);
    c.setPosition(start);
    c.setPosition(stop, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    empty_ = wasEmpty;
    return false;
}

}  // namespace framework
