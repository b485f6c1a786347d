// Passwords when no hash can be made: a login with a password kept readable
// by an earlier installation still works and keeps that password; saving a
// user or changing a password through their windows is refused and leaves the
// stored password as it was.

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/DataAccess.h"
#include "platform/access/AccessControl.h"
#include "platform/access/AccessWindows.h"
#include "platform/secrets/Secrets.h"
#include "support/TestSupport.h"

using namespace core;
using testing::exec;
using testing::scalar;

namespace {

// Hashing fails while one lives.
struct HashingFails {
    // The flag is global, so tying it to a scope resets it in the destructor even when a QVERIFY
    // inside that scope returns early, and later checks see hashing work again.
    HashingFails() { platform::secrets::setPasswordHashingFails(true); }
    ~HashingFails() { platform::secrets::setPasswordHashingFails(false); }
};

}  // namespace

// Both slots share one installation and one AccessControl, and QtTest runs slots in the order they
// are declared, so changesRefusedWithoutAHash relies on the login and the hash that
// legacyPasswordKeptWithoutAHash leaves behind.
class TestPasswordHash : public QObject {
    Q_OBJECT

    testing::Installation inst;
    // Points into inst and is not owned here; it is only usable between inst.open and inst.close.
    DataModule* dm = nullptr;
    // Built on dm's connection and work transaction, so it is reset in cleanupTestCase before the
    // installation closes.
    std::unique_ptr<platform::access::AccessControl> ac;

    // Reads SENHA for a login straight from the table, so a test can tell a readable password from
    // a hash.
    QString storedPassword(const QString& login) {
        return scalar(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE LOGIN = ?"), {login});
    }

private slots:
    // Any platform::db::Error from prepareDatabase becomes a test failure carrying its message
    // instead of escaping the slot. The inserted row gives ANTIGO the readable password 'velha'
    // that an earlier installation would have left.
    void initTestCase() {
        inst.open(QStringLiteral("pwhash"));
        dm = &inst.dm();
        ac = std::make_unique<platform::access::AccessControl>(dm->connection, dm->workTransaction);
        ac->setAutoStart(false);
        try {
            ac->prepareDatabase();
        } catch (const platform::db::Error& e) {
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
            // The inner block ends before the next check, so only this login runs with hashing
            // failing.
            QVERIFY(ac->checkLogin(QStringLiteral("ANTIGO"), QStringLiteral("velha")));
        }
        // Without a hash, the readable password is kept as it was instead of being replaced.
        QCOMPARE(storedPassword(QStringLiteral("ANTIGO")), QStringLiteral("velha"));
        // After logging off, the next login runs with hashing working, and the value stored for
        // ANTIGO becomes a hash.
        ac->logoff();
        QVERIFY(ac->checkLogin(QStringLiteral("ANTIGO"), QStringLiteral("velha")));
        QVERIFY(platform::secrets::isPasswordHash(storedPassword(QStringLiteral("ANTIGO"))));
        // A third login shows that the hash now stored still accepts the same password.
        QVERIFY(ac->checkLogin(QStringLiteral("ANTIGO"), QStringLiteral("velha")));
    }

    // A new user, a new password for a user, the user's own change: each is
    // refused with a message, the window stays open, nothing is stored.
    void changesRefusedWithoutAHash() {
        const QString message =
            QStringLiteral("Não foi possível proteger a nova senha; a senha não foi alterada.");
        // This is the hash left by the previous slot, and each refused case must leave it
        // untouched.
        const QString before = storedPassword(QStringLiteral("ANTIGO"));
        // Logged in as ANTIGO by the last checkLogin of the previous slot, which the user's own
        // change and currentUser() need.
        QVERIFY(ac->loggedIn());
        const QString users = scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER"));

        // make builds the dialog and fill types into its fields; each fill casts to the type its
        // own make returns.
        struct Case {
            const char* name;
            std::function<QDialog*()> make;
            std::function<void(QDialog*)> fill;
        };
        // The three cases are a new user (an empty User), a new password for the logged-in user,
        // and that user's own change, which needs the current password 'velha'.
        const Case cases[] = {
            {"novo usuário",
             [&] { return new platform::access::UserEditDialog(*ac, false, platform::access::User()); },
             [](QDialog* d) {
                 auto* u = static_cast<platform::access::UserEditDialog*>(d);
                 u->nameEdit->setText(QStringLiteral("Nova"));
                 u->loginEdit->setText(QStringLiteral("NOVA"));
                 u->passwordEdit->setText(QStringLiteral("n0va"));
                 u->confirmEdit->setText(QStringLiteral("n0va"));
             }},
            {"nova senha de usuário",
             [&] { return new platform::access::UserEditDialog(*ac, false, ac->currentUser()); },
             [](QDialog* d) {
                 auto* u = static_cast<platform::access::UserEditDialog*>(d);
                 u->passwordEdit->setText(QStringLiteral("outra"));
                 u->confirmEdit->setText(QStringLiteral("outra"));
             }},
            {"troca de senha", [&] { return new platform::access::ChangePasswordWindow(*ac); },
             [](QDialog* d) {
                 auto* c = static_cast<platform::access::ChangePasswordWindow*>(d);
                 c->currentEdit->setText(QStringLiteral("velha"));
                 c->newEdit->setText(QStringLiteral("outra"));
                 c->confirmEdit->setText(QStringLiteral("outra"));
             }},
        };
        for (const Case& c : cases) {
            std::unique_ptr<QDialog> d(c.make());
            d->show();
            c.fill(d.get());
            // The Recorder is created after the fields are filled, so it holds only the messages
            // from the confirm click.
            platform::dialogs::Recorder rec;
            {
                HashingFails fails;
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btConfirmar")), Qt::LeftButton);
            }
            QVERIFY2(d->isVisible(), c.name);
            QCOMPARE(rec.messageTexts(), QStringList{message});
            QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Error);
            // The password stays unchanged, and the user count from before the loop shows that the
            // new-user case inserted no row.
            QCOMPARE(storedPassword(QStringLiteral("ANTIGO")), before);
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")), users);
        }
        // With a hash the same change goes through.
        platform::access::ChangePasswordWindow w(*ac);
        // The same change with hashing working succeeds and stores a hash of 'outra', which
        // verifyPassword then accepts.
        w.show();
        w.currentEdit->setText(QStringLiteral("velha"));
        w.newEdit->setText(QStringLiteral("outra"));
        w.confirmEdit->setText(QStringLiteral("outra"));
        platform::dialogs::Recorder rec;
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btConfirmar")), Qt::LeftButton);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Senha alterada com sucesso.")});
        QVERIFY(platform::secrets::verifyPassword(storedPassword(QStringLiteral("ANTIGO")),
                                                  QStringLiteral("outra")));
    }
};

VELTRA_TEST_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
