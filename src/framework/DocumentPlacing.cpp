/*
 * Turns a document row's kind and stored caminho into a file path on this workstation, and decides
 * whether that file may be used. destinationFolder and storedPath give where a new file goes and
 * what is stored for it. documentFile reverses that, sending network paths through localPathOf
 * with the INI file-server setting. usableDocumentFile chains documentFile with fileRefusal, which
 * checks the file with lstat and then checks its folder with liesWithin against the folder from
 * allowedFolder. readDocument fetches the kind and caminho these functions start from.
 */
#include "framework/DocumentPlacing.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "platform/ini/IniFile.h"

namespace framework::documents {

namespace {

// Native form with the trailing separators (and repeated ones) gone.
QString cleanFolder(const QString& folder) {
    // cleanPath returns '/'-separated text, which the '/' joins and the endsWith('/') prefix
    // checks below rely on; a root such as "/" keeps its single slash.
    return QDir::cleanPath(nativeFromStored(folder));
}

}  // namespace

// Kinds 1 to 4 and any unknown value give an empty string, and callers skip the join on empty.
QString kindFolder(int kind) {
    switch (kind) {
        case kProject:
            return QStringLiteral("PROJETOS");
        case kAgendaDocuments:
            return QStringLiteral("AGENDA");
        case kAgendaPhotos:
            return QStringLiteral("AGENDAFOTOS");
        case kActivity:
            return QStringLiteral("PGA");
        case kActivityResponsible:
            return QStringLiteral("PGA_REPRSENTANTE");
        default:
            return QString();
    }
}

// Kinds 1 to 3, 11 and unknown values fall to default, so deleting such a row leaves its file on
// disk.
bool deletesFile(int kind) {
    switch (kind) {
        case kWorkPlanItem:
        case kProject:
        case kAgendaDocuments:
        case kAgendaPhotos:
        case kActivity:
            return true;
        default:
            return false;
    }
}

QString nativeFromStored(const QString& path) {
    QString p = path;
    // Both separators go to '/' first, so toNativeSeparators yields one form: "7\a.pdf" becomes
    // "7/a.pdf" on Linux and stays "7\a.pdf" on Windows.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(p);
}

bool isPlainPart(const QString& part) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    if (part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\'))) return false;
    // The drive pattern is anchored at the start, so "C:x" is refused while "x:C" passes.
    return !drive.match(part).hasMatch();
}

bool hasParentPart(const QString& path) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Splitting on either separator catches "a\..\b" and "a/../b" alike; "..x" stays a part of its
    // own and does not count.
    const QStringList parts = path.split(separators);
    return parts.contains(QStringLiteral(".."));
}

QString destinationFolder(const QString& documentsFolder, int kind, const QString& code) {
    QString folder = cleanFolder(documentsFolder);
    const QString sub = kindFolder(kind);
    if (!sub.isEmpty()) folder += QLatin1Char('/') + sub;
    // Folder "D:/Docs/", kind 5, code "12" gives D:/Docs/PROJETOS/12; kind 4 gives D:/Docs/12.
    // code is joined as given.
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + code);
}

QString storedPath(int kind, const QString& code, const QString& fileName) {
    // The activity kinds keep their subfolder out of caminho: the placing rule adds it.
    const bool prefixed = kind == kProject || kind == kAgendaDocuments || kind == kAgendaPhotos;
    const QString head = prefixed ? kindFolder(kind) + QLatin1Char('\\') : QString();
    // Kind 6, code "7", file "a.pdf" gives "AGENDA\7\a.pdf"; kinds 4 and 10 give "7\a.pdf".
    // Backslashes are used on every platform.
    return head + code + QLatin1Char('\\') + fileName;
}

FileServer fileServerSetting() {
    // The INI is loaded on each call, so a changed setting is seen at the next call; configured()
    // treats a blank value as unset.
    const platform::ini::IniFile ini = platform::ini::IniFile::load(core::configFilePath());
    const QString section = QStringLiteral("VELTRANOSIUM");
    return FileServer{ini.value(section, QStringLiteral("SERVIDOR_ARQUIVOS")).trimmed(),
                      ini.value(section, QStringLiteral("PASTA_SERVIDOR_ARQUIVOS")).trimmed()};
}

bool isNetworkPath(const QString& caminho) {
    // Only a leading pair of backslashes counts; a "//server" form goes through the
    // documents-folder join instead.
    return caminho.startsWith(QStringLiteral("\\\\"));
}

std::optional<QString> localPathOf(const QString& networkPath, const FileServer& server) {
    if (!server.configured()) return std::nullopt;
    const QString prefix = QStringLiteral("\\\\") + server.name + QLatin1Char('\\');
    // The server name matches case-insensitively: with name SERVIDOR01, "\\servidor01\DOCS\x.pdf"
    // passes.
    if (!networkPath.startsWith(prefix, Qt::CaseInsensitive)) return std::nullopt;
    const QString rest = networkPath.mid(prefix.size());
    // A bare prefix or a rest with ".." gives nothing, so those parts cannot climb above
    // server.folder.
    if (rest.isEmpty() || hasParentPart(rest)) return std::nullopt;
    // Continuing the trace with folder /mnt/srv: rest "DOCS\x.pdf" gives /mnt/srv/DOCS/x.pdf in
    // native form.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(server.folder) +
                                                    QLatin1Char('/') + nativeFromStored(rest)));
}

std::optional<QString> documentFile(const QString& documentsFolder, int kind, const QString& caminho) {
    // Network paths skip the checks below, since localPathOf makes its own.
    if (isNetworkPath(caminho)) return localPathOf(caminho, fileServerSetting());
    if (documentsFolder.trimmed().isEmpty() || caminho.trimmed().isEmpty()) return std::nullopt;
    if (hasParentPart(caminho)) return std::nullopt;
    const QString base = cleanFolder(documentsFolder);
    QString joined = base;
    // Only the activity kinds get their subfolder here, because their caminho omits it; kinds 5 to
    // 7 carry it inside caminho.
    if (kind == kActivity || kind == kActivityResponsible) joined += QLatin1Char('/') + kindFolder(kind);
    joined += QLatin1Char('/') + nativeFromStored(caminho);
    const QString path = QDir::cleanPath(joined);
    // Inside the folder, and not the folder itself.
    const QString inside = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // Base /docs with caminho "12\a.pdf" gives /docs/12/a.pdf, which starts with "/docs/" and is
    // longer, so it is returned; a caminho that cleans to /docs itself fails the length test.
    if (!path.startsWith(inside) || path.size() == inside.size()) return std::nullopt;
    return QDir::toNativeSeparators(path);
}

bool liesWithin(const QString& folder, const QString& within) {
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
    // folder or base yields false.
    const QString real = QFileInfo(QDir::fromNativeSeparators(folder)).canonicalFilePath();
    const QString base = QFileInfo(QDir::fromNativeSeparators(nativeFromStored(within))).canonicalFilePath();
    if (real.isEmpty() || base.isEmpty()) return false;
    // The added '/' keeps /docs2 from counting as inside /docs.
    return real == base || real.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

QString fileRefusal(const QString& path, const QString& within) {
    const QString shown = QDir::toNativeSeparators(path);
    struct stat st {};
    // lstat reads the last part without following it, which is what tells a link from its target;
    // links among the parent folders are resolved later by liesWithin.
    if (::lstat(QFile::encodeName(QDir::fromNativeSeparators(path)).constData(), &st) != 0)
        return QStringLiteral("O arquivo do documento não foi encontrado: %1").arg(shown);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("O arquivo do documento é um link simbólico e não é usado: %1").arg(shown);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral(
                   "O arquivo do documento não é um arquivo comum (é uma pasta, um canal ou um dispositivo) "
                   "e não é usado: %1")
            .arg(shown);
    // The file's absolute parent folder is what must lie inside within.
    if (!liesWithin(QFileInfo(QDir::fromNativeSeparators(path)).absolutePath(), within))
        return QStringLiteral("O arquivo do documento está fora da pasta dos documentos e não é usado: %1")
            .arg(shown);
    return QString();
}

QString allowedFolder(const QString& documentsFolder, const QString& caminho) {
    // For a network caminho the server folder is read from the INI again here; it is empty when
    // unset, and liesWithin then refuses.
    return isNetworkPath(caminho) ? fileServerSetting().folder : documentsFolder;
}

std::optional<QString> usableDocumentFile(const QString& documentsFolder, int kind, const QString& caminho,
                                          QString* why) {
    const std::optional<QString> path = documentFile(documentsFolder, kind, caminho);
    if (!path) {
        // A path that documentFile rejects gets this generic text with the raw caminho; a file
        // refusal instead passes on fileRefusal's text.
        if (why) *why = QStringLiteral("Caminho do documento inválido: ") + caminho;
        return std::nullopt;
    }
    const QString refusal = fileRefusal(*path, allowedFolder(documentsFolder, caminho));
    if (!refusal.isEmpty()) {
        if (why) *why = refusal;
        return std::nullopt;
    }
    return path;
}

bool sameFolder(const QString& a, const QString& b) {
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty()) return false;
    // A relative input resolves against the current directory; cleanPath drops trailing
    // separators, so "C:/Docs/" equals "C:/Docs".
    const QString x = QDir::cleanPath(QFileInfo(nativeFromStored(a)).absoluteFilePath());
    const QString y = QDir::cleanPath(QFileInfo(nativeFromStored(b)).absoluteFilePath());
    if (x == y) return true;
    // The same folder reached through another name (a link) counts too.
    const QString cx = QFileInfo(x).canonicalFilePath();
    // The isEmpty test keeps two missing folders, both with empty canonical paths, from matching.
    return !cx.isEmpty() && cx == QFileInfo(y).canonicalFilePath();
}

QString missingFolderMessage() {
    return QStringLiteral(
        "Não foi informado o caminho dos documentos.\r\nEntre no Menu / Configurações e infrome o "
        "diretório dos DOCUMENTOS.");
}

std::optional<StoredDocument> readDocument(const QString& id) {
    core::Lookup look;
    // A non-numeric id converts to 0 through toLongLong; only the first row found is read.
    core::OpenQuery(core::Query1, QStringLiteral("SELECT ID_TIPO, CAMINHO FROM ARQ_DOCUMENTO WHERE ID = ?"),
                    {id.toLongLong()});
    if (core::AtEnd(core::Query1)) return std::nullopt;
    return StoredDocument{core::FieldValue(core::Query1, QStringLiteral("ID_TIPO")).toInt(),
                          core::FieldText(core::Query1, QStringLiteral("CAMINHO"))};
}

}  // namespace framework::documents
