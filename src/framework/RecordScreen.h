#pragma once
// The base of the record and catalogue screens: a child window of the main
// window with the orange title across the top, the field area and the bar of
// six buttons along the bottom ("Salvar", "Cancelar", "Excluir", "Voltar",
// "Imprimir", "Pesquisar"; the last two hidden until a screen uses them).
//
// What every screen inherits:
// - Enter moves to the next control (a focused push button presses);
//   setEnterMovesFocus(false) gives Enter back to the controls, for screens
//   whose rich-text fields take new lines.
// - F2 Salvar, F3 Cancelar, F4 Excluir, F5 Voltar, F6 Pesquisar, F7 Imprimir,
//   each acting only when its button is visible and enabled, so that a key
//   can neither act where the button is disabled nor pass a right that hides
//   the button.
// - At every activation the trace line "Aberto" with the component name,
//   the name in panel 1 of the main status bar, the window maximised and
//   painted in the background colour of the main-window values; at close
//   the line "Fechado" and "PRI0001" in panel 1.
// - The controls of the screen's permission group that the user's profile
//   does not grant are hidden when the screen is first shown.
// - Hints: the long part of a control's hint is its status tip, which the
//   main window shows in panel 3.
//
// A screen builds its fields into body() (give it a layout), connects the
// buttons it uses, and puts what its show step does into showStep(), which
// runs before the screen is first shown and again at every Cancel.

#include <QPushButton>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace framework {

struct Session;

class RecordScreen : public QWidget {
    Q_OBJECT
public:
    enum class Button { Salvar, Cancelar, Excluir, Voltar, Imprimir, Pesquisar };

    // objectName: the component name the trace log, the status bar and the rights store.
    RecordScreen(Session& session, const QString& objectName, const QString& title,
                 QWidget* parent = nullptr);
    ~RecordScreen() override;

    Session& session() const { return session_; }
    QLabel* titleLabel() const { return title_; }
    QWidget* body() const { return body_; }
    QPushButton* button(Button b) const;
    // A further button on the bar, after the six of the base (e.g. "Enviar E-mail").
    QPushButton* addButton(const QString& name, const QString& text);

    // Shows "Imprimir" and "Pesquisar", disabled, under the captions given
    // (the screens with archived documents use them for "Anexar" and "Deletar Doc.").
    void showExtraButtons(const QString& imprimirCaption, const QString& pesquisarCaption);

    void setEnterMovesFocus(bool on);
    bool enterMovesFocus() const { return enterMovesFocus_; }
    // The function keys F2..F7 of the bar (on unless a screen turns them off).
    void setFunctionKeys(bool on) { functionKeys_ = on; }

    // The show step: descendants fill their lists and read their settings
    // here. Runs once before the first show, and again from Cancel.
    virtual void showStep() {}

    // Whether the screen may close now (a screen with unsaved edits asks first).
    virtual bool mayClose() { return true; }

public slots:
    // Voltar: closes the screen (and its frame in the main window), unless
    // the screen is kept open (mayClose()).
    void closeScreen();

protected:
    // The activation and close steps; descendants that override them call the base first.
    virtual void activateStep();
    virtual void closeStep();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Session& session_;
    QLabel* title_ = nullptr;
    QWidget* body_ = nullptr;
    QHBoxLayout* bar_ = nullptr;
    QPushButton* buttons_[6] = {};
    bool shown_ = false;
    bool closed_ = false;
    bool enterMovesFocus_ = true;
    bool functionKeys_ = true;
};

}  // namespace framework
