#pragma once
// The screens of the program, as the subsystems describe them: the class
// name the main window's commands open (the registry key), the component
// name that the trace log, the status bar and the rights tables store, child
// or modal, the commands of the main window that open it, its permission
// group and the controls placed under rights. An entry without a factory
// describes a screen that is not part of the program yet: its commands stay
// disabled, its rights are listed all the same.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/access/AccessControl.h"

class QWidget;

namespace framework {

struct Session;

enum class ScreenKind {
    Child,  // single instance inside the main window's frame
    Modal,  // created, shown modally and freed by each opening
};

// A control of a screen under rights control, with the caption of the rights window.
struct ControlRight {
    QString control{};
    QString caption{};
};

// Creates a screen. Child screens get no parent (the frame adopts them);
// modal ones get the main window.
using ScreenFactory = std::function<QWidget*(Session& session, QWidget* parent)>;

struct ScreenEntry {
    // (Every member has an initializer, so that entries written with designated
    // initializers may leave members out.)
    QString key{};         // the screen's class name, e.g. "TfrmCadStatus"
    QString objectName{};  // its component name, e.g. "frmCadStatus"
    ScreenKind kind = ScreenKind::Child;
    QStringList commands{};     // main-window commands (action names) that open it
    QString permissionGroup{};  // empty when the screen has none
    QList<ControlRight> rights{};
    ScreenFactory factory{};  // empty while the screen is not part of the program

    bool available() const { return bool(factory); }
};

class ScreenRegistry : public QObject {
    Q_OBJECT
public:
    explicit ScreenRegistry(QObject* parent = nullptr);

    // Adds an entry, or replaces the one with the same key.
    void add(ScreenEntry entry);
    // Gives a described screen its factory (an empty one takes it away again).
    // False when no entry has the key.
    bool provide(const QString& key, ScreenFactory factory);

    const QList<ScreenEntry>& entries() const { return entries_; }
    // The entry of a key or of a command; nullptr when none. The pointer
    // holds until the next add().
    const ScreenEntry* find(const QString& key) const;
    const ScreenEntry* findByCommand(const QString& command) const;

    // The permission group of a screen by its component name; empty when it has none.
    QString permissionGroupOf(const QString& objectName) const;
    // The controls under rights of every screen, for the user control.
    QList<platform::access::ExtraRight> extraRights() const;

signals:
    // An entry was added or replaced, or got or lost its factory.
    void entryChanged(const QString& key);

private:
    int indexOf(const QString& key) const;
    QList<ScreenEntry> entries_;
};

}  // namespace framework
