/*
 * Runs the load, edit, save and delete cycle of a record screen over the table that record_
 * describes. A load starts from the code field (when it is left or when the main field is entered,
 * as trigger_ says), fills every field from one row and keeps that row in loadedState_; field
 * changes set edited_; "Salvar" checks the fields, compares the stored row with loadedState_,
 * writes in one transaction and then stores the own-step texts; "Excluir" refuses a record in use,
 * then deletes or marks it. state_ goes from Idle to New or Loaded and back through backToIdle.
 * filling_, loading_ and quiet_ keep the screen's own changes from counting as edits or starting
 * loads, and database errors are shown only once the look-up or transaction has ended.
 */
#include "framework/RecordCycle.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <optional>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "framework/DocumentsTab.h"
#include "framework/ScreenParts.h"
#include "framework/Search.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"

namespace framework {

namespace {

// Brings forward the tab pages that hold a widget, from the outermost in.
void showPageOf(QWidget* w) {
    // Walking up from the widget, each child whose parent is the stack of a QTabWidget is that
    // tab's page; prepending puts the outermost tab first, so nested tabs switch from the outside
    // in.
    QList<std::pair<QTabWidget*, QWidget*>> pages;
    for (QWidget* child = w; child && child->parentWidget(); child = child->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
        if (!stack) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) pages.prepend({tabs, child});
    }
    for (const auto& [tabs, page] : pages) tabs->setCurrentWidget(page);
}

}  // namespace

RecordCycleScreen::RecordCycleScreen(Session& session, const QString& objectName, const QString& title,
                                     QWidget* parent)
    : RecordScreen(session, objectName, title, parent),
      notFound_(QStringLiteral("Cadastro não encontrado!")) {
    // The three cycle buttons are wired here; "Imprimir" and "Pesquisar" only get roles in
    // useDocuments.
    connect(button(Button::Salvar), &QPushButton::clicked, this, &RecordCycleScreen::save);
    connect(button(Button::Cancelar), &QPushButton::clicked, this, &RecordCycleScreen::cancel);
    connect(button(Button::Excluir), &QPushButton::clicked, this, &RecordCycleScreen::remove);
}

QString RecordCycleScreen::companyCode() const {
    return session().user().company;
}

QString RecordCycleScreen::loginName() const {
    return session().user().login;
}

// An empty map when the code is not a valid id or no row has it; otherwise the columns by name.
QVariantMap RecordCycleScreen::rowOf(const QString& table, const QStringList& columns, const QString& code) {
    const QVariant id = core::IdValue(code);
    if (id.isNull()) return {};
    // The names are the screen's own, never user input.
    core::Rows r(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columns.join(u", "), table), {id});
    return r.atEnd() ? QVariantMap() : r.row(columns);
}

// True only when a row with that id exists and belongs to the session's company; false for a code
// that is not a valid id.
bool RecordCycleScreen::inCompany(const QString& table, const QString& code) const {
    const QVariant id = core::IdValue(code);
    if (id.isNull()) return false;
    core::Rows r(QStringLiteral("SELECT ID FROM %1 WHERE ID = ? AND ID_EMPRESA = ?").arg(table),
                 {id, core::IdValue(companyCode())});
    return !r.atEnd();
}

void RecordCycleScreen::setCycleFields(QLineEdit* code, QWidget* mainField, LoadTrigger trigger) {
    code_ = code;
    main_ = mainField;
    trigger_ = trigger;
    // Every field reports its changes to markEdited, which ignores them while filling_ is set.
    for (const auto& f : record_.fields()) f->watch(this, [this] { markEdited(); });
    // A choice within another's offers the rows of the other's choice.
    for (ChoiceBinding* c : record_.choices()) {
        ChoiceBinding* parent = c->parent();
        if (!parent) continue;
        connect(parent->list(), &KeyedComboBox::heldIdChanged, this, [this, c] {
            QString failure;
            try {
                core::Lookup look;
                // Refilling the child under filling_ keeps the refill from counting as an edit;
                // the failure is kept and reported only after the look-up scope has closed.
                QScopedValueRollback filling(filling_, true);
                c->fill(companyCode());
            } catch (const platform::db::Error& e) {
                failure = e.message();
            }
            if (!failure.isEmpty()) core::ReportError(this, objectName(), core::LastStatement(), failure);
        });
    }
}

QToolButton* RecordCycleScreen::createSearchButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("pesquisa"));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Pesquisa de Clientes"));
    b->setStatusTip(QStringLiteral("Pesquisa de Clientes"));
    // Enter in the code field moves on to the next field, never into the search.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, &RecordCycleScreen::searchHandOver);
    return b;
}

void RecordCycleScreen::focusQuietly(QWidget* w) {
    if (!w) return;
    // quiet_ makes eventFilter ignore the focus events this causes, so focusing never starts a
    // load; the rollback restores it on return. A null widget is ignored.
    QScopedValueRollback quiet(quiet_, true);
    // Back from a window of its own (the error report), the screen's window takes the keyboard again.
    if (isVisible() && !w->window()->isActiveWindow()) w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

// Documents ---------------------------------------------------------------------------

void RecordCycleScreen::useDocuments(QTabWidget* tabs, const QList<DocumentsTab*>& documents,
                                     const DocumentButtons& buttons) {
    documentHolder_ = tabs;
    documents_ = documents;
    documentButtons_ = buttons;
    // The swapped flag decides which extra button does which: unswapped, "Imprimir" attaches and
    // "Pesquisar" deletes; swapped, the other way round.
    if (buttons.swapped) {
        showExtraButtons(buttons.deleteCaption, buttons.attachCaption);
        deleteDocument_ = button(Button::Imprimir);
        attach_ = button(Button::Pesquisar);
    } else {
        showExtraButtons(buttons.attachCaption, buttons.deleteCaption);
        attach_ = button(Button::Imprimir);
        deleteDocument_ = button(Button::Pesquisar);
    }
    connect(attach_, &QPushButton::clicked, this, &RecordCycleScreen::attachDocument);
    connect(deleteDocument_, &QPushButton::clicked, this, &RecordCycleScreen::deleteDocument);
    for (DocumentsTab* t : documents_) {
        connect(t, &DocumentsTab::selectionChanged, this,
                [this, t] { deleteDocument_->setEnabled(t == currentDocuments() && t->hasSelection()); });
        connect(t, &DocumentsTab::deleteFailed, this, [this] { focusMainField(); });
    }
    if (tabs)
        connect(tabs, &QTabWidget::currentChanged, this, [this] {
            DocumentsTab* t = currentDocuments();
            deleteDocument_->setEnabled(t && t->hasSelection());
        });
}

// Null with no documents tabs; the tab shown in the holder when it is one of them; otherwise the
// first one, also when there is no holder.
DocumentsTab* RecordCycleScreen::currentDocuments() const {
    if (documents_.isEmpty()) return nullptr;
    if (documentHolder_)
        for (DocumentsTab* t : documents_)
            if (documentHolder_->currentWidget() == t) return t;
    return documents_.first();
}

void RecordCycleScreen::showDocuments() {
    // A blank code (a new, unsaved record) clears every list; a code shows that record's
    // documents. No selection is left afterwards, so the delete button goes off.
    const QString code = code_ ? code_->text().trimmed() : QString();
    for (DocumentsTab* t : documents_) {
        if (code.isEmpty())
            t->clear();
        else
            t->setRecord(code);
    }
    if (deleteDocument_) deleteDocument_->setEnabled(false);
}

void RecordCycleScreen::attachDocument() {
    DocumentsTab* t = currentDocuments();
    // Nothing happens without a documents tab or a code field.
    if (!t || !code_) return;
    t->attachTo(code_->text(), documentButtons_.unsavedMessage);
}

void RecordCycleScreen::deleteDocument() {
    DocumentsTab* t = currentDocuments();
    if (!t) return;
    // The record and its unsaved edits stay as they are: only the list changes.
    t->deleteSelected();
    deleteDocument_->setEnabled(t->hasSelection());
}

void RecordCycleScreen::showStep() {
    RecordScreen::showStep();
    // One folder for every kind: told once when it is missing.
    if (!documents_.isEmpty()) documents_.first()->readFolder();
    // Every list starts empty, before any record is loaded.
    for (DocumentsTab* t : documents_) t->clear();
}

// The described record ------------------------------------------------------------

QString RecordCycleScreen::companyCondition() const {
    // Empty when the table has no company column; otherwise one more placeholder, which keyParams
    // fills. The two always go together: with a company column "ID_EMPRESA" the condition is " AND
    // ID_EMPRESA = ?" and the parameters are the code's id followed by the company's id.
    const QString& column = record_.table().companyColumn;
    return column.isEmpty() ? QString() : QStringLiteral(" AND %1 = ?").arg(column);
}

QVariantList RecordCycleScreen::keyParams(const QString& code) const {
    QVariantList p{core::IdValue(code)};
    if (!record_.table().companyColumn.isEmpty()) p << core::IdValue(companyCode());
    return p;
}

// An empty map for a table without a name, a code that is not a valid id, or no matching row. The
// deletion mark is read too, so the state compared at save sees a deletion marked elsewhere.
// liveOnly leaves out rows marked 'S'; a null mark counts as 'N'.
QVariantMap RecordCycleScreen::describedRow(const QString& code, bool liveOnly) const {
    const RecordTable& t = record_.table();
    if (t.table.isEmpty() || core::IdValue(code).isNull()) return {};
    QStringList columns = record_.readColumns();
    if (!t.deletionMark.isEmpty()) columns << t.deletionMark;
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(columns.join(QStringLiteral(", ")), t.table, t.codeColumn) +
                  companyCondition();
    if (liveOnly && !t.deletionMark.isEmpty())
        sql += QStringLiteral(" AND COALESCE(%1, 'N') <> 'S'").arg(t.deletionMark);
    core::Rows r(sql, keyParams(code));
    return r.atEnd() ? QVariantMap() : r.row(columns);
}

void RecordCycleScreen::fillChoices() {
    // Parents are declared before the lists within them.
    for (ChoiceBinding* c : record_.choices()) c->fill(companyCode());
}

bool RecordCycleScreen::readRecord(const QString& code) {
    // Only a live row loads: a code marked deleted reads as not found.
    const QVariantMap row = describedRow(code, true);
    if (row.isEmpty()) return false;
    QScopedValueRollback filling(filling_, true);
    // Each list offers its rows with the row's choice held (also a retired one).
    for (const auto& f : record_.fields()) {
        if (auto* c = dynamic_cast<ChoiceBinding*>(f.get())) {
            const QVariant held = row.value(c->column());
            // A null stored choice fills the list with nothing held; a stored one is trimmed
            // first.
            c->fill(companyCode(), held.isNull() ? QString() : held.toString().trimmed());
        } else {
            f->show(row.value(f->column()));
        }
    }
    // The screen's own hook runs after every field shows its value.
    showRecord(row);
    return true;
}

void RecordCycleScreen::enterNewRecord() {
    // Without choice lists a new record needs nothing read.
    if (record_.choices().isEmpty()) return;
    QString failure;
    try {
        core::Lookup look;
        QScopedValueRollback filling(filling_, true);
        fillChoices();
    } catch (const platform::db::Error& e) {
        failure = e.message();
    }
    if (!failure.isEmpty()) core::ReportError(this, objectName(), core::LastStatement(), failure);
}

bool RecordCycleScreen::recordExists(const QString& code) {
    const RecordTable& t = record_.table();
    // Marked rows count as existing here, so saving over such a code updates the row (and
    // updateRecord sets its mark back to 'N') rather than inserting it again.
    if (t.table.isEmpty() || core::IdValue(code).isNull()) return false;
    core::Rows r(
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(t.codeColumn, t.table) + companyCondition(),
        keyParams(code));
    return !r.atEnd();
}

QVariantMap RecordCycleScreen::storedState(const QString& code) {
    // The whole row, marked or not: the state the next save compares with.
    return describedRow(code, false);
}

void RecordCycleScreen::lockRecord(const QString& code) {
    const RecordTable& t = record_.table();
    // Only called from write, inside its transaction; the Rows object goes at once, while the lock
    // lasts until that transaction ends.
    if (t.table.isEmpty()) return;
    // The row stays locked until the save's change ends: no other
    // workstation's save lands between the comparison and the write.
    core::Rows r(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(t.codeColumn, t.table) +
                     companyCondition() + QStringLiteral(" WITH LOCK"),
                 keyParams(code));
}

QString RecordCycleScreen::drawCode() {
    const RecordTable& t = record_.table();
    // The code of a new record, drawn inside the save's transaction.
    return core::NextFreeCode(t.generator, t.table, t.codeColumn);
}

QVariantMap RecordCycleScreen::historyRow(const QString& code) const {
    // The texts stored in steps of their own are told by those steps.
    QVariantMap row = describedRow(code, false);
    for (const auto& f : record_.fields())
        if (f->ownStep()) row.remove(f->column());
    // The deletion mark is never part of the history row.
    row.remove(record_.table().deletionMark);
    return row;
}

void RecordCycleScreen::insertRecord(const QString& code) {
    const RecordTable& t = record_.table();
    // Columns in the order code, company, the record's columns, deletion mark 'N', user; the
    // values follow the same order, one "?" per column (five columns give "?, ?, ?, ?, ?").
    QStringList columns{t.codeColumn};
    QVariantList values{core::IdValue(code)};
    if (!t.companyColumn.isEmpty()) {
        columns << t.companyColumn;
        values << core::IdValue(companyCode());
    }
    columns << record_.rowColumns();
    values << record_.rowValues();
    if (!t.deletionMark.isEmpty()) {
        columns << t.deletionMark;
        values << QStringLiteral("N");
    }
    if (!t.userColumn.isEmpty()) {
        columns << t.userColumn;
        values << loginName();
    }
    core::Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(t.table, columns.join(QStringLiteral(", ")),
                        QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
               values);
    // The insert's history has an empty "before" and goes into change_, with the kind that write
    // set.
    if (const HistoryDescription* h = record_.history())
        RecordChange(*h, code, changeKind_, {}, historyRow(code), &change_);
}

void RecordCycleScreen::updateRecord(const QString& code) {
    const RecordTable& t = record_.table();
    QStringList sets;
    for (const QString& c : record_.rowColumns()) sets << c + QStringLiteral(" = ?");
    // The values must match the placeholders: the record's values, then the user, then keyParams
    // (code, then company). The mark is a literal and takes no value.
    QVariantList values = record_.rowValues();
    // A save keeps the record live (a deletion marked elsewhere is undone by writing over it).
    if (!t.deletionMark.isEmpty()) sets << t.deletionMark + QStringLiteral(" = 'N'");
    if (!t.userColumn.isEmpty()) {
        sets << t.userColumn + QStringLiteral(" = ?");
        values << loginName();
    }
    values << keyParams(code);
    core::Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                       .arg(t.table, sets.join(QStringLiteral(", ")), t.codeColumn) +
                   companyCondition(),
               values);
    if (const HistoryDescription* h = record_.history()) {
        QVariantMap before = before_;
        // before_ was read by write just before the update; its deletion mark is dropped so the
        // history compares like with like.
        before.remove(t.deletionMark);
        RecordChange(*h, code, changeKind_, before, historyRow(code), &change_);
    }
}

void RecordCycleScreen::deleteRecord(const QString& code) {
    const RecordTable& t = record_.table();
    const HistoryDescription* h = record_.history();
    // The "before" row is read before the row changes, and only when history is kept.
    const QVariantMap before = h ? describedRow(code, false) : QVariantMap();
    if (t.deletionMark.isEmpty())
        core::Exec(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.table, t.codeColumn) + companyCondition(),
            keyParams(code));
    else
        core::Exec(
            QStringLiteral("UPDATE %1 SET %2 = 'S' WHERE %3 = ?").arg(t.table, t.deletionMark, t.codeColumn) +
                companyCondition(),
            keyParams(code));
    // With a mark, the "after" is the marked row read again; a deleted row has none.
    if (h)
        RecordChange(*h, code, kHistoryDelete, before,
                     t.deletionMark.isEmpty() ? QVariantMap() : describedRow(code, false));
}

void RecordCycleScreen::clearFields() {
    // Clearing is not an edit: markEdited sees filling_ set.
    QScopedValueRollback filling(filling_, true);
    for (const auto& f : record_.fields()) f->clear();
}

bool RecordCycleScreen::refuseField(const QString& message, QWidget* field) {
    // Always returns false, so a check can end with "return refuseField(...)". A null field only
    // shows the message.
    platform::dialogs::error(message, QString(), this);
    if (field) {
        showPageOf(field);
        focusQuietly(field);
    }
    return false;
}

bool RecordCycleScreen::checkFields(const QString& after, const QString& through) {
    // Field by field: a required field left blank is said as such (a field
    // may refuse a blank value in its own check too), then the value's own check.
    bool started = after.isEmpty();
    for (const auto& f : record_.fields()) {
        if (!started) {
            started = f->column() == after;
            continue;
        }
        if (!f->requiredMessage().isEmpty() && f->isBlank())
            return refuseField(f->requiredMessage(), f->focusWidget());
        if (!f->check()) {
            showPageOf(f->focusWidget());
            return false;
        }
        if (f->column() == through) break;
    }
    return true;
}

bool RecordCycleScreen::canSave() {
    return checkFields();
}

bool RecordCycleScreen::storeOwnSteps(const QString& code) {
    const RecordTable& t = record_.table();
    for (const auto& f : record_.fields()) {
        // Only fields kept in a step of their own and written are stored, each in its own change.
        // The first failure stops the rest and returns false; the ones before it stay stored.
        if (!f->ownStep() || !f->written()) continue;
        bool stored = false;
        if (const HistoryDescription* h = record_.history()) {
            stored = StoreTextWithHistory(*h, code, f->column(), f->value().toString(), changeKind_,
                                          before_.value(f->column()), &change_);
        } else {
            QString failure;
            try {
                core::WorkTransaction tx;
                core::Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                   .arg(t.table, f->column(), t.codeColumn) +
                               companyCondition(),
                           QVariantList{f->value()} + keyParams(code));
                tx.commit();
                stored = true;
            } catch (const platform::db::Error& e) {
                failure = e.message();
            }
            // Without history the failure is only traced; the message below is shown in every
            // failing case.
            if (!stored) core::WriteTraceValue(QStringLiteral("Texto não gravado"), failure);
        }
        if (stored) continue;
        refuseField(QStringLiteral("Registro não pode ser processado."), f->focusWidget());
        return false;
    }
    return true;
}

// The cycle -----------------------------------------------------------------------

bool RecordCycleScreen::load() {
    core::ErrorScope scope;
    // Without a code field nothing loads; a blank code enters a new record with no stored state.
    if (!code_) return false;
    const QString code = code_->text().trimmed();
    // loading_ keeps eventFilter from starting another load while this one moves the focus or
    // fills fields.
    QScopedValueRollback loading(loading_, true);
    bool existing = false;
    if (code.isEmpty()) {
        enterNewRecord();
        state_ = State::New;
        loadedState_.clear();
    } else {
        // Unset means the read threw; false means no live row; true means the record and its
        // stored state were read.
        std::optional<bool> found;
        QString failure;
        QVariantMap state;
        try {
            core::Lookup look;
            QScopedValueRollback filling(filling_, true);
            found = readRecord(code);
            if (*found) state = storedState(code);
        } catch (const platform::db::Error& e) {
            failure = e.message();
        }
        // The look-up has ended: boxes and reports may show now.
        if (!found) {
            core::ReportError(this, objectName(), core::LastStatement(), failure);
            focusQuietly(code_);
            return false;
        }
        // Not found: the code is cleared and unlocked and the screen goes back to Idle.
        if (!*found) {
            platform::dialogs::error(notFound_, QString(), this);
            code_->clear();
            code_->setEnabled(true);
            state_ = State::Idle;
            focusQuietly(code_);
            return false;
        }
        // Only a loaded record locks its code field and enables "Excluir"; a new record leaves
        // "Excluir" as it was.
        existing = true;
        loadedState_ = state;
        code_->setEnabled(false);
        button(Button::Excluir)->setEnabled(true);
        state_ = State::Loaded;
    }
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(true);
    if (attach_) {
        attach_->setEnabled(true);
        showDocuments();
    }
    afterLoad(existing);
    // Reset after afterLoad, so what the hook writes into the fields is not an edit.
    edited_ = false;
    return true;
}

QString RecordCycleScreen::changedElsewhereQuestion() {
    return QStringLiteral(
        "Outra estação de trabalho alterou este registro depois que ele foi aberto aqui.\n\n"
        "Sim: recarregar o registro como está gravado agora (as alterações feitas aqui são "
        "descartadas).\n"
        "Não: gravar as alterações feitas aqui por cima das dela.\n"
        "Cancelar: voltar ao registro sem gravar.");
}

QString RecordCycleScreen::discardQuestion() {
    return QStringLiteral(
        "Este cadastro tem alterações que não foram salvas.\r\n"
        "Deseja descartar as alterações não salvas?");
}

bool RecordCycleScreen::mayDiscardEdits() {
    // No question when nothing was edited or no record is in hand; a confirmed discard clears
    // edited_.
    if (!edited_ || state_ == State::Idle) return true;
    if (!platform::dialogs::confirm(discardQuestion(), QStringLiteral("Confirmação"), this)) return false;
    edited_ = false;
    return true;
}

bool RecordCycleScreen::mayClose() {
    return mayDiscardEdits();
}

void RecordCycleScreen::markEdited() {
    // Changes made while the screen fills fields, or while it is idle, never count.
    if (!filling_ && state_ != State::Idle) edited_ = true;
}

RecordCycleScreen::Written RecordCycleScreen::write(QString& code, bool overwrite, QString& failure,
                                                    QString& statement) {
    try {
        core::WorkTransaction tx;
        before_.clear();
        change_ = HistoryChange();
        // A blank code, or one with no row, is inserted under a newly drawn code, which is written
        // into the code field at once; save puts the old text back if the write fails.
        if (!code.isEmpty() && recordExists(code)) {
            changeKind_ = kHistoryUpdate;
            // The comparison runs only for a record loaded with a stored state; returning from
            // inside the try leaves the transaction uncommitted.
            if (state_ == State::Loaded && !loadedState_.isEmpty()) {
                lockRecord(code);
                const QVariantMap now = storedState(code);
                // Another workstation's change since the load: the user decides (the change rolls back).
                if (!overwrite && !now.isEmpty() && now != loadedState_) return Written::ChangedElsewhere;
            }
            if (record_.history()) before_ = describedRow(code, false);
            updateRecord(code);
        } else {
            changeKind_ = kHistoryInsert;
            code = drawCode();
            code_->setText(code);
            insertRecord(code);
        }
        tx.commit();
        return Written::Saved;
    } catch (const platform::db::Error& e) {
        failure = e.message();
        statement = core::LastStatement();
        // The statement is read here, before the transaction's end can run other statements.
        return Written::Failed;
    }
}

void RecordCycleScreen::save() {
    core::ErrorScope scope;
    if (!code_) return;
    // The text as typed is kept so a failed insert can put it back in place of the drawn code.
    const QString before = code_->text();
    QString code = before.trimmed();
    // The question comes first when the change is already there: the checks
    // of the save (which may name stored values) then see the user's choice.
    const auto askChangedElsewhere = [this, &code]() -> std::optional<bool> {
        // Yes reloads the stored record and ends the save; No means write over; Cancel, or closing
        // the box, ends the save and leaves the edits in place.
        const int answer = platform::dialogs::message(
            changedElsewhereQuestion(), QStringLiteral("ATENÇÃO"), platform::dialogs::Icon::Question,
            platform::dialogs::Yes | platform::dialogs::No | platform::dialogs::Cancel,
            platform::dialogs::Cancel, this);
        if (answer == platform::dialogs::Yes) {
            edited_ = false;
            openRecord(code);
            return std::nullopt;
        }
        if (answer != platform::dialogs::No) return std::nullopt;
        return true;  // write over
    };
    bool overwrite = false;
    // This first comparison runs before the field checks and outside any transaction; a failing
    // read ends the save with the report.
    if (state_ == State::Loaded && !loadedState_.isEmpty()) {
        QVariantMap now;
        QString failure;
        try {
            core::Lookup look;
            now = storedState(code);
        } catch (const platform::db::Error& e) {
            failure = e.message();
        }
        if (!failure.isEmpty()) {
            core::ReportError(this, objectName(), core::LastStatement(), failure);
            return;
        }
        if (!now.isEmpty() && now != loadedState_) {
            const std::optional<bool> over = askChangedElsewhere();
            if (!over) return;
            overwrite = true;
        }
    }
    if (!canSave()) return;
    // The loop repeats only when write finds a change from another workstation and the user
    // chooses to write over it.
    for (;;) {
        QString failure, statement;
        // Reset each pass because a failed or refused pass may have drawn a new code.
        code = before.trimmed();
        const Written written = write(code, overwrite, failure, statement);
        // The transaction has ended (rolled back unless saved) before anything is shown.
        if (written == Written::Saved) break;
        if (written == Written::Failed) {
            code_->setText(before);
            saveFailed();
            core::ReportError(this, objectName(), statement, failure);
            focusQuietly(failedSaveFocus_ ? failedSaveFocus_ : main_);
            return;
        }
        // Another workstation's save landed after the check above.
        if (!askChangedElsewhere()) return;
        overwrite = true;
    }
    // The own-step texts come after the record's change is committed; if one fails, edited_ stays
    // true and the screen stays on the record.
    const bool complete = storeOwnSteps(code);
    edited_ = !complete;
    // A new record's documents are kept under the code it was just given.
    if (attach_ && state_ != State::Loaded) showDocuments();
    afterSave(code);
    // What is stored now is what the next save compares with.
    try {
        core::Lookup look;
        loadedState_ = storedState(code);
    } catch (const platform::db::Error&) {
        // A failed read leaves no state, so the next save does not compare.
        loadedState_.clear();
    }
    // The screen goes idle unless it is set to stay on saved records or an own-step text failed.
    if (!staySaved_ && complete) {
        backToIdle();
        return;
    }
    // The screen stays on the record; "Excluir" keeps its state (after a
    // first save it waits until the record is loaded again).
    code_->setEnabled(false);
    state_ = State::Loaded;
}

void RecordCycleScreen::remove() {
    core::ErrorScope scope;
    if (!code_) return;
    const QString code = code_->text().trimmed();
    if (code.isEmpty()) return;
    // A record that others use is kept, and the user is told where it is used.
    const auto refusal = [&]() -> std::optional<QString> {
        try {
            core::Lookup look;
            return deletionRefusal(code);
        } catch (const platform::db::Error&) {
            return std::nullopt;
        }
    };
    const auto refuse = [&](const QString& why) {
        core::WriteTraceValue(QStringLiteral("Exclusão recusada (registro em uso)"), code);
        platform::dialogs::warning(why, QStringLiteral("REGISTRO EM USO"), this);
        focusQuietly(failedSaveFocus_ ? failedSaveFocus_ : main_);
    };
    // A non-empty text from deletionRefusal means the record is in use: it is shown and nothing is
    // deleted.
    QString before;
    try {
        core::Lookup look;
        before = deletionRefusal(code);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message(), false);
        focusQuietly(failedSaveFocus_ ? failedSaveFocus_ : main_);
        return;
    }
    if (!before.isEmpty()) {
        refuse(before);
        return;
    }
    if (!platform::dialogs::confirm(QStringLiteral("Deseja excluir este registro ?"),
                                    QStringLiteral("Confirmação"), this))
        return;
    QString failure, statement;
    bool failed = false;
    try {
        core::WorkTransaction tx;
        deleteRecord(code);
        tx.commit();
    } catch (const platform::db::Error& e) {
        failed = true;
        failure = e.message();
        statement = core::LastStatement();
    }
    if (failed) {
        // Taken into use by another workstation since the question: said as such.
        if (const std::optional<QString> now = refusal(); now && !now->isEmpty()) {
            refuse(*now);
            return;
        }
        // The report is built and mailed; its window stays closed.
        core::ReportError(this, objectName(), statement, failure, false);
        focusQuietly(failedSaveFocus_ ? failedSaveFocus_ : main_);
        return;
    }
    // afterDelete decides what the screen shows next.
    edited_ = false;
    afterDelete();
}

void RecordCycleScreen::cancel() {
    if (!mayDiscardEdits()) return;
    // Read before backToIdle clears the code field.
    const QString shown = code_ ? code_->text().trimmed() : QString();
    backToIdle();
    if (!cancelShowsAgain_ || !code_) return;
    // The record shown, as stored; a new one empty.
    code_->setText(shown);
    // With cancelShowsAgain_, a shown code is loaded again as stored, and a blank one loads as a
    // new record.
    if (load()) focusMainField();
}

void RecordCycleScreen::backToIdle() {
    // Fields are cleared under filling_ so none counts as an edit; showStep then runs the screen's
    // show step again, which also empties the documents lists; the focus lands quietly on the
    // code, so no load starts.
    core::ErrorScope scope;
    {
        QScopedValueRollback filling(filling_, true);
        clearFields();
    }
    edited_ = false;
    loadedState_.clear();
    if (code_) {
        code_->clear();
        code_->setEnabled(true);
    }
    state_ = State::Idle;
    showStep();
    button(Button::Salvar)->setEnabled(false);
    button(Button::Cancelar)->setEnabled(false);
    button(Button::Excluir)->setEnabled(false);
    if (attach_) {
        attach_->setEnabled(false);
        deleteDocument_->setEnabled(false);
    }
    afterCancel();
    focusQuietly(code_);
}

void RecordCycleScreen::searchHandOver() {
    if (!code_) return;
    const QString previous = code_->text();
    const std::optional<QString> chosen = RunGeneralSearch(session(), searchKind_, this);
    // A cancelled or blank choice puts the code field back as it was.
    if (!chosen || chosen->trimmed().isEmpty()) {
        code_->setText(previous);
        focusQuietly(code_);
        return;
    }
    // The chosen record replaces the one in hand: edits are not lost unasked.
    if (!mayDiscardEdits()) return;
    // An idle screen is already clear, so it is not reset again.
    if (state_ != State::Idle) backToIdle();
    code_->setText(chosen->trimmed());
    // The buttons are enabled before the load; "Voltar" stays enabled even if the load fails.
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(true);
    button(Button::Excluir)->setEnabled(true);
    button(Button::Voltar)->setEnabled(true);
    // The chosen record loads whatever had the focus and whatever the state was.
    if (load()) {
        focusMainField();
        return;
    }
    // The chosen code has no row (deleted meanwhile): idle, not a half-entered record.
    button(Button::Salvar)->setEnabled(false);
    button(Button::Cancelar)->setEnabled(false);
    button(Button::Excluir)->setEnabled(false);
}

void RecordCycleScreen::pick(const QString& code) {
    if (!code_) return;
    if (!mayDiscardEdits()) return;
    if (state_ != State::Idle) backToIdle();
    code_->setText(code);
    // With loading on entering the main field: a main field that already has the focus gets no
    // focus-in event, so it loads at once; otherwise the focus is moved there.
    if (trigger_ == LoadTrigger::MainFieldEntered) {
        if (main_ && main_->hasFocus())
            load();
        else if (main_)
            main_->setFocus(Qt::OtherFocusReason);
    } else {
        load();
        focusMainField();
    }
}

bool RecordCycleScreen::openRecord(const QString& code) {
    // False when the user keeps the edits, there is no code field, or the code does not load; the
    // screen is idle in the last two cases.
    if (!mayDiscardEdits()) return false;
    backToIdle();
    if (!code_) return false;
    code_->setText(code.trimmed());
    if (!load()) return false;
    focusMainField();
    return true;
}

void RecordCycleScreen::showEvent(QShowEvent* e) {
    RecordScreen::showEvent(e);
    // Only the first show puts the focus on the code field.
    if (firstShown_) return;
    firstShown_ = true;
    focusQuietly(code_);
}

bool RecordCycleScreen::eventFilter(QObject* watched, QEvent* e) {
    // Loads start only from the user's own focus moves, never while the screen moves the focus
    // itself or is loading; leaving the code field loads only while it is enabled, so a loaded
    // record is not read again. The event always goes on.
    if (!quiet_ && !loading_ && code_) {
        if (trigger_ == LoadTrigger::MainFieldEntered && watched == main_ && e->type() == QEvent::FocusIn &&
            isUserFocusMove(e))
            load();
        else if (trigger_ == LoadTrigger::CodeLeft && watched == code_ && e->type() == QEvent::FocusOut &&
                 isUserFocusMove(e) && code_->isEnabled())
            load();
    }
    return RecordScreen::eventFilter(watched, e);
}

}  // namespace framework
