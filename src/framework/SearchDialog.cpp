/*
 * Builds the shared search dialog and drives it through event filters. Leaving the search text
 * calls runSearch(), which fills the two-column model from the subclass's search() and moves the
 * focus to the list. A double click, "Selecionar", or the list getting the focus with a row
 * selected then calls chooseSelected(), which stores the code and accepts. The searching_ flag
 * keeps runSearch() from running twice at once. It also stops runSearch()'s own focus moves and
 * error boxes from counting as leaving the text or as a choice.
 */
#include "framework/SearchDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "framework/ScreenParts.h"
#include "framework/SearchKinds.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

// Return and keypad Enter both count. The keypad modifier is masked out so keypad Enter passes,
// while Shift+Enter or Ctrl+Enter does not.
bool isEnter(const QKeyEvent* k) {
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

SearchDialog::SearchDialog(Session& session, const QString& objectName, const QString& title, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(objectName);
    platform::dialogs::frameWindow(this, 4, platform::text::fromValue(platform::dialogs::kDarkTeal),
                                   platform::text::buttonFace());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    title_ = platform::dialogs::titleBand(this, title, platform::text::fromValue(platform::dialogs::kOrange));
    layout->addWidget(title_);

    auto* panel = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Descrição"), this);
    pesquisa_ = new QLineEdit(this);
    pesquisa_->setObjectName(QStringLiteral("pesquisa"));
    pesquisa_->setMaxLength(kMaxSearchText);
    pesquisa_->setStatusTip(QStringLiteral("Digite a Descrição a pesquisar e tecle ENTER"));
    // The field is at least as wide as thirty 'M' characters of its font.
    pesquisa_->setMinimumWidth(pesquisa_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    label->setBuddy(pesquisa_);
    // The search text is upper case as it is typed.
    connect(pesquisa_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString upper = typed.toUpper();
        // Text that is already upper case is left alone, so plain typing keeps the cursor and the
        // edit's undo history.
        if (upper == typed) return;
        const int cursor = pesquisa_->cursorPosition();
        // setText moves the cursor to the end, so the old position is put back, clamped to the new
        // length because upper-casing can change it.
        pesquisa_->setText(upper);
        pesquisa_->setCursorPosition(qMin(cursor, int(upper.size())));
    });
    pesquisar_ = platform::dialogs::button(this, QStringLiteral("Pesquisar"), QStringLiteral("Pesquisar"));
    selecionar_ = platform::dialogs::button(this, QStringLiteral("Selecionar"), QStringLiteral("Selecionar"));
    voltar_ = platform::dialogs::button(this, QStringLiteral("Voltar"), QStringLiteral("Voltar"));
    panel->addWidget(label);
    panel->addWidget(pesquisa_, 1);
    for (QPushButton* b : {pesquisar_, selecionar_, voltar_}) {
        // Enter presses the focused button only; the dialog has no default button.
        b->setAutoDefault(false);
        b->setDefault(false);
        panel->addWidget(b);
    }
    layout->addLayout(panel);

    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição")});
    lista_ = recordList(this, QStringLiteral("lista"), model_, {}, true);
    lista_->horizontalHeader()->setSectionsClickable(false);
    lista_->setMinimumHeight(lista_->fontMetrics().height() * 16);
    // With these widths the list's minimum width comes out at 604 plus twice its frame width.
    setColumnWidths(100, 500);
    layout->addWidget(lista_, 1);

    auto* orderBox = new QGroupBox(QStringLiteral("   Pesquisar por ordem   "), this);
    orderBox->setObjectName(QStringLiteral("ordem"));
    auto* orderRow = new QHBoxLayout(orderBox);
    orderGroup_ = new QButtonGroup(this);
    static const char* const kOrders[3][2] = {
        {"ordemInicio", "   Início"}, {"ordemQualquer", "   Qualquer Parte"}, {"ordemFim", "   Fim"}};
    // The button ids 0 to 2 equal the order_ indexes that order() tests.
    for (int i = 0; i < 3; ++i) {
        order_[i] = new QRadioButton(QString::fromUtf8(kOrders[i][1]), orderBox);
        order_[i]->setObjectName(QLatin1String(kOrders[i][0]));
        orderGroup_->addButton(order_[i], i);
        orderRow->addWidget(order_[i]);
    }
    orderRow->addStretch(1);
    order_[0]->setChecked(true);
    layout->addWidget(orderBox);

    extra_ = new QVBoxLayout;
    layout->addLayout(extra_);

    name_ = new QLabel(objectName, this);
    name_->setObjectName(QStringLiteral("nomeTela"));
    name_->setAlignment(Qt::AlignRight);
    layout->addWidget(name_);

    connect(pesquisar_, &QPushButton::clicked, this, &SearchDialog::runSearch);
    connect(selecionar_, &QPushButton::clicked, this, [this] {
        if (hasSelectedRow()) chooseSelected();
    });
    connect(voltar_, &QPushButton::clicked, this, &QDialog::reject);

    platform::dialogs::enterMovesFocus(this);
    // Installed after the Enter filter, so these see the keys first.
    pesquisa_->installEventFilter(this);
    lista_->installEventFilter(this);
    // Mouse presses and double clicks reach the viewport, not the view itself, so the viewport
    // needs its own filter.
    lista_->viewport()->installEventFilter(this);
}

SearchDialog::Order SearchDialog::order() const {
    // Start is the fallback, so no checked button also reads as Start.
    if (order_[1]->isChecked()) return Order::Anywhere;
    if (order_[2]->isChecked()) return Order::End;
    return Order::Start;
}

void SearchDialog::setColumnWidths(int code, int description) {
    lista_->setColumnWidth(0, code);
    lista_->setColumnWidth(1, description);
    // For example 100 and 500 with a frame width of 1 give a minimum of 100 + 500 + 4 + 2 = 606.
    lista_->setMinimumWidth(code + description + 4 + lista_->frameWidth() * 2);
}

void SearchDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on every showing, after the base handler, then the search text takes the focus.
    platform::dialogs::centreOnScreen(this);
    pesquisa_->setFocus();
}

bool SearchDialog::hasSelectedRow() const {
    return lista_->selectionModel() && !lista_->selectionModel()->selectedRows().isEmpty();
}

void SearchDialog::runSearch() {
    // Guards against re-entry: the focus moves and error boxes below raise FocusOut and FocusIn
    // events that come back into eventFilter while the flag is set.
    if (searching_) return;
    searching_ = true;
    const QString text = pesquisa_->text();
    // An empty text runs no query and leaves the rows, but the focus still moves to the list.
    if (!text.isEmpty()) {
        QList<Row> rows;
        QString failure;
        try {
            rows = search(text);
        } catch (const platform::db::Error& e) {
            failure = e.message();
        }
        // Only platform::db::Error is caught. On success the old rows are replaced even when the
        // new list is empty.
        if (failure.isEmpty()) {
            // New rows, none selected.
            model_->setRowCount(0);
            for (const Row& r : rows) {
                // The cells are read-only, so keys pressed in the list never open an editor.
                auto* code = new QStandardItem(r.first);
                auto* description = new QStandardItem(r.second);
                code->setEditable(false);
                description->setEditable(false);
                model_->appendRow({code, description});
            }
            // The list is left without a selection, so reaching it later does not choose a row
            // until the user selects one.
            lista_->clearSelection();
        } else {
            // The box comes after the look-up has ended; the list keeps its rows.
            if (!core::HandleLostConnection(this, objectName(), failure))
                platform::dialogs::error(failure, QString(), this);
        }
    }
    // The search's own move to the list chooses nothing, even with a row still selected.
    lista_->setFocus(Qt::OtherFocusReason);
    searching_ = false;
}

void SearchDialog::chooseSelected() {
    // Column 0 holds the code. With several rows selected, only the first one in the list returned
    // counts.
    const QModelIndexList rows = lista_->selectionModel()->selectedRows(0);
    if (rows.isEmpty()) return;
    // chosen_ is set before accept() so that chosen() already holds the code when the modal run
    // returns.
    chosen_ = model_->item(rows.first().row(), 0)->text();
    accept();
}

bool SearchDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pesquisa_) {
        // The event is consumed, so the dialog-wide Enter handling does not also move the focus
        // from the search text.
        if (e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e))) {
            // Enter leaves the search text: the search runs and moves on to the list.
            runSearch();
            return true;
        }
        // FocusOut is ignored during a search and while the dialog is hidden. By the time FocusOut
        // arrives, QApplication::focusWidget() already names the widget gaining the focus.
        if (e->type() == QEvent::FocusOut && !searching_ && isVisible()) {
            // Another window coming up is no leaving; nor is a press on
            // "Pesquisar", whose click runs the search once.
            if (!isUserFocusMove(e)) return false;
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason &&
                QApplication::focusWidget() == pesquisar_)
                return false;
            runSearch();
        }
        // FocusOut is never consumed, so the line edit still does its own focus-out handling.
        return false;
    }
    if (watched == lista_->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // A double click on a row chooses it (whatever the presses before it did).
        const auto* m = static_cast<QMouseEvent*>(e);
        const QModelIndex index = lista_->indexAt(m->position().toPoint());
        // Other buttons, and double clicks on the empty area below the rows, go on to the view's
        // normal handling.
        if (m->button() != Qt::LeftButton || !index.isValid()) return false;
        // The row is selected first because chooseSelected() reads the selection model, not the
        // clicked index.
        lista_->selectRow(index.row());
        chooseSelected();
        return true;
    }
    // FocusIn with a row selected chooses that row, for example when the user tabs back into the
    // list. Returning false lets the view still take the focus.
    if (watched == lista_ && e->type() == QEvent::FocusIn && !searching_ && hasSelectedRow()) {
        chooseSelected();
        return false;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace framework
