/*
 * Provides the dialogs of user control. UsersWindow lists users or profiles and opens
 * UserEditDialog to add or change one and RightsWindow to tick its rights; ChangePasswordWindow
 * changes the logged-in user's password. Each dialog reads and writes only through the
 * AccessControl it is given. It reports a platform::db::Error through reportError, which also sees
 * the failing statement. A dialog whose initial read failed disables its save button, so data it
 * could not load is never written back.
 */
#include "platform/access/AccessWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace platform::access {

namespace {

using platform::dialogs::button;

// A heading band in the dialogs' orange, used by UsersWindow, RightsWindow and
// ChangePasswordWindow.
QLabel* title(QWidget* parent, const QString& text) {
    return platform::dialogs::titleBand(parent, text, platform::text::fromValue(platform::dialogs::kOrange),
                                        14);
}

// Drops mnemonic markers, so "&File" shows as "File" in the rights tree.
QString menuText(QAction* a) {
    return a->text().remove(QLatin1Char('&'));
}

}  // namespace

// ---------------------------------------------------------------- UsersWindow

UsersWindow::UsersWindow(AccessControl& ac, bool profiles, QWidget* parent)
    : QDialog(parent), ac_(ac), profiles_(profiles) {
    // The object name tells the two modes apart and reaches reportError as the frame name.
    setObjectName(profiles ? QStringLiteral("frmPerfis") : QStringLiteral("frmUsuarios"));
    setWindowTitle(profiles ? QStringLiteral("Perfil de Usuário") : QStringLiteral("Usuários"));
    resize(640, 420);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(
        title(this, profiles ? QStringLiteral("PERFIS DE USUÁRIO") : QStringLiteral("CADASTRO DE USUÁRIOS")));
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("lista"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    lay->addWidget(table_, 1);
    auto* row = new QHBoxLayout;
    auto* add = button(this, QStringLiteral("btIncluir"), QStringLiteral("Incluir"));
    auto* edit = button(this, QStringLiteral("btAlterar"), QStringLiteral("Alterar"));
    auto* del = button(this, QStringLiteral("btExcluir"), QStringLiteral("Excluir"));
    auto* rights = button(this, QStringLiteral("btPermissoes"), QStringLiteral("Permissões"));
    auto* close = button(this, QStringLiteral("btFechar"), QStringLiteral("Fechar"));
    for (QPushButton* b : {add, edit, del, rights}) row->addWidget(b);
    row->addStretch(1);
    row->addWidget(close);
    lay->addLayout(row);
    connect(add, &QPushButton::clicked, this, &UsersWindow::addClicked);
    connect(edit, &QPushButton::clicked, this, &UsersWindow::editClicked);
    connect(del, &QPushButton::clicked, this, &UsersWindow::deleteClicked);
    connect(rights, &QPushButton::clicked, this, &UsersWindow::rightsClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A double click does the same as the Alterar button.
    connect(table_, &QTableWidget::cellDoubleClicked, this, &UsersWindow::editClicked);
    refresh();
}

// For users, the profiles are also read so the Perfil column can show names. profileName gives ""
// for 0 or an unknown id.
void UsersWindow::refresh() {
    QList<User> profiles;
    try {
        rows_ = ac_.users(profiles_);
        if (!profiles_) profiles = ac_.users(true);
    } catch (const platform::db::Error& e) {
        // The list stays empty; the window can still be closed or refreshed later.
        rows_.clear();
        ac_.reportError(this, e.message());
    }
    auto profileName = [&](int id) {
        for (const User& p : profiles)
            if (p.id == id) return p.name;
        return QString();
    };
    // clear() drops the headers too, which is why the columns are set again for each mode.
    table_->clear();
    if (profiles_) {
        table_->setColumnCount(1);
        table_->setHorizontalHeaderLabels({QStringLiteral("Perfil")});
    } else {
        table_->setColumnCount(5);
        table_->setHorizontalHeaderLabels({QStringLiteral("Login"), QStringLiteral("Nome"),
                                           QStringLiteral("E-Mail"), QStringLiteral("Perfil"),
                                           QStringLiteral("Privilegiado")});
    }
    // Table row r shows rows_[r], and the table is never sorted; editClicked, selectedId and
    // rightsClicked rely on this.
    table_->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const User& u = rows_[r];
        if (profiles_) {
            table_->setItem(r, 0, new QTableWidgetItem(u.name));
            continue;
        }
        table_->setItem(r, 0, new QTableWidgetItem(u.login));
        table_->setItem(r, 1, new QTableWidgetItem(u.name));
        table_->setItem(r, 2, new QTableWidgetItem(u.email));
        table_->setItem(r, 3, new QTableWidgetItem(profileName(u.profile)));
        table_->setItem(r, 4,
                        new QTableWidgetItem(u.privileged ? QStringLiteral("Sim") : QStringLiteral("Não")));
    }
    table_->horizontalHeader()->setStretchLastSection(true);
}

// Returns 0 when no row is selected; stored ids start at 1.
int UsersWindow::selectedId() const {
    const int r = table_->currentRow();
    return r >= 0 && r < rows_.size() ? rows_[r].id : 0;
}

// A default User has id 0, so saveUser inserts it. The list reloads only when the dialog is
// accepted.
void UsersWindow::addClicked() {
    UserEditDialog d(ac_, profiles_, User(), this);
    if (platform::dialogs::execModal(&d) == QDialog::Accepted) refresh();
}

void UsersWindow::editClicked() {
    const int r = table_->currentRow();
    if (r < 0 || r >= rows_.size()) {
        platform::dialogs::information(QStringLiteral("Selecione um registro da lista."));
        return;
    }
    UserEditDialog d(ac_, profiles_, rows_[r], this);
    if (platform::dialogs::execModal(&d) == QDialog::Accepted) refresh();
}

// Refuses to delete the logged-in user, then asks for confirmation. The list reloads even after a
// failed delete.
void UsersWindow::deleteClicked() {
    const int id = selectedId();
    if (id == 0) {
        platform::dialogs::information(QStringLiteral("Selecione um registro da lista."));
        return;
    }
    if (!profiles_ && id == ac_.currentUser().id) {
        platform::dialogs::error(QStringLiteral("O usuário em uso não pode ser excluído."));
        return;
    }
    if (!platform::dialogs::confirm(profiles_ ? QStringLiteral("Deseja excluir este perfil ?")
                                              : QStringLiteral("Deseja excluir este usuário ?")))
        return;
    try {
        ac_.deleteUser(id);
    } catch (const platform::db::Error& e) {
        ac_.reportError(this, e.message());
    }
    refresh();
}

// The list shows no rights, so nothing is refreshed afterwards.
void UsersWindow::rightsClicked() {
    const int r = table_->currentRow();
    if (r < 0 || r >= rows_.size()) {
        platform::dialogs::information(QStringLiteral("Selecione um registro da lista."));
        return;
    }
    RightsWindow w(ac_, rows_[r], this);
    platform::dialogs::execModal(&w);
}

// ------------------------------------------------------------- UserEditDialog

UserEditDialog::UserEditDialog(AccessControl& ac, bool profile, const User& user, QWidget* parent)
    : QDialog(parent), ac_(ac), profile_(profile), user_(user) {
    // A profile has only a name; the other fields exist only for users and stay null otherwise.
    setObjectName(QStringLiteral("frmUsuario"));
    setWindowTitle(profile ? QStringLiteral("Perfil") : QStringLiteral("Usuário"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nameEdit = new QLineEdit(user.name, this);
    nameEdit->setObjectName(QStringLiteral("nome"));
    form->addRow(profile ? QStringLiteral("Perfil") : QStringLiteral("Nome"), nameEdit);
    if (!profile) {
        loginEdit = new QLineEdit(user.login, this);
        loginEdit->setObjectName(QStringLiteral("login"));
        emailEdit = new QLineEdit(user.email, this);
        emailEdit->setObjectName(QStringLiteral("email"));
        profileBox = new QComboBox(this);
        profileBox->setObjectName(QStringLiteral("perfil"));
        // The blank first entry stands for no profile (data 0) and stays selected when the user's
        // profile is not in the list.
        profileBox->addItem(QString(), 0);
        try {
            for (const User& p : ac.users(true)) {
                profileBox->addItem(p.name, p.id);
                if (p.id == user.profile) profileBox->setCurrentIndex(profileBox->count() - 1);
            }
        } catch (const platform::db::Error& e) {
            // Without the profiles a save would take the user's profile away.
            readFailed_ = true;
            ac.reportError(this, e.message());
        }
        privilegedBox = new QCheckBox(QStringLiteral("Privilegiado (todos os direitos)"), this);
        privilegedBox->setObjectName(QStringLiteral("privilegiado"));
        privilegedBox->setChecked(user.privileged);
        passwordEdit = new QLineEdit(this);
        passwordEdit->setObjectName(QStringLiteral("senha"));
        passwordEdit->setEchoMode(QLineEdit::Password);
        confirmEdit = new QLineEdit(this);
        confirmEdit->setObjectName(QStringLiteral("confirmacao"));
        confirmEdit->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Login"), loginEdit);
        form->addRow(QStringLiteral("E-Mail"), emailEdit);
        form->addRow(QStringLiteral("Perfil"), profileBox);
        form->addRow(QString(), privilegedBox);
        // For an existing user the field is optional: left empty, the stored password stays.
        form->addRow(user.id > 0 ? QStringLiteral("Nova senha") : QStringLiteral("Senha"), passwordEdit);
        form->addRow(QStringLiteral("Confirmação"), confirmEdit);
    }
    lay->addLayout(form);
    auto* ok = button(this, QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"));
    auto* cancel = button(this, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
    platform::dialogs::addButtonRow(lay, {ok, cancel});
    // Disabled when the profiles could not be read.
    ok->setEnabled(!readFailed_);
    connect(ok, &QPushButton::clicked, this, &UserEditDialog::confirmClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Checks run in order, and each failure shows a message, focuses the field and returns without
// saving. The order is: name present, name length, login present, login and e-mail lengths, a
// case-insensitive duplicate login, matching confirmation, and a password for a new user.
void UserEditDialog::confirmClicked() {
    User u = user_;
    u.name = nameEdit->text().trimmed();
    if (u.name.isEmpty()) {
        platform::dialogs::information(profile_ ? QStringLiteral("Informe o nome do perfil.")
                                                : QStringLiteral("Informe o nome do usuário."));
        nameEdit->setFocus();
        return;
    }
    // Texts longer than their columns are refused here, before any statement runs.
    auto tooLong = [](QLineEdit* edit, const QString& text, int length, const QString& what) {
        if (AccessControl::fits(text, length)) return false;
        platform::dialogs::information(
            QStringLiteral("%1 pode ter no máximo %2 caracteres.").arg(what).arg(length));
        edit->setFocus();
        return true;
    };
    if (tooLong(nameEdit, u.name, AccessControl::kNameLength,
                profile_ ? QStringLiteral("O nome do perfil") : QStringLiteral("O nome do usuário")))
        return;
    QString password;
    if (!profile_) {
        u.login = loginEdit->text().trimmed();
        u.email = emailEdit->text().trimmed();
        // The blank entry gives 0, meaning no profile.
        u.profile = profileBox->currentData().toInt();
        u.privileged = privilegedBox->isChecked();
        if (u.login.isEmpty()) {
            platform::dialogs::information(QStringLiteral("Informe o login do usuário."));
            loginEdit->setFocus();
            return;
        }
        if (tooLong(loginEdit, u.login, AccessControl::kLoginLength, QStringLiteral("O login")) ||
            tooLong(emailEdit, u.email, AccessControl::kEmailLength, QStringLiteral("O e-mail")))
            return;
        // Logins differing only in letter case would be taken for one another.
        QList<User> others;
        // This early check lets the login field take the focus; saveUser checks again inside its
        // write transaction.
        try {
            others = ac_.users(false);
        } catch (const platform::db::Error& e) {
            ac_.reportError(this, e.message());
            return;
        }
        for (const User& other : others) {
            // The record's own id is skipped, so keeping one's login, or changing only its case,
            // passes.
            if (other.login.compare(u.login, Qt::CaseInsensitive) == 0 && other.id != u.id) {
                platform::dialogs::information(QStringLiteral("Já existe um usuário com este login."));
                loginEdit->setFocus();
                return;
            }
        }
        password = passwordEdit->text();
        if (password != confirmEdit->text()) {
            platform::dialogs::information(QStringLiteral("A confirmação não confere com a senha."));
            passwordEdit->setFocus();
            return;
        }
        // An empty password is required to be filled only for a new user.
        if (u.id <= 0 && password.isEmpty()) {
            platform::dialogs::information(QStringLiteral("Informe a senha do usuário."));
            passwordEdit->setFocus();
            return;
        }
    }
    try {
        // A profile passes an empty password, so no hash is made for it.
        ac_.saveUser(u, profile_, password);
    } catch (const platform::db::Error& e) {
        ac_.reportError(this, e.message());
        return;
    }
    accept();
}

// --------------------------------------------------------------- RightsWindow

RightsWindow::RightsWindow(AccessControl& ac, const User& user, QWidget* parent)
    : QDialog(parent), ac_(ac), user_(user) {
    setObjectName(QStringLiteral("frmPermissoes"));
    // A profile has no login, so its name stands in the title.
    setWindowTitle(QStringLiteral("Permissões - ") + (user.login.isEmpty() ? user.name : user.login));
    resize(520, 560);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(title(
        this, QStringLiteral("PERMISSÕES DE ") + (user.login.isEmpty() ? user.name : user.login).toUpper()));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("arvore"));
    tree_->setHeaderHidden(true);
    lay->addWidget(tree_, 1);
    QSet<QString> menu, forms;
    bool readFailed = false;
    try {
        menu = ac.menuRightsOf(user.id);
        forms = ac.formRightsOf(user.id);
    } catch (const platform::db::Error& e) {
        // Saving what could not be read would take the rights away: only "Cancelar" stays.
        readFailed = true;
        ac.reportError(this, e.message());
    }

    // The "Menu" branch mirrors the main menu. The "Telas" branch groups the controls of
    // extraRights() under their group names, each group node created the first time it appears.
    auto* menuRoot = new QTreeWidgetItem(tree_, {QStringLiteral("Menu")});
    if (QMenuBar* bar = ac.mainMenu()) addMenu(menuRoot, bar->actions());
    auto* formsRoot = new QTreeWidgetItem(tree_, {QStringLiteral("Telas")});
    QMap<QString, QTreeWidgetItem*> groups;
    for (const ExtraRight& r : ac.extraRights()) {
        QTreeWidgetItem*& g = groups[r.group];
        if (!g) g = new QTreeWidgetItem(formsRoot, {r.group});
        auto* item = new QTreeWidgetItem(g, {r.caption});
        // Tree keys carry a two-character prefix, "F:" here and "M:" for menu items, which
        // saveClicked strips with mid(2) to recover the stored right.
        item->setData(0, Qt::UserRole, QStringLiteral("F:") + r.form + QLatin1Char('|') + r.control);
        item->setCheckState(
            0, forms.contains(r.form + QLatin1Char('|') + r.control) ? Qt::Checked : Qt::Unchecked);
    }
    // Menu items carry their object names.
    std::function<void(QTreeWidgetItem*)> mark = [&](QTreeWidgetItem* it) {
        const QString key = it->data(0, Qt::UserRole).toString();
        if (key.startsWith(QLatin1String("M:")))
            it->setCheckState(0, menu.contains(key.mid(2)) ? Qt::Checked : Qt::Unchecked);
        for (int i = 0; i < it->childCount(); ++i) mark(it->child(i));
    };
    mark(menuRoot);
    tree_->expandAll();

    auto* save = button(this, QStringLiteral("btGravar"), QStringLiteral("Gravar"));
    auto* cancel = button(this, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
    platform::dialogs::addButtonRow(lay, {save, cancel});
    // Disabled when the rights could not be read.
    save->setEnabled(!readFailed);
    connect(save, &QPushButton::clicked, this, &RightsWindow::saveClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Separators and nameless actions are skipped together with their whole submenu. A submenu becomes
// a branch without a key, and only leaves carry "M:objectName".
void RightsWindow::addMenu(QTreeWidgetItem* parent, const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        if (a->isSeparator() || a->objectName().isEmpty()) continue;
        auto* item = new QTreeWidgetItem(parent, {menuText(a)});
        if (a->menu())
            addMenu(item, a->menu()->actions());
        else
            item->setData(0, Qt::UserRole, QStringLiteral("M:") + a->objectName());
    }
}

// Sets the check of every item whose key, after its two-character prefix, equals key, in both
// branches. Returns whether any item matched.
bool RightsWindow::setChecked(const QString& key, bool on) {
    bool found = false;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
        const QString k = it->data(0, Qt::UserRole).toString();
        if (k.mid(2) == key) {
            it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            found = true;
        }
        for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i));
    return found;
}

// Collects the checked items that carry a key into menu and form rights. saveRights then replaces
// every stored right of this record under the application, so only what the tree holds remains.
void RightsWindow::saveClicked() {
    QSet<QString> menu, forms;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
        const QString k = it->data(0, Qt::UserRole).toString();
        if (!k.isEmpty() && it->checkState(0) == Qt::Checked)
            (k.startsWith(QLatin1String("M:")) ? menu : forms).insert(k.mid(2));
        for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i));
    try {
        ac_.saveRights(user_.id, menu, forms);
    } catch (const platform::db::Error& e) {
        ac_.reportError(this, e.message());
        return;
    }
    accept();
}

// ------------------------------------------------------- ChangePasswordWindow

ChangePasswordWindow::ChangePasswordWindow(AccessControl& ac, QWidget* parent) : QDialog(parent), ac_(ac) {
    // All three fields hide what is typed.
    setObjectName(QStringLiteral("frmTrocaSenha"));
    setWindowTitle(QStringLiteral("Troca de Senha"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(title(this, QStringLiteral("TROCA DE SENHA")));
    auto* form = new QFormLayout;
    currentEdit = new QLineEdit(this);
    currentEdit->setObjectName(QStringLiteral("senhaAtual"));
    newEdit = new QLineEdit(this);
    newEdit->setObjectName(QStringLiteral("novaSenha"));
    confirmEdit = new QLineEdit(this);
    confirmEdit->setObjectName(QStringLiteral("confirmacao"));
    for (QLineEdit* e : {currentEdit, newEdit, confirmEdit}) e->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Senha atual"), currentEdit);
    form->addRow(QStringLiteral("Nova senha"), newEdit);
    form->addRow(QStringLiteral("Confirmação"), confirmEdit);
    lay->addLayout(form);
    auto* ok = button(this, QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"));
    auto* cancel = button(this, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
    platform::dialogs::addButtonRow(lay, {ok, cancel});
    connect(ok, &QPushButton::clicked, this, &ChangePasswordWindow::confirmClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Closes at once when nobody is logged in. The new password must be non-empty and equal to its
// confirmation. A false result from changePassword means the current password was wrong, so that
// field is cleared.
void ChangePasswordWindow::confirmClicked() {
    if (!ac_.loggedIn()) {
        reject();
        return;
    }
    if (newEdit->text().isEmpty()) {
        platform::dialogs::information(QStringLiteral("Informe a nova senha."));
        newEdit->setFocus();
        return;
    }
    if (newEdit->text() != confirmEdit->text()) {
        platform::dialogs::information(QStringLiteral("A confirmação não confere com a nova senha."));
        newEdit->setFocus();
        return;
    }
    try {
        if (!ac_.changePassword(ac_.currentUser().id, currentEdit->text(), newEdit->text())) {
            platform::dialogs::error(QStringLiteral("Senha atual incorreta."));
            currentEdit->clear();
            currentEdit->setFocus();
            return;
        }
    } catch (const platform::db::Error& e) {
        ac_.reportError(this, e.message());
        return;
    }
    platform::dialogs::information(QStringLiteral("Senha alterada com sucesso."));
    accept();
}

}  // namespace platform::access
