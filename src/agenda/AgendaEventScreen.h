#pragma once
// The event screen (TfrmAgendaEvento, "CADASTRO DA AGENDA"): one meeting,
// event or interview of the agenda, shown in a window of its own over the
// main window, modal, for one use: AgendaEventScreen::run() opens it on an
// event's id, or on none for a new event, and returns when it closes.
//
// Tab "  AGENDA  " holds the fields (day, status, type, title, the formatted
// agenda "Pauta", start and end time, place, participants, remarks, address
// or link, note or release); "  DOCUMENTOS ANEXADOS  " the event's
// documents (kind 6) and "  FOTOS  " its photos (kind 7, with thumbnails).
//
// Three states: new (no id; only "Salvar" of the record buttons), saved (an
// id: "Excluir", "Anexar" and "E-mail" too) and not found (opened on an id
// without a live row: nothing can be saved). "Cancelar" is never enabled.
// Save checks the required fields in their order, writes the row (the agenda
// as plain text) in one change and the formatted agenda in a second, and
// stays on the event. Delete marks the row deleted and closes the window.
// The status chosen last in any event screen is the next new event's.

#include "framework/DateFields.h"
#include "framework/RecordCycle.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace framework {
class DocumentsTab;
class KeyedComboBox;
class RichTextPane;
}  // namespace framework

namespace agenda {

class AgendaEventScreen : public framework::RecordCycleScreen {
    Q_OBJECT
public:
    explicit AgendaEventScreen(framework::Session& session, QWidget* parent = nullptr);

    // Opens the event of the id (blank: a new event) in its window, modally.
    static int run(framework::Session& session, const QString& id, QWidget* parent);

    framework::DateField* dateField() const { return date_; }
    framework::KeyedComboBox* statusList() const { return status_; }
    QComboBox* typeList() const { return type_; }
    QLineEdit* titleField() const { return title_; }
    framework::RichTextPane* agendaPane() const { return agenda_; }
    framework::TimeField* startField() const { return start_; }
    framework::TimeField* endField() const { return end_; }
    QLineEdit* placeField() const { return place_; }
    QPlainTextEdit* participantsField() const { return participants_; }
    QPlainTextEdit* remarksField() const { return remarks_; }
    QLineEdit* addressField() const { return address_; }
    QPlainTextEdit* noteField() const { return note_; }
    QTabWidget* tabs() const { return tabs_; }
    framework::DocumentsTab* documentsTab() const { return documents_; }
    framework::DocumentsTab* photosTab() const { return photos_; }
    QPushButton* emailButton() const { return email_; }
    // The id of the event shown; empty for a new one.
    QString eventId() const;

    bool openRecord(const QString& code) override;
    void showStep() override;

protected:
    void enterNewRecord() override;
    void showRecord(const QVariantMap& row) override;
    void afterDelete() override;
    void clearFields() override;
    bool canSave() override;
    void afterLoad(bool existing) override;
    void afterSave(const QString& code) override;
    void afterCancel() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildAgendaTab();
    // The event's row, its fields and their checks.
    void describeRecord();
    // The status list, holding the status chosen last.
    void fillStatuses();
    void statusChosen();
    void sendEmail();

    QLineEdit* code_ = nullptr;
    framework::DateField* date_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* title_ = nullptr;
    framework::RichTextPane* agenda_ = nullptr;
    framework::TimeField* start_ = nullptr;
    framework::TimeField* end_ = nullptr;
    QLineEdit* place_ = nullptr;
    QPlainTextEdit* participants_ = nullptr;
    QPlainTextEdit* remarks_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    framework::DocumentsTab* documents_ = nullptr;
    framework::DocumentsTab* photos_ = nullptr;
    QPushButton* email_ = nullptr;
    bool notFound_ = false;  // opened on an id without a live row
};

}  // namespace agenda
