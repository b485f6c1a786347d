/*
 * Closes a child screen of the main window as a user would: its back button under either object
 * name, or else its MDI frame. It then waits up to a second for the screen to go.
 */
#include "support/ScreenDriver.h"

namespace testing {

bool closeScreen(TestSession& s, const QString& key) {
    QWidget* w = s.mainWindow().childScreen(key);
    if (!w) return true;
    auto* back = w->findChild<QPushButton*>(QStringLiteral("Voltar"));
    if (!back) back = w->findChild<QPushButton*>(QStringLiteral("btVoltar"));
    if (back)
        QTest::mouseClick(back, Qt::LeftButton);
    else if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        frame->close();
    else
        return false;
    const bool gone = QTest::qWaitFor([&] { return !s.mainWindow().childScreen(key); }, 1000);
    // Deferred deletions are delivered here, so a screen removed with deleteLater is really gone
    // before the final check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return gone && !s.mainWindow().childScreen(key);
}

}  // namespace testing
