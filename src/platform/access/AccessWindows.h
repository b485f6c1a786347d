#pragma once
// The user control's own windows: users, profiles, their rights, and the
// change of one's own password.

#include <QDialog>

#include "platform/access/AccessControl.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::access {

// Users (or profiles): list, add, edit, delete, rights.
class UsersWindow : public QDialog {
    Q_OBJECT
public:
    UsersWindow(AccessControl& ac, bool profiles, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    void refresh();
    void addClicked();
    void editClicked();
    void deleteClicked();
    void rightsClicked();

private:
    int selectedId() const;
    AccessControl& ac_;
    bool profiles_;
    QTableWidget* table_;
    QList<User> rows_;
};

// One user or profile.
class UserEditDialog : public QDialog {
    Q_OBJECT
public:
    UserEditDialog(AccessControl& ac, bool profile, const User& user, QWidget* parent = nullptr);

    QLineEdit* nameEdit;
    QLineEdit* loginEdit = nullptr;
    QLineEdit* emailEdit = nullptr;
    QComboBox* profileBox = nullptr;
    QCheckBox* privilegedBox = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* confirmEdit = nullptr;

    void confirmClicked();

private:
    AccessControl& ac_;
    bool profile_;
    User user_;
    bool readFailed_ = false;
};

// The rights of a user or profile over menu items and screen controls.
class RightsWindow : public QDialog {
    Q_OBJECT
public:
    RightsWindow(AccessControl& ac, const User& user, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree_; }
    // Checks or unchecks the entry of a menu item or of a screen control ("form|control").
    bool setChecked(const QString& key, bool on);
    void saveClicked();

private:
    void addMenu(QTreeWidgetItem* parent, const QList<QAction*>& actions);
    AccessControl& ac_;
    User user_;
    QTreeWidget* tree_;
};

class ChangePasswordWindow : public QDialog {
    Q_OBJECT
public:
    ChangePasswordWindow(AccessControl& ac, QWidget* parent = nullptr);

    QLineEdit* currentEdit;
    QLineEdit* newEdit;
    QLineEdit* confirmEdit;
    void confirmClicked();

private:
    AccessControl& ac_;
};

}  // namespace platform::access
