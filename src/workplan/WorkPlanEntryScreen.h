#pragma once
// The work-plan entry: creates, edits and marks as deleted the items of
// PLANO_TRABALHO. An item names an entity, up to two of its areas, a subject,
// a status, up to three responsible persons, three dates and two formatted
// texts ("Providências / Observações" and "Resultados"), and keeps archived
// documents of kind 4.
//
// The seven ids the lists hold (entity, area 1 and 2, status, responsible 1
// to 3) live for the program run in the session's held state: Cancel clears
// them, closing the screen does not, so the next opening preselects them.
//
// Save writes the row in one change (with its audit rows), then each text in
// a change of its own (with its audit row). The screen stays on the saved
// item; when a text could not be stored its edits still count as unsaved.

#include <QStringList>
#include <QVariantMap>
#include <array>

#include "framework/DateFields.h"
#include "framework/RecordCycle.h"
#include "framework/RichTextPane.h"
#include "workplan/AuditTrail.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace framework {
class DocumentsTab;
class KeyedComboBox;
}  // namespace framework
namespace platform::richtext {
class RichEdit;
}  // namespace platform::richtext

namespace workplan {

class WorkPlanEntryScreen : public framework::RecordCycleScreen {
    Q_OBJECT
public:
    // The held ids, in this order.
    enum Held { Entity, Area1, Area2, Status, Responsible1, Responsible2, Responsible3, HeldCount };

    explicit WorkPlanEntryScreen(framework::Session& session, QWidget* parent = nullptr);

    // The key under which the session keeps the held ids.
    static inline const QString kHeldKey = QStringLiteral("TfrmCadPlanoTrabalho");
    QString heldId(Held which) const;
    void setHeldId(Held which, const QString& id);
    void clearHeldIds();

    QLineEdit* titleField() const { return title_; }
    framework::KeyedComboBox* list(Held which) const { return lists_[which]; }
    QLineEdit* startDate() const { return start_->edit(); }
    QLineEdit* deadline() const { return deadline_->edit(); }
    QLineEdit* endDate() const { return end_->edit(); }
    platform::richtext::RichEdit* provisions() const { return provisionsPane_->editor(); }
    platform::richtext::RichEdit* results() const { return resultsPane_->editor(); }
    QLabel* characterCount() const { return provisionsPane_->counter(); }
    QLabel* notice() const { return notice_; }
    QTabWidget* tabs() const { return tabs_; }
    framework::DocumentsTab* documents() const { return documents_; }

    void showStep() override;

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

private:
    QWidget* buildFields();
    framework::KeyedComboBox* addList(Held which, const QString& name, const QString& button);
    framework::DateField* addDate(const QString& name);

    void fillList(Held which);
    void fillAll();
    void chosen(Held which);
    void attachDocument();
    // The row as stored now (upper-case column names), empty when there is none.
    static QVariantMap storedRow(const QString& code);
    // The row as a save leaves it: the stored columns and the editors' texts.
    QVariantMap savedRow(const QString& code) const;
    // The row's columns as this screen writes them.
    QVariantList rowValues() const;
    bool storeText(const QString& column, const QString& code, platform::richtext::RichEdit* editor);

    QTabWidget* tabs_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLineEdit* title_ = nullptr;
    std::array<framework::KeyedComboBox*, HeldCount> lists_{};
    std::array<QToolButton*, HeldCount> refills_{};
    framework::DateField* start_ = nullptr;
    framework::DateField* deadline_ = nullptr;
    framework::DateField* end_ = nullptr;
    QLabel* notice_ = nullptr;
    framework::RichTextPane* provisionsPane_ = nullptr;
    framework::RichTextPane* resultsPane_ = nullptr;
    framework::DocumentsTab* documents_ = nullptr;
    QPushButton* attach_ = nullptr;
    QPushButton* deleteDocument_ = nullptr;
    QPushButton* email_ = nullptr;
    QVariantMap before_;  // the stored row a running save started from
    AuditChange change_;  // the audit change of the running save
    QString changeKind_;
};

}  // namespace workplan
