/*
 * Keeps screen entries in a list in the order they were added, looked up by scanning for the key.
 * add replaces an entry with the same key in place, keeping its position; provide only attaches a
 * factory to an entry already added. Both emit entryChanged with the key. The other look-ups scan
 * objectName or commands and return the first match.
 */
#include "framework/ScreenRegistry.h"

namespace framework {

ScreenRegistry::ScreenRegistry(QObject* parent) : QObject(parent) {}

int ScreenRegistry::indexOf(const QString& key) const {
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key) return i;
    return -1;
}

void ScreenRegistry::add(ScreenEntry entry) {
    // The key is copied before the entry is moved from.
    const QString key = entry.key;
    const int i = indexOf(key);
    if (i < 0)
        entries_.append(std::move(entry));
    else
        entries_[i] = std::move(entry);
    emit entryChanged(key);
}

bool ScreenRegistry::provide(const QString& key, ScreenFactory factory) {
    const int i = indexOf(key);
    // With no entry for the key, nothing changes and no signal is sent, so add must come before
    // provide.
    if (i < 0) return false;
    entries_[i].factory = std::move(factory);
    emit entryChanged(key);
    return true;
}

const ScreenEntry* ScreenRegistry::find(const QString& key) const {
    const int i = indexOf(key);
    // The pointer is into entries_; an add that appends can move the list and leave it dangling.
    return i < 0 ? nullptr : &entries_[i];
}

const ScreenEntry* ScreenRegistry::findByCommand(const QString& command) const {
    for (const ScreenEntry& e : entries_)
        if (e.commands.contains(command)) return &e;
    return nullptr;
}

QString ScreenRegistry::permissionGroupOf(const QString& objectName) const {
    // Entries with an empty group are passed over, so a later entry with the same objectName and a
    // group is still found.
    for (const ScreenEntry& e : entries_)
        if (e.objectName == objectName && !e.permissionGroup.isEmpty()) return e.permissionGroup;
    return QString();
}

QList<platform::access::ExtraRight> ScreenRegistry::extraRights() const {
    QList<platform::access::ExtraRight> out;
    // Gives one right per control of each entry, in entry order; its group may be empty.
    for (const ScreenEntry& e : entries_)
        for (const ControlRight& r : e.rights)
            out << platform::access::ExtraRight{e.objectName, r.control, r.caption, e.permissionGroup};
    return out;
}

}  // namespace framework
