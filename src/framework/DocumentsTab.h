#pragma once
// The documents of one record: the list of its ARQ_DOCUMENTO rows of one
// document kind (hidden id, "Descrição", "Data Arquivo"), with attaching
// (the attach dialog), opening with the desktop's default program and
// deleting as the kind says. Record screens place it on their tab
// "Documentos Arquivados" and point it at the record they show.

#include <QString>
#include <QWidget>

namespace framework {

struct Session;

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

    // Opens the attach dialog for the record, then refreshes. False when nothing was attached.
    bool attach();
    // Deletes the selected document after the confirmation. False when nothing was deleted.
    bool deleteSelected();
    // Opens the selected document with the desktop's default program.
    bool openSelected();
    bool hasSelection() const;

signals:
    void selectionChanged();

private:
    Session& session_;
    int kind_;
    QString record_;
};

}  // namespace framework
