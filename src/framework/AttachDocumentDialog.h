#pragma once
// The attach dialog: copies a file the user picks into the documents folder
// (the record's folder of the document kind, never overwriting) and records
// it in ARQ_DOCUMENTO with a description. Created for one attach by the
// screen that owns the record, with the record code and the kind (both as
// text), shown through platform::dialogs::execModal; it is accepted when a
// row was added.
//
// The path field starts empty with a hint and shows what was picked or typed
// as it is: the file copied is the one picked.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace framework {

struct Session;
class KeyedComboBox;

class AttachDocumentDialog : public QDialog {
    Q_OBJECT
public:
    AttachDocumentDialog(Session& session, const QString& code, const QString& kind,
                         QWidget* parent = nullptr);

    // The kind the document is stored under (after the show step, the id of the selected kind).
    QString kind() const { return kind_; }
    QString code() const { return code_; }
    // The id of the row added, empty until then.
    QString documentId() const { return documentId_; }

    QLineEdit* v_arquivo = nullptr;
    QToolButton* btLocalizar = nullptr;
    KeyedComboBox* tipo_documento = nullptr;
    QLineEdit* descricao = nullptr;
    QPushButton* btConfirmar = nullptr;
    QPushButton* btCancelar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showStep();
    void LocalizarClick();
    void ConfirmarClick();
    // Refuses with an error box and puts the focus on the field; always false.
    bool refuse(const QString& message, QWidget* focus);

    Session& session_;
    QString code_;
    QString kind_;
    QString sigla_;
    QString documentId_;
    bool shown_ = false;
};

}  // namespace framework
