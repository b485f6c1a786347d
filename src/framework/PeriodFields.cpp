/*
 * Builds the two date fields of a report period into a grid and keeps their rules through one
 * event filter on both edits plus the checks the screen calls at print time. The filter acts on
 * key presses in the start edit and on focus changes in the end edit; check() and checkFilled()
 * are called explicitly. Every message box and forced focus move is wrapped in telling_, so the
 * filter lets the events these cause pass untouched and one refusal cannot set off another.
 */
#include "framework/PeriodFields.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "framework/DateFields.h"
#include "framework/ReportScreen.h"
#include "framework/ScreenParts.h"
#include "platform/dialogs/Dialogs.h"

namespace framework {

namespace {
const QString kInvalidDate = QStringLiteral("Data Inválida !");
const QString kEndBeforeStart = QStringLiteral("A Data de Término não pode ser anterior à Data de Início!");
}  // namespace

// The object is parented to the grid, so it lives as long as the layout; the fields are created
// under the grid's widget.
PeriodFields::PeriodFields(QGridLayout* grid, int row, const QString& missingStart, const QString& startLabel,
                           const QString& endLabel)
    : QObject(grid), missingStart_(missingStart) {
    QWidget* parent = grid->parentWidget();
    // Each field refuses an impossible date with the shared message and clears it, but does not
    // check on leaving by itself: when a check runs is decided by this object's filter and checks.
    auto make = [&](const char* name, const QString& label, int column) {
        auto* field = new DateField(QString::fromLatin1(name), parent);
        field->setInvalidMessage(kInvalidDate);
        field->setClearWhenRefused(true);
        field->setCheckOnLeave(false);
        field->edit()->installEventFilter(this);
        QLabel* l = reportLabel(label, field->edit(), parent);
        // The label sits in the given column, right-aligned except in column 0, and the field in
        // the next column.
        grid->addWidget(l, row, column, column == 0 ? Qt::Alignment() : Qt::AlignRight);
        grid->addWidget(field, row, column + 1);
        return field;
    };
    start_ = make("data_inicio", startLabel, 0);
    end_ = make("data_termino", endLabel, 2);
}

std::optional<QDate> PeriodFields::startDate() const {
    return start_->date();
}

std::optional<QDate> PeriodFields::endDate() const {
    return end_->date();
}

void PeriodFields::setPeriod(const QDate& start, const QDate& end) {
    start_->setDate(start);
    end_->setDate(end);
}

// Start before end, stopping at the first refused field; the order of the two is only compared
// once both are possible.
bool PeriodFields::check() {
    for (DateField* field : {start_, end_})
        if (!checkOne(field)) return false;
    return checkOrder();
}

bool PeriodFields::checkOrder() {
    const std::optional<QDate> from = startDate();
    const std::optional<QDate> to = endDate();
    // A blank date passes, and equal dates pass: only an end strictly before the start is refused.
    if (!from || !to || *from <= *to) return true;
    telling_ = true;
    platform::dialogs::error(kEndBeforeStart, QString(), end_->window());
    end_->edit()->setFocus(Qt::OtherFocusReason);
    telling_ = false;
    return false;
}

// The field's own check may show its box, so telling_ covers it as well as the focus move back.
bool PeriodFields::checkOne(DateField* field) {
    telling_ = true;
    const bool ok = field->check();
    // The cursor goes back at once, not after the move under way.
    if (!ok) field->edit()->setFocus(Qt::OtherFocusReason);
    telling_ = false;
    return ok;
}

// The start is looked at first, so with both blank only the start's message is shown.
bool PeriodFields::checkFilled() {
    for (auto [field, message] : {std::pair{start_, QStringLiteral("Informe a Data de Início")},
                                  std::pair{end_, QStringLiteral("Informe a Data de Término")}}) {
        if (!field->isBlank()) continue;
        telling_ = true;
        platform::dialogs::error(message, QString(), field->window());
        field->edit()->setFocus(Qt::OtherFocusReason);
        telling_ = false;
        return false;
    }
    return true;
}

bool PeriodFields::eventFilter(QObject* watched, QEvent* e) {
    // While a box or forced focus move is under way, every event goes through unfiltered.
    if (telling_) return QObject::eventFilter(watched, e);
    if (watched == start_->edit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left) {
            // A refused date keeps the key: the cursor stays.
            if (!checkOne(start_)) return true;
        }
    } else if (watched == end_->edit() && e->type() == QEvent::FocusIn) {
        // The start's text is copied as typed, not a parsed date, and only into a blank end.
        if (end_->isBlank() && !start_->isBlank()) end_->setText(start_->edit()->text());
    } else if (watched == end_->edit() && e->type() == QEvent::FocusOut && isUserFocusMove(e) &&
               !end_->isBlank()) {
        // With a blank start the end date is not checked: the message is shown and the focus goes
        // back to the start.
        if (start_->isBlank()) {
            telling_ = true;
            platform::dialogs::error(missingStart_, QString(), end_->window());
            start_->edit()->setFocus(Qt::OtherFocusReason);
            telling_ = false;
        } else {
            checkOne(end_);
        }
    }
    // Apart from a refused key, the events still reach the edits.
    return QObject::eventFilter(watched, e);
}

}  // namespace framework
