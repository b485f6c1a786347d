#pragma once
// The record cycle that catalogue and record screens share, on top of the
// base record screen: idle, choosing a code (typed, picked from a list or
// handed over by the general search), loading, saving as insert (a free code
// drawn from the table's generator) or update, deleting after confirmation,
// and cancelling back to idle.
//
// A screen describes its record once (record(): the table and each field
// bound to its widget, see RecordDescription.h) and gives the cycle its code
// field and its main field. From the description the cycle reads a record
// into the fields, fills the choice lists, inserts and updates the row,
// stores the formatted texts kept in steps of their own, checks the fields
// in their order, clears them and marks the user's edits. A screen with
// more of its own fills in the hooks (each hook's default carries out the
// description). The cycle owns the buttons "Salvar", "Cancelar" and
// "Excluir", the transactions and the failure handling:
// - a failed save rolls back, shows the error report window and returns the
//   focus to the main field; the fields stay as they were and their edits
//   still count as unsaved;
// - a formatted text refused in its own step leaves the row saved, says so
//   and shows that text; the edits still count as unsaved;
// - a delete of a record that other records use is refused with a message
//   that says where it is used (deletionRefusal), without the error report;
// - any other failed delete rolls back, builds and mails the error report
//   without its window, returns the focus to the main field; the row stays.
// No transaction or look-up stays open while a box or dialog is shown.
//
// The same safety on every screen: the cycle keeps the unsaved-edits flag
// (fields filled by the screen itself are no edit) and asks before anything
// throws edits away ("Voltar", closing the window, "Cancelar", opening
// another record); "Não" keeps everything as it is. Where the screen gives
// the stored state of a record (a described record always does), a save
// notices that another workstation changed the record since it was loaded:
// the comparison runs inside the writing change, on the row locked, so a
// save landing in between cannot be overwritten unseen; the user then
// reloads it, writes over it, or goes back to it.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "framework/ChangeHistory.h"
#include "framework/RecordDescription.h"
#include "framework/RecordOpener.h"
#include "framework/RecordScreen.h"

class QLineEdit;
class QTabWidget;
class QToolButton;

namespace framework {

class DocumentsTab;

// How a record screen's documents are worked: the bar's `Imprimir` and
// `Pesquisar` buttons (the controls the rights name) shown as "Anexar" and
// "Deletar Doc.", or the other way round.
struct DocumentButtons {
    QString attachCaption = QStringLiteral("Anexar");
    QString deleteCaption = QStringLiteral("Deletar Doc.");
    bool swapped = false;  // `Imprimir` deletes and `Pesquisar` attaches
    // Said when "Anexar" is pressed before the record was saved; empty: the
    // attach dialog opens all the same (and refuses the empty code).
    QString unsavedMessage =
        QStringLiteral("Você precisa primeiro salvar este cadastro, para depois anexar documentos a ele!");
};

class RecordCycleScreen : public RecordScreen, public RecordOpener {
    Q_OBJECT
public:
    enum class State { Idle, New, Loaded };
    // When a record loads: catalogues when their main (description) field
    // gets the focus, record screens when the code field loses it.
    enum class LoadTrigger { MainFieldEntered, CodeLeft };

    RecordCycleScreen(Session& session, const QString& objectName, const QString& title,
                      QWidget* parent = nullptr);

    QLineEdit* codeField() const { return code_; }
    QWidget* mainField() const { return main_; }
    State state() const { return state_; }
    const RecordDescription& description() const { return record_; }

    // The current company and the login name of the user (written into every row).
    QString companyCode() const;
    QString loginName() const;

    // The message for a code without a row ("Cadastro não encontrado!" unless set).
    void setNotFoundMessage(const QString& text) { notFound_ = text; }
    QString notFoundMessage() const { return notFound_; }
    // The general search kind of the search button.
    void setSearchKind(int kind) { searchKind_ = kind; }
    int searchKind() const { return searchKind_; }
    // After a successful save: back to idle (catalogues) or stay on the saved record.
    void setStayOnSavedRecord(bool on) { staySaved_ = on; }
    // "Cancelar" shows the record again as stored (a new one empty) instead of
    // going back to idle.
    void setCancelShowsRecordAgain(bool on) { cancelShowsAgain_ = on; }

    // The search button beside the code field (hint "Pesquisa de Clientes").
    QToolButton* createSearchButton(QWidget* parent);

    // Whether a field was changed since the record was loaded, begun or saved.
    bool hasUnsavedEdits() const { return edited_; }
    // The field that takes the focus after a failed save (the main field unless set).
    void setFailedSaveFocus(QWidget* w) { failedSaveFocus_ = w; }

    // The question a save asks when another workstation changed the record
    // since it was loaded.
    static QString changedElsewhereQuestion();
    // The question before unsaved edits are thrown away.
    static QString discardQuestion();

    // Whether the screen may go on and throw its unsaved edits away: true
    // without edits, else the user's answer to the question.
    bool mayDiscardEdits();

    // The documents of the record (see useDocuments); nullptr / empty without.
    QPushButton* attachButton() const { return attach_; }
    QPushButton* deleteDocumentButton() const { return deleteDocument_; }
    const QList<DocumentsTab*>& documentTabs() const { return documents_; }

    void showStep() override;

public slots:
    // Loads the record of the code field, or enters the new-record state when it is
    // empty. False when the code has no row (the code is then cleared and focused).
    bool load();
    void save();
    void remove();
    // Back to idle, or to the record as stored; asks first when edits would be lost.
    void cancel();
    // The search hand-over: the chosen code loads, without a choice the previous code returns.
    void searchHandOver();
    // A row of the screen's list was picked: its code loads through the load trigger.
    void pick(const QString& code);
    // Opens the record of a code as if it were typed: back to idle first; with
    // unsaved edits the user is asked whether to drop them, and No keeps
    // everything as it is (false). False too when the code has no record.
    bool openRecord(const QString& code) override;

protected:
    // The record's description, filled by the descendant's constructor.
    RecordDescription& record() { return record_; }

    // Wires the code and main fields and the described fields' edits; call
    // once from the descendant's constructor, after describing the record.
    void setCycleFields(QLineEdit* code, QWidget* mainField, LoadTrigger trigger);

    // The record keeps documents in these tabs (one per kind, on `tabs`):
    // the cycle reads the documents folder at the show step, shows the
    // record's documents as it loads and after a save, empties them at
    // idle, and works the two buttons: "Anexar" attaches to the tab shown
    // (the first when none of them is), "Deletar Doc." deletes the selected
    // document of that tab and keeps the record and its unsaved edits as
    // they are. "Anexar" is enabled for a record loaded or begun, "Deletar
    // Doc." while a document is selected.
    void useDocuments(QTabWidget* tabs, const QList<DocumentsTab*>& documents,
                      const DocumentButtons& buttons = DocumentButtons());
    // The tab the document buttons work on.
    DocumentsTab* currentDocuments() const;
    // Shows the record's documents (its code; empty: none) in every tab.
    void showDocuments();

    // Hooks. readRecord runs inside a look-up; the others that touch rows inside
    // the change's transaction (a database error thrown there rolls it back).
    // Each default carries out the description.
    // Reads the row of the code into the fields; false when there is none.
    virtual bool readRecord(const QString& code);
    // After the described fields of a read row were shown (the row has every
    // described column): what the screen shows beyond them. Inside the look-up.
    virtual void showRecord(const QVariantMap& row) { (void)row; }
    // The new-record state was entered (e.g. tick "Ativo").
    virtual void enterNewRecord();
    // Whether the code names a row that the save updates.
    virtual bool recordExists(const QString& code);
    // A free code for an insert (the generator drawn until unused).
    virtual QString drawCode();
    virtual void insertRecord(const QString& code);
    virtual void updateRecord(const QString& code);
    virtual void deleteRecord(const QString& code);
    // Empties the fields and held values of the screen (not the code field).
    virtual void clearFields();
    // Checks before a save, with the screen's own messages; false stops the save.
    // The default checks the described fields (checkFields()).
    virtual bool canSave();
    // Why the record of a code may not be deleted, in the user's words (other
    // records use it); empty when nothing stops the delete. Runs inside a
    // look-up, before the confirmation and again after a delete that failed,
    // so that a row taken into use meanwhile is said the same way.
    virtual QString deletionRefusal(const QString& code) {
        (void)code;
        return {};
    }
    // After a load (existing: a stored row was loaded; else a new record).
    virtual void afterLoad(bool existing) { (void)existing; }
    // Back to idle (what "Cancelar" does, and a delete, a save that does not
    // stay and an opening begin with): fields cleared, the show step, the
    // buttons disabled, afterCancel, the focus in the code.
    void backToIdle();
    // After going back to idle, once the show step ran again and the buttons are disabled.
    virtual void afterCancel() {}
    // After a delete was committed: back to idle (Cancel), unless the screen
    // does otherwise (closes).
    virtual void afterDelete() { backToIdle(); }
    // After a save was committed and the formatted texts of their own steps
    // were stored (code: the saved record's), before the screen returns to
    // idle or stays on the record; later steps of their own run here.
    virtual void afterSave(const QString& code) { (void)code; }
    // A save failed in the database and was rolled back; runs before the
    // error report is shown (a screen's own message, its first tab forward).
    virtual void saveFailed() {}

    // The stored state of the record of a code that a save compares with the
    // state read at load (its data columns; the writer's name and time left
    // out); empty when there is no such record or the screen does not check.
    // Runs inside a look-up, and inside the save's change on the locked row.
    virtual QVariantMap storedState(const QString& code);
    // Locks the record's row inside the save's change before its state is
    // compared (a described record's row; nothing else by default).
    virtual void lockRecord(const QString& code);

    // The described fields' checks in their order: a field's own check
    // (an impossible date), then whether it is required; a refusal shows its
    // message, brings the field's tab forward and puts the focus in it.
    // after/through: only the fields after the column named, up to and
    // including the column named (a screen's own check between them).
    bool checkFields(const QString& after = QString(), const QString& through = QString());
    // Refuses a save with a message, the field's tab forward and the focus in it.
    bool refuseField(const QString& message, QWidget* field);
    // Fills the described choice lists from their sources inside a look-up
    // of the caller (or one of its own), keeping what they hold; a failure is reported.
    void fillChoices();
    // The kind of the running save's change (insert or update) for the history.
    const QString& changeKind() const { return changeKind_; }

    // The row of a code in a table (the columns' names as given), read in the
    // caller's look-up or change; empty when the code names none.
    static QVariantMap rowOf(const QString& table, const QStringList& columns, const QString& code);
    // Whether the code names a row of the current company in the table.
    bool inCompany(const QString& table, const QString& code) const;

    // An edit of the user (ignored while the screen fills fields itself or is idle).
    void markEdited();
    void setEdited(bool on) { edited_ = on; }
    // Fields filled by the screen itself are no edit: while filling, hold
    //     QScopedValueRollback filling(fillingFlag(), true);
    bool& fillingFlag() { return filling_; }
    bool filling() const { return filling_; }
    void setFilling(bool on) { filling_ = on; }

    // Focus to a field without the focus counting as a load trigger.
    void focusQuietly(QWidget* w);
    void focusMainField() { focusQuietly(main_); }

    bool mayClose() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Written { Saved, ChangedElsewhere, Failed };
    Written write(QString& code, bool overwrite, QString& failure, QString& statement);
    // The formatted texts of their own steps, each in a change of its own;
    // false after one was refused (said, and shown).
    bool storeOwnSteps(const QString& code);
    // The described row of a code: every described column (and the deletion
    // mark), of the current company; empty when there is none.
    QVariantMap describedRow(const QString& code, bool liveOnly) const;
    // The described row as the change history records it after a save.
    QVariantMap historyRow(const QString& code) const;
    QString companyCondition() const;
    QVariantList keyParams(const QString& code) const;

    void attachDocument();
    void deleteDocument();

    RecordDescription record_;
    QTabWidget* documentHolder_ = nullptr;
    QList<DocumentsTab*> documents_;
    DocumentButtons documentButtons_;
    QPushButton* attach_ = nullptr;
    QPushButton* deleteDocument_ = nullptr;
    QLineEdit* code_ = nullptr;
    QWidget* main_ = nullptr;
    LoadTrigger trigger_ = LoadTrigger::MainFieldEntered;
    State state_ = State::Idle;
    QString notFound_;
    int searchKind_ = 0;
    bool staySaved_ = false;
    bool cancelShowsAgain_ = false;
    bool quiet_ = false;    // focus moves made by the cycle itself
    bool loading_ = false;  // a load is running (its boxes move the focus)
    bool firstShown_ = false;
    bool edited_ = false;
    bool filling_ = false;
    QWidget* failedSaveFocus_ = nullptr;
    QVariantMap loadedState_;  // the record's stored state when it was loaded or saved
    // The running save's history: the stored row it started from, its change.
    QVariantMap before_;
    HistoryChange change_;
    QString changeKind_;
};

}  // namespace framework
