/*
 * Builds the settings screen: three tabs whose check boxes and edit boxes are each registered
 * under a TAB_PARAMETROS key, together with a kind that says how the key's value maps to the
 * control. showStep reads every key in showOrder and fills its control by kind. SalvarClick turns
 * each control back into a stored value through formValue and writes the keys one by one in
 * saveOrder through storeKey, then closes the screen. The background-colour field keeps its chosen
 * name in colorName_. A pick also goes straight into the session's tela_color, before any save.
 */
#include "framework/ParametersScreen.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/EventLog.h"
#include "core/MainValues.h"
#include "core/TextUtils.h"
#include "framework/ParameterStore.h"
#include "framework/Session.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

// The form works with this name; kButtonFaceStored is the upper-case form read from and written to
// the table, and showStep and formValue translate between the two.
const QString kButtonFace = QStringLiteral("clBtnFace");
const QString kButtonFaceStored = QStringLiteral("CLBTNFACE");
// The first tab's check boxes are captioned after three blanks.
const QString kIndent = QStringLiteral("   ");

// The colour field: its double click opens the colour dialog.
class ColorField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // When set, a double click is consumed and calls this instead of the line edit's own
    // double-click handling.
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (onDoubleClick) {
            e->accept();
            onDoubleClick();
        } else {
            QLineEdit::mouseDoubleClickEvent(e);
        }
    }
};

// Each control's object name is its key in lower case, e.g. "GER_CAMINHO_ARQUIVO" gives
// "ger_caminho_arquivo", and withBrowse appends "_procurar" to it for the button.
QString controlName(const QString& key) {
    return key.toLower();
}

// The folder a file chooser starts in: the one of the file named, if any.
QString startFolder(const QString& file) {
    // Quotes and blanks are dropped before the folder is taken: a text "C:\img\logo.png" gives
    // "C:/img"; an empty text gives an empty start folder.
    const QString path = QString(file).remove(QLatin1Char('"')).trimmed();
    return path.isEmpty() ? QString() : QFileInfo(QDir::fromNativeSeparators(path)).path();
}

QStringList latin1List(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << QLatin1String(n);
    return out;
}

}  // namespace

// The keys showStep reads, in this order; each one is registered by a build function, and its kind
// decides how the value fills the control. Built once, on the first call.
const QStringList& ParametersScreen::showOrder() {
    static const QStringList order = latin1List({
        "GER_EMPRESA_FANTASIA",
        "GER_FORNECEDOR_FANTASIA",
        "GER_CONVENIO_FANTASIA",
        "GER_CLIENTE_FANTASIA",
        "GER_CRACHA_IGUAL",
        "GER_FUNDO_TELA",
        "GER_ASSOCIADO",
        "GER_CLIENTE",
        "GER_CONVENIO",
        "GER_FORNECEDOR",
        "GER_EMPRESA",
        "GER_FAMILIA",
        "GER_FAMSUBGRUPO",
        "GER_PRODUTO",
        "GER_FUNCIONARIO",
        "GER_TECNICO",
        "GER_ATENDENTE",
        "GER_AFASTAMENTO",
        "GER_UNIDMEDIDA",
        "GER_FAMGRUPO",
        "GER_MERCADORIAS",
        "GER_CONDOMINIO",
        "GER_QUALIFICACAO",
        "GER_TEMPOEXPERIENCIA",
        "GER_PACIENTE",
        "GER_ENVIA_EMAIL",
        "GER_ESTENDER_IMAGEM",
        "LOGO_PAPELPAREDE",
        "SMTP_SERVER",
        "SMTP_PORT",
        "SMTP_USERNAME",
        "SMTP_PASSWORD",
        "SMTP_FROMNAME",
        "ASSUNTO_EMAIL_BOLETO",
        "GER_CAMINHO_ARQUIVO",
        "GER_BOLETO_NOVO",
        "GER_SETOR",
        "BOLETO_ENVIA_COPIA_EMAIL",
        "GERENCIADOR_EMAIL",
        "QTD_ENVIO_EMAIL",
        "TIMER_ENVIO_EMAIL",
        "DIR_BOLETOS_PDF",
        "DIR_RECIBOS_PDF",
        "DIR_LOGS",
    });
    return order;
}

// The same keys as showOrder in another order; a save that stops on a lost connection has written
// only the keys before the failing one.
const QStringList& ParametersScreen::saveOrder() {
    static const QStringList order = latin1List({
        "GER_EMPRESA_FANTASIA",
        "GER_FORNECEDOR_FANTASIA",
        "GER_CONVENIO_FANTASIA",
        "GER_CLIENTE_FANTASIA",
        "GER_CRACHA_IGUAL",
        "GER_FUNDO_TELA",
        "GER_ASSOCIADO",
        "GER_CLIENTE",
        "GER_CONVENIO",
        "GER_FORNECEDOR",
        "GER_EMPRESA",
        "GER_FAMILIA",
        "GER_FAMSUBGRUPO",
        "GER_PRODUTO",
        "GER_FUNCIONARIO",
        "GER_TECNICO",
        "GER_AFASTAMENTO",
        "GER_UNIDMEDIDA",
        "GER_FAMGRUPO",
        "GER_MERCADORIAS",
        "GER_CONDOMINIO",
        "LOGO_PAPELPAREDE",
        "GER_QUALIFICACAO",
        "GER_TEMPOEXPERIENCIA",
        "GER_PACIENTE",
        "GER_ATENDENTE",
        "GER_ENVIA_EMAIL",
        "GER_ESTENDER_IMAGEM",
        "SMTP_SERVER",
        "SMTP_PORT",
        "SMTP_USERNAME",
        "SMTP_PASSWORD",
        "SMTP_FROMNAME",
        "ASSUNTO_EMAIL_BOLETO",
        "GER_CAMINHO_ARQUIVO",
        "GER_BOLETO_NOVO",
        "GER_SETOR",
        "BOLETO_ENVIA_COPIA_EMAIL",
        "GERENCIADOR_EMAIL",
        "QTD_ENVIO_EMAIL",
        "TIMER_ENVIO_EMAIL",
        "DIR_BOLETOS_PDF",
        "DIR_RECIBOS_PDF",
        "DIR_LOGS",
    });
    return order;
}

ParametersScreen::ParametersScreen(Session& session, QWidget* parent)
    : RecordScreen(session, QStringLiteral("frmCadastroParametro"), QStringLiteral("CONFIGURAÇÃO DO SISTEMA"),
                   parent) {
    setWindowTitle(QStringLiteral("Configurações"));

    auto* layout = new QVBoxLayout(body());
    // The tabs go into the body supplied by RecordScreen.
    tabs_ = new QTabWidget(body());
    tabs_->setObjectName(QStringLiteral("pgParametros"));
    layout->addWidget(tabs_);
    struct Page {
        const char* name;
        const char* caption;
        // Each page is filled by its build function before it is added, so every key is registered
        // in controls_ and kinds_ by the end of the constructor.
        void (ParametersScreen::*build)(QWidget*);
    };
    const Page pages[] = {{"tsCadastros", "  Cadastros  ", &ParametersScreen::buildCadastros},
                          {"tsSistema", "  Configuração do Sistema  ", &ParametersScreen::buildSistema},
                          {"tsEmail", "  Envio de Emails  ", &ParametersScreen::buildEmail}};
    // The array order gives the tab indices; index 0, the Cadastros tab, is the one showStep and
    // CancelarClick go back to.
    for (const Page& p : pages) {
        auto* page = new QWidget(tabs_);
        page->setObjectName(QLatin1String(p.name));
        (this->*p.build)(page);
        tabs_->addTab(page, QString::fromUtf8(p.caption));
    }

    connect(button(Button::Salvar), &QPushButton::clicked, this, &ParametersScreen::SalvarClick);
    connect(button(Button::Cancelar), &QPushButton::clicked, this, &ParametersScreen::CancelarClick);
}

QCheckBox* ParametersScreen::addFlag(QWidget* parent, const QString& key, const QString& caption,
                                     const QString& hint) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(controlName(key));
    // With an empty hint the box gets no tool tip or status tip.
    if (!hint.isEmpty()) {
        box->setToolTip(hint);
        box->setStatusTip(hint);
    }
    // The key, not the object name, is what showStep and formValue look the control up by.
    controls_.insert(key, box);
    kinds_.insert(key, Kind::Flag);
    return box;
}

QLineEdit* ParametersScreen::addText(QWidget* parent, const QString& key) {
    // The blanks around these keys' texts are trimmed by formValue before storing; other texts are
    // stored with their blanks.
    static const QStringList trimmed = latin1List({"SMTP_SERVER", "SMTP_PORT", "SMTP_USERNAME",
                                                   "SMTP_PASSWORD", "SMTP_FROMNAME", "GER_CAMINHO_ARQUIVO"});
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(controlName(key));
    controls_.insert(key, edit);
    kinds_.insert(key, trimmed.contains(key) ? Kind::TrimmedText : Kind::Text);
    return edit;
}

// An edit box with its browse button (a folder or a picture file) beside it.
QWidget* ParametersScreen::withBrowse(QLineEdit* edit, bool folder, const QString& caption) {
    // The row takes the edit's place under its parent and the edit is moved into it, so the caller
    // adds the row to its layout instead of the edit.
    auto* row = new QWidget(edit->parentWidget());
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    lay->addWidget(edit, 1);
    QPushButton* browse = platform::dialogs::button(row, edit->objectName() + QStringLiteral("_procurar"),
                                                    QStringLiteral("..."));
    // The width of four dots plus 16 pixels of margin keeps the "..." button narrow.
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    lay->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this, edit, folder, caption] {
        // A folder chooser starts at the current text; a file chooser starts in the folder of the
        // file currently named and filters for picture files.
        const QString chosen =
            folder ? platform::dialogs::folderName(this, caption, edit->text().trimmed())
                   : platform::dialogs::openFileName(
                         this, caption, startFolder(edit->text()),
                         QStringLiteral("Imagens|*.bmp;*.jpg;*.jpeg;*.png;*.gif|Todos os arquivos|*.*"));
        // Cancelling returns an empty name, which leaves the text unchanged; a chosen path is
        // shown with the platform's separators.
        if (!chosen.isEmpty()) edit->setText(QDir::toNativeSeparators(chosen));
    });
    return row;
}

void ParametersScreen::buildCadastros(QWidget* page) {
    auto* lay = new QVBoxLayout(page);

    auto* codes = new QGroupBox(QStringLiteral("Gerar códigos automáticamente para"), page);
    codes->setObjectName(QStringLiteral("grpGerarCodigos"));
    auto* grid = new QGridLayout(codes);
    const std::pair<const char*, const char*> codeKeys[] = {
        {"GER_EMPRESA", "Empresas"},
        {"GER_AFASTAMENTO", "Afastamentos"},
        {"GER_ASSOCIADO", "Associados"},
        {"GER_CONDOMINIO", "Condomínios"},
        {"GER_CLIENTE", "Clientes"},
        {"GER_CONVENIO", "Convênios"},
        {"GER_FORNECEDOR", "Fornecedores"},
        {"GER_FAMILIA", "Família"},
        {"GER_FAMGRUPO", "Família Grupo"},
        {"GER_ATENDENTE", "Atendentes"},
        {"GER_FAMSUBGRUPO", "Família Sub-Grupo"},
        {"GER_FUNCIONARIO", "Funcionários"},
        {"GER_MERCADORIAS", "Mercadorias"},
        {"GER_PRODUTO", "Produtos"},
        {"GER_TECNICO", "Técnicos"},
        {"GER_UNIDMEDIDA", "Unidade Medidas"},
        {"GER_QUALIFICACAO", "Qualificação"},
        {"GER_TEMPOEXPERIENCIA", "Tempo de Experiência"},
        {"GER_PACIENTE", "Pacientes"},
        {"GER_SETOR", "Setores"},
    };
    int i = 0;
    for (const auto& [key, caption] : codeKeys) {
        // Four columns, filled row by row: entry i goes to row i / 4, column i % 4, so the sixth
        // entry (i = 5, Convênios) lands in row 1, column 1, and the twenty entries fill five
        // rows.
        grid->addWidget(addFlag(codes, QLatin1String(key), kIndent + QString::fromUtf8(caption)), i / 4,
                        i % 4);
        ++i;
    }
    lay->addWidget(codes);

    auto* fantasy = new QGroupBox(QStringLiteral("Nome Fantasia igual ao da Razão Social"), page);
    fantasy->setObjectName(QStringLiteral("grpNomeFantasia"));
    auto* row = new QHBoxLayout(fantasy);
    const std::pair<const char*, const char*> fantasyKeys[] = {
        {"GER_EMPRESA_FANTASIA", "Empresas"},
        {"GER_FORNECEDOR_FANTASIA", "Fornecedores"},
        {"GER_CLIENTE_FANTASIA", "Clientes"},
        {"GER_CONVENIO_FANTASIA", "Convênios"},
    };
    for (const auto& [key, caption] : fantasyKeys)
        row->addWidget(addFlag(fantasy, QLatin1String(key), kIndent + QString::fromUtf8(caption)));
    row->addStretch(1);
    lay->addWidget(fantasy);

    auto* badge = new QGroupBox(QStringLiteral("Código do Associado Igual ao Crachá ?"), page);
    badge->setObjectName(QStringLiteral("grpCracha"));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->addWidget(addFlag(badge, QStringLiteral("GER_CRACHA_IGUAL"), kIndent + QStringLiteral("Sim")));
    badgeRow->addStretch(1);
    lay->addWidget(badge);
    lay->addStretch(1);
}

void ParametersScreen::buildSistema(QWidget* page) {
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout();
    lay->addLayout(form);

    // The background colour: its name, painted in the colour; double click chooses.
    auto* colorRow = new QWidget(page);
    auto* colorLay = new QHBoxLayout(colorRow);
    colorLay->setContentsMargins(0, 0, 0, 0);
    auto* field = new ColorField(colorRow);
    field->setObjectName(QStringLiteral("ger_fundo_tela"));
    // Read-only: the colour changes only through the double click or the "Padrão" button. The
    // value saved comes from colorName_, not from this text.
    field->setReadOnly(true);
    field->setAutoFillBackground(true);
    // Captures this; the field is a child of the screen and does not outlive it.
    field->onDoubleClick = [this] { pickColor(); };
    colorField_ = field;
    controls_.insert(QStringLiteral("GER_FUNDO_TELA"), field);
    kinds_.insert(QStringLiteral("GER_FUNDO_TELA"), Kind::Colour);
    colorLay->addWidget(field, 1);
    QPushButton* standard =
        platform::dialogs::button(colorRow, QStringLiteral("btnPadrao"), QStringLiteral("Padrão"));
    connect(standard, &QPushButton::clicked, this, &ParametersScreen::defaultColor);
    colorLay->addWidget(standard);
    form->addRow(QStringLiteral("Cor do Funda da Tela"), colorRow);

    form->addRow(QStringLiteral("Logo para Papel de Parede"),
                 withBrowse(addText(page, QStringLiteral("LOGO_PAPELPAREDE")), false,
                            QStringLiteral("Logo para Papel de Parede")));
    form->addRow(QStringLiteral("Diretório de Arquivos"),
                 withBrowse(addText(page, QStringLiteral("GER_CAMINHO_ARQUIVO")), true,
                            QStringLiteral("Diretório de Arquivos")));

    auto* group = new QGroupBox(QStringLiteral("Configurações do Sistema"), page);
    group->setObjectName(QStringLiteral("grpConfiguracoes"));
    auto* groupForm = new QFormLayout(group);
    groupForm->addRow(
        addFlag(group, QStringLiteral("GER_ENVIA_EMAIL"), QStringLiteral("Envia E-Mail ao Suporte ?")));
    groupForm->addRow(
        addFlag(group, QStringLiteral("GER_ESTENDER_IMAGEM"), QStringLiteral("Estender a Imagem ?")));
    const std::pair<const char*, const char*> folders[] = {
        {"DIR_BOLETOS_PDF", "Diretório Boletos PDF"},
        {"DIR_RECIBOS_PDF", "Diretório Recibos PDF"},
        {"DIR_LOGS", "Diretório Logs"},
    };
    for (const auto& [key, caption] : folders)
        groupForm->addRow(QString::fromUtf8(caption),
                          withBrowse(addText(group, QLatin1String(key)), true, QString::fromUtf8(caption)));
    lay->addWidget(group);
    lay->addStretch(1);
}

void ParametersScreen::buildEmail(QWidget* page) {
    auto* lay = new QVBoxLayout(page);

    auto* smtp = new QGroupBox(QStringLiteral("Servidor SMTP"), page);
    smtp->setObjectName(QStringLiteral("grpServidorSmtp"));
    auto* smtpForm = new QFormLayout(smtp);
    smtpForm->addRow(QStringLiteral("Host"), addText(smtp, QStringLiteral("SMTP_SERVER")));
    smtpForm->addRow(QStringLiteral("Porta"), addText(smtp, QStringLiteral("SMTP_PORT")));
    smtpForm->addRow(QStringLiteral("Username"), addText(smtp, QStringLiteral("SMTP_USERNAME")));
    QLineEdit* password = addText(smtp, QStringLiteral("SMTP_PASSWORD"));
    // The password is masked on screen; the value that reaches the table is protected by
    // StoredParameterValue in storeKey.
    password->setEchoMode(QLineEdit::Password);
    password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }"));
    smtpForm->addRow(QStringLiteral("Password"), password);
    smtpForm->addRow(QStringLiteral("FromName"), addText(smtp, QStringLiteral("SMTP_FROMNAME")));
    lay->addWidget(smtp);

    auto* slips = new QGroupBox(QStringLiteral("Emissão de Boletos"), page);
    slips->setObjectName(QStringLiteral("grpBoletos"));
    auto* slipsForm = new QFormLayout(slips);
    QLineEdit* subject = addText(slips, QStringLiteral("ASSUNTO_EMAIL_BOLETO"));
    const QString subjectHint = QStringLiteral("Este será o assunto do email enviado");
    subject->setToolTip(subjectHint);
    subject->setStatusTip(subjectHint);
    slipsForm->addRow(QStringLiteral("Assunto Email Boleto"), subject);
    slipsForm->addRow(addFlag(slips, QStringLiteral("GER_BOLETO_NOVO"),
                              QStringLiteral("Imprimir Boleto Novo"),
                              QStringLiteral("Utilizar o novo sistema de impressão de boletos")));
    const QString copyHint =
        QStringLiteral("Enviar cópia do email gerado para o endereço configurado no FROMNAME");
    slipsForm->addRow(addFlag(slips, QStringLiteral("BOLETO_ENVIA_COPIA_EMAIL"),
                              QStringLiteral("Enviar cópia de email ?"), copyHint));
    slipsForm->addRow(addFlag(slips, QStringLiteral("GERENCIADOR_EMAIL"),
                              QStringLiteral("Utiliza Gerenciador de Email ?"), copyHint));
    slipsForm->addRow(QStringLiteral("Quantidade de emails enviados"),
                      addText(slips, QStringLiteral("QTD_ENVIO_EMAIL")));
    slipsForm->addRow(QStringLiteral("Tempo entre envio de emails (min)"),
                      addText(slips, QStringLiteral("TIMER_ENVIO_EMAIL")));
    lay->addWidget(slips);
    lay->addStretch(1);
}

void ParametersScreen::showStep() {
    // The base step runs first; this override then returns to the first tab and fills every
    // control from the table.
    RecordScreen::showStep();
    tabs_->setCurrentIndex(0);
    // The scope lets ConnectionLostInScope tell a lost connection apart from an error on a single
    // key.
    core::ErrorScope scope;
    for (const QString& key : showOrder()) {
        QString value;
        try {
            value = core::ReadParameter(key);
        } catch (const platform::db::Error& e) {
            core::ReportError(this, objectName(), core::LastStatement(), e.message());
            // Without the connection nothing more can be read.
            if (core::ConnectionLostInScope()) break;
            continue;
        }
        QWidget* w = controls_.value(key);
        switch (kinds_.value(key)) {
            case Kind::Flag:
                static_cast<QCheckBox*>(w)->setChecked(core::IsFlagSet(value));
                break;
            case Kind::Text:
            case Kind::TrimmedText:
                static_cast<QLineEdit*>(w)->setText(value);
                break;
            case Kind::Colour: {
                // An empty stored colour is shown as the stored button-face name. A name that
                // canonicalColorName does not recognise gives an empty result, and the button face
                // is used instead.
                colorField_->setText(value.isEmpty() ? kButtonFaceStored : value);
                const QString name = platform::text::canonicalColorName(colorField_->text());
                setColorName(name.isEmpty() ? kButtonFace : name);
                break;
            }
        }
    }
    // The buttons are enabled even when some keys could not be read.
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(true);
    button(Button::Voltar)->setEnabled(true);
}

void ParametersScreen::activateStep() {
    // The base step runs first, so the button-face palette set here overrides any background it
    // applied.
    RecordScreen::activateStep();
    // This screen keeps the button face, whatever the configured background.
    QPalette p = palette();
    p.setColor(QPalette::Window, platform::text::buttonFace());
    setPalette(p);
}

// Left empty on purpose: the base close step is replaced entirely.
void ParametersScreen::closeStep() {
    // Closing this screen writes no trace line and leaves the status bar as it is.
}

void ParametersScreen::setColorName(const QString& name) {
    colorName_ = name;
    QPalette p = colorField_->palette();
    // The field's base is painted in the named colour, or in the button face when the name does
    // not parse.
    p.setColor(QPalette::Base, platform::text::stringToColor(name).value_or(platform::text::buttonFace()));
    colorField_->setPalette(p);
}

void ParametersScreen::pickColor() {
    const QColor current = platform::text::stringToColor(colorName_).value_or(platform::text::buttonFace());
    // The dialog starts at the current colour; cancelling leaves colorName_ as it was.
    if (const std::optional<QColor> c = platform::dialogs::color(this, current))
        setColorName(platform::text::colorToString(*c));
    // Confirmed or not, the screens activated from now on use the field's colour.
    core::MainValues& v = values(session());
    // Written even when the dialog was cancelled, and before any save: the session takes the
    // colour at once, while the table changes only through Salvar.
    v.tela_color = colorName_;
}

void ParametersScreen::defaultColor() {
    // Resets both the field and the session's colour to the plain button face.
    setColorName(kButtonFace);
    core::MainValues& v = values(session());
    v.tela_color = kButtonFace;
}

QString ParametersScreen::formValue(const Key& k) const {
    QWidget* w = controls_.value(k.key);
    switch (k.kind) {
        case Kind::Flag:
            // A flag is stored as "S" when checked and as "N" otherwise.
            return static_cast<QCheckBox*>(w)->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
        case Kind::Colour:
            // The button face goes back in its stored upper-case form; any other colour name is
            // stored as it stands.
            return colorName_ == kButtonFace ? kButtonFaceStored : colorName_;
        case Kind::Text:
        case Kind::TrimmedText: {
            QString text = static_cast<QLineEdit*>(w)->text();
            // An empty box is stored as the four-letter text NULL. Otherwise apostrophes are
            // removed: "O'Neil" is stored as "ONeil", and a TrimmedText key's "  abc  " is stored
            // as "abc".
            if (text.isEmpty()) return QStringLiteral("NULL");
            text.remove(QLatin1Char('\''));
            return k.kind == Kind::TrimmedText ? text.trimmed() : text;
        }
    }
    // Reached only by a kind outside the four handled above.
    return QString();
}

void ParametersScreen::storeKey(const QString& key, const QString& value) {
    QString message;
    QString statement;
    QString why;
    // A protected key is first put into its stored form; when the key file cannot be read the
    // value is not stored, and the reason goes into the report instead.
    if (const std::optional<QString> stored = StoredParameterValue(key, value, &why)) {
        try {
            StoreParameter(key, *stored);
            return;
        } catch (const platform::db::Error& e) {
            message = e.message();
            statement = core::LastStatement();
        }
    } else {
        message =
            QStringLiteral("%1 não foi gravado: o arquivo de chave não pôde ser lido (%2)").arg(key, why);
    }
    // Without the connection neither the event row nor the other keys can be
    // written: the loss is reported once and the save ends.
    if (core::ConnectionLost()) {
        core::ReportError(this, objectName(), statement, message);
        return;
    }
    // The change is rolled back; the statement carries markers, never the values.
    core::LogEvent(QStringLiteral("Parâmetros"), QStringLiteral("ERRO AO SALVAR"),
                   message + QStringLiteral(" -  ") + statement);
    // Each failing key is reported on its own; SalvarClick goes on with the next key unless the
    // connection was lost.
    core::ReportError(this, objectName(), statement, message);
}

void ParametersScreen::SalvarClick() {
    QLineEdit* wallpaper = static_cast<QLineEdit*>(controls_.value(QStringLiteral("LOGO_PAPELPAREDE")));
    // Quotes are removed from the wallpaper path in the field itself, so the value stored and the
    // value shown stay the same.
    wallpaper->setText(wallpaper->text().remove(QLatin1Char('"')));
    {
        core::ErrorScope scope;
        for (const QString& key : saveOrder()) {
            storeKey(key, formValue({key, kinds_.value(key)}));
            // Stops the save at a lost connection; keys later in saveOrder keep their old table
            // values.
            if (core::ConnectionLostInScope()) break;
        }
    }
    // The screen closes after the save even when some keys failed, their errors having been
    // reported already.
    CancelarClick();
}

void ParametersScreen::CancelarClick() {
    // Returning to the first tab here means the screen reopens on Cadastros.
    tabs_->setCurrentIndex(0);
    closeScreen();
}

}  // namespace framework
