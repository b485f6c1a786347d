/*
 * Gathers the file's MIME type name with its aliases and ancestors, then reads every association
 * list that could name a program for any of them. These are the desktop-specific and generic
 * mimeapps.list files in each config folder, then those in each data folder's applications
 * directory, together with its mimeinfo.cache. Each program is collected once, in the order first
 * found, so earlier folders and desktop-specific lists come first.
 */
#include "platform/dialogs/DesktopOpen.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QTextStream>

namespace platform::dialogs {

namespace {

// The folders of an XDG list variable, the home one first.
QStringList xdgFolders(const char* homeVariable, const QString& homeDefault, const char* listVariable,
                       const QString& listDefault) {
    // The home folder always comes first, and an unset or empty variable falls back to its
    // default. For example, with neither XDG_DATA variable set the result is ~/.local/share,
    // /usr/local/share, /usr/share.
    QStringList out;
    QString home = qEnvironmentVariable(homeVariable);
    if (home.isEmpty()) home = QDir::home().filePath(homeDefault);
    out << home;
    QString list = qEnvironmentVariable(listVariable);
    if (list.isEmpty()) list = listDefault;
    for (const QString& d : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) out << d;
    return out;
}

// The entries "type=a.desktop;b.desktop;" of the given groups of an INI-like
// file, for the types asked for.
void readAssociations(const QString& file, const QStringList& groups, const QSet<QString>& types,
                      QStringList* programs) {
    QFile f(file);
    // A file that does not exist or cannot be read adds nothing.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&f);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every header line switches the state, so entries count only until the next group
            // that was not asked for.
            inGroup = groups.contains(line.mid(1, line.size() - 2));
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' or with an empty key, and keys that name none of the types.
        if (eq <= 0 || !types.contains(line.left(eq).trimmed())) continue;
        for (const QString& p : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!programs->contains(p.trimmed())) *programs << p.trimmed();
    }
}

}  // namespace

QStringList desktopProgramsFor(const QString& path) {
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    QSet<QString> types{type.name()};
    for (const QString& t : type.aliases()) types.insert(t);
    for (const QString& t : type.allAncestors()) types.insert(t);

    QStringList programs;
    const QStringList lists{QStringLiteral("Default Applications"), QStringLiteral("Added Associations")};
    const QStringList config = xdgFolders("XDG_CONFIG_HOME", QStringLiteral(".config"), "XDG_CONFIG_DIRS",
                                          QStringLiteral("/etc/xdg"));
    const QStringList data = xdgFolders("XDG_DATA_HOME", QStringLiteral(".local/share"), "XDG_DATA_DIRS",
                                        QStringLiteral("/usr/local/share:/usr/share"));
    QStringList desktops;
    // For example, XDG_CURRENT_DESKTOP="X:Y" gives x-mimeapps.list and y-mimeapps.list, then
    // mimeapps.list, so the desktop-specific lists are read first in each folder.
    for (const QString& d :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << d.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");
    for (const QString& folder : config)
        for (const QString& name : desktops)
            readAssociations(QDir(folder).filePath(name), lists, types, &programs);
    for (const QString& folder : data) {
        const QString apps = QDir(folder).filePath(QStringLiteral("applications"));
        for (const QString& name : desktops)
            readAssociations(QDir(apps).filePath(name), lists, types, &programs);
        readAssociations(QDir(apps).filePath(QStringLiteral("mimeinfo.cache")),
                         {QStringLiteral("MIME Cache")}, types, &programs);
    }
    return programs;
}

}  // namespace platform::dialogs
