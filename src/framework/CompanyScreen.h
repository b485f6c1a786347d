#pragma once
// The company record (component frmCadastroEmpresa, "Cadastro da Empresa"):
// the rows of EMPRESAS, one company at a time, on the base record screen.
//
// The code is generated from S_EMPRESAS or typed, as GER_EMPRESA says; the
// trade name is proposed from the legal name when GER_EMPRESA_FANTASIA says
// so (both "S" unless set). The checks run as the user moves through the
// fields: each refusal is a box and the focus goes back to the field named.
// Save inserts or updates the row in one transaction, shows a new code in the
// "Novo Código" window, then stores the logo and the signature each in a
// transaction of its own and clears the screen. Companies are not deleted.

#include <QList>

#include "framework/RecordScreen.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace platform::db {
class Error;
}

namespace framework {

class PictureFrame;

class CompanyScreen : public RecordScreen {
    Q_OBJECT
public:
    explicit CompanyScreen(Session& session, QWidget* parent = nullptr);
    ~CompanyScreen() override;

    // The settings as the show step read them.
    bool generatedCodes() const { return generatedCodes_; }
    bool proposesTradeName() const { return proposeTradeName_; }

    void showStep() override;

    void SalvarClick();
    void CancelarClick();
    void PesquisaClick();

    // The 27 states of the "U F" list, and the one taken when none is given.
    static const QStringList& states();
    static QString defaultState() { return QStringLiteral("RS"); }

private:
    struct Column;

    void buildFields();
    QLineEdit* addEdit(const char* name, int maxLength);
    void setTabOrder();

    bool watch(QObject* watched, QEvent* e);
    void entered(QWidget* w);
    void left(QWidget* w, Qt::FocusReason reason);
    // The code field was left: the company of a typed code loads, an empty
    // code (or a typed one no company has, where codes are typed) begins a new one.
    void takeCode();
    // A new company is being entered: it can be saved from now on.
    void beginNewCompany();
    // The fields a company needs, checked at the save as on the way through them.
    bool requiredFieldsHold();
    // Moves the focus, unless the user took it to a button (a click acts as clicked).
    void moveTo(QWidget* target);

    bool checkDate(QLineEdit* field);
    bool loadCompany();
    bool companyExists(const QString& code);
    QVariantList rowValues() const;
    void saveFailed(const platform::db::Error& e);
    bool storePicture(const QString& code, const QString& column, const PictureFrame* frame);
    void choosePicture(PictureFrame* frame);
    void clearFields();

    bool generatedCodes_ = true;
    bool proposeTradeName_ = true;
    bool saving_ = false;
    bool newCompany_ = false;  // a company begun on the screen, not loaded
    QWidget* entered_ = nullptr;

    QList<Column> columns_;
    QLineEdit* codigo_ = nullptr;
    QToolButton* pesquisa_ = nullptr;
    QLineEdit* razaoSocial_ = nullptr;
    QLineEdit* sigla_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* nomeFantasia_ = nullptr;
    QLineEdit* cnpj_ = nullptr;
    QLineEdit* inscrEstadual_ = nullptr;
    QLineEdit* inscrMunicipal_ = nullptr;
    QLineEdit* cep_ = nullptr;
    QLineEdit* endereco_ = nullptr;
    QLineEdit* bairro_ = nullptr;
    QLineEdit* cidade_ = nullptr;
    QComboBox* uf_ = nullptr;
    QLineEdit* dddFone1_ = nullptr;
    QLineEdit* telefone1_ = nullptr;
    QLineEdit* dddFone2_ = nullptr;
    QLineEdit* telefone2_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* dataCadastro_ = nullptr;
    QLineEdit* dataDesligamento_ = nullptr;
    QLineEdit* nomeResponsavel_ = nullptr;
    QLineEdit* cpfResponsavel_ = nullptr;
    QLineEdit* emailResponsavel_ = nullptr;
    QLineEdit* dddFoneResponsavel_ = nullptr;
    QLineEdit* telefoneResponsavel_ = nullptr;
    PictureFrame* logo_ = nullptr;
    PictureFrame* assinatura_ = nullptr;
    QObject* watcher_ = nullptr;
    QMetaObject::Connection focusWatch_;
};

}  // namespace framework
