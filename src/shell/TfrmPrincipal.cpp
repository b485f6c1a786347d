/*
 * Builds the program's main multi-document window: the menu, the toolbar, the four-panel status
 * bar, the table tying commands to screen classes, and the permission groups given to the access
 * control. Construction creates the widgets and records each command in actions_ and each toolbar
 * button in buttons_. It then binds the screen commands in a disabled state. registerScreen stores
 * a factory and enables the commands that name its screen, and runCommand opens that screen as a
 * child subwindow or as a modal dialog. attachDataModule creates the access control and supplies
 * the login form, whose successful login starts the one-second reminder timer. Status-bar panels
 * follow MainValues through its panelChanged signal.
 */
#include "TfrmPrincipal.h"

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

#include "TOUT0002.h"
#include "access/AccessControl.h"
#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/InstallationKey.h"
#include "core/TLOG0001.h"
#include "core/TfrmLogErro.h"
#include "core/TraceLog.h"
#include "db/FbDatabase.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Widgets.h"
#include "ini/IniFile.h"
#include "secrets/Secrets.h"

namespace shell {

using namespace core;

namespace {

// Menu and toolbar commands that open screens of the subsystems.
struct Command {
    // action is a key into actions_, screen is a factory key given to registerScreen, and modal
    // chooses ShowModalScreen over OpenChildScreen.
    const char* action;
    const char* screen;
    bool modal;
};

// Several commands may name one screen: mnuAgenda and btAgenda both open TfrmAgenda, and
// registering that screen enables both. mnuRelReunioes opens the same TfrmLembreteAgenda that the
// start-of-day reminders run.
const Command kCommands[] = {
    {"mnuAgenda", "TfrmAgenda", false},
    {"mnuAtividades", "TfrmListaAtividades", false},
    {"mnuAtividadePrincipal", "TfrmCadAtividadeTopico", false},
    {"mnuResponsavelPGA", "TfrmCadResponsavelPGA", false},
    {"mnuSituacao", "TfrmCadAtividadeStatus", false},
    {"mnuCadEmpresas", "TfrmCadastroEmpresa", false},
    {"mnuPlanoTrabalho", "TfrmCadPlanoTrabalho", false},
    {"mnuAreaDepartamento", "TfrmCadSubItemTrabalho", false},
    {"mnuEntidades", "TfrmCadTipoTrabalho", false},
    {"mnuStatusPlano", "TfrmCadStatus", false},
    {"mnuProjetos", "TfrmCadProjeto", false},
    {"mnuStatusProjetos", "TfrmCadStatusProjetos", false},
    {"mnuCadResponsaveis", "TfrmCadResponsavel", false},
    {"mnuRelGeral", "TfrmRelatorioGeral", true},
    {"mnuRelEmpresaEntidade", "TfrmRelEmpresaEntidade", true},
    {"mnuRelProjetos", "TfrmRelProjetos", true},
    {"mnuRelReunioes", "TfrmLembreteAgenda", true},
    {"mnuRelAtividades", "TfrmRelatorioPGA", true},
    {"mnuImpressaoAgenda", "TfrmRelImpressaoAgenda", true},
    {"mnuConfiguracao", "TfrmCadastroParametro", false},
    {"mnuAuditoria", "TfrmAudCadPlanoTrabalho", false},
    {"btPlanoTrabalho", "TfrmPlanoTrabalho", false},
    {"btProjetos", "TfrmListaProjetos", false},
    {"btAgenda", "TfrmAgenda", false},
};

// Entries are searched in order by permissionGroupOf. Two forms share the group text "Cadastro de
// Status", so group names are not unique keys.
const QList<PermissionGroup> kGroups = {
    {"frmCadastroEmpresa", "Cadastro de Empresa"},
    {"frmCadPlanoTrabalho", "Cadastro de Plano de Trabalho"},
    {"frmCadResponsavel", "Cadastro de Responsável"},
    {"frmCadResponsavelPGA", "Cadastro de Responsável PGA"},
    {"frmCadStatus", "Cadastro de Status"},
    {"frmCadStatusProjetos", "Cadastro de Status"},
    {"frmCadSubItemTrabalho", "Cadastro de SubTipo Trabalho"},
    {"frmCadTipoTrabalho", "Cadastro de Tipo Trabalho"},
    {"frmPlanoTrabalho", "Plano de Trabalho"},
};

// Yields 25 rights. Five forms get four controls each (20), frmCadResponsavelPGA gets Salvar and
// Excluir (2), and frmPlanoTrabalho gets three named controls (3). The first 22 use the control
// name as caption and take their group from kGroups, which lists every one of those forms.
QList<userctl::ExtraRight> extraRights() {
    QList<userctl::ExtraRight> out;
    for (const char* form : {"frmCadStatus", "frmCadTipoTrabalho", "frmCadSubItemTrabalho",
                             "frmCadPlanoTrabalho", "frmCadResponsavel"})
        for (const char* control : {"Salvar", "Excluir", "Imprimir", "Pesquisar"})
            out << userctl::ExtraRight{QLatin1String(form), QLatin1String(control), QLatin1String(control),
                                       permissionGroupOf(QLatin1String(form))};
    for (const char* control : {"Salvar", "Excluir"})
        out << userctl::ExtraRight{QStringLiteral("frmCadResponsavelPGA"), QLatin1String(control),
                                   QLatin1String(control),
                                   permissionGroupOf(QStringLiteral("frmCadResponsavelPGA"))};
    // These three carry their caption and group as literals, and each control name differs from
    // its caption.
    out << userctl::ExtraRight{QStringLiteral("frmPlanoTrabalho"), QStringLiteral("btCadastrar"),
                               QStringLiteral("Cadastrar"), QStringLiteral("Plano de Trabalho")};
    out << userctl::ExtraRight{QStringLiteral("frmPlanoTrabalho"), QStringLiteral("btImprimir"),
                               QStringLiteral("Imprimir"), QStringLiteral("Plano de Trabalho")};
    out << userctl::ExtraRight{QStringLiteral("frmPlanoTrabalho"), QStringLiteral("responsavel1"),
                               QStringLiteral("Responsável"), QStringLiteral("Plano de Trabalho")};
    return out;
}

// "short|long": the short part is the tip, the long part goes to the status bar.
void setHint(QAction* a, const QString& hint) {
    // An empty or blank short part falls back to the long part, trimmed. For "| Consulta Projetos"
    // the short part is one space, so the tooltip becomes "Consulta Projetos".
    a->setToolTip(hint.section(QLatin1Char('|'), 0, 0).trimmed().isEmpty()
                      ? hint.section(QLatin1Char('|'), 1).trimmed()
                      : hint.section(QLatin1Char('|'), 0, 0));
    // With no end index, section takes everything after the first bar, so the status tip keeps its
    // leading space and any further bars.
    a->setStatusTip(hint.section(QLatin1Char('|'), 1));
}

}  // namespace

const QList<PermissionGroup>& permissionGroups() {
    return kGroups;
}

QString permissionGroupOf(const QString& form) {
    // The first match wins; an unlisted form gives an empty string.
    for (const PermissionGroup& g : kGroups)
        if (form == QLatin1String(g.form)) return QString::fromUtf8(g.group);
    return QString();
}

// ------------------------------------------------------------- WallpaperArea

WallpaperArea::WallpaperArea(QWidget* parent) : QMdiArea(parent) {
    // The white background shows wherever no wallpaper is set, and scroll bars appear when
    // subwindows extend past the visible area.
    setBackground(Qt::white);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void WallpaperArea::setWallpaper(const QPixmap& picture) {
    wallpaper_ = picture;
    // The viewport is repainted because that is where paintEvent draws.
    viewport()->update();
}

// The base class paints first, then the picture is stretched over the whole viewport without
// keeping its aspect ratio. Subwindows are child widgets, so they stay on top of it.
void WallpaperArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    if (wallpaper_.isNull()) return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(viewport()->rect(), wallpaper_);
}

// ------------------------------------------------------------- TfrmPrincipal

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmPrincipal"));
    // The global main values and main window are registered before any widget is built; the
    // destructor undoes this.
    setMainValues(&values_);
    dlg::setMainWindow(this);
    mdi_ = new WallpaperArea(this);
    mdi_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(mdi_);
    // The order matters. bindCommands looks up the actions that buildMenu and buildToolBar put in
    // actions_, and the connections below need the panels and the server_ label to exist.
    buildMenu();
    buildToolBar();
    buildStatusBar();
    bindCommands();
    // This single-shot, one-second timer is started by each successful login and then runs
    // startOfDayReminders once.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    timer1_->setSingleShot(true);
    connect(timer1_, &QTimer::timeout, this, &TfrmPrincipal::startOfDayReminders);
    connect(&values_, &MainValues::panelChanged, this, [this](int i, const QString& text) {
        // Panel indices outside 0 to 3 are ignored.
        if (i >= 0 && i < int(panels_.size())) panels_[size_t(i)]->setText(text);
    });
    connect(&values_, &MainValues::serverAddressChanged, server_, &QLabel::setText);
    FormCreate();
}

TfrmPrincipal::~TfrmPrincipal() {
    // The global pointers are cleared only while they still point at this window, so another
    // window registered since then is not unregistered.
    if (&mainValues() == &values_) setMainValues(nullptr);
    if (dlg::mainWindow() == this) dlg::setMainWindow(nullptr);
}

QAction* TfrmPrincipal::action(const QString& name) const {
    return actions_.value(name);
}

QToolButton* TfrmPrincipal::toolButton(const QString& name) const {
    return buttons_.value(name);
}

void TfrmPrincipal::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // item creates a leaf action with the given name and records it in actions_ under that name.
    auto item = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        actions_.insert(a->objectName(), a);
        return a;
    };
    // sub records the submenu's own action under the name, while the QMenu object gets the name
    // plus "Menu". The parent must be either the menu bar or a QMenu.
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
    item(seg, "mnuUsuarios", QStringLiteral("Usuários"));
    item(seg, "mnuPerfilUsuario", QStringLiteral("Perfil de Usuário"));
    item(seg, "mnuTrocaSenha", QStringLiteral("Troca de Senha"));
    item(seg, "mnuLogoff", QStringLiteral("Efetuar Logof"));
    item(seg, "mnuAuditoria", QStringLiteral("Auditoria"));

    QMenu* help = sub(bar, "mnuAjuda", QStringLiteral("Ajuda"));
    item(help, "mnuSobre", QStringLiteral("Sobre o Sistema"));
    item(help, "mnuSuporte", QStringLiteral("Contato com Suporte"));
    item(help, "mnuAtualizacao", QStringLiteral("Atualização do Sistema"));

    // Sair sits directly on the menu bar, with no submenu.
    QAction* quit = bar->addAction(QStringLiteral("Sair"));
    quit->setObjectName(QStringLiteral("mnuSair"));
    actions_.insert(quit->objectName(), quit);
}

void TfrmPrincipal::buildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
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
        // The icons come from the current style's standard pixmaps, and the empty text leaves the
        // button showing only the icon.
        QAction* a = toolBar_->addAction(style()->standardIcon(b.icon), QString());
        a->setObjectName(QLatin1String(b.name));
        setHint(a, QString::fromUtf8(b.hint));
        actions_.insert(a->objectName(), a);
        // The button widget gets its action's name and is kept in buttons_ under it; without a
        // QToolButton only the action is recorded.
        if (auto* tb = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a))) {
            tb->setObjectName(QLatin1String(b.name));
            tb->setAutoRaise(true);
            buttons_.insert(a->objectName(), tb);
        }
    }

    // The expanding spacer pushes the server block to the toolbar's right edge.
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
    // This is the label that serverAddressChanged updates later.
    server_ = new QLabel(block);
    server_->setObjectName(QStringLiteral("lblServidor"));
    server_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* l : {caption, server_}) l->setStyleSheet(QStringLiteral("color: gray; font-weight: bold;"));
    lay->addWidget(caption);
    lay->addWidget(server_);
    toolBar_->addWidget(block);
}

void TfrmPrincipal::buildStatusBar() {
    // Panels 0 to 2 are fixed at 100, 80 and 300 pixels. Panel 3 takes the remaining width through
    // stretch 1 and never goes below 50.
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
        if (i < 3) l->setFixedWidth(widths[i]);
        bar->addWidget(l, i == 3 ? 1 : 0);
        panels_[size_t(i)] = l;
    }
}

void TfrmPrincipal::bindCommands() {
    for (const Command& c : kCommands) {
        // Commands absent from actions_ are skipped.
        QAction* a = actions_.value(QLatin1String(c.action));
        if (!a) continue;
        const QString screen = QLatin1String(c.screen);
        const bool modal = c.modal;
        // Commands whose screens are not part of the program yet stay disabled.
        a->setEnabled(false);
        // The screen and mode are captured by value, so each action keeps its own pair.
        connect(a, &QAction::triggered, this, [this, screen, modal] { runCommand(screen, modal); });
    }
    for (const char* none : {"mnuAgendaStatus", "mnuSuporte"})
        actions_.value(QLatin1String(none))->setEnabled(false);
    connect(actions_.value(QStringLiteral("mnuUsuarios")), &QAction::triggered, this, [this] {
        // Before attachDataModule there is no access control, so these three commands do nothing.
        if (access_) access_->showUsers(this);
    });
    connect(actions_.value(QStringLiteral("mnuPerfilUsuario")), &QAction::triggered, this, [this] {
        if (access_) access_->showProfiles(this);
    });
    connect(actions_.value(QStringLiteral("mnuTrocaSenha")), &QAction::triggered, this, [this] {
        if (access_) access_->showChangePassword(this);
    });
    connect(actions_.value(QStringLiteral("mnuLogoff")), &QAction::triggered, this, &TfrmPrincipal::Logoff);
    // The menu item and the toolbar button both log off.
    connect(actions_.value(QStringLiteral("botao_logof")), &QAction::triggered, this, &TfrmPrincipal::Logoff);
    connect(actions_.value(QStringLiteral("mnuSobre")), &QAction::triggered, this, [this] {
        // The about box lives on the stack for the length of its modal run.
        TOUT0002 about(this);
        dlg::execModal(&about);
    });
    connect(actions_.value(QStringLiteral("mnuAtualizacao")), &QAction::triggered, this,
            &TfrmPrincipal::AtualizacaoSistemaClick);
    connect(actions_.value(QStringLiteral("mnuSair")), &QAction::triggered, this, &QWidget::close);
}

void TfrmPrincipal::registerScreen(const QString& screenClass, Factory factory) {
    // Registering a class again replaces its factory. Every command naming the class is enabled.
    factories_.insert(screenClass, std::move(factory));
    for (const Command& c : kCommands)
        if (screenClass == QLatin1String(c.screen))
            if (QAction* a = actions_.value(QLatin1String(c.action))) a->setEnabled(true);
}

void TfrmPrincipal::runCommand(const QString& screenClass, bool modal) {
    // Opening errors are shown and the window carries on. fbdb::Error is caught before
    // std::exception, so its own message() is the text shown.
    try {
        if (modal)
            ShowModalScreen(screenClass);
        else
            OpenChildScreen(screenClass);
    } catch (const fbdb::Error& e) {
        dlg::showException(e.message());
    } catch (const std::exception& e) {
        dlg::showException(QString::fromUtf8(e.what()));
    }
}

QWidget* TfrmPrincipal::childScreen(const QString& screenClass) const {
    QMdiSubWindow* sub = children_.value(screenClass);
    return sub ? sub->widget() : nullptr;
}

QWidget* TfrmPrincipal::OpenChildScreen(const QString& screenClass) {
    // An already open subwindow is restored if minimised, then activated and raised, instead of a
    // second one being created.
    if (QMdiSubWindow* sub = children_.value(screenClass)) {
        if (sub->isMinimized()) sub->showNormal();
        mdi_->setActiveSubWindow(sub);
        sub->raise();
        return sub->widget();
    }
    const Factory factory = factories_.value(screenClass);
    // Returns nullptr when no factory is registered or the factory yields no widget.
    if (!factory) return nullptr;
    // The screen is created without a parent because addSubWindow gives it the subwindow as its
    // parent.
    QWidget* screen = factory(nullptr);
    if (!screen) return nullptr;
    // Both the screen and its subwindow are deleted when closed.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi_->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(screenClass);
    children_.insert(screenClass, sub);
    screen->show();
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return screen;
}

int TfrmPrincipal::ShowModalScreen(const QString& screenClass) {
    const Factory factory = factories_.value(screenClass);
    // Returns -1 when no factory is registered, or when the widget is not a QDialog; in that case
    // the unique_ptr deletes the widget.
    if (!factory) return -1;
    std::unique_ptr<QWidget> w(factory(this));
    auto* dialog = qobject_cast<QDialog*>(w.get());
    if (!dialog) return -1;
    // The unique_ptr owns the dialog, so delete-on-close is turned off to keep it from being freed
    // twice. The dialog is freed when the function returns.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dlg::execModal(dialog);
}

void TfrmPrincipal::attachDataModule(TDM& dm) {
    dm_ = &dm;
    // The access control works on the data module's connection and transaction; dm_ is kept so the
    // download setting can be read later.
    access_ = std::make_unique<userctl::AccessControl>(dm.CI_DADOS, dm.IBTransaction1);
    // The lambda uses access_, so access_ must be created on the line above first.
    dm.onAutoStart = [this](bool on) { access_->setAutoStart(on); };
    access_->setMainMenu(menuBar(), {QStringLiteral("mnuSair")});
    access_->setExtraRights(extraRights());
    // The initial login user is a setting of the installation.
    const IniFile ini = IniFile::load(configFilePath());
    const QString section = QStringLiteral("CONTROLE_ACESSO");
    userctl::InitialUser initial;
    initial.login = ini.value(section, QStringLiteral("LOGIN"));
    initial.email = ini.value(section, QStringLiteral("EMAIL"));
    const QString stored = ini.value(section, QStringLiteral("SENHA"));
    // When the stored password cannot be revealed, the initial user gets no password, and a
    // problem text naming the key file takes its place.
    if (auto plain = RevealSecret(stored))
        initial.password = *plain;
    else
        initial.passwordProblem =
            QStringLiteral("SENHA protegida não pôde ser aberta com o arquivo de chave ") +
            secrets::keyFileName();
    access_->setInitialUser(initial);
    access_->setTraceWriter([](const QString& text) { WriteTrace(text); });
    access_->setErrorReporter([](QWidget* owner, const QString& frame, const QString& sql,
                                 const QString& message) { ReportError(owner, frame, sql, message); });
    // Nobody is logged in after a logoff: the login and the company leave the status bar.
    connect(access_.get(), &userctl::AccessControl::userLoggedOff, this, [this] {
        values_.setPanel(0, QString());
        values_.setPanel(2, QString());
    });
    access_->setLoginForm([this]() -> QDialog* {
        // A new login dialog is built each time the access control asks for one. A successful
        // login starts timer1_, so the reminders follow one second later; cancelling emits
        // loginCancelled.
        auto* login = new TLOG0001(*access_, this);
        login->onLogin = [this] { timer1_->start(); };
        login->onCancel = [this] { emit loginCancelled(); };
        return login;
    });
}

void TfrmPrincipal::Logoff() {
    // Does nothing before attachDataModule.
    if (access_) access_->logoff();
}

void TfrmPrincipal::AtualizacaoSistemaClick() {
    // Without a data module the address is empty, and the message below is shown.
    QString server = dm_ ? dm_->settings().servidorDownload.trimmed() : QString();
    if (server.isEmpty()) {
        dlg::information(
            QStringLiteral("O endereço do servidor de atualizações não está configurado\n"
                           "(SERVIDOR_DOWNLOAD na seção VELTRANOSIUM do QUENTARO.INI)."));
        return;
    }
    if (!server.contains(QStringLiteral("://"))) server.prepend(QStringLiteral("https://"));
    while (server.endsWith(QLatin1Char('/'))) server.chop(1);
    dlg::openUrl(server + QStringLiteral("/download/setup_veltranosium.exe"));
}

void TfrmPrincipal::startOfDayReminders() {
    timer1_->stop();
    // Each reminder screen opens only if it is registered, modally, with the second opening after
    // the first closes. runCommand shows any error.
    for (const char* screen : {"TfrmLembreteAgenda", "TfrmAtividadesVencDia"})
        if (hasScreen(QLatin1String(screen))) runCommand(QLatin1String(screen), true);
}

void TfrmPrincipal::FormCreate() {
    // The hint handler is this window (event()); the reminder timer starts
    // disabled (each login enables it); the caption carries the version.
    setWindowTitle(mainCaption() + QStringLiteral(" - ") + VersionString());
    // The caption is copied into the main values after the title has been set.
    values_.caption = windowTitle();
}

void TfrmPrincipal::FormShow() {
    values_.clearPanels();
    {
        Lookup look;
        // Only the first row is used; an empty table gives an empty client identification.
        OpenQuery(Query1, QStringLiteral("SELECT IDENT_CLIENTE FROM IDENT_CLIENTE"));
        values_.ident_cliente =
            AtEnd(Query1) ? QString() : FieldText(Query1, QStringLiteral("IDENT_CLIENTE"));
    }
    const QString color = ReadParameter(QStringLiteral("ger_fundo_tela"));
    // An empty parameter falls back to the colour name "clBtnFace".
    values_.tela_color = color.isEmpty() ? QStringLiteral("clBtnFace") : color;
    // Panel 1 shows the window's object name, "frmPrincipal".
    values_.setPanel(1, objectName());
    // Panel 0 shows the login in upper case. It is empty when nobody is logged in or there is no
    // access control yet.
    values_.setPanel(0, access_ && access_->loggedIn() ? access_->currentUser().login.toUpper() : QString());
    const QString picture = ReadParameter(QStringLiteral("logo_papelparede"));
    // An empty path clears the wallpaper.
    if (picture.isEmpty()) {
        mdi_->setWallpaper(QPixmap());
        return;
    }
    // Backslashes in the stored path are turned into forward slashes before the image is read.
    QImageReader reader(QDir::fromNativeSeparators(picture));
    QImage image = reader.read();
    // An unreadable picture clears the wallpaper and reports its path with the reader's error
    // text.
    if (image.isNull()) {
        mdi_->setWallpaper(QPixmap());
        dlg::showException(QStringLiteral("Não foi possível carregar a imagem \"%1\": %2")
                               .arg(picture, reader.errorString()));
        return;
    }
    mdi_->setWallpaper(QPixmap::fromImage(image));
}

void TfrmPrincipal::FormActivate() {
    WriteTrace(QStringLiteral("FormActivate"));
}

void TfrmPrincipal::bringToFront() {
    // A minimised window comes back maximised, not at its former size.
    if (isMinimized()) showMaximized();
    show();
    raise();
    activateWindow();
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show. A database error is shown, and the rest of FormShow is
    // skipped.
    if (shown_) return;
    shown_ = true;
    try {
        FormShow();
    } catch (const fbdb::Error& e) {
        dlg::showException(e.message());
    }
}

void TfrmPrincipal::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // This runs each time the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
    // Any answer but Yes cancels the close; with closeWithoutQuestion_ set, nothing is asked.
    if (!closeWithoutQuestion_ &&
        dlg::message(QStringLiteral("Deseja Realmente Sair do Sistema ?"), QStringLiteral("Confirmação"),
                     dlg::Icon::Question, dlg::Yes | dlg::No, dlg::Yes, this) != dlg::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    // The signal is emitted only when the close was accepted.
    emit closing();
}

bool TfrmPrincipal::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The long part of a hint goes to panel 3.
        values_.setPanel(3, static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true keeps QMainWindow from also showing the tip as a status-bar message, so
        // panel 3 alone holds it.
        return true;
    }
    return QMainWindow::event(event);
}

}  // namespace shell
