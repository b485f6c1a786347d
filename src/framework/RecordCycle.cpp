#include "framework/RecordCycle.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QToolButton>
#include <optional>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "framework/ScreenParts.h"
#include "framework/Search.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"

namespace framework {

RecordCycleScreen::RecordCycleScreen(Session& session, const QString& objectName, const QString& title,
                                     QWidget* parent)
    : RecordScreen(session, objectName, title, parent),
      notFound_(QStringLiteral("Cadastro não encontrado!")) {
    connect(button(Button::Salvar), &QPushButton::clicked, this, &RecordCycleScreen::save);
    connect(button(Button::Cancelar), &QPushButton::clicked, this, &RecordCycleScreen::cancel);
    connect(button(Button::Excluir), &QPushButton::clicked, this, &RecordCycleScreen::remove);
}

QString RecordCycleScreen::companyCode() const {
    return values(session()).cod_empresa;
}

QString RecordCycleScreen::loginName() const {
    return values(session()).panel(0);
}

QVariantMap RecordCycleScreen::rowOf(const QString& table, const QStringList& columns, const QString& code) {
    QVariantMap row;
    const QVariant id = core::IdValue(code);
    if (id.isNull()) return row;
    // The names are the screen's own, never user input.
    core::OpenQuery(core::Query1,
                    QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columns.join(u", "), table), {id});
    if (core::IsEmpty(core::Query1)) return row;
    for (const QString& c : columns) row.insert(c, core::FieldValue(core::Query1, c));
    return row;
}

bool RecordCycleScreen::inCompany(const QString& table, const QString& code) const {
    const QVariant id = core::IdValue(code);
    if (id.isNull()) return false;
    core::OpenQuery(core::Query1,
                    QStringLiteral("SELECT ID FROM %1 WHERE ID = ? AND ID_EMPRESA = ?").arg(table),
                    {id, core::IdValue(companyCode())});
    return !core::IsEmpty(core::Query1);
}

void RecordCycleScreen::setCycleFields(QLineEdit* code, QWidget* mainField, LoadTrigger trigger) {
    code_ = code;
    main_ = mainField;
    trigger_ = trigger;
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
    const bool before = quiet_;
    quiet_ = true;
    // Back from a window of its own (the error report), the screen's window takes the keyboard again.
    if (isVisible() && !w->window()->isActiveWindow()) w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    quiet_ = before;
}

bool RecordCycleScreen::load() {
    core::ErrorScope scope;
    if (!code_) return false;
    const QString code = code_->text().trimmed();
    loading_ = true;
    bool existing = false;
    if (code.isEmpty()) {
        enterNewRecord();
        state_ = State::New;
    } else {
        std::optional<bool> found;
        QString failure;
        QVariantMap state;
        try {
            core::Lookup look;
            const bool before = filling_;
            filling_ = true;
            found = readRecord(code);
            filling_ = before;
            if (*found) state = storedState(code);
        } catch (const platform::db::Error& e) {
            filling_ = false;
            failure = e.message();
        }
        // The look-up has ended: boxes and reports may show now.
        if (!found) {
            core::ReportError(this, objectName(), core::LastStatement(), failure);
            loading_ = false;
            focusQuietly(code_);
            return false;
        }
        if (!*found) {
            platform::dialogs::error(notFound_, QString(), this);
            code_->clear();
            code_->setEnabled(true);
            state_ = State::Idle;
            loading_ = false;
            focusQuietly(code_);
            return false;
        }
        existing = true;
        loadedState_ = state;
        code_->setEnabled(false);
        button(Button::Excluir)->setEnabled(true);
        state_ = State::Loaded;
    }
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(true);
    afterLoad(existing);
    edited_ = false;
    loading_ = false;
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

void RecordCycleScreen::markEdited() {
    if (!filling_ && state_ != State::Idle) edited_ = true;
}

void RecordCycleScreen::save() {
    core::ErrorScope scope;
    if (!code_) return;
    // A record changed by another workstation since it was loaded is not
    // overwritten silently.
    if (state_ == State::Loaded && !loadedState_.isEmpty()) {
        const QString code = code_->text().trimmed();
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
            const int answer = platform::dialogs::message(
                changedElsewhereQuestion(), QStringLiteral("ATENÇÃO"), platform::dialogs::Icon::Question,
                platform::dialogs::Yes | platform::dialogs::No | platform::dialogs::Cancel,
                platform::dialogs::Cancel, this);
            if (answer == platform::dialogs::Yes) {
                edited_ = false;
                openRecord(code);
                return;
            }
            if (answer != platform::dialogs::No) return;
        }
    }
    if (!canSave()) return;
    const QString before = code_->text();
    QString code = before.trimmed();
    QString failure;
    bool failed = false;
    try {
        core::WorkTransaction tx;
        if (!code.isEmpty() && recordExists(code)) {
            updateRecord(code);
        } else {
            code = drawCode();
            code_->setText(code);
            insertRecord(code);
        }
        tx.commit();
    } catch (const platform::db::Error& e) {
        failed = true;
        failure = e.message();
    }
    // The transaction has ended (rolled back on failure) before anything is shown.
    if (failed) {
        code_->setText(before);
        saveFailed();
        core::ReportError(this, objectName(), core::LastStatement(), failure);
        focusQuietly(failedSaveFocus_ ? failedSaveFocus_ : main_);
        return;
    }
    edited_ = false;
    afterSave(code);
    // What is stored now is what the next save compares with.
    try {
        core::Lookup look;
        loadedState_ = storedState(code);
    } catch (const platform::db::Error&) {
        loadedState_.clear();
    }
    if (!staySaved_) {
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
    afterDelete();
}

void RecordCycleScreen::cancel() {
    const QString shown = code_ ? code_->text().trimmed() : QString();
    backToIdle();
    if (!cancelShowsAgain_ || !code_) return;
    // The record shown, as stored; a new one empty.
    code_->setText(shown);
    if (load()) focusMainField();
}

void RecordCycleScreen::backToIdle() {
    core::ErrorScope scope;
    const bool before = filling_;
    filling_ = true;
    clearFields();
    filling_ = before;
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
    afterCancel();
    focusQuietly(code_);
}

void RecordCycleScreen::searchHandOver() {
    if (!code_) return;
    const QString previous = code_->text();
    const std::optional<QString> chosen = RunGeneralSearch(session(), searchKind_, previous, this);
    if (!chosen || chosen->trimmed().isEmpty()) {
        code_->setText(previous);
        focusQuietly(code_);
        return;
    }
    code_->setText(chosen->trimmed());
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
    code_->setText(code);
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
    if (edited_ && state_ != State::Idle &&
        !platform::dialogs::confirm(QStringLiteral("Este cadastro tem alterações que não foram salvas.\r\n"
                                                   "Deseja descartar as alterações não salvas?"),
                                    QStringLiteral("Confirmação"), this))
        return false;
    backToIdle();
    if (!code_) return false;
    code_->setText(code.trimmed());
    if (!load()) return false;
    focusMainField();
    return true;
}

void RecordCycleScreen::showEvent(QShowEvent* e) {
    RecordScreen::showEvent(e);
    if (firstShown_) return;
    firstShown_ = true;
    focusQuietly(code_);
}

bool RecordCycleScreen::eventFilter(QObject* watched, QEvent* e) {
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
