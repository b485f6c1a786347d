// The keyed choice lists, driven by keys as a user chooses: the entries
// shown, the id held, and the options of the lists that differ (a first
// entry meaning "no filter", a blank that chooses the first row, an id no
// longer offered); and the house colours of fields.

#include <QLineEdit>
#include <QtTest>

#include "framework/KeyedComboBox.h"
#include "framework/ScreenParts.h"
#include "support/TestSupport.h"

using framework::KeyedComboBox;

namespace {

const framework::KeyedRows kRows = {{QStringLiteral("7"), QStringLiteral("ABERTO")},
                                    {QStringLiteral("8"), QStringLiteral("CONCLUÍDO")},
                                    {QStringLiteral("9"), QStringLiteral("SUSPENSO")}};

QStringList shown(const KeyedComboBox& l) {
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.itemText(i);
    return out;
}

// Chooses the entry at an index with the keyboard (Home, then Down).
void chooseByKeys(KeyedComboBox& l, int index) {
    l.setFocus();
    QTest::keyClick(&l, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(&l, Qt::Key_Down);
}

}  // namespace

class TestKeyedLists : public QObject {
    Q_OBJECT

private slots:
    // The usual list: a blank first entry meaning none; descriptions shown,
    // the 200-character entries kept as data; an id no longer offered
    // becomes none at the next refill.
    void usualList() {
        KeyedComboBox l;
        l.show();
        l.fill(kRows);
        QCOMPARE(shown(l), (QStringList{" ", "ABERTO", "CONCLUÍDO", "SUSPENSO"}));
        QCOMPARE(l.entry(2), QStringLiteral("CONCLUÍDO").leftJustified(200) + QStringLiteral("8"));
        chooseByKeys(l, 2);
        QCOMPARE(l.heldId(), QStringLiteral("8"));
        chooseByKeys(l, 0);
        QCOMPARE(l.heldId(), QString());
        l.setHeldId(QStringLiteral("9"));
        l.fill({kRows[0], kRows[1]});
        QCOMPARE(l.currentIndex(), 0);
        QCOMPARE(l.heldId(), QString());
    }

    // The options, each on its own list.
    void options() {
        // "TODOS": the first entry's text, meaning no filter.
        KeyedComboBox all;
        all.setFirstEntryText(QStringLiteral("TODOS"));
        all.show();
        all.fill(kRows);
        QCOMPARE(all.itemText(0), QStringLiteral("TODOS"));
        chooseByKeys(all, 1);
        QCOMPARE(all.heldId(), QStringLiteral("7"));
        chooseByKeys(all, 0);
        QCOMPARE(all.heldId(), QString());
        QCOMPARE(all.currentText(), QStringLiteral("TODOS"));

        // A blank that chooses the first real entry: once chosen, never emptied.
        KeyedComboBox status;
        status.setBlankChoosesFirstRow(true);
        status.show();
        status.fill(kRows);
        QCOMPARE(status.currentIndex(), 0);  // a refill may still show the blank
        chooseByKeys(status, 3);
        QCOMPARE(status.heldId(), QStringLiteral("9"));
        chooseByKeys(status, 0);
        QCOMPARE(status.currentIndex(), 1);
        QCOMPARE(status.heldId(), QStringLiteral("7"));

        // An id no longer offered selects nothing.
        KeyedComboBox nothing;
        nothing.setUnmatched(KeyedComboBox::Unmatched::Nothing);
        nothing.show();
        nothing.fill(kRows);
        nothing.setHeldId(QStringLiteral("55"));
        QCOMPARE(nothing.currentIndex(), -1);
        QCOMPARE(nothing.heldId(), QString());
        nothing.setHeldId(QStringLiteral("8"));
        QCOMPARE(nothing.currentText(), QStringLiteral("CONCLUÍDO"));

        // A preset id that is not offered still filters, "TODOS" shown.
        KeyedComboBox preset;
        preset.setFirstEntryText(QStringLiteral("TODOS"));
        preset.setUnmatched(KeyedComboBox::Unmatched::KeepId);
        preset.show();
        preset.fill(kRows);
        preset.setHeldId(QStringLiteral("55"));
        QCOMPARE(preset.currentIndex(), 0);
        QCOMPARE(preset.heldId(), QStringLiteral("55"));
        preset.fill(kRows);
        QCOMPARE(preset.heldId(), QStringLiteral("55"));
        chooseByKeys(preset, 2);
        QCOMPARE(preset.heldId(), QStringLiteral("8"));
    }

    // The house colours: lists pale yellow, required fields light yellow.
    void fieldColours() {
        KeyedComboBox l;
        QLineEdit required;
        framework::paintField(&l, framework::FieldColour::List);
        framework::paintField(&required, framework::FieldColour::Required);
        QCOMPARE(l.palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x9B));
        QCOMPARE(required.palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x80));
    }
};

VELTRA_TEST_MAIN(TestKeyedLists)
#include "tst_keyedlists.moc"
