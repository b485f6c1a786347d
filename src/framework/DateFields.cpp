/*
 * Implements masked date and time fields that refuse a bad value when the user leaves them and
 * then send the focus back. MaskedField holds the edit, the message and the refusedShown_ flag.
 * refuse() shows the box and, once the current event is over, returns the focus. check() is what a
 * save calls, and it avoids showing the box twice for the same value. DateField and TimeField
 * supply isValid() and convert between the typed text, QDate or QTime, and the values read from
 * and written to the database.
 */
#include "framework/DateFields.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "core/TextUtils.h"
#include "framework/ScreenParts.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"

namespace framework {

// ------------------------------------------------------------ MaskedField

MaskedField::MaskedField(const QString& name, const QString& mask, const QString& message, QWidget* parent)
    : QWidget(parent), message_(message) {
    // The wrapper carries the suffixed name and the edit the bare one, so a lookup by the field's
    // name finds the QLineEdit itself.
    setObjectName(name + QStringLiteral("_campo"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(name);
    edit_->setInputMask(mask);
    row->addWidget(edit_);
    row->addStretch(1);
    // The focus proxy lets a screen focus the wrapper and land in the edit. The event filter is
    // what sees the edit's focus loss.
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    // Any typed change ends the shown refusal, so leaving or checking the new value can show the
    // message again.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        refusedShown_ = false;
        emit edited();
    });
}

QString MaskedField::text() const {
    // An empty masked edit still reads as its separators, e.g. "//" for a date. Without a digit
    // that counts as blank, so isBlank() is true.
    const QString t = edit_->text();
    for (const QChar c : t)
        if (c.isDigit()) return t;
    return QString();
}

void MaskedField::setText(const QString& text) {
    edit_->setText(text);
    refusedShown_ = false;
}

void MaskedField::clear() {
    edit_->clear();
    refusedShown_ = false;
}

namespace {
// A refused field taking the focus back: the field it leaves was not left
// by the user, and is not checked for it.
int returning = 0;

// The counter is raised around setFocus so the focus loss this causes in the field being left is
// ignored by its eventFilter, which needs returning == 0.
void returnTo(QLineEdit* edit) {
    ++returning;
    edit->setFocus(Qt::OtherFocusReason);
    --returning;
}
}  // namespace

namespace {
// Calls back at the user's next key or mouse press anywhere in the program,
// once, then goes.
class NextUserInput : public QObject {
public:
    NextUserInput(QObject* owner, std::function<void()> onInput)
        : QObject(owner), onInput_(std::move(onInput)) {
        // Installed on the application, so a key or mouse press in any widget counts.
        qApp->installEventFilter(this);
    }
    ~NextUserInput() override {
        if (qApp) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        const QEvent::Type t = e->type();
        // done_ keeps a second press that arrives before the deferred delete from calling back
        // again. The event is never consumed.
        if (done_ ||
            (t != QEvent::KeyPress && t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick))
            return false;
        done_ = true;
        onInput_();
        deleteLater();
        return false;
    }

private:
    std::function<void()> onInput_;
    bool done_ = false;
};
}  // namespace

// Sets the flag before the box so the modal box's own focus changes cannot trigger a second
// refusal. clearWhenRefused_ empties the edit only after the message was shown.
void MaskedField::refuse() {
    refusedShown_ = true;
    platform::dialogs::error(message_, QString(), window());
    if (clearWhenRefused_) edit_->clear();
    emit refused();
    // Back to the field once the move that left it is over. The message
    // stands for what that move leads to (the save of the click that left
    // the field), not for what the user does next.
    QTimer::singleShot(0, edit_, [this, e = edit_] {
        returnTo(e);
        // The flag is ended only by the next key or click after the focus is back. Until then a
        // check() made by the same click's save stays silent.
        if (refusedShown_) new NextUserInput(this, [this] { refusedShown_ = false; });
    });
}

bool MaskedField::check() {
    if (acceptable()) return true;
    // A box already shown for this value is not repeated, but the focus still goes back. Either
    // way the flag is cleared, so any later save shows the message again.
    if (!refusedShown_)
        refuse();
    else
        QTimer::singleShot(0, edit_, [e = edit_] { returnTo(e); });
    refusedShown_ = false;
    return false;
}

bool MaskedField::eventFilter(QObject* watched, QEvent* e) {
    // Refuses only on a user's focus loss, with no refused field reclaiming the focus, an
    // unacceptable value and no box already shown. With checkOnLeave_ off nothing is checked here.
    if (checkOnLeave_ && watched == edit_ && e->type() == QEvent::FocusOut && isUserFocusMove(e) &&
        returning == 0 && !acceptable() && !refusedShown_)
        refuse();
    return QWidget::eventFilter(watched, e);
}

// ------------------------------------------------------------ DateField

DateField::DateField(const QString& name, QWidget* parent)
    : MaskedField(name, QStringLiteral("99/99/9999"), QStringLiteral("Data inválida!"), parent) {
    // Wide enough for the ten-character date plus one spare character and 16 pixels of frame.
    edit()->setMaximumWidth(edit()->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    calendar_ = new QToolButton(this);
    calendar_->setObjectName(name + QStringLiteral("_calendario"));
    calendar_->setText(QStringLiteral("..."));
    // Without focus, a click on the button does not take the focus from the edit, so opening the
    // calendar is not a leave that gets checked.
    calendar_->setFocusPolicy(Qt::NoFocus);
    // Index 1 places the button between the edit and the stretch the base constructor added.
    static_cast<QHBoxLayout*>(layout())->insertWidget(1, calendar_);
    connect(calendar_, &QToolButton::clicked, this, &DateField::openCalendar);
}

bool DateField::isValid() const {
    return isBlank() || core::parseDate(text()).has_value();
}

std::optional<QDate> DateField::date() const {
    if (isBlank()) return std::nullopt;
    return core::parseDate(text());
}

void DateField::setDate(const QDate& date) {
    setText(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

QVariant DateField::sqlValue() const {
    // Blank gives the zero date or NULL, as set by setBlankStoredAs. A non-blank text that is no
    // date gives NULL.
    if (isBlank()) return blank_ == Blank::ZeroDate ? QVariant(zeroDate()) : QVariant();
    const std::optional<QDate> d = date();
    return d ? QVariant(*d) : QVariant();
}

QDate DateField::zeroDate() {
    return core::zeroDate();
}

void DateField::setStored(const QVariant& value) {
    setDate(core::storedDate(value));
}

void DateField::openCalendar() {
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    // The popup deletes itself on close, so each opening builds a fresh calendar preselected on
    // the typed date, if there is one.
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    if (const std::optional<QDate> current = date()) calendar->setSelectedDate(*current);
    auto take = [this, calendar](QDate day) {
        setDate(day);
        emit edited();
        calendar->close();
    };
    // Both a click and an activation take the day. setDate sets the text directly, which fires no
    // textEdited, so edited() is emitted by hand.
    connect(calendar, &QCalendarWidget::clicked, calendar, take);
    connect(calendar, &QCalendarWidget::activated, calendar, take);
    // Below the button, or above it near the screen's lower edge; on the screen always.
    calendar->adjustSize();
    platform::dialogs::placePopup(calendar, QRect(calendar_->mapToGlobal(QPoint(0, 0)), calendar_->size()));
    calendar->show();
}

// ------------------------------------------------------------ TimeField

TimeField::TimeField(const QString& name, QWidget* parent)
    : MaskedField(name, QStringLiteral("99:99"), QStringLiteral("Por favor digite uma hora válida!"),
                  parent) {
    edit()->setMaximumWidth(edit()->fontMetrics().horizontalAdvance(QStringLiteral("00:000")) + 16);
}

bool TimeField::isValid() const {
    return isBlank() || time().has_value();
}

std::optional<QTime> TimeField::time() const {
    // With the mask a half-typed "9:5" reads as "9 :5 ", which has five characters but a space in
    // a digit place, so it is refused.
    const QString t = text();
    // Two digits each: "9:5" is no time, "09:05" is.
    if (t.size() != 5 || !t.at(0).isDigit() || !t.at(1).isDigit() || !t.at(3).isDigit() || !t.at(4).isDigit())
        return std::nullopt;
    // Two-digit values out of range, such as "24:00" or "12:60", give an invalid QTime and so no
    // time.
    const QTime time = QTime::fromString(t, QStringLiteral("hh:mm"));
    if (!time.isValid()) return std::nullopt;
    return time;
}

void TimeField::setTime(const QTime& time) {
    setText(time.isValid() ? time.toString(QStringLiteral("hh:mm")) : QString());
}

QVariant TimeField::sqlValue() const {
    const std::optional<QTime> t = time();
    // Blank and invalid both give NULL here. There is no zero-value option as DateField has.
    return t ? QVariant(*t) : QVariant();
}

void TimeField::setStored(const QVariant& value) {
    QTime t;
    // A QTime or QDateTime value is used as is. Any other non-null value is read from its first
    // five characters, e.g. "08:30:00" as 08:30, and an unreadable one shows as blank.
    if (value.typeId() == QMetaType::QTime)
        t = value.toTime();
    else if (value.typeId() == QMetaType::QDateTime)
        t = value.toDateTime().time();
    else if (!value.isNull())
        t = QTime::fromString(value.toString().left(5), QStringLiteral("hh:mm"));
    setTime(t);
}

}  // namespace framework
