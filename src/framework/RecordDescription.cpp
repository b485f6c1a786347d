/*
 * Each binding ties one column of a described record to its widget. value() turns the widget's
 * content into what is written (blank text to null, a tick box to flag text, a choice to its held
 * id), show() puts a stored value back, and clear, isBlank and focusWidget serve the cycle's
 * clearing and checks. watch() connects the widget's user-edit signal to the cycle's callback.
 * RecordDescription keeps the bindings in the order they are added and builds the column and value
 * lists from them, so the columns read, the columns written and their values line up by position.
 */
#include "framework/RecordDescription.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/DataAccess.h"
#include "core/TextUtils.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/RichTextPane.h"
#include "platform/richtext/RichEdit.h"

namespace framework {

namespace {

// Text that is empty or only whitespace becomes null, or an empty string when blankAsEmpty is set;
// for example "  " is written as null by default. Any other text is returned untrimmed, spaces
// included.
QVariant textOrNull(const QString& text, bool blankAsEmpty) {
    if (text.trimmed().isEmpty()) return blankAsEmpty ? QVariant(QString()) : QVariant();
    return text;
}

// A null stored value shows as empty text, so a missing column never puts a placeholder text in
// the widget.
QString storedText(const QVariant& stored) {
    return stored.isNull() ? QString() : stored.toString();
}

}  // namespace

// Line ---------------------------------------------------------------------

LineBinding::LineBinding(QString column, QLineEdit* edit) : FieldBinding(std::move(column)), edit_(edit) {}

QVariant LineBinding::value() const {
    QString t = edit_->text();
    // Every single quote is removed before the blank test, so a field holding only "''" counts as
    // blank and is written as null.
    if (withoutQuotes_) t.remove(QLatin1Char('\''));
    return textOrNull(t, blankAsEmpty_);
}

void LineBinding::show(const QVariant& stored) {
    edit_->setText(storedText(stored));
    // The cursor goes back to the start, so a text longer than the field shows its beginning after
    // a load.
    edit_->setCursorPosition(0);
}

void LineBinding::clear() {
    edit_->clear();
}

bool LineBinding::isBlank() const {
    return edit_->text().trimmed().isEmpty();
}

QWidget* LineBinding::focusWidget() const {
    return edit_;
}

// textEdited is emitted only for the user's typing, not for setText, so show() and clear() never
// count as edits.
void LineBinding::watch(QObject* context, const std::function<void()>& edited) {
    QObject::connect(edit_, &QLineEdit::textEdited, context, [edited] { edited(); });
}

// Plain text ----------------------------------------------------------------

PlainTextBinding::PlainTextBinding(QString column, QPlainTextEdit* edit)
    : FieldBinding(std::move(column)), edit_(edit) {}

QVariant PlainTextBinding::value() const {
    const QString text = edit_->toPlainText();
    // A negative maxLength_ means no limit; otherwise the text is cut before the blank test, e.g.
    // a limit of 3 turns "abcd" into "abc".
    return textOrNull(maxLength_ < 0 ? text : text.left(maxLength_), false);
}

void PlainTextBinding::show(const QVariant& stored) {
    edit_->setPlainText(storedText(stored));
}

void PlainTextBinding::clear() {
    edit_->clear();
}

bool PlainTextBinding::isBlank() const {
    return edit_->toPlainText().trimmed().isEmpty();
}

QWidget* PlainTextBinding::focusWidget() const {
    return edit_;
}

void PlainTextBinding::watch(QObject* context, const std::function<void()>& edited) {
    // Typing, pasting, undoing: whatever the user does to the text.
    QObject::connect(edit_->document(), &QTextDocument::contentsChange, context,
                     [edited](int, int removed, int added) {
                         // contentsChange is also emitted by setPlainText in show(); the cycle's
                         // filling flag keeps those from counting as edits. Here only
                         // notifications that really removed or added characters go through.
                         if (removed != 0 || added != 0) edited();
                     });
}

// Formatted text -------------------------------------------------------------

FormattedBinding::FormattedBinding(QString column, RichTextPane* pane)
    : FieldBinding(std::move(column)), pane_(pane) {}

QVariant FormattedBinding::value() const {
    return pane_->storedText();
}

// With plainInRow, the row gets the editor's plain text (null when blank), while value() keeps the
// pane's stored form for the step of its own.
QVariant FormattedBinding::rowValue() const {
    return plainInRow() ? textOrNull(pane_->editor()->toPlainText(), false) : value();
}

void FormattedBinding::show(const QVariant& stored) {
    pane_->loadStored(storedText(stored));
}

void FormattedBinding::clear() {
    pane_->clear();
}

bool FormattedBinding::isBlank() const {
    return pane_->editor()->toPlainText().trimmed().isEmpty();
}

QWidget* FormattedBinding::focusWidget() const {
    return pane_->editor();
}

void FormattedBinding::watch(QObject* context, const std::function<void()>& edited) {
    QObject::connect(pane_, &RichTextPane::edited, context, [edited] { edited(); });
}

// Date and time ----------------------------------------------------------------

DateBinding::DateBinding(QString column, DateField* field) : FieldBinding(std::move(column)), field_(field) {}

QVariant DateBinding::value() const {
    return field_->sqlValue();
}

void DateBinding::show(const QVariant& stored) {
    field_->setStored(stored);
}

void DateBinding::clear() {
    field_->clear();
}

bool DateBinding::isBlank() const {
    return field_->isBlank();
}

bool DateBinding::check() {
    return field_->check();
}

QWidget* DateBinding::focusWidget() const {
    return field_->edit();
}

void DateBinding::watch(QObject* context, const std::function<void()>& edited) {
    QObject::connect(field_, &DateField::edited, context, [edited] { edited(); });
}

TimeBinding::TimeBinding(QString column, TimeField* field) : FieldBinding(std::move(column)), field_(field) {}

QVariant TimeBinding::value() const {
    return field_->sqlValue();
}

void TimeBinding::show(const QVariant& stored) {
    field_->setStored(stored);
}

void TimeBinding::clear() {
    field_->clear();
}

bool TimeBinding::isBlank() const {
    return field_->isBlank();
}

bool TimeBinding::check() {
    return field_->check();
}

QWidget* TimeBinding::focusWidget() const {
    return field_->edit();
}

void TimeBinding::watch(QObject* context, const std::function<void()>& edited) {
    QObject::connect(field_, &TimeField::edited, context, [edited] { edited(); });
}

// Flag -------------------------------------------------------------------------

FlagBinding::FlagBinding(QString column, QCheckBox* box) : FieldBinding(std::move(column)), box_(box) {}

QVariant FlagBinding::value() const {
    return core::FlagText(box_->isChecked());
}

void FlagBinding::show(const QVariant& stored) {
    // A null stored value leaves the box unticked; otherwise IsFlagSet decides from the stored
    // text.
    box_->setChecked(!stored.isNull() && core::IsFlagSet(stored.toString()));
}

void FlagBinding::clear() {
    box_->setChecked(false);
}

QWidget* FlagBinding::focusWidget() const {
    return box_;
}

void FlagBinding::watch(QObject* context, const std::function<void()>& edited) {
    QObject::connect(box_, &QCheckBox::clicked, context, [edited] { edited(); });
}

// List text ----------------------------------------------------------------------

ListTextBinding::ListTextBinding(QString column, QComboBox* list)
    : FieldBinding(std::move(column)), list_(list) {}

QVariant ListTextBinding::value() const {
    return textOrNull(list_->currentText(), false);
}

void ListTextBinding::show(const QVariant& stored) {
    const QString text = storedText(stored);
    // findText gives -1 when the text is not in the list. A fixed list then shows no selection,
    // while an editable list keeps the stored text as its edit text.
    const int index = list_->findText(text);
    if (index >= 0 || !list_->isEditable())
        list_->setCurrentIndex(index);
    else
        list_->setEditText(text);
}

void ListTextBinding::clear() {
    // Index -1 drops the selection; an editable list also keeps its own edit text, which has to be
    // cleared separately.
    list_->setCurrentIndex(-1);
    if (list_->isEditable()) list_->clearEditText();
}

bool ListTextBinding::isBlank() const {
    return list_->currentText().trimmed().isEmpty();
}

QWidget* ListTextBinding::focusWidget() const {
    return list_;
}

void ListTextBinding::watch(QObject* context, const std::function<void()>& edited) {
    QObject::connect(list_, &QComboBox::activated, context, [edited] { edited(); });
    // editTextChanged is also emitted when show(), clear() or a refill change the text. The
    // hasFocus test counts it only while the user is in the list.
    if (list_->isEditable())
        QObject::connect(list_, &QComboBox::editTextChanged, context, [this, edited] {
            if (list_->hasFocus()) edited();
        });
}

// Choice ------------------------------------------------------------------------------

ChoiceBinding::ChoiceBinding(QString column, KeyedComboBox* list, ChoiceSource source)
    : FieldBinding(std::move(column)), list_(list), source_(std::move(source)) {}

QVariant ChoiceBinding::value() const {
    return core::IdValue(list_->heldId());
}

void ChoiceBinding::show(const QVariant& stored) {
    // Padding around a stored id is trimmed, so it can match an id of the list.
    list_->setHeldId(storedText(stored).trimmed());
}

void ChoiceBinding::clear() {
    list_->clearHeld();
}

bool ChoiceBinding::isBlank() const {
    return list_->heldId().isEmpty();
}

QWidget* ChoiceBinding::focusWidget() const {
    return list_;
}

void ChoiceBinding::watch(QObject* context, const std::function<void()>& edited) {
    QObject::connect(list_, &QComboBox::activated, context, [edited] { edited(); });
}

// Links this list to the parent choice it depends on. It returns itself so the call chains on the
// description line.
ChoiceBinding& ChoiceBinding::within(ChoiceBinding& parent) {
    parent_ = &parent;
    return *this;
}

void ChoiceBinding::fill(const QString& company) {
    // A refill keeps the id the list holds now.
    fill(company, list_->heldId());
}

void ChoiceBinding::fill(const QString& company, const QString& heldId) {
    // Without a valid source the entries stay as they are; only the held id is set again.
    if (source_.valid()) {
        // The parent's held id is read at fill time, so it has to be set before the child fills,
        // or the child's entries follow a stale parent.
        const QString parentId = parent_ ? parent_->list()->heldId() : QString();
        list_->fill(source_.read(company, parentId, heldId));
    }
    // The id is set after the entries are replaced, so it can match an entry of the new list.
    list_->setHeldId(heldId);
}

// Description ----------------------------------------------------------------------------

LineBinding& RecordDescription::text(const QString& column, QLineEdit* edit) {
    return add<LineBinding>(column, edit);
}

PlainTextBinding& RecordDescription::plainText(const QString& column, QPlainTextEdit* edit) {
    return add<PlainTextBinding>(column, edit);
}

FormattedBinding& RecordDescription::formatted(const QString& column, RichTextPane* pane) {
    return add<FormattedBinding>(column, pane);
}

DateBinding& RecordDescription::date(const QString& column, DateField* field) {
    return add<DateBinding>(column, field);
}

TimeBinding& RecordDescription::time(const QString& column, TimeField* field) {
    return add<TimeBinding>(column, field);
}

FlagBinding& RecordDescription::flag(const QString& column, QCheckBox* box) {
    return add<FlagBinding>(column, box);
}

ListTextBinding& RecordDescription::listText(const QString& column, QComboBox* list) {
    return add<ListTextBinding>(column, list);
}

ChoiceBinding& RecordDescription::choice(const QString& column, KeyedComboBox* list, ChoiceSource source) {
    return add<ChoiceBinding>(column, list, std::move(source));
}

FieldBinding* RecordDescription::field(const QString& column) const {
    // Columns are matched without regard to case. The first match wins, and nullptr means the
    // column is not described.
    for (const auto& f : fields_)
        if (f->column().compare(column, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

QList<ChoiceBinding*> RecordDescription::choices() const {
    QList<ChoiceBinding*> out;
    for (const auto& f : fields_)
        if (auto* c = dynamic_cast<ChoiceBinding*>(f.get())) out << c;
    return out;
}

// Every described column, written or not, so a read shows every field.
QStringList RecordDescription::readColumns() const {
    QStringList out;
    for (const auto& f : fields_) out << f->column();
    return out;
}

QStringList RecordDescription::rowColumns() const {
    QStringList out;
    // Fields that are not written are left out. Fields stored in a step of their own are left out
    // too, unless their plain text also goes into the row.
    for (const auto& f : fields_)
        if (f->written() && (!f->ownStep() || f->plainInRow())) out << f->column();
    return out;
}

QVariantList RecordDescription::rowValues() const {
    QVariantList out;
    // Same filter and order as rowColumns, so the i-th value belongs to the i-th column.
    for (const auto& f : fields_)
        if (f->written() && (!f->ownStep() || f->plainInRow())) out << f->rowValue();
    return out;
}

QVariantMap RecordDescription::fieldValues() const {
    QVariantMap out;
    // Keyed by column name, every field included. A second binding with the same name replaces the
    // first one's value.
    for (const auto& f : fields_) out.insert(f->column(), f->value());
    return out;
}

}  // namespace framework
