/*
 * Edits the rows of the company table: a form of text, masked and date fields, a state list and
 * two pictures, read and written by code. columns_ ties each table column to its widget and a
 * kind, and that one order drives the SELECT in loadCompany, the values of rowValues and the
 * column names of SalvarClick. The field-by-field flow runs through an event filter: watch passes
 * user focus moves to entered and left, which check the fields in order, send the focus back on a
 * refusal, and call takeCode to load a company or begin a new one. SalvarClick inserts or updates
 * the row in one transaction and then stores each picture in a transaction of its own.
 */
#include "framework/CompanyScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/EventLog.h"
#include "core/MainValues.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/CompanyFields.h"
#include "framework/NewCodeDialog.h"
#include "framework/ScreenParts.h"
#include "framework/Search.h"
#include "framework/Session.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/ColorNames.h"

namespace framework {

using namespace core;
namespace dialogs = platform::dialogs;

namespace {

// The table and key column given to NextFreeCode when a new code is drawn; the SQL statements
// below spell the same names out in full.
const QString kTable = QStringLiteral("EMPRESAS");
const QString kKey = QStringLiteral("COD_EMPRESA");

// Hands the focus events of the fields to the screen.
class FieldWatcher : public QObject {
public:
    // Passes every event of each watched object to fn_; the return value decides whether the event
    // is swallowed, and watch always returns false, so the fields still receive all their events.
    FieldWatcher(QObject* parent, std::function<bool(QObject*, QEvent*)> fn)
        : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* e) override { return fn_(watched, e); }

private:
    std::function<bool(QObject*, QEvent*)> fn_;
};

// A text as the table stores it: apostrophes removed, empty as null.
QVariant textValue(const QString& text) {
    // Apostrophes are removed before the empty test, so "O'NEIL" becomes "ONEIL" and a text of
    // apostrophes alone is stored as null like an empty one.
    QString t = text;
    t.remove(QLatin1Char('\''));
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// The display text keeps the mask's slashes and blank characters, e.g. "  /  /    " for an
// untouched date; this is the text handed to IsValidDate and SqlDate.
QString dateText(const QLineEdit* field) {
    return field->displayText();
}

// A date counts as blank when its display holds no digit, so the mask's slashes and spaces alone
// are blank.
bool blankDate(const QLineEdit* field) {
    return digitsOf(field->displayText()).isEmpty();
}

}  // namespace

// One entry of columns_: the table column, how its value is turned into text and back, and its
// widget; the State entry uses combo and leaves edit null, every other entry uses edit.
struct CompanyScreen::Column {
    enum Kind { Text, Digits, Date, State };
    QString name;
    Kind kind = Text;
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
};

// The choices of the state list, built once; a stored state outside this list is shown as
// defaultState() when a company loads.
const QStringList& CompanyScreen::states() {
    static const QStringList s = {
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
        QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
        QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
        QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
        QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
        QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};
    return s;
}

// The watcher is created before buildFields because addEdit installs it on every field; the
// placeholder logo goes in after the frames exist.
CompanyScreen::CompanyScreen(Session& session, QWidget* parent)
    : RecordScreen(session, QStringLiteral("frmCadastroEmpresa"), QStringLiteral("Cadastro da Empresa"),
                   parent) {
    watcher_ = new FieldWatcher(this, [this](QObject* o, QEvent* e) { return watch(o, e); });
    buildFields();
    connect(button(Button::Salvar), &QPushButton::clicked, this, &CompanyScreen::SalvarClick);
    connect(button(Button::Cancelar), &QPushButton::clicked, this, &CompanyScreen::CancelarClick);
    connect(pesquisa_, &QToolButton::clicked, this, &CompanyScreen::PesquisaClick);
    connect(logo_, &PictureFrame::doubleClicked, this, [this] { choosePicture(logo_); });
    connect(assinatura_, &PictureFrame::doubleClicked, this, [this] { choosePicture(assinatura_); });
    logo_->setImage(placeholderLogo());
}

CompanyScreen::~CompanyScreen() {
    // Before the fields go: focus moves while they are destroyed would reach a button already gone.
    disconnect(focusWatch_);
    // Deleting the watcher here, before the base class destroys the fields, stops any event of a
    // dying field from reaching watch.
    delete watcher_;
}

// Every text field gets the watcher, so the user's focus moves on it reach entered and left; a
// maxLength of 0 keeps the toolkit's default length.
QLineEdit* CompanyScreen::addEdit(const char* name, int maxLength) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    e->installEventFilter(watcher_);
    return e;
}

void CompanyScreen::buildFields() {
    auto* upper = new LetterCaseValidator(LetterCaseValidator::Case::Upper, this);
    auto* lower = new LetterCaseValidator(LetterCaseValidator::Case::Lower, this);
    auto* digits = new DigitsValidator(this);
    const QFontMetrics fm = fontMetrics();
    // Width of n wide letters plus 12 pixels for the frame: with an advance of 10 pixels, chars(8)
    // gives 92.
    auto chars = [&fm](int n) { return fm.horizontalAdvance(QLatin1Char('W')) * n + 12; };

    // A null validator leaves the field free, and a width of 0 sets no maximum, so row() later
    // lets that field stretch.
    auto text = [&](const char* name, int maxLength, QValidator* v, int width) {
        QLineEdit* e = addEdit(name, maxLength);
        if (v) e->setValidator(v);
        if (width > 0) e->setMaximumWidth(chars(width));
        return e;
    };
    auto masked = [&](const char* name, const QString& mask, int width) {
        QLineEdit* e = addEdit(name, 0);
        e->setInputMask(mask);
        e->setMaximumWidth(chars(width));
        return e;
    };

    codigo_ = text("codigo", 9, digits, 8);
    razaoSocial_ = text("razao_social", 80, upper, 0);
    paintField(razaoSocial_, FieldColour::List);
    sigla_ = text("sigla", 10, upper, 10);
    nomeFantasia_ = text("nome_fantasia", 60, upper, 0);
    // The "_" after the semicolon is the blank character the mask shows in unfilled places;
    // digitsOf drops it with the punctuation.
    cnpj_ = masked("cnpj", QStringLiteral("00.000.000/0000-00;_"), 16);
    inscrEstadual_ = text("inscr_estadual", 20, upper, 18);
    inscrMunicipal_ = text("inscr_municipal", 20, upper, 18);
    cep_ = masked("cep", QStringLiteral("00000-000;_"), 9);
    endereco_ = text("endereco", 40, upper, 0);
    bairro_ = text("bairro", 40, upper, 0);
    cidade_ = text("cidade", 40, upper, 0);
    uf_ = new QComboBox(this);
    uf_->setObjectName(QStringLiteral("uf"));
    uf_->setEditable(false);
    uf_->addItems(states());
    uf_->setCurrentText(defaultState());
    uf_->installEventFilter(watcher_);
    dddFone1_ = text("ddd_fone1", 2, digits, 3);
    telefone1_ = text("telefone1", 15, nullptr, 14);
    dddFone2_ = text("ddd_fone2", 2, digits, 3);
    telefone2_ = text("telefone2", 15, nullptr, 14);
    email_ = text("email", 40, lower, 0);
    // Date masks use a space as their blank character, which blankDate ignores since it looks only
    // for digits.
    dataCadastro_ = masked("data_cadastro", QStringLiteral("00/00/0000; "), 10);
    dataDesligamento_ = masked("data_desligamento", QStringLiteral("00/00/0000; "), 10);
    const QString cancelHint =
        QStringLiteral("A partir desta data nenhuma operação poderá ser efetuada nesta empresa");
    dataDesligamento_->setToolTip(cancelHint);
    dataDesligamento_->setStatusTip(cancelHint);
    nomeResponsavel_ = text("nome_responsavel", 40, upper, 0);
    cpfResponsavel_ = masked("cpf_responsavel", QStringLiteral("000.000.000-00;_"), 14);
    emailResponsavel_ = text("email_responsavel", 40, lower, 0);
    dddFoneResponsavel_ = text("ddd_fone_responsavel", 2, digits, 3);
    telefoneResponsavel_ = text("telefone_responsavel", 15, nullptr, 14);

    pesquisa_ = new QToolButton(this);
    pesquisa_->setObjectName(QStringLiteral("btPesquisa"));
    pesquisa_->setText(QStringLiteral("..."));
    pesquisa_->setToolTip(QStringLiteral("Pesquisa de Clientes"));
    pesquisa_->setStatusTip(QStringLiteral("Pesquisa de Clientes"));
    // Like the panel it is, the button takes no focus: a click leaves it
    // where it is (the button stands for the field that has it, so that the
    // click never passes the focus on to the window's frame).
    pesquisa_->setFocusPolicy(Qt::ClickFocus);
    pesquisa_->setFocusProxy(codigo_);
    // Held in focusWatch_ so the destructor can cut it before the fields go; a move to the button
    // itself or to a widget outside this screen leaves the proxy where it was.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != pesquisa_ && isAncestorOf(now)) pesquisa_->setFocusProxy(now);
    });

    // The top panel.
    auto* top = new QWidget(body());
    top->setObjectName(QStringLiteral("Panel1"));
    auto* topForm = new QFormLayout(top);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(codigo_);
    codeRow->addWidget(pesquisa_);
    codeRow->addStretch(1);
    topForm->addRow(QStringLiteral("Empresa"), codeRow);
    topForm->addRow(QStringLiteral("Razão Social"), razaoSocial_);
    topForm->addRow(QStringLiteral("Sigla"), sigla_);

    // The first item's label is empty because the form row carries it; a widget with a maximum
    // width gets stretch 0 and keeps its size, the others get stretch 1 and share the spare room,
    // and the last stretch holds fixed fields to the left.
    auto row = [](std::initializer_list<std::pair<const char*, QWidget*>> items) {
        auto* h = new QHBoxLayout;
        bool first = true;
        for (const auto& [label, w] : items) {
            if (!first) h->addWidget(new QLabel(QString::fromUtf8(label)));
            h->addWidget(w, w->maximumWidth() < QWIDGETSIZE_MAX ? 0 : 1);
            first = false;
        }
        h->addStretch(1);
        return h;
    };

    tabs_ = new QTabWidget(body());
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    // With the tab bar out of the focus chain, Tab passes from field to field and never lands on
    // the tabs.
    tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("tabDadosEmpresa"));
    auto* f1 = new QFormLayout(page1);
    f1->addRow(QStringLiteral("Nome Fantasia"), nomeFantasia_);
    f1->addRow(
        QStringLiteral("C N P J"),
        row({{"", cnpj_}, {"Inscrição Estadual", inscrEstadual_}, {"Inscrição Municipal", inscrMunicipal_}}));
    f1->addRow(QStringLiteral("C E P"), row({{"", cep_}, {"Endereço", endereco_}}));
    f1->addRow(QStringLiteral("Bairro"), row({{"", bairro_}, {"Cidade", cidade_}, {"U F", uf_}}));
    f1->addRow(
        QStringLiteral("DDD"),
        row({{"", dddFone1_}, {"Telefone", telefone1_}, {"DDD", dddFone2_}, {"Telefone", telefone2_}}));
    f1->addRow(QStringLiteral("E-Mail"), email_);
    f1->addRow(QStringLiteral("Data de Cadastro"),
               row({{"", dataCadastro_}, {"Data de Cancelamento", dataDesligamento_}}));
    tabs_->addTab(page1, QStringLiteral("Dados da Empresa"));

    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("tabDadosComplementares"));
    auto* v2 = new QVBoxLayout(page2);
    auto* board = new QGroupBox(QStringLiteral("   Diretoria   "), page2);
    board->setObjectName(QStringLiteral("Diretoria"));
    auto* f2 = new QFormLayout(board);
    f2->addRow(QStringLiteral("Diretor"), nomeResponsavel_);
    f2->addRow(QStringLiteral("C P F"), cpfResponsavel_);
    f2->addRow(QStringLiteral("E-Mail"), emailResponsavel_);
    f2->addRow(QStringLiteral("DDD"), row({{"", dddFoneResponsavel_}, {"Telefone", telefoneResponsavel_}}));
    v2->addWidget(board);
    auto* pictures = new QHBoxLayout;
    auto framed = [&](const QString& caption, const QString& name) {
        auto* g = new QGroupBox(caption, page2);
        auto* l = new QVBoxLayout(g);
        auto* frame = new PictureFrame(name, g);
        frame->setToolTip(QStringLiteral("Duplo clique para escolher a imagem (BMP)"));
        l->addWidget(frame);
        pictures->addWidget(g);
        return frame;
    };
    logo_ = framed(QStringLiteral("SEU LOGOTIPO"), QStringLiteral("logo_empresa"));
    assinatura_ = framed(QStringLiteral("SUA  ASSINATURA"), QStringLiteral("assinatura"));
    v2->addLayout(pictures, 1);
    tabs_->addTab(page2, QStringLiteral("Dados Complementares"));

    auto* layout = new QVBoxLayout(body());
    layout->addWidget(top);
    layout->addWidget(tabs_, 1);
    setTabOrder();

    // This order is the order of the SELECT list in loadCompany, of the values from rowValues and
    // of the names in SalvarClick, which are matched by index; adding a column here adds it to all
    // three. The code field is not listed, so clearFields and rowValues never touch it.
    columns_ = {
        {QStringLiteral("RAZAO_SOCIAL"), Column::Text, razaoSocial_},
        {QStringLiteral("NOME_FANTASIA"), Column::Text, nomeFantasia_},
        {QStringLiteral("SIGLA"), Column::Text, sigla_},
        {QStringLiteral("CNPJ"), Column::Digits, cnpj_},
        {QStringLiteral("CEP"), Column::Digits, cep_},
        {QStringLiteral("ENDERECO"), Column::Text, endereco_},
        {QStringLiteral("CIDADE"), Column::Text, cidade_},
        {QStringLiteral("BAIRRO"), Column::Text, bairro_},
        {QStringLiteral("UF"), Column::State, nullptr, uf_},
        {QStringLiteral("INSCR_ESTADUAL"), Column::Text, inscrEstadual_},
        {QStringLiteral("INSCR_MUNICIPAL"), Column::Text, inscrMunicipal_},
        {QStringLiteral("DDD_FONE1"), Column::Text, dddFone1_},
        {QStringLiteral("TELEFONE1"), Column::Text, telefone1_},
        {QStringLiteral("DDD_FONE2"), Column::Text, dddFone2_},
        {QStringLiteral("TELEFONE2"), Column::Text, telefone2_},
        {QStringLiteral("EMAIL"), Column::Text, email_},
        {QStringLiteral("NOME_RESPONSAVEL"), Column::Text, nomeResponsavel_},
        {QStringLiteral("CPF_RESPONSAVEL"), Column::Digits, cpfResponsavel_},
        {QStringLiteral("DDD_FONE_RESPONSAVEL"), Column::Text, dddFoneResponsavel_},
        {QStringLiteral("TELEFONE_RESPONSAVEL"), Column::Text, telefoneResponsavel_},
        {QStringLiteral("EMAIL_RESPONSAVEL"), Column::Text, emailResponsavel_},
        {QStringLiteral("DATA_CADASTRO"), Column::Date, dataCadastro_},
        {QStringLiteral("DATA_DESLIGAMENTO"), Column::Date, dataDesligamento_},
    };
}

void CompanyScreen::setTabOrder() {
    const QList<QWidget*> order = {codigo_,
                                   razaoSocial_,
                                   sigla_,
                                   nomeFantasia_,
                                   cnpj_,
                                   inscrEstadual_,
                                   inscrMunicipal_,
                                   cep_,
                                   endereco_,
                                   bairro_,
                                   cidade_,
                                   uf_,
                                   dddFone1_,
                                   telefone1_,
                                   dddFone2_,
                                   telefone2_,
                                   email_,
                                   dataCadastro_,
                                   dataDesligamento_,
                                   nomeResponsavel_,
                                   cpfResponsavel_,
                                   emailResponsavel_,
                                   dddFoneResponsavel_,
                                   telefoneResponsavel_};
    // Chains each widget to the next, so Tab from the last field of the first tab carries on to
    // the director's name on the second.
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void CompanyScreen::showStep() {
    RecordScreen::showStep();
    // Both settings count as "S" unless the installation says otherwise.
    generatedCodes_ = ReadParameter(QStringLiteral("GER_EMPRESA")).trimmed().toUpper() != QLatin1String("N");
    proposeTradeName_ =
        ReadParameter(QStringLiteral("GER_EMPRESA_FANTASIA")).trimmed().toUpper() != QLatin1String("N");
    tabs_->setCurrentIndex(0);
    codigo_->setFocus();
}

// ------------------------------------------------------------------ moving through the fields

bool CompanyScreen::watch(QObject* watched, QEvent* e) {
    // Only widgets take part; an event of any other watched object passes on untouched.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (e->type() == QEvent::FocusIn && isUserFocusMove(e)) {
        // entered_ remembers the field the user came into, so that only the matching focus-out
        // runs that field's exit step.
        entered_ = w;
        entered(w);
    } else if (e->type() == QEvent::FocusOut && isUserFocusMove(e)) {
        // Only a field that was entered is left (focus passing through while
        // another move redirects it does not count), and only by the user:
        // where the screen itself moves the focus (Cancel, a refusal, a
        // redirection) the field's exit step would work against it.
        if (entered_ != w) return false;
        entered_ = nullptr;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        // OtherFocusReason marks the screen's own moves (moveTo, refusals, the jump to the second
        // tab), so these clear entered_ but run no exit step.
        if (reason != Qt::OtherFocusReason) left(w, reason);
    }
    return false;
}

void CompanyScreen::moveTo(QWidget* target) {
    // When a click left the focus on a button, the button's action decides where to go next, and
    // the screen does not pull the focus away.
    if (qobject_cast<QAbstractButton*>(QApplication::focusWidget())) return;
    target->setFocus(Qt::OtherFocusReason);
}

// Runs the step of the field just entered; each check guards a field before it, so a user who
// skips ahead is sent back to the first field that fails.
void CompanyScreen::entered(QWidget* w) {
    if (w == codigo_) {
        tabs_->setCurrentIndex(0);
        button(Button::Salvar)->setEnabled(false);
        button(Button::Cancelar)->setEnabled(false);
        button(Button::Excluir)->setEnabled(false);
        button(Button::Voltar)->setEnabled(true);
    } else if (w == razaoSocial_) {
        takeCode();
    } else if (w == nomeFantasia_) {
        if (razaoSocial_->text().trimmed().isEmpty()) {
            dialogs::error(QStringLiteral("Razão Social não pode ficar em branco !!!"));
            razaoSocial_->setFocus();
        } else if (nomeFantasia_->text().trimmed().isEmpty() && proposeTradeName_) {
            // Proposes the legal name cut to the trade name's 60 characters and skips the field,
            // moving straight on to the CNPJ.
            nomeFantasia_->setText(razaoSocial_->text().left(nomeFantasia_->maxLength()));
            cnpj_->setFocus();
        }
    } else if (w == cnpj_) {
        if (nomeFantasia_->text().trimmed().isEmpty()) {
            dialogs::error(QStringLiteral("Nome Fantasia não pode ficar em branco !!!"));
            nomeFantasia_->setFocus();
        }
    } else if (w == inscrEstadual_) {
        // The CNPJ is checked on entering the next field: a half-typed "12.345.678/0001-__" gives
        // 12 digits and is refused with the 14-digit message.
        const QString d = digitsOf(cnpj_->text());
        QString refusal;
        if (d.isEmpty())
            refusal = QStringLiteral("Digitação do CNPJ obrigatória");
        else if (d.size() != 14)
            refusal = QStringLiteral("Digite 14 dígitos para CNPJ");
        else if (!IsValidCnpj(d))
            refusal = QStringLiteral("C N P J   Inválido !");
        if (!refusal.isEmpty()) {
            dialogs::error(refusal);
            cnpj_->setFocus();
        }
    } else if (w == emailResponsavel_) {
        const QString d = digitsOf(cpfResponsavel_->text());
        QString refusal;
        // Unlike the CNPJ, an empty CPF is refused with the 11-digit message, since an empty text
        // has 0 digits.
        if (d.size() != 11)
            refusal = QStringLiteral("Digite 11 dígitos para CPF !!!");
        else if (!IsValidCpf(d))
            refusal = QStringLiteral("C P F   Inválido !");
        if (!refusal.isEmpty()) {
            dialogs::error(refusal);
            cpfResponsavel_->setFocus();
        }
    } else if (w == dataCadastro_) {
        // A blank registration date is filled with today's date in the mask's dd/MM/yyyy form when
        // the field is entered.
        if (blankDate(dataCadastro_))
            dataCadastro_->setText(now().date().toString(QStringLiteral("dd/MM/yyyy")));
    }
}

void CompanyScreen::takeCode() {
    // A loaded company is not read again: that would drop what was typed since.
    if (!codigo_->isEnabled()) return;
    // An empty code begins a new company. A typed code is loaded; when codes are typed by hand and
    // no company holds it, it becomes the new company's code. With generated codes loadCompany has
    // already warned and cleared the field.
    if (codigo_->text().trimmed().isEmpty())
        beginNewCompany();
    else if (!loadCompany() && !generatedCodes_ && !codigo_->text().trimmed().isEmpty())
        beginNewCompany();  // a typed code that no company has yet
}

void CompanyScreen::beginNewCompany() {
    // The company can be saved from here on: the checks of the fields it
    // needs run again at the save.
    newCompany_ = true;
    // Save and Cancel become usable at once, before the remaining fields are filled.
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(true);
    // A registration date already typed is kept; only a blank one gets today's date.
    if (blankDate(dataCadastro_)) dataCadastro_->setText(now().date().toString(QStringLiteral("dd/MM/yyyy")));
}

void CompanyScreen::left(QWidget* w, Qt::FocusReason reason) {
    // Going on to the next field (Tab or Enter), not clicking elsewhere or going back.
    const bool onward = reason == Qt::TabFocusReason;
    // Leaving the code with Tab goes to the legal name, whose entry step then takes the code;
    // leaving it by clicking a field takes the code directly.
    if (w == codigo_) {
        // On to the legal name, which takes the code; a click on another
        // field takes the code there (a click on a button acts alone).
        if (onward)
            moveTo(razaoSocial_);
        else if (!qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
            takeCode();
    } else if (w == razaoSocial_) {
        // Once the legal name has been passed, Cancel stays usable even for a company not yet
        // begun.
        button(Button::Cancelar)->setEnabled(true);
    } else if (w == sigla_) {
        if (onward) moveTo(nomeFantasia_);
    } else if (w == dataCadastro_) {
        // A valid or blank registration date enables Save and Cancel; an invalid one has been
        // cleared and keeps the focus.
        if (checkDate(dataCadastro_)) {
            button(Button::Salvar)->setEnabled(true);
            button(Button::Cancelar)->setEnabled(true);
        }
    } else if (w == dataDesligamento_) {
        // Tab or Enter go on to the second tab, even where the next control
        // they found is a button of the bar (the fields between are hidden).
        if (checkDate(dataDesligamento_) && onward) {
            tabs_->setCurrentIndex(1);
            nomeResponsavel_->setFocus(Qt::OtherFocusReason);
        }
    } else if (w == telefoneResponsavel_) {
        // Leaving the last field saves, as "Salvar" would: only where the
        // button could be clicked, and not when the user went to a button.
        QPushButton* save = button(Button::Salvar);
        // saving_ stops a save from starting again while SalvarClick itself moves the focus out of
        // this field.
        if (!saving_ && save->isVisibleTo(this) && save->isEnabled() &&
            !qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
            save->click();
    }
}

// A blank or valid date passes; an invalid one is refused, cleared and keeps the focus.
bool CompanyScreen::checkDate(QLineEdit* field) {
    if (blankDate(field) || IsValidDate(dateText(field))) return true;
    dialogs::error(QStringLiteral("Data Inválida !"));
    // The field is cleared, so a second check of the same field passes as blank.
    field->clear();
    field->setFocus();
    return false;
}

// ------------------------------------------------------------------ loading

bool CompanyScreen::loadCompany() {
    // An empty code reads nothing and reports not found, which takeCode treats as a new company.
    const QString code = codigo_->text().trimmed();
    if (code.isEmpty()) return false;
    QStringList texts;
    QByteArray logo, signature;
    bool found = false;
    // Every value is read into locals first and the fields are filled only after the query
    // succeeded, so a failed read leaves the screen as it was.
    try {
        Lookup look;
        QStringList names;
        for (const Column& c : columns_) names << c.name;
        OpenQuery(Query1,
                  QStringLiteral("SELECT %1, LOGO_EMPRESA, ASSINATURA FROM EMPRESAS WHERE COD_EMPRESA = ?")
                      .arg(names.join(QStringLiteral(", "))),
                  {code.toLongLong()});
        found = !AtEnd(Query1);
        if (found) {
            for (const Column& c : columns_) {
                // Dates become dd/MM/yyyy text to fit the date mask; a null or invalid date
                // becomes an empty text, which the field shows as blank.
                if (c.kind == Column::Date) {
                    const QDate d = FieldValue(Query1, c.name).toDate();
                    texts << (d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
                } else {
                    texts << FieldText(Query1, c.name);
                }
            }
            logo = FieldValue(Query1, QStringLiteral("LOGO_EMPRESA")).toByteArray();
            signature = FieldValue(Query1, QStringLiteral("ASSINATURA")).toByteArray();
        }
    } catch (const platform::db::Error& e) {
        if (HandleLostConnection(this, objectName(), e)) return false;
        dialogs::error(e.message() + QLatin1Char('\n') +
                       QStringLiteral("Erro ao tentar ler a tabela de empresas"));
        return false;
    }
    // With codes typed by hand an unknown code is not an error: returning false lets takeCode
    // begin a new company under it.
    if (!found && !generatedCodes_) {
        // Codes are typed: a code no company has yet is the new company's.
        return false;
    }
    if (!found) {
        // With generated codes an unknown code is refused: the field is cleared and takes the
        // focus again so another code can be typed.
        dialogs::warning(QStringLiteral("Nenhum registro encontrado para este Código Empresa !!!"));
        codigo_->setEnabled(true);
        codigo_->clear();
        codigo_->setFocus();
        return false;
    }
    // texts is indexed like columns_; a stored state of " sp" is shown as "SP", and one outside
    // the list, such as "XX", shows defaultState().
    for (int i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        if (c.kind == Column::State) {
            const QString uf = texts[i].trimmed().toUpper();
            uf_->setCurrentText(states().contains(uf) ? uf : defaultState());
        } else {
            c.edit->setText(texts[i]);
        }
    }
    logo_->setBitmapData(logo);
    assinatura_->setBitmapData(signature);
    newCompany_ = false;
    // A disabled code field marks a loaded company: takeCode then reads nothing again, and
    // SalvarClick finds the row by this code.
    codigo_->setEnabled(false);
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(true);
    button(Button::Voltar)->setEnabled(true);
    button(Button::Excluir)->setEnabled(false);
    return true;
}

// ------------------------------------------------------------------ saving

bool CompanyScreen::companyExists(const QString& code) {
    Lookup look;
    // The same key read as loadCompany, kept separate so the save checks the table at the moment
    // of saving.
    OpenQuery(QProcura, QStringLiteral("SELECT COD_EMPRESA FROM EMPRESAS WHERE COD_EMPRESA = ?"),
              {code.toLongLong()});
    return !AtEnd(QProcura);
}

QVariantList CompanyScreen::rowValues() const {
    // One value per columns_ entry in order, then the user's login and the current time for
    // USUARIO and DATA_ALTERACAO: 25 values for the 23 columns. Digits columns store the digits
    // alone, so a masked CNPJ is stored as its 14 digits.
    QVariantList v;
    for (const Column& c : columns_) {
        switch (c.kind) {
            case Column::Text:
                v << textValue(c.edit->text());
                break;
            case Column::Digits:
                v << textValue(digitsOf(c.edit->text()));
                break;
            case Column::Date:
                v << SqlDate(blankDate(c.edit) ? QString() : dateText(c.edit));
                break;
            case Column::State:
                v << textValue(uf_->currentText());
                break;
        }
    }
    v << textValue(session().user().login) << now();
    return v;
}

void CompanyScreen::SalvarClick() {
    if (saving_) return;
    saving_ = true;
    // Resets saving_ on every return below, including the early ones after a refusal or a database
    // error.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{saving_};

    const QString typed = codigo_->text().trimmed();
    QString code = typed;
    bool existing = false;
    try {
        // The row's existence decides between UPDATE and INSERT; a failure here stops the save
        // before any field is changed.
        if (!code.isEmpty()) existing = companyExists(code);
    } catch (const platform::db::Error& e) {
        saveFailed(e);
        return;
    }
    // A new company can be saved before the user passed every field: what the
    // fields check on the way is checked here too.
    if (newCompany_ && !existing && !requiredFieldsHold()) return;
    // With generated codes a typed code that no company holds is dropped, and a new code is drawn
    // inside the transaction.
    if (!code.isEmpty() && !existing && generatedCodes_) {
        dialogs::warning(
            QStringLiteral("O sistema está configurado para Gerar o Código da Empresa !\n\n"
                           "              O código informado será desprezado !"));
        codigo_->clear();
        code.clear();
    }
    // With codes typed by hand, a save needs a code; the focus goes back to the code field to get
    // one.
    if (code.isEmpty() && !generatedCodes_) {
        dialogs::warning(QStringLiteral("Você deve informar o Código da Empresa !"));
        codigo_->setEnabled(true);
        codigo_->setFocus();
        return;
    }
    // A date typed but never left is checked here (F2 saves without leaving the field).
    for (QLineEdit* d : {dataCadastro_, dataDesligamento_}) {
        if (!checkDate(d)) return;
    }

    QStringList names;
    for (const Column& c : columns_) names << c.name;
    names << QStringLiteral("USUARIO") << QStringLiteral("DATA_ALTERACAO");
    const QString codeBefore = codigo_->text();
    try {
        WorkTransaction tx;
        if (code.isEmpty()) {
            // The code is drawn inside the transaction and shown in the field, so codeBefore
            // restores the field if the insert fails.
            code = NextFreeCode(QStringLiteral("S_EMPRESAS"), kTable, kKey);
            codigo_->setText(code);
        }
        QVariantList params = rowValues();
        if (existing) {
            QStringList sets;
            for (const QString& n : names) sets << n + QStringLiteral(" = ?");
            // The code goes last for the WHERE clause, after the 25 SET values: 26 parameters in
            // all.
            params << code.toLongLong();
            ExecStatement(QStringLiteral("UPDATE EMPRESAS SET %1 WHERE COD_EMPRESA = ?")
                              .arg(sets.join(QStringLiteral(", "))),
                          params);
        } else {
            // The code goes first to match COD_EMPRESA; the placeholders are "?" plus ", ?" 25
            // times, 26 for 26 values.
            params.prepend(code.toLongLong());
            ExecStatement(
                QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, %1) VALUES (?%2)")
                    .arg(names.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(names.size())),
                params);
        }
        tx.commit();
    } catch (const platform::db::Error& e) {
        // The screen stays as the user left it: a code drawn for the failed insert goes again.
        codigo_->setText(codeBefore);
        saveFailed(e);
        return;
    }
    // Only a new company shows its code, whether typed or drawn.
    if (!existing) NewCodeDialog::showCode(code, this);
    // The pictures are written after the row is committed, each in a transaction of its own, so a
    // failed picture never undoes the row itself.
    if (!storePicture(code, QStringLiteral("LOGO_EMPRESA"), logo_) ||
        !storePicture(code, QStringLiteral("ASSINATURA"), assinatura_)) {
        // The company is stored: the screen holds it as loaded, so that the next save updates it.
        codigo_->setText(code);
        codigo_->setEnabled(false);
        return;
    }
    // A save that stored everything clears the screen for the next company.
    CancelarClick();
}

// Repeats the checks of the legal name, trade name and CNPJ that entering the fields in turn would
// have run, taking the user to the first field that fails; like entering the trade name, it
// proposes the legal name when allowed.
bool CompanyScreen::requiredFieldsHold() {
    const auto refuse = [this](const QString& text, QWidget* field) {
        dialogs::error(text);
        tabs_->setCurrentIndex(0);
        field->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (razaoSocial_->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Razão Social não pode ficar em branco !!!"), razaoSocial_);
    if (nomeFantasia_->text().trimmed().isEmpty() && proposeTradeName_)
        nomeFantasia_->setText(razaoSocial_->text().left(nomeFantasia_->maxLength()));
    if (nomeFantasia_->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Nome Fantasia não pode ficar em branco !!!"), nomeFantasia_);
    const QString d = digitsOf(cnpj_->text());
    if (d.isEmpty()) return refuse(QStringLiteral("Digitação do CNPJ obrigatória"), cnpj_);
    if (d.size() != 14) return refuse(QStringLiteral("Digite 14 dígitos para CNPJ"), cnpj_);
    if (!IsValidCnpj(d)) return refuse(QStringLiteral("C N P J   Inválido !"), cnpj_);
    return true;
}

void CompanyScreen::saveFailed(const platform::db::Error& e) {
    // The failed statement is read first, so both the log entry and the error report name it.
    const QString statement = LastStatement();
    LogEvent(QStringLiteral("Cadastro Empresas"), QStringLiteral("ERRO AO SALVAR"),
             e.message() + QStringLiteral(" -  ") + statement);
    ReportError(this, objectName(), statement, e.message());
    tabs_->setCurrentIndex(0);
    nomeFantasia_->setFocus();
}

bool CompanyScreen::storePicture(const QString& code, const QString& column, const PictureFrame* frame) {
    try {
        WorkTransaction tx;
        ExecStatement(QStringLiteral("UPDATE EMPRESAS SET %1 = ? WHERE COD_EMPRESA = ?").arg(column),
                      {frame->bitmapValue(), code.toLongLong()});
        tx.commit();
        return true;
    } catch (const platform::db::Error& e) {
        // A lost connection is handled there and shows nothing more; any other error is traced and
        // reported.
        if (!HandleLostConnection(this, objectName(), e)) {
            WriteTrace(e.message());
            dialogs::error(QStringLiteral("Registro não pode ser processado."));
        }
        tabs_->setCurrentIndex(0);
        nomeFantasia_->setFocus();
        return false;
    }
}

// ------------------------------------------------------------------ cancel, search, pictures

void CompanyScreen::clearFields() {
    // Only fields with an edit are cleared; the state list is reset to the default separately, and
    // the code field is left to the caller.
    for (const Column& c : columns_)
        if (c.edit) c.edit->clear();
    uf_->setCurrentText(defaultState());
    logo_->clearImage();
    assinatura_->clearImage();
}

// Resets the screen to wait for a code: no company in progress, the code open for typing, and only
// Voltar enabled.
void CompanyScreen::CancelarClick() {
    newCompany_ = false;
    codigo_->setEnabled(true);
    codigo_->clear();
    clearFields();
    button(Button::Salvar)->setEnabled(false);
    button(Button::Cancelar)->setEnabled(false);
    button(Button::Excluir)->setEnabled(false);
    button(Button::Voltar)->setEnabled(true);
    codigo_->setFocus();
}

void CompanyScreen::PesquisaClick() {
    const QString before = codigo_->text();
    const std::optional<QString> chosen = RunCompanySearch(session(), this);
    // A cancelled search or an empty choice puts the earlier code back, so the screen keeps what
    // it showed.
    if (!chosen || chosen->trimmed().isEmpty()) {
        codigo_->setText(before);
        codigo_->setFocus();
        return;
    }
    // The chosen company is loaded whatever the screen showed before.
    codigo_->setEnabled(true);
    codigo_->setText(chosen->trimmed());
    if (loadCompany()) razaoSocial_->setFocus();
}

void CompanyScreen::choosePicture(PictureFrame* frame) {
    const QString path = dialogs::openFileName(this, QStringLiteral("Abrir"), QString(),
                                               QStringLiteral("Arquivos de Imagens BMP|*.bmp"));
    if (path.isEmpty()) return;
    QImage image;
    // Only a path ending in .bmp is loaded; any other file, or a bitmap that will not read, leaves
    // the image null and is refused.
    if (path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) image.load(path);
    if (image.isNull()) {
        dialogs::error(
            QStringLiteral("                Arquivo Inválido !!!\n\n"
                           "Por favor informe o arquivo com extensão .BMP"));
        // A refused file also empties the frame, so the next save stores a null picture.
        frame->clearImage();
        return;
    }
    frame->setImage(image);
}

}  // namespace framework
