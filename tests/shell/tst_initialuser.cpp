// The installation's initial user across starts of the program: it is created
// only with its password, and a later start with the password gives it one
// when an earlier start left it without.

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/LoginDialog.h"
#include "platform/access/AccessControl.h"
#include "platform/secrets/Secrets.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using namespace core;
using testing::scalar;

class TestInitialUser : public QObject {
    Q_OBJECT

    testing::Installation inst;

    QStringList traceTexts() {
        QStringList out;
        for (const QString& l : inst.folder().traceLines()) out << testing::traceText(l);
        return out;
    }
    QString keyAway() { return inst.folder().keyPath() + QStringLiteral(".fora"); }

    // One start of the program: the main window with its user control, which
    // prepares the database and shows the login; the login is tried with the
    // installation's password. True when it was accepted.
    bool start() {
        framework::ScreenRegistry screens;
        testing::registerAllScreens(screens);
        shell::MainWindow w(screens);
        w.attachDataModule(inst.dm());
        platform::dialogs::Recorder rec;
        bool tried = false;
        rec.onModal = [&](QDialog* d) {
            auto* l = qobject_cast<LoginDialog*>(d);
            if (!l) return;
            tried = true;
            l->EditLogin->setText(QStringLiteral("ADMIN"));
            l->EditSenha->setText(QStringLiteral("inicial"));
            QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
        };
        w.accessControl()->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(tried, 20000); }();
        w.reminderTimer()->stop();
        return w.accessControl()->loggedIn();
    }

private slots:
    void init() {
        inst.open(QStringLiteral("inicial"));
        inst.folder().writeInitialAdmin();
    }
    void cleanup() { inst.close(); }

    // The first start finds no key file: nobody is created, the trace log says why; with
    // the key back the next start creates the user, who logs in.
    void missingKeyAtFirstStart() {
        QVERIFY(QFile::rename(inst.folder().keyPath(), keyAway()));
        QVERIFY(!start());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")), QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADPERM")), QStringLiteral("0"));
        const QStringList notes = traceTexts().filter(QStringLiteral("[CONTROLE_ACESSO]"));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(QStringLiteral("ADMIN")) &&
                     notes.first().contains(platform::secrets::keyFileName()),
                 qPrintable(notes.first()));

        QVERIFY(QFile::rename(keyAway(), inst.folder().keyPath()));
        QVERIFY(start());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT PRIVILEGIADO FROM UCCADUSER")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADPERM")), QStringLiteral("3"));
    }

    // An earlier start left the initial user without a password: the next start that can
    // open the password gives it one; a start that cannot leaves it and says so.
    void initialUserWithoutPasswordIsRepaired() {
        SetWorkTransaction(true);
        ExecStatement(
            QStringLiteral("INSERT INTO UCCADUSER (IDUSER, NOME, LOGIN, SENHA, EMAIL, PRIVILEGIADO, TIPO, "
                           "PERFIL) VALUES (1, 'Administrador', 'ADMIN', NULL, 'admin@x.org', 1, 'U', 0)"));
        CommitWork();

        QVERIFY(QFile::rename(inst.folder().keyPath(), keyAway()));
        QVERIFY(!start());
        QCOMPARE(scalar(QStringLiteral("SELECT COALESCE(SENHA, '') FROM UCCADUSER WHERE IDUSER = 1")),
                 QString());
        QCOMPARE(traceTexts().filter(QStringLiteral("[CONTROLE_ACESSO]")).size(), 1);

        QVERIFY(QFile::rename(keyAway(), inst.folder().keyPath()));
        QVERIFY(start());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")), QStringLiteral("1"));
        QVERIFY(platform::secrets::isPasswordHash(
            scalar(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE IDUSER = 1"))));
    }
};

VELTRA_TEST_MAIN(TestInitialUser)
#include "tst_initialuser.moc"
