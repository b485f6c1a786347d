/*
 * Builds and tears down the setting that screen tests run in, and provides helpers that answer the
 * login dialog and read a record's change history. open() creates the installation, registers the
 * screens and builds the main window over its data module. It then prepares the access tables,
 * saves a privileged user and shows the login, which a recorder answers. close() releases the
 * window before the installation, and openActive() adds window activation after a successful
 * login.
 */
#include "support/TestSession.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/AllScreens.h"
#include "core/DataAccess.h"
#include "core/LoginDialog.h"
#include "platform/access/AccessControl.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"

namespace testing {

void registerAllScreens(framework::ScreenRegistry& screens) {
    app::registerAllScreens(screens);
}

std::function<void(QDialog*)> answerLogin(const QString& login, const QString& password, int companyIndex) {
    // The lambda holds copies of the credentials, so it still works after the caller's strings are
    // gone; any dialog that is not a LoginDialog is ignored.
    return [login, password, companyIndex](QDialog* d) {
        auto* l = qobject_cast<core::LoginDialog*>(d);
        if (!l) return;
        l->EditLogin->setText(login);
        l->EditSenha->setText(password);
        l->empresa->setCurrentIndex(companyIndex);
        QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
    };
}

QStringList historyRows(const framework::HistoryDescription& history, int recordId) {
    QStringList out;
    core::Lookup look;
    // Table and column names are filled in with arg because they cannot be bound. Ordering by
    // change id and then by field keeps the fields of one change together.
    core::OpenQuery(
        core::Query1,
        QStringLiteral("SELECT TIPO_ALTERACAO, CAMPO, VALOR_ANTERIOR, VALOR_NOVO, USUARIO FROM %1 "
                       "WHERE %2 = ? ORDER BY ID_ALTERACAO, CAMPO")
            .arg(history.table, history.recordColumn),
        {recordId});
    for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
        QStringList row;
        for (const char* c : {"TIPO_ALTERACAO", "CAMPO", "VALOR_ANTERIOR", "VALOR_NOVO", "USUARIO"})
            row << core::FieldText(core::Query1, QLatin1String(c));
        // Each row becomes one line of five pipe-separated values.
        out << row.join(u'|');
    }
    return out;
}

TestSession::TestSession() = default;

TestSession::~TestSession() {
    close();
}

bool TestSession::openActive(const QString& tag) {
    open(tag);
    if (!loggedIn()) return false;
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    // Returns false if the window has not become active within QTest's default wait.
    return QTest::qWaitForWindowActive(window_.get());
}

void TestSession::open(const QString& tag) {
    inst_.open(tag);
    registerAllScreens(screens_);
    window_ = std::make_unique<shell::MainWindow>(screens_);
    window_->attachDataModule(inst_.dm());
    access().prepareDatabase();
    platform::access::User user;
    user.name = login();
    user.login = login();
    user.privileged = true;
    // The user has to exist before showLogin, because the recorder answers the dialog with these
    // same credentials.
    access().saveUser(user, false, password());

    platform::dialogs::Recorder rec;
    rec.onModal = answerLogin(login(), password());
    window_->show();
    access().showLogin();
    // No start-of-day reminders in the middle of a test.
    window_->reminderTimer()->stop();
}

void TestSession::close() {
    if (window_) {
        // The window is told not to ask questions on close, so destroying it needs no answer.
        window_->setCloseWithoutQuestion(true);
        // The window goes before the installation, whose data module it was attached to.
        window_.reset();
    }
    inst_.close();
}

bool TestSession::loggedIn() const {
    // False before open() and after close(), because window_ is then null.
    return window_ && window_->accessControl() && window_->accessControl()->loggedIn();
}

platform::access::AccessControl& TestSession::access() {
    return *window_->accessControl();
}

framework::Session& TestSession::session() {
    return window_->session();
}

}  // namespace testing
