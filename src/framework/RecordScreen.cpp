/*
 * Builds the base record screen as a vertical stack: the title band, the body (which takes all
 * spare height) and a bar of six buttons ending in a stretch. Salvar, Cancelar and Excluir start
 * disabled, Imprimir and Pesquisar start hidden, and Voltar closes the screen. An application-wide
 * event filter turns unmodified function keys into clicks on the bar's buttons, but only for key
 * presses aimed at this screen or its children. The first show applies rights and then runs the
 * show step. Each activation runs activateStep. A close asks mayClose() and then runs closeStep
 * exactly once.
 */
#include "framework/RecordScreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "framework/ScreenParts.h"
#include "framework/ScreenRegistry.h"
#include "framework/Session.h"
#include "platform/access/AccessControl.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {
const QColor kTitleOrange = platform::text::fromValue(0x0080FF);

// Entries are in the order of the Button enum, so buttons_[i] and button(Button) index the same
// array.
struct ButtonSpec {
    const char* name;
    const char* text;
};
constexpr ButtonSpec kButtons[6] = {{"Salvar", "Salvar"},     {"Cancelar", "Cancelar"},
                                    {"Excluir", "Excluir"},   {"Voltar", "Voltar"},
                                    {"Imprimir", "Imprimir"}, {"Pesquisar", "Pesquisar"}};

// The function key of each button, in the order of Button.
constexpr int kKeys[6] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F7, Qt::Key_F6};

}  // namespace

RecordScreen::RecordScreen(Session& session, const QString& objectName, const QString& title, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(objectName);
    setWindowTitle(QString());
    setWindowFlags(windowFlags() & ~Qt::WindowSystemMenuHint);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title_ = platform::dialogs::titleBand(this, title, kTitleOrange, 16);
    layout->addWidget(title_);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("corpo"));
    layout->addWidget(body_, 1);

    auto* menu = new QWidget(this);
    menu->setObjectName(QStringLiteral("menu"));
    bar_ = new QHBoxLayout(menu);
    bar_->setContentsMargins(4, 4, 4, 4);
    // Index i here, in kButtons and in kKeys all name the same button. For example, i = 4 is
    // Imprimir, which is why F7 sits before F6 in kKeys.
    for (int i = 0; i < 6; ++i) {
        QPushButton* b = platform::dialogs::button(menu, QString::fromLatin1(kButtons[i].name),
                                                   QString::fromUtf8(kButtons[i].text));
        b->setMinimumSize(127, 35);
        bar_->addWidget(b);
        buttons_[i] = b;
    }
    // The stretch must stay the last item of the bar: addButton inserts before it.
    bar_->addStretch(1);
    layout->addWidget(menu);

    button(Button::Salvar)->setEnabled(false);
    button(Button::Cancelar)->setEnabled(false);
    button(Button::Excluir)->setEnabled(false);
    button(Button::Imprimir)->hide();
    button(Button::Pesquisar)->hide();
    connect(button(Button::Voltar), &QPushButton::clicked, this, &RecordScreen::closeScreen);

    platform::dialogs::enterMovesFocus(this);
    // The filter is installed on the application, so it sees key presses meant for any widget; the
    // destructor removes it, checking qApp in case the application is already gone.
    qApp->installEventFilter(this);
}

RecordScreen::~RecordScreen() {
    if (qApp) qApp->removeEventFilter(this);
}

QPushButton* RecordScreen::button(Button b) const {
    return buttons_[int(b)];
}

QPushButton* RecordScreen::addButton(const QString& name, const QString& text) {
    QPushButton* b = platform::dialogs::button(bar_->parentWidget(), name, text);
    b->setMinimumSize(127, 35);
    // With the six buttons and the stretch, count() is 7, so the first added button goes in at
    // index 6, just before the stretch; each later one goes after the earlier ones.
    bar_->insertWidget(bar_->count() - 1, b);
    return b;
}

void RecordScreen::showExtraButtons(const QString& imprimirCaption, const QString& pesquisarCaption) {
    QPushButton* print = button(Button::Imprimir);
    QPushButton* search = button(Button::Pesquisar);
    print->setText(imprimirCaption);
    search->setText(pesquisarCaption);
    // Both start disabled; the screen enables them when they apply.
    print->setEnabled(false);
    search->setEnabled(false);
    print->show();
    search->show();
}

void RecordScreen::setEnterMovesFocus(bool on) {
    enterMovesFocus_ = on;
    // The Enter filter is looked up as a direct child named "enterMovesFocus". It is deleted to
    // turn Enter handling off and created only when absent, so repeated calls never stack two
    // filters.
    QObject* filter = findChild<QObject*>(QStringLiteral("enterMovesFocus"), Qt::FindDirectChildrenOnly);
    if (!on && filter) delete filter;
    if (on && !filter) platform::dialogs::enterMovesFocus(this);
}

void RecordScreen::closeScreen() {
    framework::closeScreen(this);
}

void RecordScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // shown_ keeps rights, hooks and the show step to the first show only; a later show event does
    // nothing here.
    if (shown_) return;
    shown_ = true;
    // Rights first, so that what the show step enables stays hidden when not granted.
    applyScreenRights(this, session_);
    // frameOf can be null when the screen is not in a main-window frame, for example inside a
    // RecordDialog.
    if (QMdiSubWindow* f = frameOf(this)) f->setWindowFlags(f->windowFlags() & ~Qt::WindowSystemMenuHint);
    watchActivation(this, [this] { activateStep(); });
    // Dates are shown, typed and turned into statement values day first.
    core::useDayFirstDates();
    // Opening is one user action: a lost connection is reported once.
    core::ErrorScope scope;
    showStep();
    activateIfActive(this);
}

void RecordScreen::activateStep() {
    core::WriteTraceValue(QStringLiteral("Aberto"), objectName());
    values(session_).setPanel(1, objectName());
    maximiseAndPaint(this, session_);
}

void RecordScreen::closeStep() {
    core::WriteTraceValue(QStringLiteral("Fechado"), objectName());
    values(session_).setPanel(1, QStringLiteral("PRI0001"));
}

void RecordScreen::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // QWidget::closeEvent accepts the event, so only a refusal from mayClose() ignores it; once
    // closed_ is set, mayClose() is not asked again.
    if (!closed_ && !mayClose()) e->ignore();
    // closed_ makes closeStep run once even if further close events arrive.
    if (!e->isAccepted() || closed_) return;
    closed_ = true;
    closeStep();
}

bool RecordScreen::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !functionKeys_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Key presses outside this screen's own widgets are left alone, so another screen's filter is
    // the one that acts there.
    if (!w || (w != this && !isAncestorOf(w))) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    // A key with Ctrl, Alt or Shift held passes through to the control.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    for (int i = 0; i < 6; ++i) {
        if (k->key() != kKeys[i]) continue;
        QPushButton* b = buttons_[i];
        // Only a button the user could click acts.
        if (b->isVisibleTo(this) && b->isEnabled()) b->click();
        // The matching key is consumed even when its button is hidden or disabled, so it never
        // reaches the focused control either.
        return true;
    }
    return false;
}

}  // namespace framework
