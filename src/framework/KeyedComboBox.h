#pragma once
// A fixed drop-down list offering the rows of another table. Each entry is the
// row's description cut or padded with blanks to 200 characters followed
// directly by the row's id; the id of an entry is its characters 201 to 220,
// trimmed. The first entry is a single blank meaning "none" (lists that must
// always name a row leave it out).
//
// The drop-down shows the descriptions alone; each entry's 200-character
// form is kept as its item data (entry(i)), for what reads it.
//
// The list keeps the id its screen holds. A refill selects the entry with the
// held id (else the blank entry) and then reads the held id back from the
// selection, so an id no longer offered becomes none. Screens write heldId(),
// never the description, into their rows.
//
// Options for the lists that differ:
// - the first entry may carry a text meaning "no filter" ("TODOS",
//   "<TODOS STATUS>") instead of the single blank; its id is none all the same;
// - choosing the blank entry may select the first real entry instead (a
//   status that, once chosen, cannot be emptied);
// - a held id that is no longer offered may select nothing (no entry shown,
//   held none), or stay held while the first entry is shown (a preset filter).

#include <QComboBox>
#include <QList>
#include <QVariantList>
#include <utility>

namespace framework {

// (id, description) rows for a list.
using KeyedRows = QList<std::pair<QString, QString>>;

class KeyedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KeyedComboBox(QWidget* parent = nullptr, bool blankFirst = true);

    static constexpr int kDescriptionWidth = 200;
    static constexpr int kIdWidth = 20;
    // The entry of a row, and the id of an entry ("" for the blank entry).
    static QString entryText(const QString& description, const QString& id);
    static QString idOf(const QString& entry);

    // What a refill does with a held id that no list entry has.
    enum class Unmatched {
        FirstEntry,  // the blank (or first) entry is selected; the id is held no more
        Nothing,  // no entry is selected; the id is held no more (nor for none, on a list without the blank
                  // entry)
        KeepId,   // the first entry is shown; the id stays held
    };

    // The first entry's text (" " unless set); it means none.
    void setFirstEntryText(const QString& text);
    // Choosing the first entry selects the first real entry instead.
    void setBlankChoosesFirstRow(bool on) { blankChoosesFirstRow_ = on; }
    void setUnmatched(Unmatched u) { unmatched_ = u; }

    // The (ID, DESCRICAO) rows a query returns, in their order, read in a
    // look-up of their own. Throws the database layer's error.
    static KeyedRows rowsOf(const QString& sql, const QVariantList& params = {});

    // The entry (description padded to 200 characters and id) of an item,
    // and its id ("" for the blank entry).
    QString entry(int index) const;
    QString idAt(int index) const { return idOf(entry(index)); }

    // Refills with (id, description) rows in their order and reselects the held id.
    void fill(const KeyedRows& rows);
    // The id held: the selected entry's, "" when none.
    QString heldId() const { return held_; }
    // Selects the entry with this id (else the blank, or the first entry) and holds its id.
    void setHeldId(const QString& id);
    // Back to none.
    void clearHeld() { setHeldId(QString()); }

signals:
    void heldIdChanged(const QString& id);

private:
    void holdSelection();

    bool blankFirst_;
    QString firstText_ = QStringLiteral(" ");
    bool blankChoosesFirstRow_ = false;
    Unmatched unmatched_ = Unmatched::FirstEntry;
    QString held_;
};

}  // namespace framework
