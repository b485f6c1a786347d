// Passwords when no hash can be made: a login with a password kept readable
// by an earlier installation still works and keeps that password; saving a
// user or changing a password through their windows is refused and leaves the
// stored password as it was.

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "access/AccessControl.h"
#include "access/AccessWindows.h"
#include "core/DataAccess.h"
#include "secrets/Secrets.h"
#include "support/TestSupport.h"

using namespace core;

namespace {

// Hashing fails while one lives.
struct HashingFails {
    HashingFails() { secrets::setPasswordHashingFails(true); }
    ~HashingFails() { secrets::setPasswordHashingFails(false); }
};

}  // namespace

class TestPasswordHash : public QObject {
    Q_OBJECT

    testing::Installation inst;
    TDM* dm = nullptr;
    std::unique_ptr<userctl::AccessControl> ac;

    void exec(const QString& sql, const QVariantList& params = {}) {
        SetWorkTransaction(true);
        ExecStatement(sql, params);
        CommitWork();
    }
    QString scalar(const QString& sql, const QVariantList& params = {}) {
        OpenQuery(Query3, sql, params);
        return AtEnd(Query3) ? QString() : FieldText(Query3, dm->Query3.columnName(0));
    }
    QString storedPassword(const QString& login) {
        return scalar(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE LOGIN = ?"), {login});
    }

private slots:
    void initTestCase() {
        inst.open(QStringLiteral("pwhash"));
        dm = &inst.dm();
        ac = std::make_unique<userctl::AccessControl>(dm->CI_DADOS, dm->IBTransaction1);
        ac->setAutoStart(false);
        try {
            ac->prepareDatabase();
        } catch (const fbdb::Error& e) {
            QFAIL(qPrintable(e.message()));
        }
        exec(
            QStringLiteral("INSERT INTO UCCADUSER (IDUSER, NOME, LOGIN, SENHA, PRIVILEGIADO, TIPO, PERFIL) "
                           "VALUES (10, 'Antigo', 'ANTIGO', 'velha', 0, 'U', 0)"));
    }
    void cleanupTestCase() {
        ac.reset();
        inst.close();
    }

    // The legacy password is upgraded only when a hash can be made.
    void legacyPasswordKeptWithoutAHash() {
        {
            HashingFails fails;
            QVERIFY(ac->checkLogin(QStringLiteral("ANTIGO"), QStringLiteral("velha")));
        }
        QCOMPARE(storedPassword(QStringLiteral("ANTIGO")), QStringLiteral("velha"));
        ac->logoff();
        QVERIFY(ac->checkLogin(QStringLiteral("ANTIGO"), QStringLiteral("velha")));
        QVERIFY(secrets::isPasswordHash(storedPassword(QStringLiteral("ANTIGO"))));
        QVERIFY(ac->checkLogin(QStringLiteral("ANTIGO"), QStringLiteral("velha")));
    }

    // A new user, a new password for a user, the user's own change: each is
    // refused with a message, the window stays open, nothing is stored.
    void changesRefusedWithoutAHash() {
        const QString message =
            QStringLiteral("Não foi possível proteger a nova senha; a senha não foi alterada.");
        const QString before = storedPassword(QStringLiteral("ANTIGO"));
        QVERIFY(ac->loggedIn());
        const QString users = scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER"));

        struct Case {
            const char* name;
            std::function<QDialog*()> make;
            std::function<void(QDialog*)> fill;
        };
        const Case cases[] = {
            {"novo usuário", [&] { return new userctl::UserEditDialog(*ac, false, userctl::User()); },
             [](QDialog* d) {
                 auto* u = static_cast<userctl::UserEditDialog*>(d);
                 u->nameEdit->setText(QStringLiteral("Nova"));
                 u->loginEdit->setText(QStringLiteral("NOVA"));
                 u->passwordEdit->setText(QStringLiteral("n0va"));
                 u->confirmEdit->setText(QStringLiteral("n0va"));
             }},
            {"nova senha de usuário",
             [&] { return new userctl::UserEditDialog(*ac, false, ac->currentUser()); },
             [](QDialog* d) {
                 auto* u = static_cast<userctl::UserEditDialog*>(d);
                 u->passwordEdit->setText(QStringLiteral("outra"));
                 u->confirmEdit->setText(QStringLiteral("outra"));
             }},
            {"troca de senha", [&] { return new userctl::ChangePasswordWindow(*ac); },
             [](QDialog* d) {
                 auto* c = static_cast<userctl::ChangePasswordWindow*>(d);
                 c->currentEdit->setText(QStringLiteral("velha"));
                 c->newEdit->setText(QStringLiteral("outra"));
                 c->confirmEdit->setText(QStringLiteral("outra"));
             }},
        };
        for (const Case& c : cases) {
            std::unique_ptr<QDialog> d(c.make());
            d->show();
            c.fill(d.get());
            dlg::Recorder rec;
            {
                HashingFails fails;
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btConfirmar")), Qt::LeftButton);
            }
            QVERIFY2(d->isVisible(), c.name);
            QCOMPARE(rec.messageTexts(), QStringList{message});
            QCOMPARE(rec.messages()[0].icon, dlg::Icon::Error);
            QCOMPARE(storedPassword(QStringLiteral("ANTIGO")), before);
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")), users);
        }
        // With a hash the same change goes through.
        userctl::ChangePasswordWindow w(*ac);
        w.show();
        w.currentEdit->setText(QStringLiteral("velha"));
        w.newEdit->setText(QStringLiteral("outra"));
        w.confirmEdit->setText(QStringLiteral("outra"));
        dlg::Recorder rec;
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btConfirmar")), Qt::LeftButton);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Senha alterada com sucesso.")});
        QVERIFY(secrets::verifyPassword(storedPassword(QStringLiteral("ANTIGO")), QStringLiteral("outra")));
    }
};

VELTRA_TEST_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
