/*
 * Runs user control against the server's catalog and the four tables UCCADUSER, UCCADPERM,
 * UCCADPERMEX and UCLOG. prepareDatabase creates and widens the tables and seeds the initial user
 * with its rights. checkLogin verifies the password and makes the user current. showLogin then
 * hides the menu items the user lacks, and applyFormRights does the same for screen controls.
 * menuRights_ and formRights_ are the state that every hasMenuRight and hasFormRight check reads;
 * loadRights refills them whenever the current user's record or rights change. Reads run under a
 * ReadGuard and writes under a TransactionGuard on the one shared transaction, each write
 * committed explicitly.
 */
#include "platform/access/AccessControl.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include "platform/access/AccessWindows.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/secrets/Secrets.h"

namespace platform::access {

namespace {

// SENHA is 128 wide so a hash fits; prepareDatabase widens narrower columns to this width. TIPO
// holds 'U' for users and 'P' for profiles, and a user's PERFIL holds a profile's IDUSER (0 for
// none).
const char* const kCreateUsers =
    "CREATE TABLE UCCADUSER (IDUSER INTEGER NOT NULL, NOME VARCHAR(30), LOGIN VARCHAR(15), SENHA "
    "VARCHAR(128), "
    "EMAIL VARCHAR(100), PRIVILEGIADO INTEGER, TIPO CHAR(1), PERFIL INTEGER, CONSTRAINT PK_UCCADUSER PRIMARY "
    "KEY (IDUSER))";
// One row per granted menu object, for a user or a profile, under the application identifier in
// MODULO.
const char* const kCreatePerm =
    "CREATE TABLE UCCADPERM (IDUSER INTEGER NOT NULL, MODULO VARCHAR(50) NOT NULL, OBJNAME VARCHAR(50) NOT "
    "NULL)";
// A right over a control of a screen; rightsOf reads it back as "FORMNAME|OBJNAME".
const char* const kCreatePermEx =
    "CREATE TABLE UCCADPERMEX (IDUSER INTEGER NOT NULL, MODULO VARCHAR(50) NOT NULL, OBJNAME VARCHAR(50) NOT "
    "NULL, "
    "FORMNAME VARCHAR(50) NOT NULL)";
// Receives audit() lines; MSG is 250 wide, which is why audit cuts its message to 250 characters.
const char* const kCreateLog =
    "CREATE TABLE UCLOG (IDUSER INTEGER, MSG VARCHAR(250), DATA TIMESTAMP, NIVEL INTEGER, MODULO "
    "VARCHAR(50))";

// The security items granted to the initial user.
const char* const kSecurityItems[] = {"mnuUsuarios", "mnuPerfilUsuario", "mnuTrocaSenha"};

// The hash of a new password. Without one the change is refused and the
// stored password stays as it was.
QString newPasswordHash(const QString& password) {
    // Callers hash before they open any write transaction, so this throw leaves the database
    // untouched.
    if (auto h = platform::secrets::hashPassword(password)) return *h;
    throw platform::db::Error(
        QStringLiteral("Não foi possível proteger a nova senha; a senha não foi alterada."));
}

// Reads by column name, so any SELECT naming these columns (or SELECT *) serves. SENHA and TIPO
// are not read: a User carries no password.
User userFromRow(const platform::db::Query& q) {
    User u;
    u.id = q.value(QStringLiteral("IDUSER")).toInt();
    u.name = q.value(QStringLiteral("NOME")).toString();
    u.login = q.value(QStringLiteral("LOGIN")).toString();
    u.email = q.value(QStringLiteral("EMAIL")).toString();
    u.privileged = q.value(QStringLiteral("PRIVILEGIADO")).toInt() != 0;
    u.profile = q.value(QStringLiteral("PERFIL")).toInt();
    return u;
}

}  // namespace

// Both are held by reference and must outlive this object; every statement here runs on this one
// transaction.
AccessControl::AccessControl(platform::db::Connection& connection, platform::db::Transaction& transaction,
                             QObject* parent)
    : QObject(parent), connection_(connection), transaction_(transaction) {}

AccessControl::~AccessControl() = default;

// Accepts a text when either its UTF-16 length or its code-point count is within the limit. For
// example, a 15-character login holding one emoji is 16 UTF-16 units but 15 code points, so it
// fits a 15-character column.
bool AccessControl::fits(const QString& text, int length) {
    return text.size() <= length || text.toUcs4().size() <= length;
}

// With a reporter set, it receives the owner's objectName as the frame and lastSql_ as the
// statement; without one, only the message reaches the box.
void AccessControl::reportError(QWidget* owner, const QString& message) const {
    if (reportError_)
        reportError_(owner, owner ? owner->objectName() : QString(), lastSql_, message);
    else
        platform::dialogs::error(message, QString(), owner);
}

// Only stores the menu; nothing is hidden until applyMenuRights runs after a login.
void AccessControl::setMainMenu(QMenuBar* menu, const QStringList& alwaysVisible) {
    menu_ = menu;
    alwaysVisible_ = alwaysVisible;
}

// The name must match the catalog's spelling exactly; callers pass the upper-case table names.
bool AccessControl::tableExists(const QString& table) const {
    platform::db::ReadGuard look(transaction_);
    platform::db::Query q(transaction_);
    q.setSql(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"));
    q.setParams({table});
    q.open();
    return !q.atEnd();
}

// The steps run in order, each in its own transaction, so a failure part way keeps what earlier
// steps committed and throws platform::db::Error to the caller.
void AccessControl::prepareDatabase() {
    struct Table {
        const char* name;
        const char* create;
    };
    const Table tables[] = {{"UCCADUSER", kCreateUsers},
                            {"UCCADPERM", kCreatePerm},
                            {"UCCADPERMEX", kCreatePermEx},
                            {"UCLOG", kCreateLog}};
    // A table that already exists is left as it is; only a missing one is created.
    for (const Table& t : tables) {
        if (tableExists(QLatin1String(t.name))) continue;
        platform::db::TransactionGuard tx(transaction_);
        platform::db::Query q(transaction_);
        q.setSql(QLatin1String(t.create));
        q.exec();
        tx.commit();
    }
    // Stays false when the column is not found, so nothing is altered then.
    bool narrow = false;
    {
        // Hashes do not fit the password column of older installations.
        platform::db::ReadGuard look(transaction_);
        platform::db::Query q(transaction_);
        q.setSql(QStringLiteral(
            "SELECT F.RDB$CHARACTER_LENGTH AS LEN FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
            "F.RDB$FIELD_NAME = "
            "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'UCCADUSER' AND RF.RDB$FIELD_NAME = 'SENHA'"));
        q.open();
        // For example, a SENHA declared VARCHAR(20) reads LEN 20, which is below 128, so the
        // column is widened below.
        narrow = !q.atEnd() && q.value(0).toInt() < 128;
    }
    if (narrow) {
        platform::db::TransactionGuard tx(transaction_);
        platform::db::Query q(transaction_);
        q.setSql(QStringLiteral("ALTER TABLE UCCADUSER ALTER COLUMN SENHA TYPE VARCHAR(128)"));
        q.exec();
        tx.commit();
    }
    // Without a configured initial login, no user and no rights are created.
    if (initialUser_.login.isEmpty()) return;
    int id = 0;
    bool noPassword = false;
    {
        platform::db::ReadGuard look(transaction_);
        platform::db::Query q(transaction_);
        // The LOGIN match is exact, and profiles (TIPO 'P') and TIPO NULL rows are not considered.
        q.setSql(QStringLiteral("SELECT IDUSER, SENHA FROM UCCADUSER WHERE LOGIN = ? AND TIPO = 'U'"));
        q.setParams({initialUser_.login});
        q.open();
        id = q.atEnd() ? 0 : q.value(0).toInt();
        // A NULL SENHA also reads as empty, so it counts as having no password.
        noPassword = id != 0 && q.value(1).toString().trimmed().isEmpty();
    }
    // An existing initial user that already has a password is left untouched here; only its rights
    // are checked below.
    if (id == 0 || noPassword) {
        if (initialUser_.password.isEmpty()) {
            // A user without a password could never log in, and nothing would replace it later.
            if (trace_)
                trace_(QStringLiteral("[CONTROLE_ACESSO] usuário inicial %1 %2: %3")
                           .arg(initialUser_.login,
                                id == 0 ? QStringLiteral("não criado") : QStringLiteral("continua sem senha"),
                                initialUser_.passwordProblem.isEmpty() ? QStringLiteral("SENHA vazia")
                                                                       : initialUser_.passwordProblem));
            return;
        }
        // saveUser hashes the password and refuses a login already taken regardless of case,
        // raising the Error caught below.
        if (id == 0) {
            User u;
            u.name = QStringLiteral("Administrador");
            u.login = initialUser_.login;
            u.email = initialUser_.email;
            u.privileged = true;
            try {
                // The returned id is the one the rights step below uses.
                id = saveUser(u, false, initialUser_.password);
            } catch (const platform::db::Error& e) {
                // Another user already holds the login in other letters.
                if (trace_)
                    trace_(QStringLiteral("[CONTROLE_ACESSO] usuário inicial %1 não criado: %2")
                               .arg(initialUser_.login, e.message()));
                return;
            }
        } else {
            // Hashing happens before the guard opens, so a failed hash throws with SENHA
            // unchanged.
            const QString hash = newPasswordHash(initialUser_.password);
            platform::db::TransactionGuard tx(transaction_);
            platform::db::Query q(transaction_);
            q.setSql(QStringLiteral("UPDATE UCCADUSER SET SENHA = ? WHERE IDUSER = ?"));
            q.setParams({hash, id});
            q.exec();
            tx.commit();
            if (trace_)
                trace_(QStringLiteral("[CONTROLE_ACESSO] usuário inicial %1 recebeu a senha da instalação")
                           .arg(initialUser_.login));
        }
    }
    // Rights are seeded only when the user has none at all under this application; a user holding
    // at least one right keeps exactly what it has.
    bool noRights = false;
    {
        platform::db::ReadGuard look(transaction_);
        platform::db::Query q(transaction_);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM UCCADPERM WHERE IDUSER = ? AND MODULO = ?"));
        q.setParams({id, applicationId()});
        q.open();
        noRights = q.value(0).toInt() == 0;
    }
    if (noRights) {
        platform::db::TransactionGuard tx(transaction_);
        platform::db::Query q(transaction_);
        q.setSql(QStringLiteral("INSERT INTO UCCADPERM (IDUSER, MODULO, OBJNAME) VALUES (?, ?, ?)"));
        // One prepared INSERT is reused with new parameters for each item, and all of them commit
        // together.
        for (const char* item : kSecurityItems) {
            q.setParams({id, applicationId(), QLatin1String(item)});
            q.exec();
        }
        tx.commit();
    }
}

// The timer is created once, and later calls only restart it. Every 50 ms it checks that
// autoStart_ is on, the connection is open and nobody is logged in. It then stops, prepares the
// database and shows the login. While autoStart_ is off it keeps ticking without acting.
void AccessControl::start() {
    if (!poll_) {
        poll_ = new QTimer(this);
        poll_->setInterval(50);
        connect(poll_, &QTimer::timeout, this, [this] {
            if (!autoStart_ || !connection_.isOpen() || loggedIn()) return;
            poll_->stop();
            try {
                prepareDatabase();
            } catch (const platform::db::Error& e) {
                // A failed preparation is shown, but the login window still opens afterwards.
                platform::dialogs::error(e.message());
            }
            showLogin();
        });
    }
    poll_->start();
}

// Returns false for an unknown login, a wrong password or an over-long login. On success it sets
// current_ and loads that user's rights.
bool AccessControl::checkLogin(const QString& login, const QString& password) {
    // For example, a 16-character login cannot exist in a 15-character column, so no query runs.
    if (!fits(login, kLoginLength)) return false;
    User u;
    bool found = false;
    bool legacy = false;
    {
        platform::db::ReadGuard look(transaction_);
        platform::db::Query q(transaction_);
        // Rows with TIPO NULL count as users; profiles never log in.
        q.setSql(QStringLiteral(
            "SELECT IDUSER, NOME, LOGIN, SENHA, EMAIL, PRIVILEGIADO, PERFIL FROM UCCADUSER WHERE LOGIN = ? "
            "AND (TIPO IS NULL OR TIPO <> 'P')"));
        q.setParams({login});
        q.open();
        // The loop stops right after the first row that matches, so legacy describes the matched
        // row.
        for (; !q.atEnd() && !found; q.next()) {
            const QString stored = q.value(QStringLiteral("SENHA")).toString();
            bool ok = false;
            // A hashed SENHA is verified by the secrets library. Anything else is compared as
            // plain text, and an empty stored value never matches.
            if (platform::secrets::isPasswordHash(stored)) {
                ok = platform::secrets::verifyPassword(stored, password);
                legacy = false;
            } else {
                ok = !stored.isEmpty() && stored == password;
                legacy = ok;
            }
            // Besides the server's WHERE match, LOGIN must also equal the typed text under an
            // exact QString comparison.
            if (ok && q.value(QStringLiteral("LOGIN")).toString() == login) {
                u = userFromRow(q);
                found = true;
            }
        }
    }
    if (!found) return false;
    // Only a row matched by plain-text comparison is rewritten.
    if (legacy) {
        // A password an earlier installation kept readable is stored hashed from now on
        // (kept as it is when no hash can be made this time).
        if (const auto hash = platform::secrets::hashPassword(password)) {
            platform::db::TransactionGuard tx(transaction_);
            platform::db::Query up(transaction_);
            up.setSql(QStringLiteral("UPDATE UCCADUSER SET SENHA = ? WHERE IDUSER = ?"));
            up.setParams({*hash, u.id});
            up.exec();
            tx.commit();
        }
    }
    // From here loggedIn() is true, because a stored IDUSER is never below 1.
    current_ = u;
    loadRights();
    return true;
}

// The user's own rights are united with its profile's rights; a profile of 0 adds nothing. For
// example, own {A} and profile {B} give {A, B}.
void AccessControl::loadRights() {
    menuRights_ = menuRightsOf(current_.id);
    formRights_ = formRightsOf(current_.id);
    if (current_.profile > 0) {
        menuRights_.unite(menuRightsOf(current_.profile));
        formRights_.unite(formRightsOf(current_.profile));
    }
}

// Returns at once when no factory is set, someone is already logged in, or the factory gives no
// dialog.
void AccessControl::showLogin() {
    if (!loginFactory_ || loggedIn()) return;
    QDialog* login = loginFactory_();
    if (!login) return;
    // Only a person answers it: no setting of the environment answers or closes it.
    platform::dialogs::execForPerson(login);
    // The dialog may set the dynamic property programEnding. The property is read before the
    // delete, and either it or setEnding(true) ends the method quietly.
    const bool ended = login->property("programEnding").toBool();
    delete login;
    if (ended || ending_) return;
    if (!loggedIn()) {
        // Closed without a login, whatever closed it: nobody works without
        // logging in, so the program ends, as on "Cancelar".
        if (trace_) trace_(QStringLiteral("Login não realizado: o sistema será encerrado"));
        emit loginNotCompleted();
        return;
    }
    // Menu rights are applied before userLoggedIn, so listeners see the menu already filtered.
    applyMenuRights();
    emit userLoggedIn();
}

void AccessControl::logoff() {
    // The audit line is written before current_ is cleared, so it carries the leaving user's id.
    audit(QStringLiteral("Efetuado Logoff"), 0);
    current_ = User();
    menuRights_.clear();
    formRights_.clear();
    emit userLoggedOff();
    // The login opens again at once; closing it without a login emits loginNotCompleted.
    showLogin();
}

void AccessControl::audit(const QString& message, int level) {
    try {
        platform::db::TransactionGuard tx(transaction_);
        platform::db::Query q(transaction_);
        q.setSql(QStringLiteral(
            "INSERT INTO UCLOG (IDUSER, MSG, DATA, NIVEL, MODULO) VALUES (?, ?, CURRENT_TIMESTAMP, ?, ?)"));
        // The cut to 250 matches the MSG column's width.
        q.setParams({current_.id, message.left(250), level, applicationId()});
        q.exec();
        tx.commit();
    } catch (const platform::db::Error&) {
        // The audit line is not worth stopping the user for; the guard has undone it.
    }
}

// A right passes for a privileged user, a granted object, or a name listed as always visible.
bool AccessControl::hasMenuRight(const QString& objectName) const {
    return current_.privileged || menuRights_.contains(objectName) || alwaysVisible_.contains(objectName);
}

bool AccessControl::hasFormRight(const QString& form, const QString& control) const {
    // The key "form|control" has the same shape that rightsOf builds from FORMNAME and OBJNAME.
    return current_.privileged || formRights_.contains(form + QLatin1Char('|') + control);
}

// Does nothing without a menu. A top-level action without a submenu is decided by its own right,
// and a nameless one is left as it is.
void AccessControl::applyMenuRights() {
    if (!menu_) return;
    for (QAction* top : menu_->actions()) {
        if (!top->menu()) {
            if (!top->objectName().isEmpty()) top->setVisible(hasMenuRight(top->objectName()));
            continue;
        }
        // Leaves by right; a submenu shows when one of its items does.
        std::function<bool(QMenu*)> apply = [&](QMenu* m) {
            bool any = false;
            for (QAction* a : m->actions()) {
                if (a->isSeparator()) continue;
                bool visible = a->menu() ? apply(a->menu()) : hasMenuRight(a->objectName());
                a->setVisible(visible);
                any = any || visible;
            }
            return any;
        };
        // For example, a top menu whose items are all denied disappears, while one granted item
        // keeps it and that item's parent submenus visible.
        top->setVisible(apply(top->menu()));
    }
}

// Matches ExtraRight entries by the screen's objectName. A non-empty group overwrites the entry's
// group, which RightsWindow uses to arrange its tree.
void AccessControl::applyFormRights(QWidget* form, const QString& group) {
    if (!form) return;
    const QString name = form->objectName();
    for (ExtraRight& r : extraRights_) {
        if (r.form != name) continue;
        if (!group.isEmpty()) r.group = group;
        // Rights only take away: a control its screen keeps hidden stays hidden when granted.
        if (hasFormRight(name, r.control)) continue;
        // The first widget named after the control is hidden, as is every action of that name.
        if (QWidget* w = form->findChild<QWidget*>(r.control)) w->hide();
        for (QAction* a : form->findChildren<QAction*>(r.control)) a->setVisible(false);
    }
}

QList<User> AccessControl::users(bool profiles) const {
    QList<User> out;
    platform::db::ReadGuard look(transaction_);
    platform::db::Query q(transaction_);
    q.setSql(profiles
                 ? QStringLiteral("SELECT * FROM UCCADUSER WHERE TIPO = 'P' ORDER BY NOME COLLATE UNICODE")
                 : QStringLiteral("SELECT * FROM UCCADUSER WHERE TIPO IS NULL OR TIPO <> 'P' ORDER BY LOGIN "
                                  "COLLATE UNICODE"));
    // Recorded before opening, so a failed read is reported with its statement.
    lastSql_ = q.sql();
    q.open();
    while (!q.atEnd()) {
        const User u = userFromRow(q);
        out << u;
        q.next();
    }
    return out;
}

int AccessControl::saveUser(const User& u, bool profile, const QString& newPassword) {
    // Profiles never get a hash, and an empty password stores none; on an edit that keeps SENHA as
    // it was. The hash is made before the guard, so a failed hash throws with nothing written.
    const QString hash = profile || newPassword.isEmpty() ? QString() : newPasswordHash(newPassword);
    int id = u.id;
    {
        platform::db::TransactionGuard tx(transaction_);
        platform::db::Query q(transaction_);
        try {
            if (!profile) {
                // The login compares without regard to case: "admin" beside "ADMIN" would be one login.
                q.setSql(QStringLiteral(
                    "SELECT COUNT(*) FROM UCCADUSER WHERE UPPER(LOGIN) = UPPER(?) AND IDUSER <> ? AND "
                    "(TIPO IS NULL OR TIPO <> 'P')"));
                // A new record (id ≤ 0) is compared against every user, because 0 matches no
                // stored IDUSER.
                q.setParams({u.login, id > 0 ? id : 0});
                q.open();
                const bool taken = q.value(0).toInt() > 0;
                // The query is closed before it is reused for the next statement.
                q.close();
                if (taken) throw platform::db::Error(QStringLiteral("Já existe um usuário com este login."));
            }
            if (id <= 0) {
                // The next id is MAX + 1; on an empty table COALESCE gives 0, so the first record
                // gets 1.
                q.setSql(QStringLiteral("SELECT COALESCE(MAX(IDUSER), 0) + 1 FROM UCCADUSER"));
                q.open();
                id = q.value(0).toInt();
                q.close();
                q.setSql(
                    QStringLiteral("INSERT INTO UCCADUSER (IDUSER, NOME, LOGIN, SENHA, EMAIL, PRIVILEGIADO, "
                                   "TIPO, PERFIL) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
                // A profile stores NULL LOGIN, and an empty hash or e-mail stores NULL. TIPO is
                // 'P' or 'U'.
                q.setParams({id, u.name, profile ? QVariant() : QVariant(u.login),
                             hash.isEmpty() ? QVariant() : QVariant(hash),
                             u.email.isEmpty() ? QVariant() : QVariant(u.email), u.privileged ? 1 : 0,
                             profile ? QStringLiteral("P") : QStringLiteral("U"), u.profile});
                q.exec();
            } else {
                // An update never changes TIPO, and changes SENHA only when a new hash was made.
                q.setSql(
                    QStringLiteral("UPDATE UCCADUSER SET NOME = ?, LOGIN = ?, EMAIL = ?, PRIVILEGIADO = ?, "
                                   "PERFIL = ? WHERE IDUSER = ?"));
                q.setParams({u.name, profile ? QVariant() : QVariant(u.login),
                             u.email.isEmpty() ? QVariant() : QVariant(u.email), u.privileged ? 1 : 0,
                             u.profile, id});
                q.exec();
                if (!hash.isEmpty()) {
                    q.setSql(QStringLiteral("UPDATE UCCADUSER SET SENHA = ? WHERE IDUSER = ?"));
                    q.setParams({hash, id});
                    q.exec();
                }
            }
            tx.commit();
        } catch (const platform::db::Error&) {
            // The failing statement is kept for reportError, and the guard, left without commit,
            // undoes the partial write.
            lastSql_ = q.sql();
            throw;
        }
    }
    // When the record saved is the logged-in user, that user's copy and rights are refreshed.
    // current_.id is 0 when nobody is logged in, and it never equals a saved id then.
    if (id == current_.id) {
        current_.name = u.name;
        current_.login = u.login;
        current_.email = u.email;
        current_.privileged = u.privileged;
        current_.profile = u.profile;
        loadRights();
    }
    return id;
}

// Runs in one transaction, so either everything goes or nothing does. The record's rights for
// every MODULO are removed first, then users whose PERFIL pointed at it are set to 0, and last the
// row itself.
void AccessControl::deleteUser(int id) {
    platform::db::TransactionGuard tx(transaction_);
    platform::db::Query q(transaction_);
    try {
        for (const char* sql :
             {"DELETE FROM UCCADPERM WHERE IDUSER = ?", "DELETE FROM UCCADPERMEX WHERE IDUSER = ?",
              "UPDATE UCCADUSER SET PERFIL = 0 WHERE PERFIL = ?", "DELETE FROM UCCADUSER WHERE IDUSER = ?"}) {
            q.setSql(QLatin1String(sql));
            q.setParams({id});
            q.exec();
        }
        tx.commit();
    } catch (const platform::db::Error&) {
        lastSql_ = q.sql();
        throw;
    }
}

// Returns false for an unknown id or a wrong current password. It throws platform::db::Error, with
// nothing changed, when the new password cannot be hashed.
bool AccessControl::changePassword(int id, const QString& currentPassword, const QString& newPassword) {
    QString stored;
    {
        platform::db::ReadGuard look(transaction_);
        platform::db::Query q(transaction_);
        q.setSql(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE IDUSER = ?"));
        q.setParams({id});
        q.open();
        if (q.atEnd()) return false;
        stored = q.value(0).toString();
    }
    // The current password is checked the same way checkLogin checks it: hashed or plain text, and
    // never against an empty stored value.
    const bool ok = platform::secrets::isPasswordHash(stored)
                        ? platform::secrets::verifyPassword(stored, currentPassword)
                        : (!stored.isEmpty() && stored == currentPassword);
    if (!ok) return false;
    const QString hash = newPasswordHash(newPassword);
    platform::db::TransactionGuard tx(transaction_);
    platform::db::Query q(transaction_);
    q.setSql(QStringLiteral("UPDATE UCCADUSER SET SENHA = ? WHERE IDUSER = ?"));
    q.setParams({hash, id});
    q.exec();
    tx.commit();
    return true;
}

// Parameters are always (id, applicationId()), so the SQL must have exactly those two placeholders
// in that order. Each row's columns are trimmed and joined by "|": for example, FORMNAME "frmA"
// and OBJNAME "btX" give "frmA|btX".
QSet<QString> AccessControl::rightsOf(const QString& sql, int id) const {
    QSet<QString> out;
    platform::db::ReadGuard look(transaction_);
    platform::db::Query q(transaction_);
    q.setSql(sql);
    lastSql_ = sql;
    q.setParams({id, applicationId()});
    q.open();
    for (; !q.atEnd(); q.next()) {
        QStringList key;
        for (int c = 0; c < q.columnCount(); ++c) key << q.value(c).toString().trimmed();
        out.insert(key.join(QLatin1Char('|')));
    }
    return out;
}

QSet<QString> AccessControl::menuRightsOf(int id) const {
    return rightsOf(QStringLiteral("SELECT OBJNAME FROM UCCADPERM WHERE IDUSER = ? AND MODULO = ?"), id);
}

QSet<QString> AccessControl::formRightsOf(int id) const {
    return rightsOf(
        QStringLiteral("SELECT FORMNAME, OBJNAME FROM UCCADPERMEX WHERE IDUSER = ? AND MODULO = ?"), id);
}

// Replaces, within one transaction, all of this id's stored rights under the application with the
// given sets: it deletes them first and then inserts the new ones.
void AccessControl::saveRights(int id, const QSet<QString>& menu, const QSet<QString>& forms) {
    {
        platform::db::TransactionGuard tx(transaction_);
        platform::db::Query q(transaction_);
        try {
            for (const char* sql : {"DELETE FROM UCCADPERM WHERE IDUSER = ? AND MODULO = ?",
                                    "DELETE FROM UCCADPERMEX WHERE IDUSER = ? AND MODULO = ?"}) {
                q.setSql(QLatin1String(sql));
                q.setParams({id, applicationId()});
                q.exec();
            }
            q.setSql(QStringLiteral("INSERT INTO UCCADPERM (IDUSER, MODULO, OBJNAME) VALUES (?, ?, ?)"));
            for (const QString& m : menu) {
                q.setParams({id, applicationId(), m});
                q.exec();
            }
            q.setSql(QStringLiteral(
                "INSERT INTO UCCADPERMEX (IDUSER, MODULO, OBJNAME, FORMNAME) VALUES (?, ?, ?, ?)"));
            for (const QString& f : forms) {
                // The text before the first "|" is FORMNAME and the rest is OBJNAME; "frmA|btX"
                // stores FORMNAME frmA and OBJNAME btX.
                q.setParams(
                    {id, applicationId(), f.section(QLatin1Char('|'), 1), f.section(QLatin1Char('|'), 0, 0)});
                q.exec();
            }
            tx.commit();
        } catch (const platform::db::Error&) {
            lastSql_ = q.sql();
            throw;
        }
    }
    // A user's rights include its profile's, so saving either one reloads the current rights.
    if (id == current_.id || id == current_.profile) loadRights();
}

// The window lives on the stack and is shown modally; the method returns once it closes.
void AccessControl::showUsers(QWidget* parent) {
    UsersWindow w(*this, false, parent);
    platform::dialogs::execModal(&w);
}

// Same window in profile mode.
void AccessControl::showProfiles(QWidget* parent) {
    UsersWindow w(*this, true, parent);
    platform::dialogs::execModal(&w);
}

void AccessControl::showChangePassword(QWidget* parent) {
    ChangePasswordWindow w(*this, parent);
    platform::dialogs::execModal(&w);
}

}  // namespace platform::access
