#pragma once
// The date and time fields of the screens.
//
// A DateField is a masked field "dd/mm/yyyy" (day first, four-digit year)
// with its calendar drop-down button right after it; a TimeField a masked
// field "hh:mm". Both are checked when they are left: an impossible or
// half-typed value shows the screen's message ("Data inválida!" /
// "Hora inválida!" unless set), and the cursor goes back to the field. A
// screen's save checks them again (check()); a message shown as the field
// was left by the very key or click that saves (a click on "Salvar") is not
// repeated by that check, but any later save says it again.
//
// What a blank date is stored as differs between screens: NULL (most), or
// the zero date 30/12/1899 (the activity records); sqlValue() gives the
// statement value, and setStored() shows a stored value (the zero date as
// a blank field).

#include <QDate>
#include <QTime>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

namespace framework {

// The common part: the masked edit in a row of its own, the check on
// leaving and the message.
class MaskedField : public QWidget {
    Q_OBJECT
public:
    QLineEdit* edit() const { return edit_; }
    // The text typed; "" while no digit is typed (the mask's separators alone).
    QString text() const;
    void setText(const QString& text);
    void clear();
    bool isBlank() const { return text().isEmpty(); }
    // A blank field counts as valid.
    virtual bool isValid() const = 0;
    void setInvalidMessage(const QString& message) { message_ = message; }
    QString invalidMessage() const { return message_; }
    // A refused value is cleared (the report screens' dates, the agenda's times).
    void setClearWhenRefused(bool on) { clearWhenRefused_ = on; }
    // Leaving the field blank is refused too (the agenda's times).
    void setBlankRefused(bool on) { blankRefused_ = on; }
    // Off: leaving the field checks nothing; the owner checks it (the
    // report screens' period checks on keys and at "&Imprimir").
    void setCheckOnLeave(bool on) { checkOnLeave_ = on; }
    // The check a save makes: true when valid; otherwise the message (unless
    // just shown as the field was left) and the focus back to the field.
    bool check();

signals:
    // The user changed the value (typed, or picked in the calendar).
    void edited();
    // An invalid value was refused (the message was shown).
    void refused();

protected:
    MaskedField(const QString& name, const QString& mask, const QString& message, QWidget* parent);
    void refuse();

private:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool acceptable() const { return blankRefused_ && isBlank() ? false : isBlank() || isValid(); }

    QLineEdit* edit_;
    QString message_;
    bool clearWhenRefused_ = false;
    bool blankRefused_ = false;
    bool checkOnLeave_ = true;
    // The message was shown for the value as it stands, by the user's
    // latest key or click (the next one ends that).
    bool refusedShown_ = false;
};

class DateField : public MaskedField {
    Q_OBJECT
public:
    enum class Blank { Null, ZeroDate };
    // The zero date a blank date is stored as where the screen says so.
    static QDate zeroDate();

    explicit DateField(const QString& name, QWidget* parent = nullptr);

    QToolButton* calendarButton() const { return calendar_; }
    bool isValid() const override;
    // The date typed; nothing when blank or not a date.
    std::optional<QDate> date() const;
    void setDate(const QDate& date);

    void setBlankStoredAs(Blank b) { blank_ = b; }
    // The statement value: the date, or for a blank field NULL or the zero
    // date. Call it after check(): an invalid date gives NULL.
    QVariant sqlValue() const;
    // Shows a stored value: a date (the zero date as blank), NULL as blank.
    void setStored(const QVariant& value);

private:
    void openCalendar();

    QToolButton* calendar_;
    Blank blank_ = Blank::Null;
};

class TimeField : public MaskedField {
    Q_OBJECT
public:
    explicit TimeField(const QString& name, QWidget* parent = nullptr);

    bool isValid() const override;
    // The time typed (hours 00-23, minutes 00-59, both with two digits); nothing when blank or not a time.
    std::optional<QTime> time() const;
    void setTime(const QTime& time);
    // The statement value: the time, NULL when blank.
    QVariant sqlValue() const;
    void setStored(const QVariant& value);
};

}  // namespace framework
