#pragma once
// Catalogue screens: a code, a description and an "Ativo" flag per row of a
// table of the current company, the list of the company's rows and, where
// the catalogue keeps archived documents, a documents tab. Every catalogue
// is a CatalogueSpec, data shown by one CatalogueScreen; a catalogue with
// behaviour of its own derives from CatalogueScreen and fills the hooks.

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "framework/RecordCycle.h"
#include "framework/RowUse.h"
#include "framework/ScreenRegistry.h"

class QCheckBox;
class QGridLayout;
class QTabWidget;
class QTableView;

namespace framework {

class CatalogueListModel;
class DocumentsTab;

struct CatalogueSpec {
    // Registry and screen.
    QString key{};         // class name the main window's commands open
    QString objectName{};  // component name (trace log, status bar, rights)
    QStringList commands{};
    QString permissionGroup{};
    QList<ControlRight> rights{};
    QString caption{};  // window caption (often blank)
    QString title{};    // the orange title

    // Data.
    QString table{};
    QString generator{};
    // The columns of other tables that hold this catalogue's key, with the
    // words for their records: a row they use is not deleted (the database's
    // foreign keys to the table count as well).
    QList<RowReference> usedBy{};
    bool listByDescription = true;  // else in the order the database returns the rows
    bool deleteMarks = false;       // delete sets DELETADO = 'S' instead of removing the row

    // Behaviour.
    int searchKind = 0;
    QString notFoundMessage = QStringLiteral("Cadastro não encontrado!");
    bool ativoAtOpen = false;  // "Ativo" ticked when the screen opens
    int documentKind = 0;      // ARQ_DOCUMENTO.id_tipo; 0: no documents
    // Documents: "Imprimir" is "Deletar Doc." and "Pesquisar" is "Anexar" (else the reverse).
    bool swappedDocumentButtons = false;
    // Documents: a load brings the documents tab forward (else the list tab).
    bool documentsTabOnLoad = true;
    QList<int> columnWidths{115, 635, 115};  // "Código", "Descrição", "Ativo"

    // The registry entry of the catalogue, with its factory (by default a
    // CatalogueScreen showing this description).
    ScreenEntry entry(ScreenFactory factory = {}) const;
};

class CatalogueScreen : public RecordCycleScreen {
    Q_OBJECT
public:
    CatalogueScreen(Session& session, const CatalogueSpec& spec, QWidget* parent = nullptr);

    const CatalogueSpec& spec() const { return spec_; }
    QLineEdit* descriptionField() const { return description_; }
    QCheckBox* activeBox() const { return active_; }
    QTableView* list() const { return list_; }
    CatalogueListModel* listModel() const { return model_; }
    DocumentsTab* documents() const { return documents_; }
    QTabWidget* tabs() const { return tabs_; }
    // The document buttons (nullptr without documents).
    QPushButton* attachButton() const { return attach_; }
    QPushButton* deleteDocumentButton() const { return deleteDocument_; }

    void showStep() override;
    // Refills the list of the company's rows.
    void fillList();

    // "SIM" / "NÃO" of a stored flag in the list, and whether it ticks the box.
    static QString listFlag(const QVariant& stored);
    static bool boxFlag(const QVariant& stored);

protected:
    // Hooks for catalogues with behaviour of their own.
    // Rows of the catalogue belong to this further column and value (besides
    // the company): the list shows them, a save updates only them and an
    // insert writes it. nullopt: no such column.
    virtual std::optional<std::pair<QString, QVariant>> scope() const { return std::nullopt; }
    // Whether the list is refilled now (else it keeps its rows).
    virtual bool listFillable() const { return true; }
    // The show step's part before the list fills (other lists of the screen).
    virtual void beforeList() {}
    // The grid of the field area, for further rows above the code (row 0 is free).
    QGridLayout* fieldGrid() const { return grid_; }

    bool readRecord(const QString& code) override;
    void enterNewRecord() override;
    bool recordExists(const QString& code) override;
    QVariantMap storedState(const QString& code) override;
    QString drawCode() override;
    void insertRecord(const QString& code) override;
    void updateRecord(const QString& code) override;
    void deleteRecord(const QString& code) override;
    // A blank description is refused.
    bool canSave() override;
    // A row that other records use (rows deleted by mark are kept anyway).
    QString deletionRefusal(const QString& code) override;
    void clearFields() override;
    void afterLoad(bool existing) override;
    void afterCancel() override;

private:
    void attachDocument();

    CatalogueSpec spec_;
    QGridLayout* grid_ = nullptr;
    QLineEdit* description_ = nullptr;
    QCheckBox* active_ = nullptr;
    QTableView* list_ = nullptr;
    CatalogueListModel* model_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    DocumentsTab* documents_ = nullptr;
    QPushButton* attach_ = nullptr;
    QPushButton* deleteDocument_ = nullptr;
    // The stored values of the row a save updates, read when the save finds it.
    QVariant storedDescription_;
    QVariant storedActive_;
};

}  // namespace framework
