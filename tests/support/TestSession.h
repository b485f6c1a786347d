#pragma once
// What screen tests work in: an installation (database, program folder, data
// module) with the registry of every subsystem, the main window with its
// user control and the session it fills, a company and a user logged in for
// it through the real login window.

#include <QString>
#include <functional>
#include <memory>

#include "framework/ChangeHistory.h"
#include "framework/ScreenRegistry.h"
#include "framework/Session.h"
#include "support/TestSupport.h"

class QDialog;

namespace platform::access {
class AccessControl;
}
namespace shell {
class MainWindow;
}

namespace testing {

// Registers the screens of every subsystem, in the program's order.
void registerAllScreens(framework::ScreenRegistry& screens);

// What the login window is answered with: the fields filled and "Confirmar"
// clicked. For a recorder's onModal; other windows are left alone.
std::function<void(QDialog*)> answerLogin(const QString& login, const QString& password,
                                          int companyIndex = 0);

// The history rows of a record, oldest first (fields of one change by
// column): kind|field|old|new|user.
QStringList historyRows(const framework::HistoryDescription& history, int recordId);

class TestSession {
public:
    TestSession();
    ~TestSession();

    // Opens the installation and the main window, prepares the user-control
    // tables, adds the user and logs it in for the company. Check loggedIn()
    // afterwards.
    void open(const QString& tag);
    void close();
    bool loggedIn() const;
    // open(), then the main window made the active window (where the screens'
    // keys and focus go); false when the login or the activation failed.
    bool openActive(const QString& tag);

    Installation& installation() { return inst_; }
    core::DataModule& dm() { return inst_.dm(); }
    framework::ScreenRegistry& screens() { return screens_; }
    shell::MainWindow& mainWindow() { return *window_; }
    platform::access::AccessControl& access();
    framework::Session& session();

    // The user of the session, and its company: the one of a new database.
    static QString login() { return QStringLiteral("SESSAO"); }
    static QString password() { return QStringLiteral("s3ssao"); }
    static QString companyCode() { return QStringLiteral("1"); }
    static QString companyName() { return QStringLiteral("ASSOCIAÇÃO COMERCIAL"); }

private:
    Installation inst_;
    framework::ScreenRegistry screens_;
    std::unique_ptr<shell::MainWindow> window_;
};

}  // namespace testing
