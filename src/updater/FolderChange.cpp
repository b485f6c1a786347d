/*
 * Carries out a folder update as one step that can be taken back. Callers create folders with
 * makeFolder and stage each file, writing its content under the returned temporary name; apply
 * then moves each file into place in staging order. makeFolder, stage and apply record their
 * changes in createdFolders_ and staged_, and undo walks both lists backwards. A successful apply
 * clears both lists, so the destructor's undo finds nothing left to reverse.
 */
#include "updater/FolderChange.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "updater/SystemReason.h"

namespace updater {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// A hidden name beside a file: ".name<suffix>".
QString besideHidden(const QString& path, const char* suffix) {
    // For /opt/app/prog and a suffix ".x" this gives /opt/app/.prog.x. Staying in the same folder
    // keeps the later renames on one file system.
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(suffix);
}

}  // namespace

FolderChange::FolderChange(const QString& root) : root_(root) {}

FolderChange::~FolderChange() {
    undo();
}

bool FolderChange::makeFolder(const QString& dir, QString* error) {
    // error must not be null. Each level from the root down is checked, and only the levels made
    // here are recorded, so undo removes just those.
    const QString relative = QDir(root_).relativeFilePath(dir);
    if (relative == QLatin1String(".") || relative.isEmpty()) return true;
    QString path = root_;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        struct stat st;
        int failure = 0;
        if (::stat(native(path).constData(), &st) == 0)
            failure = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        else if (errno != ENOENT)
            failure = errno;
        else if (::mkdir(native(path).constData(), 0777) == 0)
            createdFolders_.append(path);
        else
            failure = errno;
        if (failure != 0) {
            *error = QStringLiteral("não foi possível criar a pasta %1: %2")
                         .arg(QDir(root_).relativeFilePath(path), systemReason(failure));
            return false;
        }
    }
    return true;
}

QString FolderChange::stage(const QString& target) {
    const QString temp = besideHidden(target, ".veltra-tmp");
    // A temporary file left by an earlier run, or by an earlier entry of the same name.
    (void)::unlink(native(temp).constData());
    // A target staged again keeps its single entry, so apply moves it only once.
    for (const Staged& s : staged_)
        if (s.target == target) return temp;
    staged_.append({temp, target, {}, false, false});
    return temp;
}

bool FolderChange::apply(QString* error) {
    for (Staged& s : staged_) {
        const QByteArray target = native(s.target);
        struct stat st;
        // lstat does not follow a link at the target, so a link there is moved aside itself rather
        // than whatever it points to.
        if (::lstat(target.constData(), &st) == 0) {
            // A file never takes the place of a folder.
            if (S_ISDIR(st.st_mode)) return failApply(s, EISDIR, error);
            s.backup = besideHidden(s.target, ".veltra-old");
            if (::rename(target.constData(), native(s.backup).constData()) != 0)
                return failApply(s, errno, error);
            // This is set before the new file moves, so if that rename fails, undo still puts the
            // old file back.
            s.replaced = true;
        } else if (errno != ENOENT) {
            return failApply(s, errno, error);
        }
        if (::rename(native(s.temp).constData(), target.constData()) != 0) return failApply(s, errno, error);
        s.applied = true;
    }
    // Every file is in place: the replaced ones go.
    for (const Staged& s : staged_)
        if (s.replaced) (void)::unlink(native(s.backup).constData());
    // Emptied lists leave nothing for the destructor's undo to reverse.
    staged_.clear();
    createdFolders_.clear();
    return true;
}

bool FolderChange::failApply(const Staged& s, int error, QString* reason) {
    *reason = QStringLiteral("não foi possível substituir %1: %2")
                  .arg(QDir(root_).relativeFilePath(s.target), systemReason(error));
    if (!undo()) *reason += QStringLiteral(" (e a pasta não pôde ser restaurada por inteiro)");
    return false;
}

bool FolderChange::undo() {
    bool whole = true;
    for (auto it = staged_.crbegin(); it != staged_.crend(); ++it) {
        const Staged& s = *it;
        // Each step runs before whole is tested, so every entry is restored as far as possible
        // even after an earlier failure.
        if (s.replaced)  // the old file back over the new one
            whole = ::rename(native(s.backup).constData(), native(s.target).constData()) == 0 && whole;
        else if (s.applied)  // an added file
            whole = ::unlink(native(s.target).constData()) == 0 && whole;
        if (!s.applied) (void)::unlink(native(s.temp).constData());
    }
    // Folders are removed newest first, so children go before parents. rmdir removes only empty
    // folders, so a folder still holding a file makes the result partial.
    for (auto it = createdFolders_.crbegin(); it != createdFolders_.crend(); ++it)
        whole = ::rmdir(native(*it).constData()) == 0 && whole;
    staged_.clear();
    createdFolders_.clear();
    return whole;
}

}  // namespace updater
