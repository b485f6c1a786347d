/*
 * Runs the login window. The first show fills the company list, and Confirmar resolves the chosen
 * company and checks login and password through AccessControl. On success it stores login and
 * company in the session and status bar, logs the event and accepts. Until a login succeeds,
 * Escape and closing the window are refused. Only Cancelar, which sets the programEnding property
 * before rejecting, gets through closeEvent.
 */
#include "core/LoginDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/EventLog.h"
#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "core/TraceLog.h"
#include "platform/access/AccessControl.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace core {

LoginDialog::LoginDialog(platform::access::AccessControl& access, QWidget* parent)
    : QDialog(parent), access_(access) {
    setObjectName(QStringLiteral("LOG0001"));
    platform::dialogs::frameWindow(this, 4, platform::text::fromValue(platform::dialogs::kDarkTeal),
                                   Qt::white);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(platform::dialogs::titleBand(this, QStringLiteral("IDENTIFICAÇÃO DO USUÁRIO"),
                                                platform::text::fromValue(platform::dialogs::kOrange)));
    auto* form = new QFormLayout;
    EditLogin = new QLineEdit(this);
    EditLogin->setObjectName(QStringLiteral("EditLogin"));
    EditSenha = new QLineEdit(this);
    EditSenha->setObjectName(QStringLiteral("EditSenha"));
    EditSenha->setEchoMode(QLineEdit::Password);
    EditSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    empresa = new QComboBox(this);
    empresa->setObjectName(QStringLiteral("empresa"));
    empresa->setEditable(false);
    empresa->setMaxVisibleItems(10);
    empresa->setMinimumWidth(320);
    form->addRow(QStringLiteral("Usuario"), EditLogin);
    form->addRow(QStringLiteral("Senha"), EditSenha);
    form->addRow(QStringLiteral("Empresa"), empresa);
    lay->addLayout(form);
    btConfirmar = platform::dialogs::button(this, QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"));
    btCancelar = platform::dialogs::button(this, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
    // Without auto-default, Enter in a text field does not press Confirmar; enterMovesFocus
    // decides what Enter does.
    btConfirmar->setAutoDefault(false);
    btCancelar->setAutoDefault(false);
    platform::dialogs::addButtonRow(lay, {btConfirmar, btCancelar});
    connect(btConfirmar, &QPushButton::clicked, this, &LoginDialog::ConfirmarClick);
    connect(btCancelar, &QPushButton::clicked, this, &LoginDialog::CancelarClick);
    // Keyboard preview: Enter presses a focused button and moves on from any other control.
    platform::dialogs::enterMovesFocus(this);
}

void LoginDialog::setVisible(bool visible) {
    // The show step runs before the window appears, so that a failure it
    // reports never meets a window half shown.
    if (visible && !shown_) {
        // shown_ limits the fill to the first show, so showing the window again keeps the list and
        // what was typed.
        shown_ = true;
        FormShow();
    }
    QDialog::setVisible(visible);
}

void LoginDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    platform::dialogs::centreOnScreen(this);
    EditLogin->setFocus();
}

// Names are upper-cased as they are listed, which the upper-case comparison in ConfirmarClick
// relies on. On failure the list is emptied and reported through ReportError with this dialog as
// owner.
void LoginDialog::FormShow() {
    empresa->clear();
    const QString sql =
        QStringLiteral("SELECT NOME_FANTASIA FROM EMPRESAS ORDER BY NOME_FANTASIA COLLATE UNICODE");
    try {
        Lookup look;
        OpenQuery(Query1, sql);
        for (; !AtEnd(Query1); NextRow(Query1))
            empresa->addItem(FieldText(Query1, QStringLiteral("NOME_FANTASIA")).toUpper());
    } catch (const platform::db::Error& e) {
        // The list stays empty; only "Cancelar" or a later start helps then.
        empresa->clear();
        ReportError(this, objectName(), sql, e.message());
    }
    if (empresa->count() > 0) empresa->setCurrentIndex(0);
    EditLogin->setFocus();
}

void LoginDialog::refuseCompany() {
    platform::dialogs::information(QStringLiteral("Você deve informar uma empresa valida!!!!"));
    empresa->setCurrentIndex(-1);
    empresa->setFocus();
}

void LoginDialog::ConfirmarClick() {
    // An index of -1, after refuseCompany or with an empty list, reads as no choice.
    const QString chosen = empresa->currentIndex() >= 0 ? empresa->currentText() : QString();
    if (chosen.isEmpty()) {
        refuseCompany();
        return;
    }
    QString codEmpresa, fantasia, razao, telefone;
    bool found = false;
    try {
        // The company whose trade name begins with the chosen one; an exact match first.
        Lookup look;
        // Choosing "ALFA" with "Alfa Doces" (code 1) and "Alfa" (code 2) picks code 2, the exact
        // match. Without an exact match, the first COD_EMPRESA among names starting with the
        // choice wins.
        OpenQuery(
            Query2,
            QStringLiteral("SELECT COD_EMPRESA, NOME_FANTASIA, RAZAO_SOCIAL, TELEFONE1 FROM EMPRESAS "
                           "WHERE UPPER(NOME_FANTASIA) STARTING WITH ? "
                           "ORDER BY CASE WHEN UPPER(NOME_FANTASIA) = ? THEN 0 ELSE 1 END, COD_EMPRESA"),
            {chosen, chosen});
        found = !AtEnd(Query2);
        if (found) {
            codEmpresa = FieldText(Query2, QStringLiteral("COD_EMPRESA"));
            fantasia = FieldText(Query2, QStringLiteral("NOME_FANTASIA"));
            razao = FieldText(Query2, QStringLiteral("RAZAO_SOCIAL"));
            telefone = FieldText(Query2, QStringLiteral("TELEFONE1"));
        }
    } catch (const platform::db::Error& e) {
        // A lost connection is handled there, and any other failure shows the server message.
        // Either way the dialog stays open for another try.
        if (!HandleLostConnection(this, objectName(), e)) platform::dialogs::error(e.message());
        return;
    }
    if (!found) {
        refuseCompany();
        return;
    }
    bool ok = false;
    try {
        ok = access_.checkLogin(EditLogin->text(), EditSenha->text());
    } catch (const platform::db::Error& e) {
        if (!HandleLostConnection(this, objectName(), e)) platform::dialogs::error(e.message());
        return;
    }
    // A refused login is shown and traced, and the fields keep what was typed.
    if (!ok) {
        const QString refused = QStringLiteral("Login inválido!!!!!");
        platform::dialogs::information(refused);
        WriteTrace(refused);
        return;
    }
    const QString login = EditLogin->text();
    // The session is filled before onLogin and LogEvent, because LogEvent takes the company and
    // login of its rows from it.
    SessionUser& user = sessionUser();
    user.login = login;
    user.company = codEmpresa;
    user.companyName = fantasia;
    // The status bar shows who works for which company.
    MainValues& v = mainValues();
    v.setPanel(0, login);
    v.setPanel(2, fantasia.left(40));
    if (onLogin) onLogin();
    const QString company = razao + QStringLiteral("  -  ") + telefone;
    LogEvent(QStringLiteral("Login"), QStringLiteral("AUTENTICANDO"), company);
    WriteTrace(QStringLiteral("Login AUTENTICANDO ") + company);
    LogEvent(QStringLiteral("Login"), QStringLiteral("LOGIN"), QStringLiteral("Entrou no Sistema"));
    WriteTrace(QStringLiteral("Login (") + login + QStringLiteral(") Entrou no Sistema"));
    // versionMarker runs before accept; its failures are silent and do not stop the login.
    versionMarker();
    accept();
}

// Writes the marker only when the TIPO 2 row is missing or its VALOR is empty. A failed lookup
// skips the write. MATCHING (TIPO) keeps a single TIPO 2 row even if the write runs twice.
void LoginDialog::versionMarker() {
    try {
        Lookup look;
        OpenQuery(QProcura, QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 2"));
        if (!AtEnd(QProcura) && !FieldText(QProcura, QStringLiteral("VALOR")).isEmpty()) return;
    } catch (const platform::db::Error&) {
        return;
    }
    // First login on this database: the marker row, in its own transaction.
    DataModule* dm = DataModule::instance();
    const QString sql = QStringLiteral(
        "UPDATE OR INSERT INTO VERSAO_BANCO (TIPO, DESCRICAO, VALOR) VALUES (2, 'CONTADORES', 'ATIVO') "
        "MATCHING (TIPO)");
    try {
        platform::db::TransactionGuard tx(dm->sideTransaction);
        platform::db::Query q(dm->sideTransaction);
        WriteTrace(sql);
        q.setSql(sql);
        q.exec();
        tx.commit();
    } catch (const platform::db::Error&) {
        // Rolled back by the guard; the login goes on without a message.
    }
}

void LoginDialog::CancelarClick() {
    // programEnding is set first so that closeEvent lets this close through. The base reject is
    // called directly because the override refuses it before a login.
    setProperty("programEnding", true);
    QDialog::reject();
    if (onCancel) onCancel();
}

void LoginDialog::reject() {
    // Escape does not leave the login; only a login or "Cancelar" does.
    if (access_.loggedIn()) QDialog::reject();
}

void LoginDialog::closeEvent(QCloseEvent* e) {
    // A close request is ignored until a login has succeeded or Cancelar has set programEnding.
    if (access_.loggedIn() || property("programEnding").toBool())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

}  // namespace core
