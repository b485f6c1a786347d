#pragma once
// The application object. An error that leaves an event handler or a slot
// without any screen catching it (a database error, a lost connection) ends
// here: it is written to the trace log and shown in an error box (a lost
// connection through the one lost-connection handling instead), a change
// left half-done on the work transaction is rolled back, and the program goes
// on with its next event.

#include <QApplication>

namespace core {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The general display of an error that no screen caught.
void ShowUncaughtError(const QString& message);

}  // namespace core
