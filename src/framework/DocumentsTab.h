#pragma once
// The documents of one record: the list of its ARQ_DOCUMENTO rows of one
// document kind (hidden id, "Descrição", "Data Arquivo"), with attaching
// (the attach dialog), opening with the desktop's default program and
// deleting as the kind says. Record screens place it on their tab
// "Documentos Arquivados" and point it at the record they show.
//
// What the screens do around it: a click on a document emits
// selectionChanged() (enable "Deletar Doc."); a double click opens the
// document and emits it too. attach() and deleteSelected() tell by their
// result whether something changed; a deletion that removes the file says
// whether it did; after a deletion the screens perform their Cancel
// (documentDeleted()). A deletion the database refuses is rolled
// back and reported (the error report built, its window not shown), and
// deleteFailed() lets the screen put the focus back.

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QTableView;

namespace framework {

struct Session;

// The rows of the list: the document id (hidden column), its description and
// the day it was filed.
class DocumentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString id;
        QString descricao;
        QString dataArquivo;
        QString file;  // the document's file where the list shows thumbnails; else empty
    };
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<Row> rows);
    // Thumbnails of this size (pixels) beside the descriptions, read from
    // the rows' files; 0: none.
    void setThumbnailSize(int size) { thumbnail_ = size; }
    int thumbnailSize() const { return thumbnail_; }
    const Row& row(int r) const { return rows_.at(r); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Row> rows_;
    int thumbnail_ = 0;
    mutable QHash<QString, QPixmap> thumbnails_;  // by file, read when first shown
};

class DocumentsTab : public QWidget {
    Q_OBJECT
public:
    DocumentsTab(Session& session, int kind, QWidget* parent = nullptr);

    int kind() const { return kind_; }
    QString record() const { return record_; }
    // Shows the documents of this record code (refreshing the list).
    void setRecord(const QString& code);
    // Empties the list and forgets the record.
    void clear();
    void refresh();

    // Reads the documents folder (GER_CAMINHO_ARQUIVO), as the screens' show
    // step does; when it is not set the screen is told so once per opening
    // (the tab lives as long as its screen). A failed read is reported.
    QString readFolder();
    // Opens the attach dialog for the record, then refreshes. False when nothing was attached.
    // With the documents folder not set, says so and opens nothing.
    bool attach();
    // "Anexar" on a screen: the record of that code (also when empty, the
    // dialog then refusing the call), or, when unsavedMessage is given and
    // the code is empty, that message and nothing else.
    bool attachTo(const QString& code, const QString& unsavedMessage = QString());
public slots:
    // Deletes the selected document after the confirmation (nothing without
    // a selection); tells whether the file went, as the kind says. False
    // when nothing was deleted.
    bool deleteSelected();

public:
    // Opens the selected document with the desktop's default program; a
    // file that is missing, or that no program of the workstation opens, is
    // told with its path. False when nothing was opened.
    bool openSelected();
    bool hasSelection() const;
    // The id of the selected document, empty when none.
    QString selectedId() const;

    // The list ("ListView2") and its rows.
    QTableView* view() const { return view_; }
    DocumentListModel* model() const { return model_; }
    // The widths of "Descrição" and "Data Arquivo" (700 and 100 unless a screen says otherwise).
    void setColumnWidths(int descricao, int dataArquivo);
    // The list of a kind of pictures (the agenda's photos): each row with a
    // thumbnail of its picture, the rows as tall as the thumbnails. A double
    // click opens the picture as it opens any document.
    void showThumbnails(int size = 96);
    // What the box that tells whether a deletion removed the file says on
    // the line below the file's path (kinds whose deletion removes it): by
    // default "Anexo deletado!" and "Favor verifique, anexo não deletado!"
    // (blanks and dashes before the text are dropped).
    void setDeletionTexts(const QString& deleted, const QString& notDeleted) {
        deletedText_ = deleted;
        notDeletedText_ = notDeleted;
    }

signals:
    void selectionChanged();
    void documentDeleted();
    void deleteFailed();

private:
    QString frameName() const;

    Session& session_;
    int kind_;
    QString record_;
    QTableView* view_ = nullptr;
    DocumentListModel* model_ = nullptr;
    bool folderWarned_ = false;  // the missing documents folder was told
    QString deletedText_ = QStringLiteral("Anexo deletado!");
    QString notDeletedText_ = QStringLiteral("Favor verifique, anexo não deletado!");
};

}  // namespace framework
