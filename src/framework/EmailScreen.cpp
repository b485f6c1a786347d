/*
 * A dialog that composes a record's e-mail letter, previews it, and sends it with ticked archived
 * documents as attachments. On first show it reads the SMTP settings, loads the record and its
 * documents, and composes the letter; the free text and option boxes recompose it. sendMail checks
 * the recipients and copies the ticked documents into a temporary folder. It builds the message
 * and runs the SMTP exchange on a QThread, passing progress back to the GUI thread through queued
 * calls. finishSend reports the outcome and either accepts the dialog or leaves it ready to send
 * again; while thread_ is set, closing, rejecting, recomposing and sending are refused.
 */
#include "framework/EmailScreen.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DataModule.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/DocumentPlacing.h"
#include "framework/RichTextPane.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/ini/IniFile.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichText.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

namespace dialogs = platform::dialogs;

const QString kSending = QStringLiteral("Enviando ...");
const QString kSent = QStringLiteral("E-Mail Enviado com sucesso!!!");
const QString kNotSent = QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!");
const QString kAttention = QStringLiteral("ATENÇÃO");

// True for a carriage return or a line feed anywhere in the text.
bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// A label tied to its field as buddy, with an object name.
QLabel* fieldLabel(QWidget* parent, const QString& name, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

// ------------------------------------------------------------ AttachmentModel

// The documents offered, the first column ticked or not.
class EmailScreen::AttachmentModel : public QAbstractTableModel {
public:
    // tickable_ decides whether column 0 carries check boxes at all; without it the rows are only
    // listed.
    AttachmentModel(bool tickable, QObject* parent) : QAbstractTableModel(parent), tickable_(tickable) {}

    // A full reset, since the whole list is replaced, as on each first show.
    void setRows(QList<EmailDocument> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const QList<EmailDocument>& rows() const { return rows_; }
    // The row must be in range; callers pass rows taken from rows(). Only the check state of
    // column 0 is announced as changed.
    void setTicked(int row, bool ticked) {
        rows_[row].ticked = ticked;
        const QModelIndex i = index(row, 0);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: only the invisible root has children.
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_.size()) return {};
        const EmailDocument& d = rows_.at(index.row());
        // Column 0 shows the document id, column 1 its description.
        if (role == Qt::DisplayRole) return index.column() == 0 ? d.id : d.descricao;
        if (role == Qt::CheckStateRole && index.column() == 0 && tickable_)
            return d.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Reached when the view toggles a check box; check toggling is handled by the item delegate,
    // so the view's NoEditTriggers does not block it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!tickable_ || !index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
        setTicked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // The checkable flag is what lets the view draw and toggle the box.
        if (index.column() == 0 && tickable_) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringLiteral("Código") : QStringLiteral("Arquivo");
    }

private:
    bool tickable_;
    QList<EmailDocument> rows_;
};

// ------------------------------------------------------------ EmailScreen

EmailScreen::EmailScreen(Session& session, const QString& recordCode, EmailScreenSetup setup, QWidget* parent)
    : QDialog(parent), session_(session), code_(recordCode.trimmed()), setup_(std::move(setup)) {
    // The setup's name names the dialog, and it is also the screen name given to error reports.
    setObjectName(setup_.name);
    setWindowTitle(QStringLiteral("Envio de E-mail"));
    // Maximised, the texts and the preview growing with it.
    dialogs::fillScreen(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogs::titleBand(this, QStringLiteral("Envio de E-Mail"),
                                         platform::text::fromValue(dialogs::kOrange), 16));

    // The addresses and the subject.
    auto* fields = new QGridLayout;
    para_ = new QLineEdit(this);
    para_->setObjectName(QStringLiteral("para"));
    subject_ = new QLineEdit(this);
    subject_->setObjectName(QStringLiteral("titulo_email"));
    subject_->setText(setup_.subject);
    cc_ = new QLineEdit(this);
    cc_->setObjectName(QStringLiteral("cc"));
    cco_ = new QLineEdit(this);
    cco_->setObjectName(QStringLiteral("cco"));
    fields->addWidget(fieldLabel(this, QStringLiteral("lblPara"),
                                 QStringLiteral("Para:   (separar com vírgula os emails)"), para_),
                      0, 0);
    fields->addWidget(para_, 1, 0);
    fields->addWidget(fieldLabel(this, QStringLiteral("lblTitulo"), setup_.subjectCaption, subject_), 0, 1);
    fields->addWidget(subject_, 1, 1);
    fields->addWidget(fieldLabel(this, QStringLiteral("lblCC"),
                                 QStringLiteral("CC:      (separar com vírgula os emails)"), cc_),
                      2, 0);
    fields->addWidget(cc_, 3, 0);
    QLabel* ccoLabel = fieldLabel(this, QStringLiteral("lblCCO"),
                                  QStringLiteral("CCO:      (separar com vírgula os emails)"), cco_);
    fields->addWidget(ccoLabel, 2, 1);
    fields->addWidget(cco_, 3, 1);
    // The blind-copy label and field are built but kept hidden; the field stays reachable through
    // blindCopies().
    ccoLabel->hide();
    cco_->hide();
    layout->addLayout(fields);

    // The free text and the options beside the documents; a screen with
    // neither gives the documents the width and the preview the height.
    const bool leftShown = setup_.freeText || !setup_.options.isEmpty();
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(buildTextGroup(), 1);
    left->addWidget(buildOptionsGroup());
    middle->addLayout(left, leftShown ? 3 : 0);
    middle->addWidget(buildAttachmentGroup(), 2);
    layout->addLayout(middle, leftShown ? 2 : 1);

    // The notice shown while the letter is composed, where the screen has one.
    notice_ = noticeLabel(setup_.composingNotice, this);
    // Added even when the setup has no notice; compose shows it only for a non-empty notice text.
    layout->addWidget(notice_);

    preview_ = new QTextBrowser(this);
    preview_->setObjectName(QStringLiteral("navegador"));
    // Clicking a link in the preview never navigates away from the letter.
    preview_->setOpenLinks(false);
    layout->addWidget(preview_, 3);

    // The letter, never shown: a document without a view is never laid out.
    carta_ = new QTextDocument(this);
    carta_->setObjectName(QStringLiteral("carta"));
    // The letter is rebuilt from scratch on every composition, so undo history would only hold
    // memory.
    carta_->setUndoRedoEnabled(false);

    layout->addWidget(buildBottomBar());
}

// Waiting keeps the worker from writing result_ or posting progress to a destroyed screen.
EmailScreen::~EmailScreen() {
    // A send still running finishes before the screen goes.
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
}

platform::richtext::RichEdit* EmailScreen::freeText() const {
    return textPane_->editor();
}

platform::richtext::FormattingToolBar* EmailScreen::freeTextBar() const {
    return textPane_->toolBar();
}

QWidget* EmailScreen::buildTextGroup() {
    auto* group = new QGroupBox(QStringLiteral(" Texto "), this);
    group->setObjectName(QStringLiteral("grpTexto"));
    auto* v = new QVBoxLayout(group);
    textPane_ = new RichTextPane(QStringLiteral("texto"), RichTextPaneOptions{}, group);
    v->addWidget(textPane_, 1);
    // Leaving the free text recomposes the letter and the preview.
    connect(textPane_->editor(), &platform::richtext::RichEdit::editingFinished, this, &EmailScreen::compose);
    group->setVisible(setup_.freeText);
    return group;
}

QWidget* EmailScreen::buildOptionsGroup() {
    auto* group = new QGroupBox(setup_.optionsCaption, this);
    group->setObjectName(QStringLiteral("grpConteudo"));
    auto* grid = new QGridLayout(group);
    // Options fill a grid three to a row: option index 4 goes to row 1, column 1.
    constexpr int kPerRow = 3;
    for (int i = 0; i < setup_.options.size(); ++i) {
        auto* box = new QCheckBox(setup_.options[i].caption, group);
        box->setObjectName(QStringLiteral("chkOpcao%1").arg(i + 1));
        box->setChecked(setup_.options[i].ticked);
        grid->addWidget(box, i / kPerRow, i % kPerRow);
        // Each option change recomposes, so writeLetter sees the new state through optionTicked.
        connect(box, &QCheckBox::toggled, this, &EmailScreen::compose);
        options_ << box;
    }
    group->setVisible(!setup_.options.isEmpty());
    return group;
}

QWidget* EmailScreen::buildAttachmentGroup() {
    auto* group = new QGroupBox(QStringLiteral(" Anexar Arquivo "), this);
    group->setObjectName(QStringLiteral("grpAnexos"));
    auto* v = new QVBoxLayout(group);
    model_ = new AttachmentModel(setup_.documentsTickable, this);
    attachments_ = new QTreeView(group);
    attachments_->setObjectName(QStringLiteral("ListView1"));
    attachments_->setModel(model_);
    attachments_->setRootIsDecorated(false);
    attachments_->setItemsExpandable(false);
    attachments_->setUniformRowHeights(true);
    attachments_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fixed widths with no stretch of the last section: a long description widens the list instead
    // of being cut to the view.
    attachments_->setColumnWidth(0, 60);
    attachments_->setColumnWidth(1, 400);
    attachments_->header()->setStretchLastSection(false);
    v->addWidget(attachments_);
    // A click anywhere on the list runs the size and placing checks on the ticked documents.
    connect(attachments_, &QTreeView::clicked, this, &EmailScreen::checkAttachments);
    return group;
}

QWidget* EmailScreen::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlBotoes"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    back_ = dialogs::button(bar, QStringLiteral("btVoltar"), QStringLiteral("Voltar"));
    send_ = dialogs::button(bar, QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    for (QPushButton* b : {back_, send_}) {
        b->setMinimumSize(110, 35);
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    // Disabled until the first composition, which enables it.
    send_->setEnabled(false);

    panel_ = new QFrame(bar);
    panel_->setObjectName(QStringLiteral("Panel3"));
    panel_->setAutoFillBackground(true);
    QPalette p = panel_->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    panel_->setPalette(p);
    auto* inner = new QHBoxLayout(panel_);
    panelCaption_ = new QLabel(kSending, panel_);
    panelCaption_->setObjectName(QStringLiteral("Panel3Caption"));
    QFont f = panelCaption_->font();
    f.setBold(true);
    panelCaption_->setFont(f);
    progress_ = new QProgressBar(panel_);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progressLabel_ = new QLabel(QStringLiteral("%"), panel_);
    progressLabel_->setObjectName(QStringLiteral("lblProgress"));
    // Wide enough for "100 %", so the bar does not shift as the percentage grows.
    progressLabel_->setMinimumWidth(progressLabel_->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    inner->addWidget(panelCaption_);
    inner->addWidget(progress_, 1);
    inner->addWidget(progressLabel_);
    progressLabel_->hide();
    // The panel appears only during a send; endAttempt hides it again.
    panel_->hide();
    row->addWidget(panel_, 1);
    // While the panel is hidden the buttons keep their size; the space is left empty.
    row->addStretch(0);

    // Back goes through the overridden reject, which refuses while a send runs.
    connect(back_, &QPushButton::clicked, this, &EmailScreen::reject);
    connect(send_, &QPushButton::clicked, this, &EmailScreen::sendMail);
    return bar;
}

bool EmailScreen::optionTicked(int index) const {
    // Out-of-range indexes read as unticked, so writeLetter may ask for options a screen does not
    // have.
    return index >= 0 && index < options_.size() && options_[index]->isChecked();
}

QCheckBox* EmailScreen::optionBox(int index) const {
    return index >= 0 && index < options_.size() ? options_[index] : nullptr;
}

QString EmailScreen::panelText() const {
    return panelCaption_->text();
}

QList<EmailDocument> EmailScreen::documents() const {
    return model_->rows();
}

QString EmailScreen::previewFile() {
    return core::programPath(QStringLiteral("email.html"));
}

QString EmailScreen::stagingFolder() {
    return core::programPath(QStringLiteral("ARQUIVOS_EMAIL"));
}

// Qt sends a show event on every show; shown_ keeps the loading to the first one.
void EmailScreen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    core::useDayFirstDates();
    // Settings come first so that documentsFolder_ is known before the documents are listed and
    // placed. The record is loaded before the first composition because writeLetter reads it.
    readSettings();
    // The developer's test address is the support recipient of the error report.
    if (setup_.developerRecipient) {
        const platform::ini::IniFile ini = platform::ini::IniFile::load(core::configFilePath());
        // Only when the developer user is set in the configuration does the support recipient
        // replace "Para".
        if (!ini.value(QStringLiteral("DESENVOLVEDOR"), QStringLiteral("USUARIO")).isEmpty())
            para_->setText(ini.value(QStringLiteral("SUPORTE"), QStringLiteral("DESTINATARIO")));
    }
    loadRecord();
    model_->setRows(readDocuments());
    compose();
}

void EmailScreen::readSettings() {
    QString host, user, password, folder;
    // A database error stops the reading; parameters read before it keep their values, and later
    // ones stay empty.
    try {
        host = core::ReadParameter(QStringLiteral("SMTP_SERVER"));
        portText_ = core::ReadParameter(QStringLiteral("SMTP_PORT"));
        user = core::ReadParameter(QStringLiteral("SMTP_USERNAME"));
        password = core::ReadParameter(QStringLiteral("SMTP_PASSWORD"));
        fromNameSetting_ = core::ReadParameter(QStringLiteral("SMTP_FROMNAME")).trimmed();
        // The documents folder is read only for screens that offer documents.
        if (setup_.documentKind != 0) folder = core::ReadParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"));
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    documentsFolder_ = folder;
    server_ = platform::mail::Server();
    server_.host = host;
    // An empty or non-numeric port gives 0. Example: "465" selects TLS from the start, "587"
    // STARTTLS when the server offers it.
    server_.port = portText_.trimmed().toInt();
    server_.user = user;
    server_.password = password;
    // The password travels inside TLS: STARTTLS, or TLS from the start on port 465.
    server_.security =
        server_.port == 465 ? platform::mail::Security::Tls : platform::mail::Security::StartTlsIfOffered;
    // Plain authentication only where the installation allows it, as for the error report.
    const platform::ini::IniFile ini = platform::ini::IniFile::load(core::configFilePath());
    server_.allowPlainAuthentication =
        ini.value(QStringLiteral("SUPORTE"), QStringLiteral("AUTENTICACAO_SEM_TLS")).trimmed().toUpper() ==
        QLatin1String("S");
    server_.attempts = 3;
}

QList<EmailDocument> EmailScreen::readDocuments() {
    return documentsOf(code_);
}

QList<EmailDocument> EmailScreen::documentsOf(const QString& recordCode) {
    QList<EmailDocument> rows;
    const QVariant code = core::IdValue(recordCode);
    // No document kind, or a code that gives no id value, offers nothing, without a query.
    if (setup_.documentKind == 0 || code.isNull()) return rows;
    try {
        core::Lookup look;
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT ID, DESCRICAO FROM ARQ_DOCUMENTO "
                                       "WHERE ID_EMPRESA = ? AND ID_CODIGO = ? AND ID_TIPO = ? ORDER BY ID"),
                        {session_.user().company, code, setup_.documentKind});
        for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1))
            rows.append({core::FieldText(core::Query1, QStringLiteral("ID")),
                         core::FieldText(core::Query1, QStringLiteral("DESCRICAO")), false});
    } catch (const platform::db::Error& e) {
        // On a database error nothing is offered, rather than a partial list.
        rows.clear();
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    return rows;
}

// The document row is read, its file located by the placing rule, then vetted; each failure gives
// an empty path, and only a vetting refusal fills *refusal.
QString EmailScreen::documentPath(const QString& id, QString* refusal) {
    std::optional<documents::StoredDocument> row;
    try {
        row = documents::readDocument(id);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        return QString();
    }
    if (!row) return QString();
    const std::optional<QString> path = documents::documentFile(documentsFolder_, row->kind, row->caminho);
    if (!path) return QString();
    // A file that is there but may not travel (a link, a FIFO, a device, or
    // outside the documents folder) is refused in words; a missing one is
    // told by the copy.
    if (QFileInfo::exists(*path) || QFileInfo(*path).isSymLink()) {
        const QString why =
            documents::fileRefusal(*path, documents::allowedFolder(documentsFolder_, row->caminho));
        if (!why.isEmpty()) {
            if (refusal) *refusal = why;
            return QString();
        }
    }
    return *path;
}

void EmailScreen::compose() {
    // Without this return, a recomposition during a send would end by re-enabling the send button.
    if (sending()) return;
    send_->setEnabled(false);
    if (!setup_.composingNotice.isEmpty()) {
        notice_->show();
        // Composition runs on the GUI thread without returning to the event loop, so the notice is
        // painted at once instead of after the work.
        notice_->repaint();
    }
    QTextDocument* doc = carta_;
    doc->clear();
    platform::richtext::setEditorDefaults(doc);
    {
        Letter letter(doc, &readTexts_);
        writeLetter(letter);
    }
    core::HtmlLetter converted = core::RichTextToHtmlPage(doc);
    html_ = std::move(converted.html);
    plain_ = core::LetterPlainText(doc);

    const QString file = previewFile();
    QFile out(file);
    // A preview file that cannot be written is only traced; the bodies and the preview are still
    // updated.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.write(html_.toUtf8());
        out.close();
    } else {
        core::WriteTrace(QStringLiteral("Não foi possível gravar o arquivo ") + file);
    }
    // The preview shows the letter being sent: the page built with its HTML
    // (only its changed lines replaced), or, when the letter's text carries
    // markup of its own, the HTML read.
    if (converted.page) {
        // previewKeys_ holds the line keys of the page shown, which lets ShowPage replace only the
        // changed lines; the HTML branch clears them, so the next page is built in full.
        core::ShowPage(preview_, &previewKeys_, converted);
    } else {
        preview_->setHtml(html_);
        previewKeys_.clear();
    }
    notice_->hide();
    send_->setEnabled(true);
}

// Rows are walked from the bottom up; the first ticked row refused or larger than
// kMaxAttachmentBytes is unticked with a message, and the check stops there.
void EmailScreen::checkAttachments() {
    core::WriteTrace(QStringLiteral("Verificando o tamanho do arquivo...."));
    const QList<EmailDocument>& rows = model_->rows();
    for (int row = int(rows.size()) - 1; row >= 0; --row) {
        if (!rows[row].ticked) continue;
        QString refusal;
        const QString path = documentPath(rows[row].id, &refusal);
        if (!refusal.isEmpty()) {
            core::WriteTrace(refusal);
            dialogs::information(refusal, kAttention, this);
            model_->setTicked(row, false);
            break;
        }
        if (core::FileSizeOf(path) > kMaxAttachmentBytes) {
            dialogs::information(QStringLiteral("Arquivo anexado não pode ser maior do que 25Mb"), QString(),
                                 this);
            model_->setTicked(row, false);
            break;
        }
    }
}

bool EmailScreen::checkRecipients() {
    // A line break in an address or the subject would add lines to the message's header.
    const QList<QPair<QLineEdit*, QString>> headerFields = {
        {para_, QStringLiteral("Para")}, {cc_, QStringLiteral("CC")}, {subject_, setup_.subjectCaption}};
    // Only "Para", "CC" and the subject are checked for line breaks; the hidden blind-copy field
    // is not put into the message.
    for (const auto& [field, caption] : headerFields) {
        if (hasLineBreak(field->text())) {
            dialogs::information(QStringLiteral("O campo \"%1\" não pode ter quebra de linha. "
                                                "Corrija-o antes de enviar o e-mail.")
                                     .arg(caption),
                                 kAttention, this);
            field->setFocus();
            return false;
        }
    }
    // The count is of split addresses, so a "Para" holding only commas or spaces fails here.
    if (platform::mail::splitAddresses(para_->text()).isEmpty()) {
        dialogs::information(QStringLiteral("Informe pelo menos um destinatário no campo \"Para\"."),
                             kAttention, this);
        para_->setFocus();
        return false;
    }
    const QList<QPair<QLineEdit*, QString>> addressFields = {{para_, QStringLiteral("Para")},
                                                             {cc_, QStringLiteral("CC")}};
    for (const auto& [field, caption] : addressFields) {
        for (const QString& address : platform::mail::splitAddresses(field->text())) {
            if (platform::mail::isMailAddress(address)) continue;
            dialogs::information(QStringLiteral("\"%1\" no campo \"%2\" não é um endereço de e-mail válido "
                                                "(nome@dominio). Corrija-o antes de enviar o e-mail.")
                                     .arg(address, caption),
                                 kAttention, this);
            field->setFocus();
            return false;
        }
    }
    return true;
}

// Undoes what sendMail shows, and resets the caption so the next attempt starts from "sending".
void EmailScreen::endAttempt() {
    panel_->hide();
    progressLabel_->hide();
    progress_->hide();
    panelCaption_->setText(kSending);
    send_->setEnabled(true);
    back_->setEnabled(true);
}

void EmailScreen::sendMail() {
    if (sending()) return;
    // Recipients are checked before anything is shown or staged, so a refusal leaves the screen
    // untouched.
    if (!checkRecipients()) return;

    // 1. The panel.
    send_->setEnabled(false);
    panelCaption_->setText(kSending);
    progress_->setValue(0);
    progress_->show();
    progressLabel_->setText(QStringLiteral("%"));
    progressLabel_->show();
    panel_->show();
    // Repainted now because the staging and copying below run on the GUI thread before the event
    // loop is reached.
    repaint();

    // 2. A staging folder of this send alone. Whatever stops the send from
    // here on leaves the screen as it was, ready to send again.
    const QString root = stagingFolder();
    // QTemporaryDir removes its folder when destroyed; while the pointer is local, any early
    // return below deletes the staged copies.
    std::unique_ptr<QTemporaryDir> staging;
    if (core::CriaSubDir(root))
        staging = std::make_unique<QTemporaryDir>(QDir(root).filePath(QStringLiteral("envio-XXXXXX")));
    if (!staging || !staging->isValid()) {
        dialogs::information(
            QStringLiteral("Não foi possível criar o sub-diretório ") + QDir::toNativeSeparators(root),
            kAttention, this);
        endAttempt();
        return;
    }

    // 3. The documents. Two documents with the same file name both travel:
    // the later one staged (and named in the message) as "name (2).ext".
    core::WriteTrace(QStringLiteral("Anexando os arquivos...."));
    QStringList staged;
    QSet<QString> stagedNames;
    bool copyFailed = false;
    const QList<EmailDocument> rows = model_->rows();
    // Bottom-up order: of two ticked documents with the same file name, the lower row is staged
    // first and keeps the name, and the upper one gets " (2)".
    for (int row = int(rows.size()) - 1; row >= 0; --row) {
        if (!rows[row].ticked) continue;
        const QString named = rows[row].id + QStringLiteral(" - ") + rows[row].descricao;
        QString refusal;
        const QString source = documentPath(rows[row].id, &refusal);
        if (!refusal.isEmpty()) {
            // Nothing goes, as for a file too large; the document is unticked.
            core::WriteTrace(refusal);
            dialogs::information(refusal + QStringLiteral("\nO documento %1 foi desmarcado.").arg(named),
                                 kAttention, this);
            model_->setTicked(row, false);
            endAttempt();
            return;
        }
        if (core::FileSizeOf(source) > kMaxAttachmentBytes) {
            dialogs::information(QStringLiteral("Arquivo é maior doqe 25Mb\nO documento %1 foi desmarcado; "
                                                "envie de novo sem ele.")
                                     .arg(named),
                                 QString(), this);
            model_->setTicked(row, false);
            endAttempt();
            return;
        }
        // Example: "ata.pdf" staged, then "ATA.PDF": the lower-cased name is taken, so the copy
        // becomes "ATA (2).PDF".
        const QString copy =
            QDir(staging->path()).filePath(distinctName(QFileInfo(source).fileName(), &stagedNames));
        core::WriteTrace(QStringLiteral("Copiando o arquivo ") + source + QStringLiteral(" -=- para -=- ") +
                         copy);
        QString why;
        if (source.isEmpty()) {
            why = QStringLiteral("O documento não tem arquivo na pasta dos documentos.");
        } else if (!QFileInfo::exists(source)) {
            why = QStringLiteral("O arquivo %1 não existe.").arg(QDir::toNativeSeparators(source));
        } else {
            QFile file(source);
            // An existing target counts as a failed copy rather than being overwritten.
            if (QFileInfo::exists(copy) || !file.copy(copy))
                why = QStringLiteral("O arquivo %1 não pôde ser lido: %2")
                          .arg(QDir::toNativeSeparators(source), file.errorString());
        }
        if (!why.isEmpty()) {
            core::WriteTrace(why);
            dialogs::message(QStringLiteral("Não foi possível copiar o arquivo: ") + rows[row].id +
                                 QStringLiteral(" para o destino ") + copy + QLatin1Char('\n') + why,
                             kAttention, dialogs::Icon::Information, dialogs::Ok, dialogs::NoButton, this);
            // The loop goes on so that every failing document is reported in one attempt.
            copyFailed = true;
        }
        // A failed copy is listed too, but then copyFailed stops the send before the message is
        // built.
        staged << copy;
    }

    // 4. Nothing goes when a copy failed; the user can untick the document and send again.
    if (copyFailed) {
        endAttempt();
        return;
    }

    // 5. The message, each step traced (never the password).
    core::WriteTrace(QStringLiteral("EnvioEmail|Preparando o email"));
    platform::mail::Message m;
    m.subject = subject_->text();
    core::WriteTraceValue(QStringLiteral("EnvioEmail|Subject"), m.subject);
    m.fromAddress = server_.user;
    core::WriteTraceValue(QStringLiteral("EnvioEmail|From"), m.fromAddress);
    m.fromName = setup_.senderNameSetting && !fromNameSetting_.isEmpty() ? fromNameSetting_
                                                                         : QStringLiteral("MARDEVOLO");
    core::WriteTraceValue(QStringLiteral("EnvioEmail|FromName"), QString());
    m.to = platform::mail::splitAddresses(para_->text());
    core::WriteTraceValue(QStringLiteral("EnvioEmail|AddAddress"), para_->text());
    if (!cc_->text().trimmed().isEmpty()) {
        m.cc = platform::mail::splitAddresses(cc_->text());
        core::WriteTraceValue(QStringLiteral("EnvioEmail|AddCC"), cc_->text());
    }
    core::WriteTraceValue(QStringLiteral("EnvioEmail|Host"), server_.host);
    core::WriteTraceValue(QStringLiteral("EnvioEmail|Username"), server_.user);
    // The password key is traced with an empty value, keeping the step in the log without the
    // secret.
    core::WriteTraceValue(QStringLiteral("EnvioEmail|Password"), QString());
    core::WriteTraceValue(QStringLiteral("EnvioEmail|Port"), portText_);
    m.readReceipt = true;
    m.textBody = plain_;
    m.htmlBody = html_;
    for (const QString& file : staged) {
        core::WriteTraceValue(QStringLiteral("EnvioEmail|Anexando o arquivo"), file);
        m.attachments << platform::mail::Attachment{file, QString()};
    }
    // The hook sees the finished message, attachments included, before it is handed to the thread.
    completeMessage(m);

    // The exchange runs on a thread of its own; the screen shows its progress.
    staging_ = std::move(staging);
    back_->setEnabled(false);
    lastPercent_ = -1;
    // The server settings and the message are copied into the lambda, so the worker reads nothing
    // of the screen but result_ and lastPercent_.
    const platform::mail::Server server = server_;
    thread_ = QThread::create([this, server, m] {
        // result_ is written on the worker thread and read only in finishSend after wait(), so no
        // lock is needed.
        result_ = platform::mail::send(server, m, [this](qint64 sent, qint64 total) {
            // Example: 1,250,000 of 5,000,000 bytes gives 25; a total of 0 gives 0, avoiding a
            // division by zero.
            const int percent = total > 0 ? int(std::clamp<qint64>(sent * 100 / total, 0, 100)) : 0;
            // exchange returns the previous value, so a GUI update is queued only when the whole
            // percentage changes, not for every block sent.
            if (lastPercent_.exchange(percent) != percent)
                QMetaObject::invokeMethod(
                    this, [this, percent] { showProgress(percent); }, Qt::QueuedConnection);
        });
    });
    // Queued so finishSend runs on the GUI thread, where the widgets may be touched.
    connect(thread_, &QThread::finished, this, &EmailScreen::finishSend, Qt::QueuedConnection);
    thread_->start();
}

QString EmailScreen::distinctName(const QString& name, QSet<QString>* taken) {
    // Compared without regard to case, as the recipients' folders may be.
    QString candidate = name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The counter starts at 2 and climbs until the lower-cased candidate is free.
    for (int n = 2; taken->contains(candidate.toLower()); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    taken->insert(candidate.toLower());
    return candidate;
}

void EmailScreen::showProgress(int percent) {
    // A progress call queued just before the end may arrive after finishSend has cleared thread_;
    // it is dropped.
    if (!sending()) return;
    progress_->setValue(percent);
    progressLabel_->setText(QStringLiteral("%1 %").arg(percent));
}

void EmailScreen::finishSend() {
    // A second delivery finds thread_ cleared and does nothing.
    if (!thread_) return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // The attachments are no longer read once the thread is done, so the staged copies and their
    // folder go here.
    staging_.reset();
    const bool ok = result_.ok;
    if (ok)
        core::WriteTraceValue(QStringLiteral("EnvioEmail|"), QStringLiteral("Email enviado com sucesso!"));
    else
        core::WriteTraceValue(QStringLiteral("EnvioEmail|Ocorreu um erro ao enviar email!"), result_.error);

    // 6. The outcome.
    progressLabel_->setText(QStringLiteral("100 %"));
    progressLabel_->hide();
    progress_->hide();
    if (ok) {
        panelCaption_->setText(kSent);
        dialogs::information(QStringLiteral("E-Mail Enviado com sucesso!"), QString(), this);
    } else {
        panelCaption_->setText(kNotSent);
        // The reason in words the user can act on; the technical account is in the trace log.
        const QString reason = result_.reason.trimmed();
        dialogs::error(reason.isEmpty() ? kNotSent : kNotSent + QLatin1Char('\n') + reason, QString(), this);
    }
    // Emitted before accept; runModal quits its loop through a queued connection, so it reads
    // result() only after accept has run.
    emit sendFinished(ok);

    // 7. A message sent closes the screen; one not sent leaves it as it was
    // (recipients, texts, documents ticked) to be corrected and sent again.
    endAttempt();
    if (ok) {
        accept();
    } else if (result_.failure == platform::mail::Failure::RecipientRefused) {
        para_->setFocus();
    }
}

int EmailScreen::runModal() {
    platform::dialogs::execModal(this);
    if (sending()) {
        QEventLoop loop;
        connect(this, &EmailScreen::sendFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // User input is held back while the send finishes, but queued progress and the finish call
        // still run.
        loop.exec(QEventLoop::ExcludeUserInputEvents);  // the screen is no longer modal
    }
    return result();
}

// Escape and the back button both arrive here.
void EmailScreen::reject() {
    // A running send can be neither closed nor interrupted.
    if (sending()) return;
    QDialog::reject();
}

void EmailScreen::closeEvent(QCloseEvent* e) {
    if (sending()) {
        // Ignoring the event keeps the window open until the send ends.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace framework
