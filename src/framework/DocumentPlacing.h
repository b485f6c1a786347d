#pragma once
// Where the file of an archived document lies. The documents folder is
// parameter GER_CAMINHO_ARQUIVO; inside it each document kind keeps its
// records' folders, one per record code:
//
//   kind  folder of a record              caminho stored     deleting removes
//   1-3   folder\code                     code\file          the row
//   4     folder\code                     code\file          the file and the row
//   5     folder\PROJETOS\code            PROJETOS\code\file the file and the row
//   6     folder\AGENDA\code              AGENDA\code\file   the file and the row
//   7     folder\AGENDAFOTOS\code         AGENDAFOTOS\...    the file and the row
//   10    folder\PGA\code                 code\file          the file and the row
//   11    folder\PGA_REPRSENTANTE\code    code\file          the row
//
// So the file of a row lies at the documents folder, the kind's own subfolder
// for kinds 10 and 11, then caminho. caminho is stored with backslashes, as
// every workstation wrote it; on disk the parts are joined with the native
// separator. A caminho holding a full network path (\\SERVER\share\..., as
// the legacy-folder migration writes them) lies where this workstation
// reaches the office file server (fileServerSetting below); without that
// setting such a row has no file here.
//
// Nothing read from a row, typed or picked may lead out of the documents
// folder: file names and record codes must be one plain path part, and a
// caminho with ".." parts gives no path. A file is used only when it is a
// regular file whose real folder lies inside the documents folder (or the
// file server's, for a network path): a planted link, FIFO or device is
// refused in plain words (fileRefusal).

#include <QString>
#include <optional>

namespace framework::documents {

// Document kinds (ARQ_DOCUMENTO.ID_TIPO).
inline constexpr int kEntity = 1;
inline constexpr int kArea = 2;
inline constexpr int kResponsible = 3;
inline constexpr int kWorkPlanItem = 4;
inline constexpr int kProject = 5;
inline constexpr int kAgendaDocuments = 6;
inline constexpr int kAgendaPhotos = 7;
inline constexpr int kActivity = 10;
inline constexpr int kActivityResponsible = 11;

// The kind's subfolder of the documents folder ("PROJETOS", "AGENDA",
// "AGENDAFOTOS", "PGA", "PGA_REPRSENTANTE"); empty for the kinds without one.
QString kindFolder(int kind);
// Whether deleting a document of this kind removes its file as well as its row.
bool deletesFile(int kind);

// A stored or typed path with backslashes turned into the native form.
QString nativeFromStored(const QString& path);
// Whether a text can be one part of a path inside the documents folder: not
// empty, not "." or "..", no separator of either kind, no drive letter.
bool isPlainPart(const QString& part);
// Whether a text, read as a path, has a ".." part (either separator).
bool hasParentPart(const QString& path);

// The folder a document of this kind and record goes to (native form).
QString destinationFolder(const QString& documentsFolder, int kind, const QString& code);
// The caminho stored for a file of this kind and record (backslash form).
QString storedPath(int kind, const QString& code, const QString& fileName);
// Where the file of a row lies (native form); nothing when the documents
// folder or caminho is empty, or caminho would lead out of the folder. A
// network path is resolved through the file server setting instead.
std::optional<QString> documentFile(const QString& documentsFolder, int kind, const QString& caminho);

// The office file server, a setting of the workstation in QUENTARO.INI,
// section [VELTRANOSIUM]:
//   SERVIDOR_ARQUIVOS        the server's name as stored paths spell it (SERVIDOR01)
//   PASTA_SERVIDOR_ARQUIVOS  the local folder through which this workstation
//                            reaches that server: \\SERVIDOR01\DOCS\x is
//                            PASTA_SERVIDOR_ARQUIVOS/DOCS/x
struct FileServer {
    QString name;
    QString folder;
    bool configured() const { return !name.trimmed().isEmpty() && !folder.trimmed().isEmpty(); }
};
// The setting as QUENTARO.INI holds it now.
FileServer fileServerSetting();
// Whether a stored path is a full network path (\\SERVER\...).
bool isNetworkPath(const QString& caminho);
// Where a path on the file server (\\NAME\share\...) lies for this
// workstation; nothing for a path of another server or one with ".." parts.
std::optional<QString> localPathOf(const QString& networkPath, const FileServer& server);

// Why the file at a document's path may not be attached, opened, mailed or
// deleted; empty when it may. It must be a regular file (not a symbolic
// link: the last part of the path is not followed; not a folder, a FIFO or
// a device) whose real folder lies inside `within`. Nothing is opened.
QString fileRefusal(const QString& path, const QString& within);
// The folder a row's file must lie in: the file server's folder for a
// network path, else the documents folder.
QString allowedFolder(const QString& documentsFolder, const QString& caminho);
// The file of a row that may be used (documentFile, then fileRefusal); with
// none, why in *why (in words for the user).
std::optional<QString> usableDocumentFile(const QString& documentsFolder, int kind, const QString& caminho,
                                          QString* why);
// Whether a folder, links resolved, lies inside another (or is it).
bool liesWithin(const QString& folder, const QString& within);

// A document's row as stored: its kind (`ID_TIPO`) and `caminho`.
struct StoredDocument {
    int kind = 0;
    QString caminho;
};
// Reads the ARQ_DOCUMENTO row of an id in a look-up of its own; nothing
// when no row has it. Throws the database layer's error.
std::optional<StoredDocument> readDocument(const QString& id);

// Two folders compared without regard to trailing separators.
bool sameFolder(const QString& a, const QString& b);

// What the record screens and the documents tab say when the documents folder is not set.
QString missingFolderMessage();

}  // namespace framework::documents
