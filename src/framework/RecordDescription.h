#pragma once
// A record screen's record, described once: the table, how its rows are
// keyed, scoped to a company and deleted, and each field as a column bound
// to the widget that shows it. The record cycle (RecordCycleScreen) carries
// out from the description what every record screen does alike:
// - reading a record into its fields (the choice lists filled first, in the
//   same look-up);
// - inserting and updating the row, the formatted texts that are stored in
//   a step of their own afterwards, each in its own change;
// - the stored state that a save compares with, to notice another
//   workstation's change;
// - clearing the fields, the validity checks of dates and times and the
//   required-field checks in the order of the fields;
// - marking the user's edits.
// A screen keeps its layout and what is its own, through the cycle's hooks.
//
// A field is declared once, where the screen builds it:
//     record.text(QStringLiteral("TITULO"), title_).required(QStringLiteral("..."));
//     record.choice(QStringLiteral("ID_STATUS"), status_, ChoiceSource::catalogue(...));
//     record.formatted(QStringLiteral("OBSERVACAO"), observation_);

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "framework/ChoiceSource.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace framework {

class DateField;
class KeyedComboBox;
class RichTextPane;
class TimeField;
struct HistoryDescription;

// One field: a column of the record's table and the widget that shows it.
class FieldBinding {
public:
    explicit FieldBinding(QString column) : column_(std::move(column)) {}
    virtual ~FieldBinding() = default;
    FieldBinding(const FieldBinding&) = delete;
    FieldBinding& operator=(const FieldBinding&) = delete;

    const QString& column() const { return column_; }

    // The statement value of the field as it stands.
    virtual QVariant value() const = 0;
    // Shows a stored value.
    virtual void show(const QVariant& stored) = 0;
    virtual void clear() = 0;
    // Whether nothing is filled in (a required field refuses it).
    virtual bool isBlank() const = 0;
    // A check of the value's own (an impossible date): false after the
    // field said why and took the focus.
    virtual bool check() { return true; }
    // The widget that takes the focus when the field is refused.
    virtual QWidget* focusWidget() const = 0;
    // Calls `edited` on every edit the user makes in the field.
    virtual void watch(QObject* context, const std::function<void()>& edited) = 0;

    // Required: a save with the field blank shows this message (in the order
    // of the fields) and puts the focus in the field.
    FieldBinding& required(const QString& message) {
        required_ = message;
        return *this;
    }
    const QString& requiredMessage() const { return required_; }

    // Stored after the row, in a change of its own (formatted texts), so that
    // a refused text leaves the row saved and says which text failed.
    bool ownStep() const { return ownStep_; }
    FieldBinding& storedInOwnStep(bool on = true) {
        ownStep_ = on;
        return *this;
    }

    // With a step of its own: the row's statement writes the field's plain
    // text first, so that the row holds the text even when the step fails.
    bool plainInRow() const { return plainInRow_; }
    FieldBinding& storedInOwnStepAfterPlainText() {
        ownStep_ = true;
        plainInRow_ = true;
        return *this;
    }
    // The value the row's statement writes (the value, or the plain text).
    virtual QVariant rowValue() const { return value(); }

    // Written by the cycle's insert and update (else only read and compared:
    // a screen writes it itself).
    bool written() const { return written_; }
    FieldBinding& readOnly() {
        written_ = false;
        return *this;
    }

private:
    QString column_;
    QString required_;
    bool ownStep_ = false;
    bool plainInRow_ = false;
    bool written_ = true;
};

// A line of text. A blank text is stored as NULL unless told otherwise.
class LineBinding : public FieldBinding {
public:
    LineBinding(QString column, QLineEdit* edit);
    QVariant value() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override;
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;

    // A blank text stored as an empty text instead of NULL.
    LineBinding& blankAsEmpty() {
        blankAsEmpty_ = true;
        return *this;
    }
    // Single quotes never reach the stored text (older rows were written by
    // statements that could not hold them).
    LineBinding& withoutQuotes() {
        withoutQuotes_ = true;
        return *this;
    }

private:
    QLineEdit* edit_ = nullptr;
    bool blankAsEmpty_ = false;
    bool withoutQuotes_ = false;
};

// Several lines of plain text.
class PlainTextBinding : public FieldBinding {
public:
    PlainTextBinding(QString column, QPlainTextEdit* edit);
    // The stored text cut to the column's length.
    PlainTextBinding& maxLength(int characters) {
        maxLength_ = characters;
        return *this;
    }
    QVariant value() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override;
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;

private:
    QPlainTextEdit* edit_ = nullptr;
    int maxLength_ = -1;
};

// A formatted text, stored as RTF (older rows may hold plain text).
class FormattedBinding : public FieldBinding {
public:
    FormattedBinding(QString column, RichTextPane* pane);
    QVariant value() const override;
    QVariant rowValue() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override;
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;
    RichTextPane* pane() const { return pane_; }

private:
    RichTextPane* pane_ = nullptr;
};

// A date (NULL or the zero date for a blank one, as the field says).
class DateBinding : public FieldBinding {
public:
    DateBinding(QString column, DateField* field);
    QVariant value() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override;
    bool check() override;
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;

private:
    DateField* field_ = nullptr;
};

// A time of day "hh:mm".
class TimeBinding : public FieldBinding {
public:
    TimeBinding(QString column, TimeField* field);
    QVariant value() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override;
    bool check() override;
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;

private:
    TimeField* field_ = nullptr;
};

// A flag "S"/"N" ticked in a check box.
class FlagBinding : public FieldBinding {
public:
    FlagBinding(QString column, QCheckBox* box);
    QVariant value() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override { return false; }
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;

private:
    QCheckBox* box_ = nullptr;
};

// A text chosen from a fixed list of texts (an editable list keeps what is typed).
class ListTextBinding : public FieldBinding {
public:
    ListTextBinding(QString column, QComboBox* list);
    QVariant value() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override;
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;

private:
    QComboBox* list_ = nullptr;
};

// The id of a row of a catalogue, chosen in a keyed list that the source fills.
class ChoiceBinding : public FieldBinding {
public:
    ChoiceBinding(QString column, KeyedComboBox* list, ChoiceSource source);
    QVariant value() const override;
    void show(const QVariant& stored) override;
    void clear() override;
    bool isBlank() const override;
    QWidget* focusWidget() const override;
    void watch(QObject* context, const std::function<void()>& edited) override;

    KeyedComboBox* list() const { return list_; }
    const ChoiceSource& source() const { return source_; }
    // The rows are offered within the choice of another list (areas of the
    // entity chosen): the list is filled again when that choice changes.
    ChoiceBinding& within(ChoiceBinding& parent);
    ChoiceBinding* parent() const { return parent_; }

    // Fills the list from its source, inside the caller's look-up, keeping
    // the held id (also a retired row that the record holds), or holding the
    // id given. Throws the database layer's error.
    void fill(const QString& company);
    void fill(const QString& company, const QString& heldId);

private:
    KeyedComboBox* list_ = nullptr;
    ChoiceSource source_;
    ChoiceBinding* parent_ = nullptr;
};

// How a record's rows live in their table.
struct RecordTable {
    QString table;
    QString generator;                                     // draws a new record's code
    QString codeColumn = QStringLiteral("ID");             // the key
    QString companyColumn = QStringLiteral("ID_EMPRESA");  // empty: rows of every company
    QString userColumn = QStringLiteral("USUARIO");        // the last writer's login; empty: none
    QString deletionMark;  // "DELETADO": a deletion marks "S" (and a save "N"); empty: removed
};

class RecordDescription {
public:
    RecordDescription() = default;
    explicit RecordDescription(RecordTable table) : table_(std::move(table)) {}
    RecordDescription(RecordDescription&&) = default;
    RecordDescription& operator=(RecordDescription&&) = default;

    const RecordTable& table() const { return table_; }
    void setTable(RecordTable t) { table_ = std::move(t); }
    // The change history the cycle writes with each save and deletion; none by default.
    void setHistory(const HistoryDescription* history) { history_ = history; }
    const HistoryDescription* history() const { return history_; }

    LineBinding& text(const QString& column, QLineEdit* edit);
    PlainTextBinding& plainText(const QString& column, QPlainTextEdit* edit);
    FormattedBinding& formatted(const QString& column, RichTextPane* pane);
    DateBinding& date(const QString& column, DateField* field);
    TimeBinding& time(const QString& column, TimeField* field);
    FlagBinding& flag(const QString& column, QCheckBox* box);
    ListTextBinding& listText(const QString& column, QComboBox* list);
    ChoiceBinding& choice(const QString& column, KeyedComboBox* list, ChoiceSource source);

    // The fields in the order they were declared (the order of the checks).
    const std::vector<std::unique_ptr<FieldBinding>>& fields() const { return fields_; }
    FieldBinding* field(const QString& column) const;
    QList<ChoiceBinding*> choices() const;

    // The columns read (every field's); those written in the row's statement.
    QStringList readColumns() const;
    QStringList rowColumns() const;
    // The values of the fields written in the row's statement, in rowColumns() order.
    QVariantList rowValues() const;
    // The fields as a row (column -> value), every field.
    QVariantMap fieldValues() const;

private:
    template <typename B, typename... Args>
    B& add(Args&&... args) {
        auto b = std::make_unique<B>(std::forward<Args>(args)...);
        B& ref = *b;
        fields_.push_back(std::move(b));
        return ref;
    }

    RecordTable table_;
    const HistoryDescription* history_ = nullptr;
    std::vector<std::unique_ptr<FieldBinding>> fields_;
};

}  // namespace framework
