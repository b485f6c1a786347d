// The date and time fields, typed into key by key in a window with another
// field to move to: what is refused on leaving and at a save's check, the
// message (once), the calendar drop-down, and what a blank is stored as.

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "framework/DateFields.h"
#include "platform/dialogs/Dialogs.h"
#include "support/ScreenDriver.h"
#include "support/TestSupport.h"

using framework::DateField;
using framework::TimeField;
using platform::dialogs::Recorder;

namespace {

// A window with the field under test and a field after it.
struct Host {
    QWidget window;
    QLineEdit* next = nullptr;
    template <typename Field>
    Field* add(const QString& name) {
        auto* lay = new QVBoxLayout(&window);
        auto* f = new Field(name, &window);
        lay->addWidget(f);
        next = new QLineEdit(&window);
        next->setObjectName(QStringLiteral("seguinte"));
        lay->addWidget(next);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return f;
    }
};

}  // namespace

class TestDateFields : public QObject {
    Q_OBJECT

private slots:
    // Leaving a date: an impossible or half-typed one is refused with the
    // message and the cursor goes back; a date or a blank passes.
    void datesLeft_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("refused");
        QTest::newRow("31/02") << "31022026" << true;
        QTest::newRow("month 13") << "10132026" << true;
        QTest::newRow("half-typed") << "1206" << true;
        QTest::newRow("day only") << "05" << true;
        QTest::newRow("a date") << "29022024" << false;
        QTest::newRow("blank") << "" << false;
    }
    void datesLeft() {
        QFETCH(QString, keys);
        QFETCH(bool, refused);
        Host h;
        auto* d = h.add<DateField>(QStringLiteral("data_inicio"));
        QCOMPARE(d->edit()->objectName(), QStringLiteral("data_inicio"));
        QCOMPARE(d->calendarButton()->objectName(), QStringLiteral("data_inicio_calendario"));
        Recorder rec;
        QSignalSpy refusals(d, &DateField::refused);
        testing::typeDate(d->edit(), keys);
        QTest::keyClick(d->edit(), Qt::Key_Tab);
        QCOMPARE(rec.messageTexts(), refused ? QStringList{QStringLiteral("Data inválida!")} : QStringList{});
        QCOMPARE(refusals.count(), refused ? 1 : 0);
        if (refused) {
            QTRY_VERIFY(d->edit()->hasFocus());
            // The save's check right after does not repeat the message; a later one does.
            QVERIFY(!d->check());
            QCOMPARE(rec.messages().size(), 1);
            QVERIFY(!d->check());
            QCOMPARE(rec.messages().size(), 2);
        } else {
            QVERIFY(h.next->hasFocus());
            QVERIFY(d->check());
        }
    }

    // A screen's own message; a refused value cleared; the check of a save
    // that never left the field.
    void screenOptions() {
        Host h;
        auto* d = h.add<DateField>(QStringLiteral("data_termino"));
        d->setInvalidMessage(QStringLiteral("Data Inválida !"));
        d->setClearWhenRefused(true);
        Recorder rec;
        testing::typeDate(d->edit(), QStringLiteral("3113"));
        QVERIFY(!d->check());
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
        QVERIFY(d->isBlank());
        QVERIFY(d->check());  // cleared: blank passes
    }

    // What a blank is stored as, and a stored value shown.
    void storedValues() {
        Host h;
        auto* d = h.add<DateField>(QStringLiteral("data_previsao"));
        QVERIFY(d->sqlValue().isNull());
        d->setBlankStoredAs(DateField::Blank::ZeroDate);
        QCOMPARE(d->sqlValue(), QVariant(QDate(1899, 12, 30)));
        d->setStored(QVariant(QDate(1899, 12, 30)));
        QVERIFY(d->isBlank());
        d->setStored(QVariant(QDateTime(QDate(2026, 3, 5), QTime(10, 0))));
        QCOMPARE(d->edit()->text(), QStringLiteral("05/03/2026"));
        QCOMPARE(d->sqlValue(), QVariant(QDate(2026, 3, 5)));
        d->setStored(QVariant());
        QVERIFY(d->isBlank());
    }

    // The calendar drop-down opens on the date typed and puts the chosen day in.
    void calendar() {
        Host h;
        auto* d = h.add<DateField>(QStringLiteral("data"));
        QSignalSpy edits(d, &DateField::edited);
        testing::typeDate(d->edit(), QStringLiteral("10062026"));
        QTest::mouseClick(d->calendarButton(), Qt::LeftButton);
        auto* popup = qobject_cast<QCalendarWidget*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QCOMPARE(popup->selectedDate(), QDate(2026, 6, 10));
        popup->setSelectedDate(QDate(2026, 6, 12));
        QTest::keyClick(popup->findChild<QAbstractItemView*>(), Qt::Key_Return);
        QCOMPARE(d->edit()->text(), QStringLiteral("12/06/2026"));
        QVERIFY(edits.count() >= 1);
    }

    // The calendar drops down inside the screen wherever the field is: below
    // it, or above it when the field is near the screen's lower edge, and
    // moved in from the right edge.
    void calendarStaysOnScreen_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("no alto") << "top";
        QTest::newRow("embaixo") << "bottom";
        QTest::newRow("no canto inferior direito") << "corner";
    }
    void calendarStaysOnScreen() {
        QFETCH(QString, where);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        Host h;
        auto* d = h.add<DateField>(QStringLiteral("data"));
        h.window.resize(h.window.sizeHint());
        const QSize size = h.window.size();
        if (where == QLatin1String("top"))
            h.window.move(area.topLeft() + QPoint(20, 20));
        else if (where == QLatin1String("bottom"))
            h.window.move(area.left() + 20, area.bottom() + 1 - size.height());
        else
            h.window.move(area.right() + 1 - size.width(), area.bottom() + 1 - size.height());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTest::mouseClick(d->calendarButton(), Qt::LeftButton);
        auto* popup = qobject_cast<QCalendarWidget*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        const QRect shown = popup->frameGeometry();
        const QRect button(d->calendarButton()->mapToGlobal(QPoint(0, 0)), d->calendarButton()->size());
        QVERIFY2(area.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(shown.x())
                                                      .arg(shown.y())
                                                      .arg(shown.width())
                                                      .arg(shown.height())));
        if (where == QLatin1String("top"))
            QCOMPARE(shown.topLeft(), button.bottomLeft() + QPoint(0, 1));
        else
            QCOMPARE(shown.bottom(), button.top() - 1);
        popup->close();
    }

    // Times "hh:mm": hours to 23, minutes to 59, two digits each.
    void times_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("refused");
        QTest::newRow("24:00") << "2400" << true;
        QTest::newRow("12:60") << "1260" << true;
        QTest::newRow("9:5") << "9:5" << true;
        QTest::newRow("09:05") << "0905" << false;
        QTest::newRow("23:59") << "2359" << false;
    }
    void times() {
        QFETCH(QString, keys);
        QFETCH(bool, refused);
        Host h;
        auto* t = h.add<TimeField>(QStringLiteral("hora_inicio"));
        Recorder rec;
        testing::typeDate(t->edit(), keys);
        QTest::keyClick(t->edit(), Qt::Key_Tab);
        QCOMPARE(rec.messageTexts(),
                 refused ? QStringList{QStringLiteral("Por favor digite uma hora válida!")} : QStringList{});
        QCOMPARE(t->time().has_value(), !refused);
        if (!refused)
            QCOMPARE(t->sqlValue(), QVariant(QTime::fromString(t->text(), QStringLiteral("hh:mm"))));
        if (keys == QLatin1String("0905")) QCOMPARE(*t->time(), QTime(9, 5));
    }

    // The agenda's times: a blank is refused too and a refused time cleared.
    void blankTimeRefused() {
        Host h;
        auto* t = h.add<TimeField>(QStringLiteral("hora_fim"));
        t->setBlankRefused(true);
        t->setClearWhenRefused(true);
        Recorder rec;
        t->edit()->setFocus();
        QTest::keyClick(t->edit(), Qt::Key_Tab);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Por favor digite uma hora válida!")});
        testing::typeDate(t->edit(), QStringLiteral("2500"));
        QVERIFY(!t->check());
        QVERIFY(t->isBlank());
    }
};

VELTRA_TEST_MAIN(TestDateFields)
#include "tst_datefields.moc"
