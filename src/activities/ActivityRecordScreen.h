#pragma once
// The activity record (TfrmCadAtividade, "PGA - CADASTRO DA ATIVIDADE"): one
// activity of the management plan in a window of its own over the main
// window, modal, for one use: ActivityRecordScreen::run() opens it on an
// activity's code, or on none for a new activity, and returns when it closes.
//
// Tab " CADASTRO " holds the topic ("Atividade Principal"), the situation,
// the subject and execution note, the formatted observation, the manager
// ("Gestor") and two further responsible persons, the formatted final result
// and the three dates; " DOCUMENTOS ANEXADOS " the activity's documents
// (kind 10). A blank date is stored as the zero date 30/12/1899 and shown
// blank again. No function keys; Enter does not move between fields.
//
// Save checks the dates, then topic, situation and manager in that order,
// writes every column in one change and stays on the activity ("Registro
// salvo com sucesso!"). "Cancelar" shows the activity again as stored (a new
// one empty). "Excluir" marks the activity deleted and closes the window.
// The choice lists offer the current company's active rows; unsaved edits,
// another workstation's change and the documents are the record cycle's.

#include "activities/PgaEmailScreen.h"
#include "framework/RecordCycle.h"

class QLineEdit;
class QTabWidget;

namespace framework {
class DateField;
class DocumentsTab;
class KeyedComboBox;
class RichTextPane;
}  // namespace framework

namespace activities {

class ActivityRecordScreen : public framework::RecordCycleScreen {
    Q_OBJECT
public:
    explicit ActivityRecordScreen(framework::Session& session, QWidget* parent = nullptr);

    // Opens the activity of the code (blank: a new one) in its window, modally.
    static int run(framework::Session& session, const QString& code, QWidget* parent);

    framework::KeyedComboBox* topicList() const { return topic_; }
    framework::KeyedComboBox* statusList() const { return status_; }
    QLineEdit* subjectField() const { return subject_; }
    QLineEdit* executionField() const { return execution_; }
    framework::RichTextPane* observationPane() const { return observation_; }
    framework::KeyedComboBox* managerList() const { return manager_; }
    framework::KeyedComboBox* responsible1List() const { return responsible1_; }
    framework::KeyedComboBox* responsible2List() const { return responsible2_; }
    framework::RichTextPane* resultPane() const { return result_; }
    framework::DateField* startField() const { return start_; }
    framework::DateField* plannedField() const { return planned_; }
    framework::DateField* endField() const { return end_; }
    QTabWidget* tabs() const { return tabs_; }
    framework::DocumentsTab* documentsTab() const { return documents_; }
    QPushButton* emailButton() const { return email_; }
    // The code of the activity shown; empty for a new one.
    QString activityId() const;
    // What the e-mail's letter shows: the fields as they are now.
    PgaLetterFields letterFields() const;

    void showStep() override;

protected:
    void afterDelete() override;
    void afterLoad(bool existing) override;
    void afterSave(const QString& code) override;
    void saveFailed() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildRecordTab();
    // The activity's row, its fields and their checks.
    void describeRecord();
    void sendEmail();

    QLineEdit* code_ = nullptr;
    framework::KeyedComboBox* topic_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QLineEdit* execution_ = nullptr;
    framework::RichTextPane* observation_ = nullptr;
    framework::KeyedComboBox* manager_ = nullptr;
    framework::KeyedComboBox* responsible1_ = nullptr;
    framework::KeyedComboBox* responsible2_ = nullptr;
    framework::RichTextPane* result_ = nullptr;
    framework::DateField* start_ = nullptr;
    framework::DateField* planned_ = nullptr;
    framework::DateField* end_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    framework::DocumentsTab* documents_ = nullptr;
    QPushButton* email_ = nullptr;
};

}  // namespace activities
