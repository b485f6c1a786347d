// The keyed choice lists, driven as a user chooses: the entries
// shown, the id held, and the options of the lists that differ (a first
// entry meaning "no filter", a blank that chooses the first row, an id no
// longer offered); each way of choosing (keys, the opened list, the mouse);
// and the house colours of fields.

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "framework/KeyedComboBox.h"
#include "framework/ScreenParts.h"
#include "support/ScreenDriver.h"
#include "support/TestSupport.h"

using framework::KeyedComboBox;

namespace {

const framework::KeyedRows kRows = {{QStringLiteral("7"), QStringLiteral("ABERTO")},
                                    {QStringLiteral("8"), QStringLiteral("CONCLUÍDO")},
                                    {QStringLiteral("9"), QStringLiteral("SUSPENSO")}};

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
        QCOMPARE(testing::entryTexts(&l), (QStringList{" ", "ABERTO", "CONCLUÍDO", "SUSPENSO"}));
        QCOMPARE(l.entry(2), QStringLiteral("CONCLUÍDO").leftJustified(200) + QStringLiteral("8"));
        QVERIFY(testing::chooseIndex(&l, 2));
        QCOMPARE(l.heldId(), QStringLiteral("8"));
        QVERIFY(testing::chooseIndex(&l, 0));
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
        QVERIFY(testing::chooseIndex(&all, 1));
        QCOMPARE(all.heldId(), QStringLiteral("7"));
        QVERIFY(testing::chooseIndex(&all, 0));
        QCOMPARE(all.heldId(), QString());
        QCOMPARE(all.currentText(), QStringLiteral("TODOS"));

        // A blank that chooses the first real entry: once chosen, never emptied.
        KeyedComboBox status;
        status.setBlankChoosesFirstRow(true);
        status.show();
        status.fill(kRows);
        QCOMPARE(status.currentIndex(), 0);  // a refill may still show the blank
        QVERIFY(testing::chooseIndex(&status, 3));
        QCOMPARE(status.heldId(), QStringLiteral("9"));
        QVERIFY(testing::chooseIndex(&status, 0));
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
        QVERIFY(testing::chooseIndex(&preset, 2));
        QCOMPARE(preset.heldId(), QStringLiteral("8"));
    }

    // Each way a user chooses (keys on the closed list, keys in the opened
    // list, the mouse) gives the same: the entry held, the list telling its
    // screen the entry chosen (from the opened list once; with keys on the
    // closed list at each entry passed); an entry below the opened list's
    // fold is reached; the blank of a status list chooses its first row.
    void eachWayOfChoosing_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("keys") << int(testing::By::Keys);
        QTest::newRow("opened list") << int(testing::By::DropDown);
        QTest::newRow("mouse") << int(testing::By::Mouse);
    }
    void eachWayOfChoosing() {
        QFETCH(int, how);
        const auto by = testing::By(how);
        QWidget window;
        auto* lay = new QVBoxLayout(&window);
        auto* l = new KeyedComboBox(&window);
        auto* status = new KeyedComboBox(&window);
        lay->addWidget(l);
        lay->addWidget(status);
        framework::KeyedRows rows;
        for (int i = 1; i <= 30; ++i)
            rows.append({QString::number(100 + i), QStringLiteral("LINHA %1").arg(i)});
        l->fill(rows);
        status->setBlankChoosesFirstRow(true);
        status->fill(kRows);
        window.show();
        QVERIFY(testing::activate(&window));
        QSignalSpy told(l, &QComboBox::activated);

        QVERIFY(testing::chooseId(l, QStringLiteral("127"), by));  // below the fold of ten
        QCOMPARE(l->currentText(), QStringLiteral("LINHA 27"));
        QCOMPARE(told.last().value(0).toInt(), 27);
        if (by != testing::By::Keys) QCOMPARE(told.size(), 1);
        told.clear();
        QVERIFY(testing::chooseId(l, QStringLiteral("102"), by));
        QCOMPARE(l->heldId(), QStringLiteral("102"));
        QCOMPARE(told.last().value(0).toInt(), 2);
        told.clear();
        QVERIFY(testing::chooseId(l, QString(), by));
        QCOMPARE(l->heldId(), QString());
        QCOMPARE(told.last().value(0).toInt(), 0);
        if (by != testing::By::Keys) QCOMPARE(told.size(), 1);

        QVERIFY(testing::chooseId(status, QStringLiteral("9"), by));
        QVERIFY(testing::chooseId(status, QString(), by));
        QCOMPARE(status->heldId(), QStringLiteral("7"));
        // The drop-down gone, its window is the active one again.
        QCOMPARE(QApplication::activeWindow(), &window);
        QVERIFY(!l->view()->isVisible());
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
