#pragma once
// User control: users and profiles, their rights over the main menu's items
// and over controls of the screens, the login check, the current user and
// logoff. Kept in the tables UCCADUSER (users, TIPO 'U', and profiles, TIPO
// 'P'), UCCADPERM (menu items), UCCADPERMEX (screen controls) and UCLOG (its
// audit log), all rights stored under the application identifier.
//
// Passwords are stored as salted slow hashes; a password stored in clear by an
// earlier installation still logs in once and is then stored hashed.
// A privileged user has every right.

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/FbDatabase.h"

class QAction;
class QDialog;
class QTimer;
class QWidget;

namespace platform::access {

struct User {
    int id = 0;
    QString name;
    QString login;
    QString email;
    bool privileged = false;
    int profile = 0;
};

struct InitialUser {
    QString login;
    QString email;
    QString password;         // empty when the setting could not be opened
    QString passwordProblem;  // why the password is missing, for the trace log
};

// A control of a screen placed under rights control.
struct ExtraRight {
    QString form;     // the screen's component name
    QString control;  // the control's name
    QString caption;  // shown in the rights window
    QString group;    // the screen's permission group
};

class AccessControl : public QObject {
    Q_OBJECT
public:
    AccessControl(platform::db::Connection& connection, platform::db::Transaction& transaction,
                  QObject* parent = nullptr);
    ~AccessControl() override;

    static QString applicationId() { return QStringLiteral("PELDORANIXTE"); }
    // Sizes of the user table's text columns, in characters.
    static constexpr int kNameLength = 30;
    static constexpr int kLoginLength = 15;
    static constexpr int kEmailLength = 100;
    // True when a text fits a column of that many characters.
    static bool fits(const QString& text, int length);

    // Where the component writes its notes for support (the trace log).
    void setTraceWriter(std::function<void(const QString&)> writer) { trace_ = std::move(writer); }
    // How the component's windows report a failed statement: the window, its
    // name, the statement and the server's message. Without it a message box
    // shows the server's message.
    using ErrorReporter =
        std::function<void(QWidget* owner, const QString& frame, const QString& sql, const QString& message)>;
    void setErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }
    void reportError(QWidget* owner, const QString& message) const;
    // The statement the component ran last (the one that failed, after a failure).
    QString lastStatement() const { return lastSql_; }

    void setInitialUser(const InitialUser& u) { initialUser_ = u; }
    void setExtraRights(const QList<ExtraRight>& rights) { extraRights_ = rights; }
    const QList<ExtraRight>& extraRights() const { return extraRights_; }
    // The menu whose items are under rights control; items named here stay visible to all.
    void setMainMenu(QMenuBar* menu, const QStringList& alwaysVisible = {});
    QMenuBar* mainMenu() const { return menu_; }
    // Creates the login window the system supplies; it calls checkLogin().
    void setLoginForm(std::function<QDialog*()> factory) { loginFactory_ = std::move(factory); }

    // Automatic start: once started, the component waits for the connection
    // to be open and then shows the login.
    void setAutoStart(bool on) { autoStart_ = on; }
    bool autoStart() const { return autoStart_; }
    void start();

    // Creates the tables when missing, widens a password column too short for
    // the hashes, and creates the initial user when missing (or gives it its
    // password when it has none). Without the initial user's password nobody
    // is created; a note goes to the trace log instead.
    void prepareDatabase();

    // True (and the user becomes current) when a user has exactly this login and password.
    // A login longer than the column is nobody's.
    bool checkLogin(const QString& login, const QString& password);
    const User& currentUser() const { return current_; }
    bool loggedIn() const { return current_.id > 0; }

    // Shows the login window (execForPerson) and, after a login, applies the
    // rights. A window that closes without a login (the person can only log
    // in or choose "Cancelar") emits loginNotCompleted(): the program ends.
    void showLogin();
    // The program is ending: a login window that closes is not shown again.
    void setEnding(bool on) { ending_ = on; }
    void logoff();
    // Records a line in the audit log.
    void audit(const QString& message, int level);

    bool hasMenuRight(const QString& objectName) const;
    bool hasFormRight(const QString& form, const QString& control) const;
    void applyMenuRights();
    // Hides the controls of a screen that the user's rights do not grant; the
    // group names the screen's entries in the rights window.
    void applyFormRights(QWidget* form, const QString& group);

    // The component's windows.
    void showUsers(QWidget* parent);
    void showProfiles(QWidget* parent);
    void showChangePassword(QWidget* parent);

    // Data used by the windows. saveUser and changePassword raise platform::db::Error,
    // and change nothing, when the new password cannot be hashed.
    QList<User> users(bool profiles) const;
    int saveUser(const User& u, bool profile, const QString& newPassword);  // returns the id
    void deleteUser(int id);
    bool changePassword(int id, const QString& current, const QString& newPassword);
    QSet<QString> menuRightsOf(int id) const;
    QSet<QString> formRightsOf(int id) const;  // "form|control"
    void saveRights(int id, const QSet<QString>& menu, const QSet<QString>& forms);

signals:
    void userLoggedIn();
    void userLoggedOff();
    // The login window closed without a login and without "Cancelar".
    void loginNotCompleted();

private:
    void loadRights();
    // Rows of a rights table for a user, their columns joined by "|".
    QSet<QString> rightsOf(const QString& sql, int id) const;
    bool tableExists(const QString& table) const;

    platform::db::Connection& connection_;
    platform::db::Transaction& transaction_;
    InitialUser initialUser_;
    QList<ExtraRight> extraRights_;
    QPointer<QMenuBar> menu_;
    QStringList alwaysVisible_;
    std::function<QDialog*()> loginFactory_;
    std::function<void(const QString&)> trace_;
    ErrorReporter reportError_;
    mutable QString lastSql_;
    bool autoStart_ = true;
    bool ending_ = false;
    QTimer* poll_ = nullptr;
    User current_;
    QSet<QString> menuRights_;
    QSet<QString> formRights_;
};

}  // namespace platform::access
