#include "agenda/AgendaEventScreen.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "agenda/AgendaData.h"
#include "agenda/AgendaEmailScreens.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/DocumentPlacing.h"
#include "framework/DocumentsTab.h"
#include "framework/FieldValidators.h"
#include "framework/KeyedComboBox.h"
#include "framework/RecordDialog.h"
#include "framework/RichTextPane.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichText.h"

namespace agenda {

namespace {

const QString kScreen = QStringLiteral("TfrmAgendaEvento");
const QString kHeldStatus = QStringLiteral("status");
const QString kUnsavedMessage =
    QStringLiteral("Você precisa primeiro salvar este cadastro, para depois anexar documentos a ele!");

// The columns a save writes after ID (and DELETADO).
const QStringList kDataColumns = {
    QStringLiteral("DATA"),     QStringLiteral("ID_STATUS"),     QStringLiteral("REUNIAO"),
    QStringLiteral("PAUTA"),    QStringLiteral("HORA_INICIO"),   QStringLiteral("HORA_FIM"),
    QStringLiteral("LOCAL"),    QStringLiteral("PARTICIPANTES"), QStringLiteral("OBSERVACAO"),
    QStringLiteral("ENDERECO"), QStringLiteral("NOTA"),          QStringLiteral("EVENTO_REUNIAO"),
    QStringLiteral("USUARIO")};

// Empty texts are stored as nulls.
QVariant textValue(const QString& text) {
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

QLineEdit* lineField(const QString& name, int maxLength, bool upper, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    if (upper)
        e->setValidator(new framework::LetterCaseValidator(framework::LetterCaseValidator::Case::Upper, e));
    return e;
}

QPlainTextEdit* textField(const QString& name, QWidget* parent) {
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    platform::dialogs::keepEnter(e);
    // Room for three lines; the field grows with the window.
    e->setMinimumHeight(e->fontMetrics().lineSpacing() * 3 + 12);
    return e;
}

// The text of a multi-line field, cut to the column's 4000 characters.
QString columnText(const QPlainTextEdit* e) {
    return e->toPlainText().left(4000);
}

}  // namespace

AgendaEventScreen::AgendaEventScreen(framework::Session& session, QWidget* parent)
    : framework::RecordCycleScreen(session, QStringLiteral("frmAgendaEvento"),
                                   QStringLiteral("CADASTRO DA AGENDA"), parent) {
    setWindowTitle(QStringLiteral("Cadastro da Agenda"));
    setStayOnSavedRecord(true);
    setNotFoundMessage(QStringLiteral("Não foram encontrados dados para este registro!"));

    auto* layout = new QVBoxLayout(body());
    code_ = framework::shownCodeField(layout, body());

    tabs_ = new QTabWidget(body());
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    tabs_->addTab(buildAgendaTab(), QStringLiteral("  AGENDA  "));
    documents_ = new framework::DocumentsTab(session, framework::documents::kAgendaDocuments, tabs_);
    photos_ = new framework::DocumentsTab(session, framework::documents::kAgendaPhotos, tabs_);
    photos_->setObjectName(QStringLiteral("fotos"));
    photos_->showThumbnails();
    for (framework::DocumentsTab* t : {documents_, photos_}) {
        t->setColumnWidths(650, 100);
        t->setDeletionTexts(QStringLiteral("  - Anexo deletado!"),
                            QStringLiteral("Favor verifique, anexo não deletado!"));
        connect(t, &framework::DocumentsTab::selectionChanged, this,
                [this, t] { deleteDocument_->setEnabled(t->hasSelection()); });
        connect(t, &framework::DocumentsTab::documentDeleted, this, &AgendaEventScreen::refreshDocuments);
        connect(t, &framework::DocumentsTab::deleteFailed, this, [this] { focusQuietly(title_); });
    }
    tabs_->addTab(documents_, QStringLiteral("  DOCUMENTOS ANEXADOS  "));
    tabs_->addTab(photos_, QStringLiteral("  FOTOS  "));
    layout->addWidget(tabs_, 1);

    showExtraButtons(QStringLiteral("Anexar"), QStringLiteral("Del Doc"));
    attach_ = button(Button::Imprimir);
    deleteDocument_ = button(Button::Pesquisar);
    email_ = addButton(QStringLiteral("btEmail"), QStringLiteral("E-mail"));
    email_->setEnabled(false);
    connect(attach_, &QPushButton::clicked, this, &AgendaEventScreen::attach);
    connect(deleteDocument_, &QPushButton::clicked, this, &AgendaEventScreen::deleteDocument);
    connect(email_, &QPushButton::clicked, this, &AgendaEventScreen::sendEmail);

    setCycleFields(code_, title_, LoadTrigger::CodeLeft);
    setFailedSaveFocus(title_);
}

QWidget* AgendaEventScreen::buildAgendaTab() {
    auto* page = new QWidget(tabs_);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A label beside its field (or the row holding it), the label's buddy the control typed into.
    const auto addRow = [page, form](const QString& label, QWidget* buddy, QLayout* row = nullptr,
                                     QWidget* field = nullptr) {
        auto* l = new QLabel(label, page);
        l->setBuddy(buddy);
        if (row)
            form->addRow(l, row);
        else
            form->addRow(l, field ? field : buddy);
    };
    const auto leftAligned = [](QWidget* w) {
        auto* row = new QHBoxLayout;
        row->addWidget(w);
        row->addStretch(1);
        return row;
    };

    date_ = new framework::DateField(QStringLiteral("data"), page);
    connect(date_, &framework::DateField::edited, this, &AgendaEventScreen::markEdited);
    addRow(QStringLiteral("Data"), date_->edit(), leftAligned(date_));

    status_ = new framework::KeyedComboBox(page, false);
    status_->setObjectName(QStringLiteral("cbxStatus"));
    status_->setUnmatched(framework::KeyedComboBox::Unmatched::Nothing);
    status_->setMinimumContentsLength(30);
    framework::paintField(status_, framework::FieldColour::List);
    connect(status_, &QComboBox::activated, this, &AgendaEventScreen::statusChosen);
    addRow(QStringLiteral("Status"), status_, leftAligned(status_));

    type_ = new QComboBox(page);
    type_->setObjectName(QStringLiteral("cbxTipo"));
    type_->addItems(eventTypes());
    framework::paintField(type_, framework::FieldColour::List);
    connect(type_, &QComboBox::activated, this, &AgendaEventScreen::markEdited);
    addRow(QStringLiteral("Tipo"), type_, leftAligned(type_));

    title_ = lineField(QStringLiteral("edtReuniao"), 100, true, page);
    framework::paintField(title_, framework::FieldColour::Required);
    addRow(QStringLiteral("Reunião / Evento"), title_);

    agenda_ = new framework::RichTextPane(QStringLiteral("rchPauta"), framework::RichTextPaneOptions{}, page);
    agenda_->setMinimumHeight(160);
    connect(agenda_, &framework::RichTextPane::edited, this, &AgendaEventScreen::markEdited);
    addRow(QStringLiteral("Pauta"), agenda_->editor(), nullptr, agenda_);

    start_ = new framework::TimeField(QStringLiteral("hora_inicio"), page);
    end_ = new framework::TimeField(QStringLiteral("hora_fim"), page);
    for (framework::TimeField* t : {start_, end_}) {
        t->setInvalidMessage(QStringLiteral("Por favor digite uma hora válida!"));
        t->setClearWhenRefused(true);
        t->setBlankRefused(true);
        connect(t, &framework::TimeField::edited, this, &AgendaEventScreen::markEdited);
    }
    end_->edit()->installEventFilter(this);
    auto* times = new QHBoxLayout;
    times->addWidget(start_);
    auto* endLabel = new QLabel(QStringLiteral("Hora Fim"), page);
    endLabel->setBuddy(end_->edit());
    times->addSpacing(16);
    times->addWidget(endLabel);
    times->addWidget(end_);
    times->addStretch(1);
    addRow(QStringLiteral("Hora Início"), start_->edit(), times);

    place_ = lineField(QStringLiteral("edtLocal"), 100, true, page);
    addRow(QStringLiteral("Local"), place_);
    participants_ = textField(QStringLiteral("mmParticipantes"), page);
    addRow(QStringLiteral("Participantes"), participants_);
    remarks_ = textField(QStringLiteral("mmObservacao"), page);
    remarks_->installEventFilter(this);
    addRow(QStringLiteral("Observação"), remarks_);
    address_ = lineField(QStringLiteral("edtEndereco"), 400, false, page);
    addRow(QStringLiteral("Endereco / Link"), address_);
    note_ = textField(QStringLiteral("mmNota"), page);
    addRow(QStringLiteral("Nota / Release"), note_);

    for (QLineEdit* e : {title_, place_, address_})
        connect(e, &QLineEdit::textEdited, this, &AgendaEventScreen::markEdited);
    for (QPlainTextEdit* e : {participants_, remarks_, note_})
        connect(e, &QPlainTextEdit::textChanged, this, &AgendaEventScreen::markEdited);
    return page;
}

int AgendaEventScreen::run(framework::Session& session, const QString& id, QWidget* parent) {
    framework::RecordDialog dialog(new AgendaEventScreen(session), parent);
    return dialog.run(id);
}

QString AgendaEventScreen::eventId() const {
    return code_->text().trimmed();
}

void AgendaEventScreen::showStep() {
    framework::RecordCycleScreen::showStep();
    documents_->readFolder();
    documents_->clear();
    photos_->clear();
    tabs_->setCurrentIndex(0);
    fillStatuses();
}

void AgendaEventScreen::fillStatuses() {
    framework::KeyedRows rows;
    try {
        rows = framework::KeyedComboBox::rowsOf(
            QStringLiteral("SELECT ID, DESCRICAO FROM AGENDA_STATUS WHERE DELETADO = 'N' ORDER BY DESCRICAO "
                           "COLLATE UNICODE"));
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    const bool before = filling();
    setFilling(true);
    status_->fill(rows);
    status_->setHeldId(session().held.value(kScreen, kHeldStatus));
    setFilling(before);
}

void AgendaEventScreen::statusChosen() {
    session().held.setValue(kScreen, kHeldStatus, status_->heldId());
    markEdited();
}

bool AgendaEventScreen::openRecord(const QString& code) {
    notFound_ = false;
    if (framework::RecordCycleScreen::openRecord(code)) return true;
    if (!code.trimmed().isEmpty() && state() == State::Idle) {
        // Not found: the screen shows nothing that can be saved.
        notFound_ = true;
        button(Button::Salvar)->setEnabled(false);
        focusQuietly(date_->edit());
    }
    return false;
}

bool AgendaEventScreen::readRecord(const QString& code) {
    const std::optional<Event> e = readEvent(code, true);
    if (!e) return false;
    setFilling(true);
    date_->setDate(e->date);
    title_->setText(e->title);
    agenda_->loadStored(e->agenda);
    start_->setTime(e->start);
    end_->setTime(e->end);
    place_->setText(e->place);
    participants_->setPlainText(e->participants);
    remarks_->setPlainText(e->remarks);
    address_->setText(e->address);
    note_->setPlainText(e->note);
    const int type = type_->findText(e->type.trimmed());
    type_->setCurrentIndex(type < 0 ? 0 : type);
    // The event's status is the one remembered (for the next new event too).
    status_->setHeldId(e->statusId);
    session().held.setValue(kScreen, kHeldStatus, status_->heldId());
    setFilling(false);
    return true;
}

void AgendaEventScreen::afterLoad(bool existing) {
    button(Button::Cancelar)->setEnabled(false);
    for (QPushButton* b : {attach_, email_}) b->setEnabled(existing);
    deleteDocument_->setEnabled(false);
    refreshDocuments();
}

void AgendaEventScreen::refreshDocuments() {
    const QString id = eventId();
    for (framework::DocumentsTab* t : {documents_, photos_}) {
        if (id.isEmpty())
            t->clear();
        else
            t->setRecord(id);
    }
}

bool AgendaEventScreen::canSave() {
    const auto refuse = [this](const QString& message, QWidget* field) {
        platform::dialogs::error(message, QString(), this);
        focusQuietly(field);
        return false;
    };
    if (!date_->check()) return false;
    if (date_->isBlank()) return refuse(QStringLiteral("Você precisa informar uma DATA!"), date_->edit());
    if (status_->heldId().isEmpty())
        return refuse(QStringLiteral("Você precisa escolher um STATUS!"), status_);
    if (title_->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Você precisa informa um texto para REUNIÃO!"), title_);
    if (agenda_->editor()->toPlainText().trimmed().isEmpty())
        return refuse(QStringLiteral("Você precisa informar um texto para PAUTA!"), agenda_->editor());
    if (start_->isBlank())
        return refuse(QStringLiteral("Você precisa informar uma HORA INÍCIO!"), start_->edit());
    if (!start_->check()) return false;
    if (end_->isBlank()) return refuse(QStringLiteral("Você precisa informar uma HORA FIM!"), end_->edit());
    if (!end_->check()) return false;
    if (end_->time() < start_->time())
        return refuse(QStringLiteral("A HORA FIM não pode ser anterior à HORA INÍCIO!"), end_->edit());
    if (place_->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Você precisa informar um LOCAL!"), place_);
    if (participants_->toPlainText().trimmed().isEmpty())
        return refuse(QStringLiteral("Você precisa informar um PARTICIPANTE!"), participants_);
    return true;
}

bool AgendaEventScreen::recordExists(const QString& code) {
    return !rowOf(QStringLiteral("AGENDA"), {QStringLiteral("ID")}, code).isEmpty();
}

QString AgendaEventScreen::drawCode() {
    // The agenda draws its ids from the status generator.
    return core::NextFreeCode(QStringLiteral("GEN_AGENDA_STATUS_ID"), QStringLiteral("AGENDA"));
}

QVariantList AgendaEventScreen::rowValues() const {
    // The agenda goes in as plain text first; its formatted form follows in a change of its own.
    return {date_->sqlValue(),
            core::IdValue(status_->heldId()),
            textValue(title_->text()),
            textValue(agenda_->editor()->toPlainText()),
            start_->sqlValue(),
            end_->sqlValue(),
            textValue(place_->text()),
            textValue(columnText(participants_)),
            textValue(columnText(remarks_)),
            textValue(address_->text()),
            textValue(columnText(note_)),
            type_->currentText(),
            loginName()};
}

void AgendaEventScreen::insertRecord(const QString& code) {
    QVariantList p{core::IdValue(code)};
    p << rowValues();
    core::ExecStatement(
        QStringLiteral("INSERT INTO AGENDA (ID, DELETADO, %1) VALUES (?, 'N', %2)")
            .arg(kDataColumns.join(u", "), QStringList(kDataColumns.size(), QStringLiteral("?")).join(u", ")),
        p);
}

void AgendaEventScreen::updateRecord(const QString& code) {
    QStringList sets;
    for (const QString& c : kDataColumns) sets << c + QStringLiteral(" = ?");
    QVariantList p = rowValues();
    p << core::IdValue(code);
    core::ExecStatement(
        QStringLiteral("UPDATE AGENDA SET DELETADO = 'N', %1 WHERE ID = ?").arg(sets.join(u", ")), p);
}

void AgendaEventScreen::afterSave(const QString& code) {
    bool stored = false;
    try {
        core::WorkTransaction tx;
        core::ExecStatement(QStringLiteral("UPDATE AGENDA SET PAUTA = ? WHERE ID = ?"),
                            {agenda_->storedText(), core::IdValue(code)});
        tx.commit();
        stored = true;
    } catch (const platform::db::Error&) {
    }
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(false);
    button(Button::Excluir)->setEnabled(true);
    for (QPushButton* b : {attach_, email_}) b->setEnabled(true);
    refreshDocuments();
    if (!stored) {
        // The row keeps the agenda as plain text; the edits are not all saved.
        platform::dialogs::error(QStringLiteral("Registro não pode ser processado."), QString(), this);
        setEdited(true);
        focusQuietly(title_);
        return;
    }
    platform::dialogs::information(QStringLiteral("Registro salvo com sucesso!"), QString(), this);
    focusQuietly(title_);
}

void AgendaEventScreen::deleteRecord(const QString& code) {
    core::ExecStatement(QStringLiteral("UPDATE AGENDA SET DELETADO = 'S' WHERE ID = ?"),
                        {core::IdValue(code)});
}

void AgendaEventScreen::afterDelete() {
    closeScreen();
}

void AgendaEventScreen::clearFields() {
    date_->clear();
    title_->clear();
    agenda_->clear();
    start_->clear();
    end_->clear();
    place_->clear();
    participants_->clear();
    remarks_->clear();
    address_->clear();
    note_->clear();
    type_->setCurrentIndex(0);
    documents_->clear();
    photos_->clear();
}

void AgendaEventScreen::afterCancel() {
    for (QPushButton* b : {attach_, deleteDocument_, email_}) b->setEnabled(false);
}

bool AgendaEventScreen::eventFilter(QObject* watched, QEvent* e) {
    // The base watches the whole application (its keys) from before these fields exist.
    if (!end_ || !remarks_) return framework::RecordCycleScreen::eventFilter(watched, e);
    if (watched == end_->edit() && e->type() == QEvent::FocusIn && end_->isBlank() && !start_->isBlank() &&
        state() != State::Idle) {
        // A blank end takes the start.
        const bool before = filling();
        setFilling(true);
        end_->setText(start_->text());
        setFilling(before);
    }
    if (watched == remarks_ && e->type() == QEvent::FocusOut && framework::isUserFocusMove(e) &&
        state() != State::Idle && hasUnsavedEdits() && button(Button::Salvar)->isEnabled()) {
        // Leaving the remarks saves what was typed (after the focus has settled).
        QTimer::singleShot(0, this, [this] {
            if (hasUnsavedEdits() && button(Button::Salvar)->isEnabled()) save();
        });
    }
    return framework::RecordCycleScreen::eventFilter(watched, e);
}

framework::DocumentsTab* AgendaEventScreen::currentDocuments() const {
    return tabs_->currentWidget() == photos_ ? photos_ : documents_;
}

void AgendaEventScreen::attach() {
    // The photos tab attaches photos; any other tab documents.
    framework::DocumentsTab* target = currentDocuments();
    if (target->attachTo(eventId(), kUnsavedMessage) || !eventId().isEmpty()) {
        // The whole screen as it opens.
        const QString id = eventId();
        openRecord(id);
        tabs_->setCurrentWidget(target);
    }
}

void AgendaEventScreen::deleteDocument() {
    currentDocuments()->deleteSelected();
}

void AgendaEventScreen::sendEmail() {
    const QString id = eventId();
    if (id.isEmpty()) return;
    AgendaInvitationScreen::run(session(), id, this);
}

}  // namespace agenda
