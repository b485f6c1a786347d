/*
 * Shows one record's ARQ_DOCUMENTO rows of one kind in a three-column table and acts on the
 * selected row. DocumentListModel holds the rows; when a thumbnail size is set, it decodes each
 * row's picture on first display and caches it by file until the rows are replaced. DocumentsTab
 * fills the model in refresh from record_, the session's company and kind_. It sends attach, open
 * and delete through DocumentPlacing's helpers and reads GER_CAMINHO_ARQUIVO anew each time.
 * refresh also emits selectionChanged, so screens re-check their buttons after attach and after a
 * successful delete.
 */
#include "framework/DocumentsTab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "framework/AttachDocumentDialog.h"
#include "framework/DocumentPlacing.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/dialogs/Dialogs.h"

namespace framework {

namespace {

namespace dialogs = platform::dialogs;

// A record code as the list reads it: a whole number, else no record.
bool isCode(const QString& code) {
    bool ok = false;
    // Blank text or text such as "12a" fails, so refresh shows an empty list without querying.
    code.toLongLong(&ok);
    return ok;
}

// "Data Arquivo": the date part of the row's time stamp, day first (the
// first 10 characters of its text in the system's date form).
QString filedOn(const QVariant& stamp) {
    // A null DATA_ALTERACAO leaves the cell empty; a value that is not a QDateTime is cut to its
    // first 10 characters.
    if (stamp.isNull()) return QString();
    if (stamp.typeId() == QMetaType::QDateTime)
        return stamp.toDateTime().date().toString(core::dayFirstDateFormat());
    return stamp.toString().left(10);
}

}  // namespace

// ------------------------------------------------------------ DocumentListModel

void DocumentListModel::setRows(QList<Row> rows) {
    beginResetModel();
    // The pixmap cache is emptied inside the reset, so no view is drawn with thumbnails keyed to
    // the old rows' files.
    thumbnails_.clear();
    rows_ = std::move(rows);
    endResetModel();
}

int DocumentListModel::rowCount(const QModelIndex& parent) const {
    // Flat table: a valid parent has no children, in rows or in columns.
    return parent.isValid() ? 0 : int(rows_.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0:
                // Column 0 is hidden by the tab but is still where selectedId reads the id.
                return r.id;
            case 1:
                return r.descricao;
            default:
                return r.dataArquivo;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == 2) return int(Qt::AlignCenter);
    // Thumbnails appear only in column 1, and only for rows whose file refresh found usable.
    if (role == Qt::DecorationRole && index.column() == 1 && thumbnail_ > 0 && !r.file.isEmpty()) {
        auto it = thumbnails_.constFind(r.file);
        if (it == thumbnails_.constEnd()) {
            // Read at the size shown: a camera's photo is not decoded whole.
            QImageReader reader(r.file);
            reader.setAutoTransform(true);
            const QSize full = reader.size();
            if (full.isValid())
                reader.setScaledSize(full.scaled(thumbnail_, thumbnail_, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            // A failed decode is cached as a null pixmap, so the file is not read again until
            // setRows.
            it = thumbnails_.insert(r.file, image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        }
        // A null pixmap falls through to an empty QVariant, and the row shows no icon.
        if (!it->isNull()) return *it;
    }
    return {};
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Only horizontal headers are given; section 2's header is centred to match its cells.
    if (role == Qt::TextAlignmentRole && section == 2) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return QStringLiteral("Código");
        case 1:
            return QStringLiteral("Descrição");
        default:
            return QStringLiteral("Data Arquivo");
    }
}

// ------------------------------------------------------------ DocumentsTab

DocumentsTab::DocumentsTab(Session& session, int kind, QWidget* parent)
    : QWidget(parent), session_(session), kind_(kind) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new DocumentListModel(this);
    view_ = recordList(this, QStringLiteral("ListView2"), model_);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setColumnHidden(0, true);  // the document id
    setColumnWidths(700, 100);
    layout->addWidget(view_);

    // Any change of selection is forwarded without arguments as the tab's own signal.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionChanged(); });
    // A double click acts on the current selection, which the click has already set.
    connect(view_, &QTableView::doubleClicked, this, [this] {
        openSelected();
        emit selectionChanged();
    });
}

void DocumentsTab::showThumbnails(int size) {
    // Only the size is set here. Rows already loaded keep an empty file until the next refresh,
    // because refresh reads files only while thumbnailSize() is above 0, so this should come
    // before setRecord.
    model_->setThumbnailSize(size);
    view_->setIconSize(QSize(size, size));
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed height of size + 6 leaves a margin around each icon.
    view_->verticalHeader()->setDefaultSectionSize(size + 6);
}

void DocumentsTab::setColumnWidths(int descricao, int dataArquivo) {
    view_->setColumnWidth(1, descricao);
    view_->setColumnWidth(2, dataArquivo);
}

QString DocumentsTab::frameName() const {
    const QWidget* w = window();
    // Used as the form name in error reports: the window's object name, else the tab's own.
    return w && !w->objectName().isEmpty() ? w->objectName() : objectName();
}

void DocumentsTab::setRecord(const QString& code) {
    // Trimmed so isCode and the query see the bare number.
    record_ = code.trimmed();
    refresh();
}

void DocumentsTab::clear() {
    record_.clear();
    // Unlike refresh, this runs no query and emits no selectionChanged.
    model_->setRows({});
}

void DocumentsTab::refresh() {
    QList<DocumentListModel::Row> rows;
    if (isCode(record_)) {
        try {
            const bool pictures = model_->thumbnailSize() > 0;
            const QString folder =
                pictures ? core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO")) : QString();
            core::Lookup look;
            core::OpenQuery(core::Query1,
                            QStringLiteral("SELECT ID, DESCRICAO, DATA_ALTERACAO, CAMINHO FROM ARQ_DOCUMENTO "
                                           "WHERE ID_EMPRESA = ? AND ID_CODIGO = ? AND ID_TIPO = ?"),
                            {session_.user().company, record_.toLongLong(), kind_});
            for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
                QString file;
                if (pictures)
                    file =
                        documents::usableDocumentFile(
                            folder, kind_, core::FieldText(core::Query1, QStringLiteral("CAMINHO")), nullptr)
                            .value_or(QString());
                rows.append({core::FieldText(core::Query1, QStringLiteral("ID")),
                             core::FieldText(core::Query1, QStringLiteral("DESCRICAO")),
                             filedOn(core::FieldValue(core::Query1, QStringLiteral("DATA_ALTERACAO"))),
                             file});
            }
        } catch (const platform::db::Error& e) {
            // Partial rows are dropped, so the list empties rather than showing part of the
            // record.
            rows.clear();
            core::ReportError(this, frameName(), core::LastStatement(), e.message());
        }
    }
    model_->setRows(std::move(rows));
    emit selectionChanged();
}

bool DocumentsTab::hasSelection() const {
    return !selectedId().isEmpty();
}

QString DocumentsTab::selectedId() const {
    const QModelIndexList picked = view_->selectionModel()->selectedRows();
    if (picked.isEmpty()) return QString();
    // Only the first selected row is used.
    return model_->row(picked.first().row()).id;
}

QString DocumentsTab::readFolder() {
    QString folder;
    try {
        folder = core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO")).trimmed();
    } catch (const platform::db::Error& e) {
        core::ReportError(this, frameName(), core::LastStatement(), e.message());
        // A failed read is reported and returns empty without the missing-folder warning or
        // setting folderWarned_.
        return QString();
    }
    if (folder.isEmpty() && !folderWarned_) {
        // Told once per opening of the screen, not at every Cancel or save.
        folderWarned_ = true;
        dialogs::error(documents::missingFolderMessage(), QString(), this);
    }
    return folder;
}

bool DocumentsTab::attachTo(const QString& code, const QString& unsavedMessage) {
    if (!unsavedMessage.isEmpty() && code.trimmed().isEmpty()) {
        // The folder comes first, as the screens always checked it first.
        const QString folder = core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"));
        dialogs::error(folder.trimmed().isEmpty() ? documents::missingFolderMessage() : unsavedMessage,
                       QString(), this);
        return false;
    }
    record_ = code.trimmed();
    return attach();
}

bool DocumentsTab::attach() {
    const QString folder = core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"));
    if (folder.trimmed().isEmpty()) {
        dialogs::error(documents::missingFolderMessage(), QString(), this);
        return false;
    }
    bool added = false;
    {
        // The dialog is scoped to this block, so it is destroyed before refresh queries again; its
        // parent is the session's main window when one is set.
        AttachDocumentDialog dialog(session_, record_, QString::number(kind_),
                                    session_.mainWindow ? session_.mainWindow : window());
        added = dialogs::execModal(&dialog) == QDialog::Accepted;
    }
    // Runs whether or not the dialog was accepted.
    refresh();
    return added;
}

bool DocumentsTab::openSelected() {
    const QString id = selectedId();
    if (id.isEmpty()) return false;
    std::optional<documents::StoredDocument> row;
    try {
        row = documents::readDocument(id);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, frameName(), core::LastStatement(), e.message());
        return false;
    }
    // A row gone since the list was read gives false with no message.
    if (!row) return false;
    const QString folder = core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"));
    QString why;
    // The stored row's kind is used rather than kind_, so the path follows what the row says.
    const std::optional<QString> path = documents::usableDocumentFile(folder, row->kind, row->caminho, &why);
    if (!path) {
        core::WriteTrace(why);
        dialogs::error(why, QString(), this);
        return false;
    }
    core::WriteTraceValue(QStringLiteral("Caminho do documento"), *path);
    const QString shown = QDir::toNativeSeparators(*path);
    // The file has already passed fileRefusal, so a false here is told as no program for its type
    // rather than as a missing file.
    if (!dialogs::openPath(*path, true)) {
        const QString message =
            QStringLiteral(
                "Não foi possível abrir o documento: não há neste computador um programa para este "
                "tipo de arquivo.\n%1\nInstale um programa que abra este tipo de arquivo, ou abra-o "
                "pela pasta onde ele está.")
                .arg(shown);
        core::WriteTrace(message);
        dialogs::information(message, QStringLiteral("ATENÇÃO"), this);
        return false;
    }
    return true;
}

bool DocumentsTab::deleteSelected() {
    const QString id = selectedId();
    if (id.isEmpty()) return false;
    if (!dialogs::confirm(QStringLiteral("Deseja excluir este documento ?"), QStringLiteral("Confirmação"),
                          this))
        return false;

    const QString folder = core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"));
    std::optional<QString> file;
    bool removesFile = false;
    QString caminho;
    try {
        // Reading the row and deleting it share one transaction, so the kind and caminho used for
        // the file are those of the row actually deleted.
        core::WorkTransaction tx;
        const std::optional<documents::StoredDocument> row = documents::readDocument(id);
        if (row && documents::deletesFile(row->kind)) {
            removesFile = true;
            caminho = row->caminho;
            // Only the path is built here; the file is checked and removed only after the commit.
            file = documents::documentFile(folder, row->kind, row->caminho);
        }
        core::ExecStatement(QStringLiteral("DELETE FROM ARQ_DOCUMENTO WHERE ID = ?"), {id.toLongLong()});
        tx.commit();
    } catch (const platform::db::Error& e) {
        core::ReportError(this, frameName(), core::LastStatement(), e.message(), false);
        emit deleteFailed();
        return false;
    }
    // The file goes once the row is gone for good: a refused deletion keeps both.
    // Only a regular file inside the documents folder is removed: never what
    // a planted link points to, nor a FIFO or device.
    if (removesFile) {
        bool removed = false;
        QString refusal;
        // A missing file, or a caminho that gave no path, gets no refusal and is told as not
        // deleted.
        if (file && QFileInfo::exists(*file)) {
            refusal = documents::fileRefusal(*file, documents::allowedFolder(folder, caminho));
            if (refusal.isEmpty()) {
                core::WriteTraceValue(QStringLiteral("Excluindo arquivo"), *file);
                removed = QFile::remove(*file);
                if (!removed)
                    core::WriteTrace(QStringLiteral("Não foi possível excluir o arquivo: ") + *file);
            } else {
                core::WriteTrace(refusal);
            }
        }
        // The path on a line of its own, the outcome on the next.
        const QString shown = file ? *file : caminho;
        QString outcome = removed ? deletedText_ : notDeletedText_;
        // "- Anexo deletado!" is shown as "Anexo deletado!".
        outcome.remove(QRegularExpression(QStringLiteral("^[\\s-]+")));
        QString told = shown + QLatin1Char('\n') + outcome;
        // A refusal adds a third line giving its reason.
        if (!refusal.isEmpty()) told += QLatin1Char('\n') + refusal;
        dialogs::information(told, QString(), this);
    }
    // These run even when the file stayed, since the row is gone either way.
    refresh();
    emit documentDeleted();
    return true;
}

}  // namespace framework
