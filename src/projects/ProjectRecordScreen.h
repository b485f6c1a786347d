#pragma once
// The project record (TfrmCadProjeto): creates, edits and deletes the
// projects of the current company. A project has a description, a date, a
// place, a status, an entity and one of its areas, nine formatted sections
// (one tab each) and archived documents of kind 5. From the record the user
// prints the project letter, opens the project e-mail and the project's
// change history.
//
// Save writes the row in one change (with its history rows), then each
// section in a change of its own (with its history row); a refused section
// brings its tab forward with the cursor in its editor and stops, the
// sections before it saved. The screen stays on the saved project. Enter
// moves to the next field, as on every screen, except in the sections, where
// it is a line break.

#include <QList>
#include <QVariantMap>

#include "framework/ChangeHistory.h"
#include "framework/DateFields.h"
#include "framework/RecordCycle.h"
#include "framework/RichTextPane.h"

class QLabel;
class QLineEdit;
class QTabWidget;

namespace framework {
class DocumentsTab;
class KeyedComboBox;
}  // namespace framework

namespace projects {

class ProjectRecordScreen : public framework::RecordCycleScreen {
    Q_OBJECT
public:
    explicit ProjectRecordScreen(framework::Session& session, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return title_; }
    QLineEdit* dateField() const { return date_->edit(); }
    QLineEdit* placeField() const { return place_; }
    framework::KeyedComboBox* statusList() const { return status_; }
    framework::KeyedComboBox* entityList() const { return entity_; }
    framework::KeyedComboBox* areaList() const { return area_; }
    // The pane of section i (0 to 8, in the sections' order).
    framework::RichTextPane* section(int i) const { return panes_.at(i); }
    QTabWidget* tabs() const { return tabs_; }
    QLabel* notice() const { return notice_; }
    framework::DocumentsTab* documents() const { return documents_; }
    QPushButton* attachButton() const { return attach_; }
    QPushButton* deleteDocumentButton() const { return deleteDocument_; }
    QPushButton* emailButton() const { return email_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* historyButton() const { return history_; }

    void showStep() override;

    // "Imprimir": the project letter, stored and previewed. The REL_PROJETO id, 0 when none.
    int printLetter();

protected:
    bool readRecord(const QString& code) override;
    bool recordExists(const QString& code) override;
    QVariantMap storedState(const QString& code) override;
    QString drawCode() override;
    void insertRecord(const QString& code) override;
    void updateRecord(const QString& code) override;
    void deleteRecord(const QString& code) override;
    void clearFields() override;
    bool canSave() override;
    void afterLoad(bool existing) override;
    void afterCancel() override;
    void afterSave(const QString& code) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildHeader();
    void fillLists();
    void fillAreas();
    static void moveOnTo(QWidget* next);
    void statusChosen();
    void entityChosen();
    void areaChosen();
    void sendEmail();
    void showHistory();
    // The row as stored now (upper-case column names), empty when there is none.
    static QVariantMap storedRow(const QString& code);
    QVariantList rowValues() const;

    QLineEdit* code_ = nullptr;
    QLineEdit* title_ = nullptr;
    framework::DateField* date_ = nullptr;
    QLineEdit* place_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    framework::KeyedComboBox* entity_ = nullptr;
    framework::KeyedComboBox* area_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* notice_ = nullptr;
    QList<framework::RichTextPane*> panes_;
    framework::DocumentsTab* documents_ = nullptr;
    QPushButton* attach_ = nullptr;
    QPushButton* deleteDocument_ = nullptr;
    QPushButton* email_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* history_ = nullptr;
    // The ids the lists hold while the screen is open ("" for none).
    QString statusId_, entityId_, areaId_;
    QVariantMap before_;               // the stored row a running save started from
    framework::HistoryChange change_;  // the history change of the running save
    QString changeKind_;
    bool lengthsRead_ = false;  // the text fields' limits, from their columns
};

}  // namespace projects
