#include "TLOG0001.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DataAccess.h"
#include "EventLog.h"
#include "MainValues.h"
#include "TfrmLogErro.h"
#include "TraceLog.h"
#include "access/AccessControl.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Widgets.h"
#include "text/ColorNames.h"

namespace core {

TLOG0001::TLOG0001(userctl::AccessControl& access, QWidget* parent) : QDialog(parent), access_(access) {
    setObjectName(QStringLiteral("LOG0001"));
    dlg::frameWindow(this, 4, colors::fromValue(dlg::kDarkTeal), Qt::white);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(
        dlg::titleBand(this, QStringLiteral("IDENTIFICAÇÃO DO USUÁRIO"), colors::fromValue(dlg::kOrange)));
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
    btConfirmar = dlg::button(this, QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"));
    btCancelar = dlg::button(this, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
    btConfirmar->setAutoDefault(false);
    btCancelar->setAutoDefault(false);
    dlg::addButtonRow(lay, {btConfirmar, btCancelar});
    connect(btConfirmar, &QPushButton::clicked, this, &TLOG0001::ConfirmarClick);
    connect(btCancelar, &QPushButton::clicked, this, &TLOG0001::CancelarClick);
    // Keyboard preview: Enter presses a focused button and moves on from any other control.
    dlg::enterMovesFocus(this);
}

void TLOG0001::setVisible(bool visible) {
    // The show step runs before the window appears, so that a failure it
    // reports never meets a window half shown.
    if (visible && !shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::setVisible(visible);
}

void TLOG0001::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dlg::centreOnScreen(this);
    EditLogin->setFocus();
}

void TLOG0001::FormShow() {
    empresa->clear();
    const QString sql = QStringLiteral("SELECT NOME_FANTASIA FROM EMPRESAS ORDER BY NOME_FANTASIA");
    try {
        Lookup look;
        OpenQuery(Query1, sql);
        for (; !AtEnd(Query1); NextRow(Query1))
            empresa->addItem(FieldText(Query1, QStringLiteral("NOME_FANTASIA")).toUpper());
    } catch (const fbdb::Error& e) {
        // The list stays empty; only "Cancelar" or a later start helps then.
        empresa->clear();
        ReportError(this, objectName(), sql, e.message());
    }
    if (empresa->count() > 0) empresa->setCurrentIndex(0);
    EditLogin->setFocus();
}

void TLOG0001::refuseCompany() {
    dlg::information(QStringLiteral("Você deve informar uma empresa valida!!!!"));
    empresa->setCurrentIndex(-1);
    empresa->setFocus();
}

void TLOG0001::ConfirmarClick() {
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
    } catch (const fbdb::Error& e) {
        dlg::error(e.message());
        return;
    }
    if (!found) {
        refuseCompany();
        return;
    }
    bool ok = false;
    try {
        ok = access_.checkLogin(EditLogin->text(), EditSenha->text());
    } catch (const fbdb::Error& e) {
        dlg::error(e.message());
        return;
    }
    if (!ok) {
        const QString refused = QStringLiteral("Login inválido!!!!!");
        dlg::information(refused);
        WriteTrace(refused);
        return;
    }
    MainValues& v = mainValues();
    const QString login = EditLogin->text();
    v.setPanel(0, login);
    v.cod_empresa = codEmpresa;
    v.setPanel(2, fantasia.left(40));
    if (onLogin) onLogin();
    const QString company = razao + QStringLiteral("  -  ") + telefone;
    LogEvent(QStringLiteral("Login"), QStringLiteral("AUTENTICANDO"), company);
    WriteTrace(QStringLiteral("Login AUTENTICANDO ") + company);
    LogEvent(QStringLiteral("Login"), QStringLiteral("LOGIN"), QStringLiteral("Entrou no Sistema"));
    WriteTrace(QStringLiteral("Login (") + login + QStringLiteral(") Entrou no Sistema"));
    versionMarker();
    accept();
}

void TLOG0001::versionMarker() {
    try {
        Lookup look;
        OpenQuery(QProcura, QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 2"));
        if (!AtEnd(QProcura) && !FieldText(QProcura, QStringLiteral("VALOR")).isEmpty()) return;
    } catch (const fbdb::Error&) {
        return;
    }
    // First login on this database: the marker row, in its own transaction.
    TDM* dm = TDM::instance();
    const QString sql = QStringLiteral(
        "UPDATE OR INSERT INTO VERSAO_BANCO (TIPO, DESCRICAO, VALOR) VALUES (2, 'CONTADORES', 'ATIVO') "
        "MATCHING (TIPO)");
    try {
        fbdb::TransactionGuard tx(dm->IBTransaction2);
        fbdb::Query q(dm->IBTransaction2);
        WriteTrace(sql);
        q.setSql(sql);
        q.exec();
        tx.commit();
    } catch (const fbdb::Error&) {
        // Rolled back by the guard; the login goes on without a message.
    }
}

void TLOG0001::CancelarClick() {
    setProperty("programEnding", true);
    QDialog::reject();
    if (onCancel) onCancel();
}

void TLOG0001::reject() {
    // Escape does not leave the login; only a login or "Cancelar" does.
    if (access_.loggedIn()) QDialog::reject();
}

void TLOG0001::closeEvent(QCloseEvent* e) {
    if (access_.loggedIn() || property("programEnding").toBool())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

}  // namespace core
