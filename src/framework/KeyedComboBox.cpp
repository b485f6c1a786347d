/*
 * Implements the keyed drop-down. rowsOf reads id and description rows. fill rebuilds the items
 * with signals blocked, then reselects the held id through setHeldId. holdSelection keeps held_ in
 * step with the current item and emits heldIdChanged only when the id actually changes. Each item
 * shows the cut, trimmed description, and its item data holds the padded entry that idAt reads the
 * id back from.
 */
#include "framework/KeyedComboBox.h"

#include "core/DataAccess.h"

namespace framework {

KeyedRows KeyedComboBox::rowsOf(const QString& sql, const QVariantList& params) {
    KeyedRows rows;
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, params);
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1))
        rows.append({core::FieldText(core::Query1, QStringLiteral("ID")),
                     core::FieldText(core::Query1, QStringLiteral("DESCRICAO"))});
    return rows;
}

KeyedComboBox::KeyedComboBox(QWidget* parent, bool blankFirst) : QComboBox(parent), blankFirst_(blankFirst) {
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    if (blankFirst_) addItem(firstText_);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { holdSelection(); });
    // Connected first: the screens' own handlers of a choice see its outcome.
    connect(this, &QComboBox::activated, this, [this](int index) {
        // When this option is on, picking the blank entry of a list that has at least one real row
        // moves the selection to the first real row.
        if (blankChoosesFirstRow_ && blankFirst_ && index == 0 && count() > 1) setCurrentIndex(1);
    });
}

void KeyedComboBox::setFirstEntryText(const QString& text) {
    firstText_ = text;
    if (blankFirst_ && count() > 0) setItemText(0, text);
}

QString KeyedComboBox::entryText(const QString& description, const QString& id) {
    // Example: description ACME with id 7 gives ACME, then 196 blanks, then 7. idOf reads 20
    // characters from position 200 and trims them, giving 7.
    return description.left(kDescriptionWidth).leftJustified(kDescriptionWidth, QLatin1Char(' ')) + id;
}

QString KeyedComboBox::idOf(const QString& entry) {
    return entry.mid(kDescriptionWidth, kIdWidth).trimmed();
}

QString KeyedComboBox::entry(int index) const {
    return itemData(index).toString();
}

void KeyedComboBox::fill(const KeyedRows& rows) {
    // Signals stay blocked while the items are rebuilt, so clearing and adding items does not
    // overwrite the held id. setHeldId then reselects it.
    const QString keep = held_;
    {
        const QSignalBlocker block(this);
        clear();
        if (blankFirst_) addItem(firstText_);
        for (const auto& [id, description] : rows)
            addItem(description.left(kDescriptionWidth).trimmed(), entryText(description, id.trimmed()));
    }
    setHeldId(keep);
}

void KeyedComboBox::setHeldId(const QString& id) {
    const QString wanted = id.trimmed();
    int index = 0;  // the blank entry, or the first row when there is none
    bool matched = wanted.isEmpty();
    if (!wanted.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            if (idAt(i) == wanted) {
                index = i;
                matched = true;
                break;
            }
        }
    }
    // Example with Nothing: if held id 9 is no longer in the list, the index is -1. No item is
    // shown, and holdSelection makes the held id empty.
    if (!matched && unmatched_ == Unmatched::Nothing) index = -1;
    // A list without a blank entry that selects nothing for an unmatched id
    // selects nothing for none either (the agenda's status of a new event).
    if (wanted.isEmpty() && !blankFirst_ && unmatched_ == Unmatched::Nothing) index = -1;
    if (count() == 0) index = -1;
    {
        const QSignalBlocker block(this);
        setCurrentIndex(index);
    }
    // KeepId returns before holdSelection, so the first entry shown does not replace the wanted
    // id.
    if (!matched && unmatched_ == Unmatched::KeepId) {
        if (held_ != wanted) {
            held_ = wanted;
            emit heldIdChanged(held_);
        }
        return;
    }
    holdSelection();
}

void KeyedComboBox::holdSelection() {
    const QString now = currentIndex() < 0 ? QString() : idAt(currentIndex());
    if (now == held_) return;
    held_ = now;
    emit heldIdChanged(held_);
}

}  // namespace framework
