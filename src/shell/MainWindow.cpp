/*
 * The main MDI window of the program. The constructor builds the menus, toolbar and status bar,
 * registers every QAction by object name in actions_, and records the commands that open screens
 * in screenCommands_. Such a command looks up its entry in the screen registry and opens the
 * screen either as a maximised MDI child, one per class, kept in children_, or as a modal dialog.
 * session_ passes the shared values, the registry and the open callbacks to the screens.
 * attachDataModule sets up access control; until it is called access_ is null and the security
 * commands do nothing. Two timers drive the reminders after login and the ten-minute keep-alive.
 */
#include "shell/MainWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/InstallationKey.h"
#include "core/LoginDialog.h"
#include "core/TraceLog.h"
#include "platform/access/AccessControl.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"
#include "shell/AboutDialog.h"

namespace shell {

namespace {
// A screen minimised on purpose, kept so until its command brings it back.
constexpr char kParked[] = "veltraParked";
}  // namespace

using namespace core;

namespace {

// "short|long": the short part is the tip, the long part goes to the status bar.
void setHint(QAction* a, const QString& hint) {
    // Example: "| Consulta Projetos" has a blank short part, so the tooltip is the trimmed long
    // part "Consulta Projetos". A hint without '|' becomes the tooltip whole and leaves the status
    // tip empty.
    a->setToolTip(hint.section(QLatin1Char('|'), 0, 0).trimmed().isEmpty()
                      ? hint.section(QLatin1Char('|'), 1).trimmed()
                      : hint.section(QLatin1Char('|'), 0, 0));
    // The long part is kept untrimmed and reaches panel 3 through event().
    a->setStatusTip(hint.section(QLatin1Char('|'), 1));
}

}  // namespace

// ------------------------------------------------------------- WallpaperArea

WallpaperArea::WallpaperArea(QWidget* parent) : QMdiArea(parent) {
    // The white background is what shows when no wallpaper is set.
    setBackground(Qt::white);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void WallpaperArea::setWallpaper(const QPixmap& picture) {
    wallpaper_ = picture;
    // The picture is painted on the viewport, so it is the viewport that must repaint.
    viewport()->update();
}

void WallpaperArea::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the picture covers its background. The picture is stretched
    // over the whole viewport rather than tiled, and smooth scaling keeps the stretched image from
    // looking blocky.
    QMdiArea::paintEvent(event);
    if (wallpaper_.isNull()) return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(viewport()->rect(), wallpaper_);
}

// ------------------------------------------------------------- MainWindow

MainWindow::MainWindow(framework::ScreenRegistry& screens, QWidget* parent)
    : QMainWindow(parent), screens_(screens) {
    setObjectName(QStringLiteral("frmPrincipal"));
    // session_ must be complete before any screen is created, because every factory receives it.
    // The callbacks capture this window.
    session_.values = &values_;
    session_.screens = &screens_;
    session_.mainWindow = this;
    session_.openChildScreen = [this](const QString& key) { return OpenChildScreen(key); };
    session_.showModalScreen = [this](const QString& key) { return ShowModalScreen(key); };
    setMainValues(&values_);
    platform::dialogs::setMainWindow(this);
    mdi_ = new WallpaperArea(this);
    mdi_->setObjectName(QStringLiteral("ClientArea"));
    // The screens are opened maximised and stay so: the area restores the
    // others when one is minimised or closed, and the one it brings forward
    // is maximised again.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // A null sub-window, which comes when none is active, and a hidden one are ignored.
        if (!sub || !sub->isVisible()) return;
        // The deferred call runs after the area has finished its own activation handling.
        if (sub->isMinimized())
            QTimer::singleShot(0, this, &MainWindow::bringForwardNextScreen);
        else if (!sub->isMaximized())
            sub->showMaximized();
    });
    setCentralWidget(mdi_);
    buildMenu();
    buildToolBar();
    buildStatusBar();
    bindCommands();
    // A one-second single shot that nothing in the constructor starts. Each successful login
    // starts it, and it then opens the reminders.
    reminderTimer_ = new QTimer(this);
    reminderTimer_->setObjectName(QStringLiteral("Timer1"));
    reminderTimer_->setInterval(1000);
    reminderTimer_->setSingleShot(true);
    connect(reminderTimer_, &QTimer::timeout, this, &MainWindow::startOfDayReminders);
    keepAliveTimer_ = new QTimer(this);
    keepAliveTimer_->setObjectName(QStringLiteral("TimerVivo"));
    // 600000 ms is ten minutes between connection checks.
    keepAliveTimer_->setInterval(600000);
    connect(keepAliveTimer_, &QTimer::timeout, this, &MainWindow::keepAlive);
    keepAliveTimer_->start();
    connect(&values_, &MainValues::panelChanged, this, [this](int i, const QString& text) {
        // Indexes outside the four panels are ignored.
        if (i >= 0 && i < int(panels_.size())) panels_[size_t(i)]->setText(text);
    });
    // server_ is created in buildToolBar, which must have run before this connect.
    connect(&values_, &MainValues::serverAddressChanged, server_, &QLabel::setText);
    // A registry change can make a screen available, so the enable states and the rights offered
    // to access control are recomputed.
    connect(&screens_, &framework::ScreenRegistry::entryChanged, this, [this] {
        updateCommands();
        if (access_) access_->setExtraRights(screens_.extraRights());
    });
    updateCommands();
    FormCreate();
}

MainWindow::~MainWindow() {
    // The global pointers are cleared only while they still point at this window, so a
    // registration made by another window is left alone.
    if (&mainValues() == &values_) setMainValues(nullptr);
    if (platform::dialogs::mainWindow() == this) platform::dialogs::setMainWindow(nullptr);
}

QAction* MainWindow::action(const QString& name) const {
    // Yields nullptr for an unknown name.
    return actions_.value(name);
}

QToolButton* MainWindow::toolButton(const QString& name) const {
    return buttons_.value(name);
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Every command, screen or not, is findable by its object name through action().
    auto command = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        actions_.insert(a->objectName(), a);
        return a;
    };
    // A command that opens a screen of a subsystem.
    auto item = [this, command](QMenu* menu, const char* name, const QString& text) {
        screenCommands_ << QLatin1String(name);
        return command(menu, name, text);
    };
    // The menu's own action is registered under the bare name and the QMenu gets a "Menu" suffix,
    // so "mnuCadastros" names the action and "mnuCadastrosMenu" names the menu. The parent is
    // either the menu bar or another menu.
    auto sub = [this](QWidget* parent, const char* name, const QString& text) {
        auto* m = new QMenu(text, parent);
        m->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
        m->menuAction()->setObjectName(QLatin1String(name));
        actions_.insert(QLatin1String(name), m->menuAction());
        if (auto* bar = qobject_cast<QMenuBar*>(parent))
            bar->addMenu(m);
        else
            qobject_cast<QMenu*>(parent)->addMenu(m);
        return m;
    };

    QMenu* cad = sub(bar, "mnuCadastros", QStringLiteral("Cadastros"));
    QMenu* agenda = sub(cad, "mnuCadAgenda", QStringLiteral("Cadastro da Agenda"));
    item(agenda, "mnuAgenda", QStringLiteral("Agenda"));
    item(agenda, "mnuAgendaStatus", QStringLiteral("Status"));
    QMenu* pga = sub(cad, "mnuCadPGA", QStringLiteral("Cadastro de Plano de Gestáo de Atividades"));
    item(pga, "mnuAtividades", QStringLiteral("Atividades"));
    item(pga, "mnuAtividadePrincipal", QStringLiteral("Atividade Principal"));
    item(pga, "mnuResponsavelPGA", QStringLiteral("Responsável"));
    item(pga, "mnuSituacao", QStringLiteral("Situação"));
    item(cad, "mnuCadEmpresas", QStringLiteral("Cadastro de Empresas"));
    QMenu* plano = sub(cad, "mnuCadPlano", QStringLiteral("Cadastro de Plano de Trabalho"));
    item(plano, "mnuPlanoTrabalho", QStringLiteral("Plano de Trabalho"));
    item(plano, "mnuAreaDepartamento", QStringLiteral("Área/Departamento"));
    item(plano, "mnuEntidades", QStringLiteral("Entidades/Instituições"));
    item(plano, "mnuStatusPlano", QStringLiteral("Status"));
    QMenu* proj = sub(cad, "mnuCadProjetos", QStringLiteral("Cadastro de Projetos"));
    item(proj, "mnuProjetos", QStringLiteral("Projetos"));
    item(proj, "mnuConsultaProjetos", QStringLiteral("Consulta de Projetos"));
    item(proj, "mnuStatusProjetos", QStringLiteral("Status de Projetos"));
    item(cad, "mnuCadResponsaveis", QStringLiteral("Cadastro de Responsáveis"));

    QMenu* rel = sub(bar, "mnuRelatorios", QStringLiteral("Relatórios"));
    item(rel, "mnuRelGeral", QStringLiteral("Relatório Geral"));
    item(rel, "mnuRelEmpresaEntidade", QStringLiteral("Relação de  Empresa/Entidade x Área/Departamento"));
    item(rel, "mnuRelProjetos", QStringLiteral("Relação de Projetos"));
    item(rel, "mnuRelReunioes", QStringLiteral("Relação de Reuniões/Eventos por Email"));
    item(rel, "mnuRelAtividades", QStringLiteral("Relação de Atividades"));
    item(rel, "mnuImpressaoAgenda", QStringLiteral("Impressáo da Agenda"));

    QMenu* conf = sub(bar, "mnuConfiguracoes", QStringLiteral("Configurações"));
    item(conf, "mnuConfiguracao", QStringLiteral("Configurações"));

    QMenu* seg = sub(bar, "mnuSeguranca", QStringLiteral("Segurança"));
    // These four are plain commands, bound in bindCommands to access control and Logoff rather
    // than to the registry.
    command(seg, "mnuUsuarios", QStringLiteral("Usuários"));
    command(seg, "mnuPerfilUsuario", QStringLiteral("Perfil de Usuário"));
    command(seg, "mnuTrocaSenha", QStringLiteral("Troca de Senha"));
    command(seg, "mnuLogoff", QStringLiteral("Efetuar Logof"));
    item(seg, "mnuAuditoria", QStringLiteral("Auditoria"));

    QMenu* help = sub(bar, "mnuAjuda", QStringLiteral("Ajuda"));
    // "Sobre" and "Atualização" are plain commands handled by this window, while "Suporte" is a
    // screen command.
    command(help, "mnuSobre", QStringLiteral("Sobre o Sistema"));
    item(help, "mnuSuporte", QStringLiteral("Contato com Suporte"));
    command(help, "mnuAtualizacao", QStringLiteral("Atualização do Sistema"));

    // "Sair" is an action placed directly on the menu bar, not inside a menu.
    QAction* quit = bar->addAction(QStringLiteral("Sair"));
    quit->setObjectName(QStringLiteral("mnuSair"));
    actions_.insert(quit->objectName(), quit);
}

void MainWindow::buildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    // A fixed height of 41 fits the 32 px icons.
    toolBar_->setFixedHeight(41);
    toolBar_->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, toolBar_);
    struct Button {
        const char* name;
        QStyle::StandardPixmap icon;
        const char* hint;
    };
    const Button defs[] = {
        {"btPlanoTrabalho", QStyle::SP_FileDialogDetailedView, "| Consulta Plano de Trabalho"},
        {"btProjetos", QStyle::SP_DirIcon, "| Consulta Projetos"},
        {"btAgenda", QStyle::SP_FileDialogContentsView, "| Agenda deReuniões e Eventos"},
        {"botao_logof", QStyle::SP_DialogCloseButton, "| Efetuar Logof"}};
    for (const Button& b : defs) {
        QAction* a = toolBar_->addAction(style()->standardIcon(b.icon), QString());
        a->setObjectName(QLatin1String(b.name));
        // The logoff button is bound directly to Logoff, so it is kept out of the screen commands.
        if (a->objectName() != QLatin1String("botao_logof")) screenCommands_ << a->objectName();
        setHint(a, QString::fromUtf8(b.hint));
        actions_.insert(a->objectName(), a);
        // The button gets the action's name, so toolButton() and action() find the pair under the
        // same key.
        if (auto* tb = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a))) {
            tb->setObjectName(QLatin1String(b.name));
            tb->setAutoRaise(true);
            buttons_.insert(a->objectName(), tb);
        }
    }

    // The expanding spacer pushes the server block to the right end of the toolbar.
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);

    auto* block = new QWidget(toolBar_);
    block->setObjectName(QStringLiteral("Servidor"));
    auto* lay = new QVBoxLayout(block);
    lay->setContentsMargins(4, 0, 8, 0);
    lay->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Servidor"), block);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    server_ = new QLabel(block);
    server_->setObjectName(QStringLiteral("lblServidor"));
    server_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* l : {caption, server_}) l->setStyleSheet(QStringLiteral("color: gray; font-weight: bold;"));
    lay->addWidget(caption);
    lay->addWidget(server_);
    toolBar_->addWidget(block);
}

void MainWindow::buildStatusBar() {
    // Minimum widths of the four status panels. Panel 0 shows the login, panel 1 the frame name,
    // panel 2 is cleared at logoff, and panel 3 shows hints.
    static const int widths[] = {100, 80, 300, 50};
    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // At least the panel's width, and wide enough for its whole text
        // (a long screen name); the hint panel takes the rest.
        l->setSizePolicy(i == 3 ? QSizePolicy::Ignored : QSizePolicy::Minimum, QSizePolicy::Preferred);
        // Panel 3 alone gets the stretch factor, and its Ignored policy keeps a long hint from
        // widening the bar.
        bar->addWidget(l, i == 3 ? 1 : 0);
        panels_[size_t(i)] = l;
    }
}

void MainWindow::bindCommands() {
    for (const QString& name : std::as_const(screenCommands_))
        connect(actions_.value(name), &QAction::triggered, this, [this, name] { runCommand(name); });
    connect(actions_.value(QStringLiteral("mnuUsuarios")), &QAction::triggered, this, [this] {
        // access_ is null until attachDataModule, and these commands do nothing before then.
        if (access_) access_->showUsers(this);
    });
    connect(actions_.value(QStringLiteral("mnuPerfilUsuario")), &QAction::triggered, this, [this] {
        if (access_) access_->showProfiles(this);
    });
    connect(actions_.value(QStringLiteral("mnuTrocaSenha")), &QAction::triggered, this, [this] {
        if (access_) access_->showChangePassword(this);
    });
    connect(actions_.value(QStringLiteral("mnuLogoff")), &QAction::triggered, this, &MainWindow::Logoff);
    connect(actions_.value(QStringLiteral("botao_logof")), &QAction::triggered, this, &MainWindow::Logoff);
    connect(actions_.value(QStringLiteral("mnuSobre")), &QAction::triggered, this, [this] {
        AboutDialog about(this);
        platform::dialogs::execModal(&about);
    });
    connect(actions_.value(QStringLiteral("mnuAtualizacao")), &QAction::triggered, this,
            &MainWindow::AtualizacaoSistemaClick);
    // Closing goes through closeEvent, which asks for confirmation.
    connect(actions_.value(QStringLiteral("mnuSair")), &QAction::triggered, this, &QWidget::close);
}

void MainWindow::updateCommands() {
    // Commands whose screens are not part of the program yet stay disabled.
    for (const QString& name : std::as_const(screenCommands_)) {
        const framework::ScreenEntry* e = screens_.findByCommand(name);
        // A command is enabled only when its screen is registered and available. Every name in
        // screenCommands_ has an action, so value() here is never null.
        actions_.value(name)->setEnabled(e && e->available());
    }
}

void MainWindow::runCommand(const QString& command) {
    // A command without a registry entry does nothing.
    if (const framework::ScreenEntry* e = screens_.findByCommand(command))
        openScreen(e->key, e->kind == framework::ScreenKind::Modal);
}

void MainWindow::openScreen(const QString& key, bool modal) {
    try {
        if (modal)
            ShowModalScreen(key);
        else
            OpenChildScreen(key);
    } catch (const platform::db::Error& ex) {
        // A lost connection is handed to HandleLostConnection, which may offer to connect again.
        // Any other database error, like any standard exception, is shown as a message.
        if (!HandleLostConnection(this, key, ex)) platform::dialogs::showException(ex.message());
    } catch (const std::exception& ex) {
        platform::dialogs::showException(QString::fromUtf8(ex.what()));
    }
}

QWidget* MainWindow::childScreen(const QString& screenClass) const {
    QMdiSubWindow* sub = children_.value(screenClass);
    return sub ? sub->widget() : nullptr;
}

QWidget* MainWindow::OpenChildScreen(const QString& screenClass) {
    // A screen that is already open is reused. It is unparked, maximised, activated and raised, so
    // each class has one child at most.
    if (QMdiSubWindow* sub = children_.value(screenClass)) {
        sub->setProperty(kParked, false);
        if (sub->isMinimized() || !sub->isMaximized()) sub->showMaximized();
        mdi_->setActiveSubWindow(sub);
        sub->raise();
        return sub->widget();
    }
    const framework::ScreenEntry* entry = screens_.find(screenClass);
    // Yields nullptr when the class is not registered or not available.
    if (!entry || !entry->available()) return nullptr;
    const framework::ScreenFactory factory = entry->factory;
    // Created without a parent, because addSubWindow adopts it.
    QWidget* screen = factory(session_, nullptr);
    if (!screen) return nullptr;
    // Both the screen and its frame are deleted when the sub-window is closed.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi_->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(screenClass);
    children_.insert(screenClass, sub);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates before, Qt::WindowStates now) {
                // Only the step into the minimised state parks the screen and brings another
                // forward. Later state changes of a screen that is already minimised leave it as
                // it is.
                if (!(now & Qt::WindowMinimized) || (before & Qt::WindowMinimized)) return;
                sub->setProperty(kParked, true);
                QTimer::singleShot(0, this, &MainWindow::bringForwardNextScreen);
            });
    connect(sub, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::bringForwardNextScreen); });
    screen->show();
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    return screen;
}

void MainWindow::bringForwardNextScreen() {
    const QList<QMdiSubWindow*> used = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    // A screen minimised on purpose (the audit screen's "Voltar") stays so
    // until its command brings it back, even where the area restored it.
    for (QMdiSubWindow* sub : used)
        if (sub->property(kParked).toBool() && !sub->isMinimized()) sub->showMinimized();
    // Walked from the end, where the most recently activated sub-window is. The first visible,
    // non-minimised one is maximised and activated. When none qualifies, nothing changes.
    for (auto it = used.crbegin(); it != used.crend(); ++it) {
        QMdiSubWindow* sub = *it;
        if (!sub->isVisible() || sub->isMinimized()) continue;
        if (!sub->isMaximized()) sub->showMaximized();
        if (mdi_->currentSubWindow() != sub) mdi_->setActiveSubWindow(sub);
        return;
    }
}

int MainWindow::ShowModalScreen(const QString& screenClass) {
    const framework::ScreenEntry* entry = screens_.find(screenClass);
    if (!entry || !entry->available()) return -1;
    const framework::ScreenFactory factory = entry->factory;
    // The unique_ptr owns the widget and deletes it on every return path, including a widget that
    // is not a dialog.
    std::unique_ptr<QWidget> w(factory(session_, this));
    auto* dialog = qobject_cast<QDialog*>(w.get());
    if (!dialog) return -1;
    // Turning off delete-on-close leaves the unique_ptr as the only owner that deletes the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Returns the dialog's result, and -1 when nothing was shown.
    return platform::dialogs::execModal(dialog);
}

void MainWindow::attachDataModule(DataModule& dm) {
    dm_ = &dm;
    // Access control works on the data module's connection and work transaction, and the data
    // module's auto-start switch is forwarded to it.
    access_ = std::make_unique<platform::access::AccessControl>(dm.connection, dm.workTransaction);
    dm.onAutoStart = [this](bool on) { access_->setAutoStart(on); };
    // A connection opened again after a loss, whoever offered it, is kept alive again.
    dm.onReconnected = [window = QPointer<MainWindow>(this)] {
        // The QPointer keeps a callback that arrives after this window is gone from touching it.
        if (window) window->keepAliveTimer_->start();
    };
    access_->setMainMenu(menuBar(), {QStringLiteral("mnuSair")});
    access_->setExtraRights(screens_.extraRights());
    session_.data = &dm;
    session_.access = access_.get();
    // The initial login user is a setting of the installation.
    const platform::ini::IniFile ini = platform::ini::IniFile::load(configFilePath());
    const QString section = QStringLiteral("CONTROLE_ACESSO");
    platform::access::InitialUser initial;
    initial.login = ini.value(section, QStringLiteral("LOGIN"));
    initial.email = ini.value(section, QStringLiteral("EMAIL"));
    const QString stored = ini.value(section, QStringLiteral("SENHA"));
    // When the stored password cannot be revealed, the initial user carries the problem text,
    // naming the key file, in place of a password.
    if (auto plain = RevealSecret(stored))
        initial.password = *plain;
    else
        initial.passwordProblem =
            QStringLiteral("SENHA protegida não pôde ser aberta com o arquivo de chave ") +
            platform::secrets::keyFileName();
    access_->setInitialUser(initial);
    access_->setTraceWriter([](const QString& text) { WriteTrace(text); });
    access_->setErrorReporter([](QWidget* owner, const QString& frame, const QString& sql,
                                 const QString& message) { ReportError(owner, frame, sql, message); });
    // A login window closed without a login ends the program as "Cancelar" does.
    connect(access_.get(), &platform::access::AccessControl::loginNotCompleted, this,
            &MainWindow::loginCancelled);
    // Nobody is logged in after a logoff: the login and the company leave the status bar.
    connect(access_.get(), &platform::access::AccessControl::userLoggedOff, this, [this] {
        core::sessionUser().clear();
        values_.setPanel(0, QString());
        values_.setPanel(2, QString());
    });
    access_->setLoginForm([this]() -> QDialog* {
        auto* login = new LoginDialog(*access_, this);
        // Each successful login starts the reminder timer, and a cancelled login ends the program
        // through loginCancelled.
        login->onLogin = [this] { reminderTimer_->start(); };
        login->onCancel = [this] { emit loginCancelled(); };
        return login;
    });
}

void MainWindow::Logoff() {
    // What the screens held belongs to the user who leaves.
    session_.held.clear();
    if (access_) access_->logoff();
}

void MainWindow::AtualizacaoSistemaClick() {
    // Before attachDataModule there is no data module, and the message about the missing address
    // is shown.
    QString server = dm_ ? dm_->settings().servidorDownload.trimmed() : QString();
    if (server.isEmpty()) {
        platform::dialogs::information(
            QStringLiteral("O endereço do servidor de atualizações não está configurado\n"
                           "(SERVIDOR_DOWNLOAD na seção VELTRANOSIUM do QUENTARO.INI)."));
        return;
    }
    if (!server.contains(QStringLiteral("://"))) server.prepend(QStringLiteral("https://"));
    while (server.endsWith(QLatin1Char('/'))) server.chop(1);
    platform::dialogs::openUrl(server + QStringLiteral("/download/setup_veltranosium.exe"));
}

void MainWindow::startOfDayReminders() {
    reminderTimer_->stop();
    // The agenda's day list, then the activities due today, when the program has them.
    for (const char* key : {"TfrmLembreteAgenda", "TfrmAtividadesVencDia"}) {
        const framework::ScreenEntry* e = screens_.find(QLatin1String(key));
        if (e && e->available()) openScreen(e->key, true);
    }
}

void MainWindow::keepAlive() {
    keepAliveTimer_->stop();
    // The user is being asked to connect again: the answer decides.
    if (ReconnectOfferOpen() || keepAliveRunning_) {
        keepAliveTimer_->start();
        emit keepAliveFinished();
        return;
    }
    keepAliveRunning_ = true;
    // Runs off this thread: a server that does not answer never freezes the
    // window; it is told when the response time has passed.
    KeepAlive(this, [this](std::optional<platform::db::Error> failure) {
        keepAliveRunning_ = false;
        if (!failure) {
            keepAliveTimer_->start();
        } else if (!HandleLostConnection(this, values_.panel(1), *failure)) {
            // Any other failure is shown as an error that reached no screen;
            // the keep-alive stays stopped. (A lost connection got the one
            // plain message with the offer to connect again; a new
            // connection starts the keep-alive again, onReconnected.)
            WriteTrace(failure->message());
            platform::dialogs::error(failure->message());
        }
        emit keepAliveFinished();
    });
}

void MainWindow::FormCreate() {
    // The hint handler is this window (event()); the reminder timer starts
    // disabled (each login enables it); the caption carries the version.
    setWindowTitle(mainCaption() + QStringLiteral(" - ") + VersionString());
    values_.caption = windowTitle();
}

void MainWindow::FormShow() {
    // The panels are cleared, then the client identity, screen colour, frame name and login are
    // set again.
    values_.clearPanels();
    {
        Lookup look;
        OpenQuery(Query1, QStringLiteral("SELECT IDENT_CLIENTE FROM IDENT_CLIENTE"));
        // The first row of IDENT_CLIENTE is used, and an empty table leaves the identity empty.
        values_.ident_cliente =
            AtEnd(Query1) ? QString() : FieldText(Query1, QStringLiteral("IDENT_CLIENTE"));
    }
    const QString color = ReadParameter(QStringLiteral("ger_fundo_tela"));
    // An empty parameter falls back to the colour name "clBtnFace".
    values_.tela_color = color.isEmpty() ? QStringLiteral("clBtnFace") : color;
    values_.setPanel(1, objectName());
    values_.setPanel(0, access_ && access_->loggedIn() ? access_->currentUser().login.toUpper() : QString());
    const QString picture = ReadParameter(QStringLiteral("logo_papelparede"));
    // Without the parameter the wallpaper is cleared. An unreadable file clears it too and reports
    // the reader's error.
    if (picture.isEmpty()) {
        mdi_->setWallpaper(QPixmap());
        return;
    }
    // Converts backslashes so that a path written with the native separator is read.
    QImageReader reader(QDir::fromNativeSeparators(picture));
    QImage image = reader.read();
    if (image.isNull()) {
        mdi_->setWallpaper(QPixmap());
        platform::dialogs::showException(QStringLiteral("Não foi possível carregar a imagem \"%1\": %2")
                                             .arg(picture, reader.errorString()));
        return;
    }
    mdi_->setWallpaper(QPixmap::fromImage(image));
}

void MainWindow::FormActivate() {
    WriteTrace(QStringLiteral("FormActivate"));
}

void MainWindow::bringToFront() {
    // A minimised window comes back maximised before it is raised and activated.
    if (isMinimized()) showMaximized();
    show();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show. A lost connection there goes to the reconnect handling
    // like a screen error.
    if (shown_) return;
    shown_ = true;
    try {
        FormShow();
    } catch (const platform::db::Error& e) {
        if (!HandleLostConnection(this, objectName(), e)) platform::dialogs::showException(e.message());
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The trace is written each time this window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // closeWithoutQuestion_ skips the question. Otherwise any answer but Yes keeps the window
    // open, and closing is emitted only when the close is accepted.
    if (!closeWithoutQuestion_ &&
        platform::dialogs::message(QStringLiteral("Deseja Realmente Sair do Sistema ?"),
                                   QStringLiteral("Confirmação"), platform::dialogs::Icon::Question,
                                   platform::dialogs::Yes | platform::dialogs::No, platform::dialogs::Yes,
                                   this) != platform::dialogs::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    emit closing();
}

bool MainWindow::event(QEvent* event) {
    // Status tips are taken here instead of Qt's default status bar message. Returning true stops
    // the default handling.
    if (event->type() == QEvent::StatusTip) {
        // The long part of a hint goes to panel 3.
        values_.setPanel(3, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

}  // namespace shell
