#pragma once
// The configuration screen: the installation's settings (rows of
// TAB_PARAMETROS) on three tabs, "  Cadastros  ", "  Configuração do Sistema  "
// and "  Envio de Emails  ". Every control is named after its key in lower
// case (ger_empresa, smtp_server, ger_fundo_tela, ...).
//
// Show loads every key into its control; "Salvar" stores every key, each in a
// change of its own (a key that fails is reported and the others are still
// stored), then closes the screen; "Cancelar" closes it without storing.
// Value forms: a flag is ticked for "S" or "1" only and stored "S"/"N"; a
// text loses its apostrophes, an empty one is stored "NULL"; the SMTP values
// and the documents folder are trimmed (blanks only give an empty value); the
// colour is stored by name ("CLBTNFACE" for the button face).
//
// The colour picked (or "Padrão") becomes the main window's background
// setting at once, so the record screens activated afterwards use it, saved
// or not. The screen itself keeps the button-face colour, and its closing
// writes no trace line and leaves the status bar as it is.

#include <QHash>
#include <QStringList>

#include "framework/RecordScreen.h"

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace framework {

class ParametersScreen : public RecordScreen {
    Q_OBJECT
public:
    explicit ParametersScreen(Session& session, QWidget* parent = nullptr);

    // The keys in the order the screen loads them, and in the order it stores them.
    static const QStringList& showOrder();
    static const QStringList& saveOrder();

    QTabWidget* tabs() const { return tabs_; }
    // The control of a key (a QCheckBox or a QLineEdit); nullptr for a key the screen does not have.
    QWidget* control(const QString& key) const { return controls_.value(key); }
    // The colour-name text of the colour field's background.
    QString colorName() const { return colorName_; }

    void showStep() override;

public slots:
    void SalvarClick();
    void CancelarClick();

protected:
    void activateStep() override;
    void closeStep() override;

private:
    enum class Kind { Flag, Text, TrimmedText, Colour };
    struct Key {
        QString key;
        Kind kind;
    };

    void buildCadastros(QWidget* page);
    void buildSistema(QWidget* page);
    void buildEmail(QWidget* page);
    QCheckBox* addFlag(QWidget* parent, const QString& key, const QString& caption, const QString& hint = {});
    QLineEdit* addText(QWidget* parent, const QString& key);
    QWidget* withBrowse(QLineEdit* edit, bool folder, const QString& caption);

    void setColorName(const QString& name);
    void pickColor();
    void defaultColor();
    QString formValue(const Key& k) const;
    void storeKey(const QString& key, const QString& value);

    QTabWidget* tabs_ = nullptr;
    QLineEdit* colorField_ = nullptr;
    QHash<QString, QWidget*> controls_;
    QHash<QString, Kind> kinds_;
    QString colorName_;
};

}  // namespace framework
