/*
 * Builds the common list screen from four parts: a title band, a filter area, a read-only
 * single-row table and a bottom button bar. On the first show it applies the session's screen
 * rights, starts watching activation and calls firstShow. Each activation sets panel 1 of the
 * session's values to the object name and calls maximiseAndPaint. An activation that follows a
 * switch to another MDI subwindow also calls shownAgain. ListDialog hosts such a screen and fills
 * itself on its first show.
 */
#include "framework/ListScreen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "framework/RecordOpener.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {
const QColor kStripe = platform::text::fromValue(0xDFDFDF);
}

ListScreen::ListScreen(Session& session, const QString& objectName, const QString& windowTitle,
                       const QString& band, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(objectName);
    setWindowTitle(windowTitle);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        platform::dialogs::titleBand(this, band, platform::text::fromValue(platform::dialogs::kOrange), 16));

    filters_ = new QWidget(this);
    filters_->setObjectName(QStringLiteral("filtros"));
    layout->addWidget(filters_);

    list_ = new QTableView(this);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    layout->addWidget(list_, 1);
    connect(list_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { emit rowActivated(i.row()); });
    // On a sortable list the indicator appears once the user sorts by a column.
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] {
        if (list_->isSortingEnabled()) list_->horizontalHeader()->setSortIndicatorShown(true);
    });

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("menu"));
    bar_ = new QHBoxLayout(bar);
    bar_->setContentsMargins(4, 4, 4, 4);
    bar_->addStretch(1);
    layout->addWidget(bar);

    platform::dialogs::enterMovesFocus(this);
}

void ListScreen::setListModel(QAbstractItemModel* model, const QList<int>& widths) {
    list_->setModel(model);
    for (int c = 0; c < widths.size(); ++c) {
        list_->setColumnWidth(c, widths[c]);
        // A width of 0 hides its column. Columns beyond the widths list keep their default width
        // and stay visible.
        list_->setColumnHidden(c, widths[c] == 0);
    }
}

void ListScreen::setStriped(bool on) {
    list_->setAlternatingRowColors(on);
    QPalette p = list_->palette();
    p.setColor(QPalette::Base, Qt::white);
    // Base is forced to white so that the grey stripe always contrasts with the plain rows.
    p.setColor(QPalette::AlternateBase, kStripe);
    list_->setPalette(p);
}

bool ListScreen::isStriped() const {
    return list_->alternatingRowColors();
}

void ListScreen::setSortable(bool on) {
    QHeaderView* header = list_->horizontalHeader();
    // As queried until the user sorts by a column; the indicator appears then.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    list_->setSortingEnabled(on);
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(on);
}

QPushButton* ListScreen::addButton(const QString& name, const QString& caption) {
    QWidget* bar = bar_->parentWidget();
    QPushButton* b = platform::dialogs::button(bar, name, caption);
    b->setMinimumSize(110, 35);
    // buttons_ counts the buttons added so far. Each new one is inserted after the previous ones
    // and before the stretch, which keeps the buttons to the left.
    bar_->insertWidget(buttons_++, b);
    return b;
}

QPushButton* ListScreen::addBackButton(const QString& name, const QString& caption) {
    QPushButton* b = addButton(name, caption);
    connect(b, &QPushButton::clicked, this, [this] { closeScreen(this); });
    return b;
}

bool ListScreen::openInRecordScreen(const QString& screenKey, const QString& code) {
    // Returns false when there is no code, no opener callback in the session, no screen opened, or
    // a screen without a RecordOpener. Otherwise it returns the opener's own result.
    if (code.isEmpty() || !session_.openChildScreen) return false;
    QWidget* w = session_.openChildScreen(screenKey);
    if (!w) return false;
    RecordOpener* opener = recordOpenerOf(w);
    return opener && opener->openRecord(code);
}

void ListScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The setup below runs once; later shows only reach QWidget::showEvent.
    if (shown_) return;
    shown_ = true;
    applyScreenRights(this, session_);
    if (QMdiSubWindow* frame = frameOf(this); frame && frame->mdiArea())
        connect(frame->mdiArea(), &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* w) {
            // left_ records that another subwindow was activated, so the next activation of this
            // screen counts as being shown again.
            if (w && w != frame) left_ = true;
        });
    watchActivation(this, [this] {
        activated();
        if (!left_) return;
        left_ = false;
        shownAgain();
    });
    firstShow();
    activateIfActive(this);
}

void ListScreen::activated() {
    if (traceOnActivation_) core::WriteTrace(QStringLiteral("Aberto ") + objectName());
    values(session_).setPanel(1, objectName());
    maximiseAndPaint(this, session_);
}

ListDialog::ListDialog(ListScreen* screen, QWidget* parent) : QDialog(parent), screen_(screen) {
    hostScreen(this, screen);
}

void ListDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // filled_ lets fillScreen run on the first show only.
    if (filled_) return;
    filled_ = true;
    platform::dialogs::fillScreen(this);
}

}  // namespace framework
