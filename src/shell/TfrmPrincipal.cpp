#include "TfrmPrincipal.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/TraceLog.h"
#include "db/FbDatabase.h"
#include "dialogs/Dialogs.h"

namespace shell {

using namespace core;

// ------------------------------------------------------------- WallpaperArea

WallpaperArea::WallpaperArea(QWidget* parent) : QMdiArea(parent) {
    setBackground(Qt::white);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void WallpaperArea::setWallpaper(const QPixmap& picture) {
    wallpaper_ = picture;
    viewport()->update();
}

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
    setMainValues(&values_);
    mdi_ = new WallpaperArea(this);
    mdi_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(mdi_);
    buildToolBar();
    buildStatusBar();
    connect(&values_, &MainValues::panelChanged, this, [this](int i, const QString& text) {
        if (i >= 0 && i < int(panels_.size())) panels_[size_t(i)]->setText(text);
    });
    connect(&values_, &MainValues::serverAddressChanged, server_, &QLabel::setText);
    FormCreate();
}

TfrmPrincipal::~TfrmPrincipal() {
    if (&mainValues() == &values_) setMainValues(nullptr);
}

void TfrmPrincipal::buildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setFixedHeight(41);
    toolBar_->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, toolBar_);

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

void TfrmPrincipal::buildStatusBar() {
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

void TfrmPrincipal::FormCreate() {
    // The hint handler is this window (event()), the reminder timer starts
    // disabled (it is enabled by each login), the caption carries the version.
    setWindowTitle(mainCaption() + QStringLiteral(" - ") + VersionString());
}

void TfrmPrincipal::FormShow() {
    values_.clearPanels();
    OpenQuery(Query1, QStringLiteral("SELECT IDENT_CLIENTE FROM IDENT_CLIENTE"));
    values_.ident_cliente = AtEnd(Query1) ? QString() : FieldText(Query1, QStringLiteral("IDENT_CLIENTE"));
    const QString color = ReadParameter(QStringLiteral("ger_fundo_tela"));
    values_.tela_color = color.isEmpty() ? QStringLiteral("clBtnFace") : color;
    values_.setPanel(1, objectName());
    values_.setPanel(0, values_.panel(0).toUpper());
    const QString picture = ReadParameter(QStringLiteral("logo_papelparede"));
    if (picture.isEmpty()) {
        mdi_->setWallpaper(QPixmap());
        return;
    }
    QImageReader reader(QDir::fromNativeSeparators(picture));
    QImage image = reader.read();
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
    if (isMinimized()) showMaximized();
    show();
    raise();
    activateWindow();
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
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
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
    if (!closeWithoutQuestion_ &&
        dlg::message(QStringLiteral("Deseja Realmente Sair do Sistema ?"), QStringLiteral("Confirmação"),
                     dlg::Icon::Question, dlg::Yes | dlg::No, dlg::Yes, this) != dlg::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    emit closing();
}

bool TfrmPrincipal::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The long part of a hint goes to panel 3.
        values_.setPanel(3, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

}  // namespace shell
