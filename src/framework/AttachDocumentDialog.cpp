/*
 * Builds the modal attach dialog and carries out one attach. The constructor lays out the path
 * field, a disabled kind box and the description field. The first show checks the record code and
 * the kind, then fills the kind box from the active rows of TIPO_DOCUMENTO. Confirm checks the
 * input, draws a new ARQ_DOCUMENTO id, creates the record's folder under GER_CAMINHO_ARQUIVO,
 * copies the file there and inserts the row in one transaction. Each step that fails after the id
 * is drawn clears documentId_ and returns, so the dialog is accepted only after the insert
 * commits.
 */
#include "framework/AttachDocumentDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "core/TraceLog.h"
#include "framework/DocumentPlacing.h"
#include "framework/FieldValidators.h"
#include "framework/KeyedComboBox.h"
#include "framework/Session.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

namespace dialogs = platform::dialogs;

}  // namespace

AttachDocumentDialog::AttachDocumentDialog(Session& session, const QString& code, const QString& kind,
                                           QWidget* parent)
    : QDialog(parent), session_(session), code_(code.trimmed()), kind_(kind.trimmed()) {
    // Error reports from the show step and from Confirm name the dialog by this object name.
    setObjectName(QStringLiteral("frmAnexarDoc"));
    setWindowTitle(QStringLiteral("Anexar Documento"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(dialogs::titleBand(this, QStringLiteral("ANEXAR DOCUMENTO"),
                                         platform::text::fromValue(dialogs::kOrange)));

    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(grid);

    v_arquivo = new QLineEdit(this);
    v_arquivo->setObjectName(QStringLiteral("v_arquivo"));
    // Empty, with a hint; the path is shown as it is (on this platform case
    // matters, and a path in capitals names another file).
    v_arquivo->setPlaceholderText(QStringLiteral("Clique em \"...\" ao lado para escolher o arquivo"));
    // Sized to hold about 60 average characters of the field's own font.
    v_arquivo->setMinimumWidth(v_arquivo->fontMetrics().averageCharWidth() * 60);
    btLocalizar = new QToolButton(this);
    btLocalizar->setObjectName(QStringLiteral("btLocalizar"));
    btLocalizar->setText(QStringLiteral("..."));
    btLocalizar->setToolTip(QStringLiteral("Localizar o arquivo"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(v_arquivo, 1);
    pathRow->addWidget(btLocalizar);
    auto* pathLabel = new QLabel(QStringLiteral("Localização do Documento"), this);
    pathLabel->setBuddy(v_arquivo);
    grid->addWidget(pathLabel, 0, 0);
    grid->addLayout(pathRow, 1, 0);

    tipo_documento = new KeyedComboBox(this, false);
    tipo_documento->setObjectName(QStringLiteral("tipo_documento"));
    // The design-time entries; the show step puts the table's active rows in their place.
    const char* const designKinds[] = {"PESSOAL",
                                       "JURÍDICO",
                                       "CONTRATO",
                                       "ESTUDO",
                                       "PROJETO",
                                       "AGENDA - DOCUMENTOS",
                                       "AGENDA - FOTOS",
                                       "ENTIDADE - PROJETO",
                                       "ÁREA - PROJETO",
                                       "ATIVIDADE PRINCIPAL - PGA",
                                       "REPRESENTANTE - PGA"};
    for (const char* k : designKinds) tipo_documento->addItem(QString::fromUtf8(k));
    // The kind comes from the caller, so the box only shows it and cannot be changed; being
    // disabled, it is also left out of the tab order below.
    tipo_documento->setEnabled(false);
    auto* kindLabel = new QLabel(QStringLiteral("Tipo de Documento"), this);
    kindLabel->setBuddy(tipo_documento);
    grid->addWidget(kindLabel, 2, 0);
    grid->addWidget(tipo_documento, 3, 0);

    descricao = new QLineEdit(this);
    descricao->setObjectName(QStringLiteral("descricao"));
    // The description is capped at 150 characters, and the validator holds it to upper case as it
    // is typed.
    descricao->setMaxLength(150);
    descricao->setValidator(new LetterCaseValidator(LetterCaseValidator::Case::Upper, descricao));
    auto* descriptionLabel = new QLabel(QStringLiteral("Descrição do Documento"), this);
    descriptionLabel->setBuddy(descricao);
    grid->addWidget(descriptionLabel, 4, 0);
    grid->addWidget(descricao, 5, 0);

    btConfirmar = dialogs::button(this, QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"));
    btCancelar = dialogs::button(this, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
    // Neither button is auto-default, so pressing Enter in a field does not press Confirm on its
    // own.
    btConfirmar->setAutoDefault(false);
    btCancelar->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    layout->addLayout(buttons);
    dialogs::addButtonRow(buttons, {btConfirmar, btCancelar});

    setTabOrder(v_arquivo, btLocalizar);
    setTabOrder(btLocalizar, descricao);
    setTabOrder(descricao, btConfirmar);
    setTabOrder(btConfirmar, btCancelar);
    dialogs::enterMovesFocus(this);

    connect(btLocalizar, &QToolButton::clicked, this, [this] { LocalizarClick(); });
    connect(btConfirmar, &QPushButton::clicked, this, [this] { ConfirmarClick(); });
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog is centred on every show, but the show step runs only on the first show, guarded by
// shown_.
void AttachDocumentDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dialogs::centreOnScreen(this);
    if (shown_) return;
    shown_ = true;
    showStep();
}

// The show step checks that the caller gave both a record code and a kind, reads the active
// document kinds, and puts them in the kind box in place of the design-time entries. It then
// selects the given kind and records that kind's short code in sigla_.
void AttachDocumentDialog::showStep() {
    const auto invalidCall = [this](const QString& why) {
        dialogs::error(QStringLiteral("Chamada inválida !"), QString(), this);
        core::WriteTrace(why);
        // Closed once the window is up: a window closed inside its own show
        // would leave the modal loop that follows waiting.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    };
    // A caller that passes no record code gets the "invalid call" box and a trace line with the
    // reason, and then the dialog rejects itself; a missing kind is handled the same way.
    if (code_.isEmpty()) {
        invalidCall(QStringLiteral("Não foi informado o id_sequencial, para chamada desta tela."));
        return;
    }
    if (kind_.isEmpty()) {
        invalidCall(QStringLiteral("Não foi informado o td_documento, para chamada desta tela."));
        return;
    }

    // rows and siglas are appended in step, so entry i of siglas belongs to row i of the kind
    // list.
    QList<std::pair<QString, QString>> rows;
    QList<QString> siglas;
    try {
        core::Lookup look;
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT ID, DESCRICAO, SIGLA FROM TIPO_DOCUMENTO WHERE ATIVO = ?"),
                        {QStringLiteral("S")});
        for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
            rows.append({core::FieldText(core::Query1, QStringLiteral("ID")),
                         core::FieldText(core::Query1, QStringLiteral("DESCRICAO"))});
            siglas.append(core::FieldText(core::Query1, QStringLiteral("SIGLA")));
        }
    } catch (const platform::db::Error& ex) {
        core::ReportError(this, objectName(), core::LastStatement(), ex.message());
        return;
    }
    tipo_documento->fill(rows);
    // The given kind is selected by its id, and kind_ then takes the id the box actually holds.
    tipo_documento->setHeldId(kind_);
    // With no active kind at all the given one stays.
    if (!tipo_documento->heldId().isEmpty()) kind_ = tipo_documento->heldId();
    const int index = tipo_documento->currentIndex();
    // The short code is taken by position in the box, and it is empty when nothing is selected
    // (index -1) or the index is out of range.
    sigla_ = index >= 0 && index < siglas.size() ? siglas.at(index) : QString();
}

void AttachDocumentDialog::LocalizarClick() {
    const QString typed = v_arquivo->text().trimmed();
    // The picker starts in the folder of whatever path is typed, so a typed /tmp/docs/x.pdf starts
    // it in /tmp/docs; with nothing typed the start folder is left empty.
    const QString start = typed.isEmpty() ? QString() : QFileInfo(typed).absolutePath();
    const QString path = dialogs::openFileName(this, QStringLiteral("Localizar Documento"), start,
                                               QStringLiteral("Todos os Arquivos|*"));
    // A cancelled pick leaves the field as it was; a picked path replaces it, written with native
    // separators.
    if (!path.isEmpty()) v_arquivo->setText(QDir::toNativeSeparators(path));
}

bool AttachDocumentDialog::refuse(const QString& message, QWidget* focus) {
    dialogs::error(message, QString(), this);
    focus->setFocus();
    return false;
}

// Confirm runs every check on the input before anything touches the database or the disk; each
// refusal shows a box, puts the focus on the field concerned, and returns.
void AttachDocumentDialog::ConfirmarClick() {
    namespace docs = framework::documents;
    const QString source = v_arquivo->text();
    if (source.trimmed().isEmpty()) {
        refuse(QStringLiteral("Por favor informe o caminho do arquivo !!!"), v_arquivo);
        return;
    }
    if (descricao->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Por favor informe uma descrição para este documento !!!"), descricao);
        return;
    }

    // The documents folder is read from the parameter on every confirm, not once when the dialog
    // opens.
    const QString folder = core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"));
    if (folder.trimmed().isEmpty()) {
        // The screens refuse before opening the dialog; a folder cleared meanwhile is refused here.
        refuse(docs::missingFolderMessage(), descricao);
        return;
    }
    // A kind that is not a number becomes 0, and that 0 is used alike for the folder, the stored
    // path and the ID_TIPO value.
    const int kind = kind_.toInt();
    const QString destination = docs::destinationFolder(folder, kind, code_);
    // The path as picked: its case and its characters are those of the real file.
    const QFileInfo picked(source);
    const QString pickedFolder = picked.absolutePath();
    // A file that already sits in the record's folder, or directly in the documents folder, is
    // refused, so a file is never copied onto itself.
    if (docs::sameFolder(pickedFolder, destination) || docs::sameFolder(pickedFolder, folder)) {
        refuse(QStringLiteral("Você não pode usar arquivos da pasta destino !!!"), descricao);
        return;
    }
    // The name of the file (as the record code) becomes a part of the path
    // inside the documents folder; nothing may lead out of it.
    const QString fileName = QFileInfo(source).fileName();
    if (!docs::isPlainPart(fileName) || !docs::isPlainPart(code_)) {
        refuse(QStringLiteral("Nome de arquivo inválido para a pasta dos documentos: ") + fileName,
               v_arquivo);
        return;
    }
    // Only a regular file is copied: a FIFO would hang the copy, a device
    // (/dev/zero) would fill the shared folder.
    if (picked.exists() && !picked.isFile()) {
        refuse(QStringLiteral("O arquivo escolhido não é um arquivo comum (é uma pasta, um canal ou um "
                              "dispositivo) e não pode ser anexado: ") +
                   QDir::toNativeSeparators(source),
               v_arquivo);
        return;
    }
    if (descricao->text().trimmed() == QLatin1String("..") || docs::hasParentPart(descricao->text())) {
        refuse(QStringLiteral("A descrição do documento não pode conter \"..\" como parte de caminho !!!"),
               descricao);
        return;
    }

    try {
        core::Lookup look;
        // The id is drawn before any folder is made or any file is copied.
        documentId_ = core::NextFreeCode(QStringLiteral("S_ARQ_DOCUMENTO"), QStringLiteral("ARQ_DOCUMENTO"));
    } catch (const platform::db::Error& ex) {
        // Clearing the id keeps documentId() empty, since no row was added.
        documentId_.clear();
        core::ReportError(this, objectName(), core::LastStatement(), ex.message());
        descricao->setFocus();
        return;
    }

    // CriaSubDir also creates missing parent folders and writes its own trace lines about the
    // folder it made or could not make.
    core::WriteTraceValue(QStringLiteral("Criando diretório"), destination);
    if (!core::CriaSubDir(destination)) {
        documentId_.clear();
        dialogs::error(QStringLiteral("Não foi possível criar o sub-diretório: ") + destination, QString(),
                       this);
        return;
    }
    // The record's folder, its links resolved, must lie in the documents folder.
    if (!docs::liesWithin(destination, folder)) {
        // The folder has already been created when this check fails, and it stays on disk.
        documentId_.clear();
        const QString message = QStringLiteral("A pasta do cadastro está fora da pasta dos documentos: ") +
                                QDir::toNativeSeparators(destination);
        core::WriteTrace(message);
        dialogs::error(message, QString(), this);
        return;
    }

    const QString sourcePath = picked.filePath();
    // Joined with '/' and then shown with native separators: for example, a destination of
    // /srv/docs/x and a file a.pdf give /srv/docs/x/a.pdf.
    const QString target =
        QDir::toNativeSeparators(QDir::fromNativeSeparators(destination) + QLatin1Char('/') + fileName);
    core::WriteTraceValue(QStringLiteral("CopyFile"), sourcePath + QStringLiteral(" - ") + target);
    // QFile::copy never overwrites: a file of that name already there stays.
    if (!QFile::copy(sourcePath, target)) {
        // A failed copy only shows an information box and the insert below still runs, so a file
        // of the same name already in the folder is recorded as the file attached.
        const QString message = QStringLiteral("Não foi possível copiar o arquivo: ") + sourcePath +
                                QStringLiteral(" para o destino ") + target;
        core::WriteTrace(message);
        dialogs::message(message, QStringLiteral("ATENÇÃO"), dialogs::Icon::Information, dialogs::Ok,
                         dialogs::Ok, this);
    }

    // The stored path is built from the kind, the record code and the file name, and not from the
    // local folder path.
    const QString caminho = docs::storedPath(kind, code_, fileName);
    const core::SessionUser& user = session_.user();
    try {
        core::WorkTransaction tx;
        // commit() is reached only when the insert did not throw; in that case the catch below
        // clears the id and reports the error.
        core::ExecStatement(
            QStringLiteral("INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, "
                           "DESCRICAO, CAMINHO, USUARIO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {documentId_.toLongLong(), core::IdValue(user.company), code_, kind, descricao->text(), caminho,
             user.login});
        tx.commit();
    } catch (const platform::db::Error& ex) {
        documentId_.clear();
        core::ReportError(this, objectName(), core::LastStatement(), ex.message());
        descricao->setFocus();
        return;
    }

    dialogs::information(QStringLiteral("Arquivo anexado ao cadastro !!!!"), QString(), this);
    // The dialog is accepted only here, so a caller that sees it accepted can read the new row's
    // id from documentId().
    accept();
}

}  // namespace framework
