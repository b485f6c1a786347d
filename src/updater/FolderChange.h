#pragma once
// A change to a folder that takes effect whole or not at all.
//
// The new files are first written under temporary names beside their places
// (stage). apply() then renames them over their places one by one, keeping
// each replaced file under a hidden name beside it. When a rename fails,
// every file already renamed is put back, the added ones are removed and so
// are the folders the change made: the folder is as it was. Only when every
// rename succeeded are the replaced files deleted. A change that ends
// without being applied is undone the same way.

#include <QList>
#include <QString>
#include <QStringList>

namespace updater {

class FolderChange {
public:
    // root: the folder's canonical path.
    explicit FolderChange(const QString& root);
    ~FolderChange();
    FolderChange(const FolderChange&) = delete;
    FolderChange& operator=(const FolderChange&) = delete;

    // Makes a folder inside the root (an absolute path) with its missing
    // parents; an existing one is taken as it is. False, with the system's
    // reason, when one cannot be made or is not a folder.
    bool makeFolder(const QString& dir, QString* error);

    // The temporary name under which the new content of the file `target`
    // (an absolute path inside the root) is to be written; nothing is there
    // yet. A target staged twice keeps one temporary name: the later wins.
    QString stage(const QString& target);

    // Renames every staged file over its place. False, with the reason, when
    // one could not be put in place: the folder is then as it was.
    bool apply(QString* error);

private:
    struct Staged {
        QString temp, target, backup;
        bool replaced = false;  // the old file was moved to backup
        bool applied = false;   // the new file is in place
    };
    // Puts everything back; false when some of it could not be.
    bool undo();
    bool failApply(const Staged& s, int error, QString* reason);

    QString root_;
    QStringList createdFolders_;
    QList<Staged> staged_;
};

}  // namespace updater
