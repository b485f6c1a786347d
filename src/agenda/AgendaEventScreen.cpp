/*
 * Builds the modal agenda event screen on RecordCycleScreen: a form tab with the event's fields
 * plus documents and photos tabs, bound to the AGENDA row by describeRecord. The base class drives
 * loading, saving, deleting and cancelling, and calls the hooks here to set the buttons for each
 * state and to refill the status list. The last status chosen or loaded is kept in the session's
 * held values under this screen's key, and new events start with it. An event filter copies the
 * start time into a blank end time and saves once the user leaves the remarks. The E-mail button
 * opens the invitation screen for the saved event's id.
 */
#include "agenda/AgendaEventScreen.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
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

// Key pair under which session().held remembers the last status across event screens.
const QString kScreen = QStringLiteral("TfrmAgendaEvento");
const QString kHeldStatus = QStringLiteral("status");
// The length of the multi-line text columns.
constexpr int kTextColumnLength = 4000;

QLineEdit* lineField(const QString& name, int maxLength, bool upper, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Uppercase fields get a validator that forces capitals as the user types.
    e->setMaxLength(maxLength);
    if (upper)
        e->setValidator(new framework::LetterCaseValidator(framework::LetterCaseValidator::Case::Upper, e));
    return e;
}

QPlainTextEdit* textField(const QString& name, QWidget* parent) {
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    // Tab moves to the next field instead of inserting a tab character.
    e->setTabChangesFocus(true);
    platform::dialogs::keepEnter(e);
    // Room for three lines; the field grows with the window.
    e->setMinimumHeight(e->fontMetrics().lineSpacing() * 3 + 12);
    return e;
}

}  // namespace

AgendaEventScreen::AgendaEventScreen(framework::Session& session, QWidget* parent)
    : framework::RecordCycleScreen(session, QStringLiteral("frmAgendaEvento"),
                                   QStringLiteral("CADASTRO DA AGENDA"), parent) {
    setWindowTitle(QStringLiteral("Cadastro da Agenda"));
    // After a save the screen stays on the event instead of clearing for a new one, which is why
    // afterSave re-enables the saved-state buttons.
    setStayOnSavedRecord(true);
    setNotFoundMessage(QStringLiteral("Não foram encontrados dados para este registro!"));

    auto* layout = new QVBoxLayout(body());
    code_ = framework::shownCodeField(layout, body());

    tabs_ = new QTabWidget(body());
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    // The agenda tab is index 0, the one showStep returns to each time.
    tabs_->addTab(buildAgendaTab(), QStringLiteral("  AGENDA  "));
    documents_ = new framework::DocumentsTab(session, framework::documents::kAgendaDocuments, tabs_);
    photos_ = new framework::DocumentsTab(session, framework::documents::kAgendaPhotos, tabs_);
    photos_->setObjectName(QStringLiteral("fotos"));
    photos_->showThumbnails();
    for (framework::DocumentsTab* t : {documents_, photos_}) {
        t->setColumnWidths(650, 100);
        t->setDeletionTexts(QStringLiteral("  - Anexo deletado!"),
                            QStringLiteral("Favor verifique, anexo não deletado!"));
    }
    tabs_->addTab(documents_, QStringLiteral("  DOCUMENTOS ANEXADOS  "));
    tabs_->addTab(photos_, QStringLiteral("  FOTOS  "));
    layout->addWidget(tabs_, 1);

    // Must follow buildAgendaTab: the description binds the field pointers created there, which
    // are null before it.
    describeRecord();
    // The photos tab attaches photos; any other tab documents.
    framework::DocumentButtons buttons;
    buttons.deleteCaption = QStringLiteral("Del Doc");
    useDocuments(tabs_, {documents_, photos_}, buttons);
    email_ = addButton(QStringLiteral("btEmail"), QStringLiteral("E-mail"));
    // Disabled until a saved event is shown; afterLoad and afterSave enable it, and afterCancel
    // disables it again.
    email_->setEnabled(false);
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
    // A stretch after the widget keeps narrow controls at their own width on the left instead of
    // growing across the form.
    const auto leftAligned = [](QWidget* w) {
        auto* row = new QHBoxLayout;
        row->addWidget(w);
        row->addStretch(1);
        return row;
    };

    date_ = new framework::DateField(QStringLiteral("data"), page);
    addRow(QStringLiteral("Data"), date_->edit(), leftAligned(date_));

    status_ = new framework::KeyedComboBox(page, false);
    status_->setObjectName(QStringLiteral("cbxStatus"));
    status_->setUnmatched(framework::KeyedComboBox::Unmatched::Nothing);
    status_->setMinimumContentsLength(30);
    framework::paintField(status_, framework::FieldColour::List);
    // QComboBox::activated fires only on the user's choice, so filling or setting the list from
    // code never overwrites the held status.
    connect(status_, &QComboBox::activated, this, &AgendaEventScreen::statusChosen);
    addRow(QStringLiteral("Status"), status_, leftAligned(status_));

    type_ = new QComboBox(page);
    type_->setObjectName(QStringLiteral("cbxTipo"));
    // The first type is the default: clearFields and showRecord fall back to index 0.
    type_->addItems(eventTypes());
    framework::paintField(type_, framework::FieldColour::List);
    addRow(QStringLiteral("Tipo"), type_, leftAligned(type_));

    title_ = lineField(QStringLiteral("edtReuniao"), 100, true, page);
    framework::paintField(title_, framework::FieldColour::Required);
    addRow(QStringLiteral("Reunião / Evento"), title_);

    agenda_ = new framework::RichTextPane(QStringLiteral("rchPauta"), framework::RichTextPaneOptions{}, page);
    agenda_->setMinimumHeight(160);
    addRow(QStringLiteral("Pauta"), agenda_->editor(), nullptr, agenda_);

    start_ = new framework::TimeField(QStringLiteral("hora_inicio"), page);
    end_ = new framework::TimeField(QStringLiteral("hora_fim"), page);
    for (framework::TimeField* t : {start_, end_}) {
        t->setInvalidMessage(QStringLiteral("Por favor digite uma hora válida!"));
        // Both times refuse a blank value and clear what they refuse.
        t->setClearWhenRefused(true);
        t->setBlankRefused(true);
    }
    // Watched so a blank end can take the start time on focus.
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
    // Watched so leaving the remarks can save.
    remarks_->installEventFilter(this);
    addRow(QStringLiteral("Observação"), remarks_);
    address_ = lineField(QStringLiteral("edtEndereco"), 400, false, page);
    addRow(QStringLiteral("Endereco / Link"), address_);
    note_ = textField(QStringLiteral("mmNota"), page);
    addRow(QStringLiteral("Nota / Release"), note_);

    return page;
}

void AgendaEventScreen::describeRecord() {
    framework::RecordDescription& r = record();
    // The agenda draws its ids from the status generator.
    r.setTable({.table = QStringLiteral("AGENDA"),
                .generator = QStringLiteral("GEN_AGENDA_STATUS_ID"),
                .companyColumn = QString(),
                .deletionMark = QStringLiteral("DELETADO")});
    framework::ChoiceSource statuses;
    statuses.table = QStringLiteral("AGENDA_STATUS");
    statuses.companyColumn.clear();
    statuses.activeColumn.clear();
    statuses.deletionMark = QStringLiteral("DELETADO");
    // In the order of the checks; the end's order against the start is the screen's own (canSave).
    r.date(QStringLiteral("DATA"), date_).required(QStringLiteral("Você precisa informar uma DATA!"));
    r.choice(QStringLiteral("ID_STATUS"), status_, statuses)
        .required(QStringLiteral("Você precisa escolher um STATUS!"));
    r.text(QStringLiteral("REUNIAO"), title_)
        .required(QStringLiteral("Você precisa informa um texto para REUNIÃO!"));
    // The row holds the agenda as plain text; its formatted form follows in a change of its own.
    r.formatted(QStringLiteral("PAUTA"), agenda_)
        .required(QStringLiteral("Você precisa informar um texto para PAUTA!"))
        .storedInOwnStepAfterPlainText();
    r.time(QStringLiteral("HORA_INICIO"), start_)
        .required(QStringLiteral("Você precisa informar uma HORA INÍCIO!"));
    r.time(QStringLiteral("HORA_FIM"), end_).required(QStringLiteral("Você precisa informar uma HORA FIM!"));
    r.text(QStringLiteral("LOCAL"), place_).required(QStringLiteral("Você precisa informar um LOCAL!"));
    // The multi-line columns are capped at kTextColumnLength characters.
    r.plainText(QStringLiteral("PARTICIPANTES"), participants_)
        .maxLength(kTextColumnLength)
        .required(QStringLiteral("Você precisa informar um PARTICIPANTE!"));
    r.plainText(QStringLiteral("OBSERVACAO"), remarks_).maxLength(kTextColumnLength);
    r.text(QStringLiteral("ENDERECO"), address_);
    r.plainText(QStringLiteral("NOTA"), note_).maxLength(kTextColumnLength);
    r.listText(QStringLiteral("EVENTO_REUNIAO"), type_);
}

int AgendaEventScreen::run(framework::Session& session, const QString& id, QWidget* parent) {
    // The dialog is handed the new screen and returns whatever its run returns for the id.
    framework::RecordDialog dialog(new AgendaEventScreen(session), parent);
    return dialog.run(id);
}

QString AgendaEventScreen::eventId() const {
    return code_->text().trimmed();
}

void AgendaEventScreen::showStep() {
    framework::RecordCycleScreen::showStep();
    // Each show starts on the agenda tab and refills the statuses, so a status added elsewhere
    // appears.
    tabs_->setCurrentIndex(0);
    fillStatuses();
}

void AgendaEventScreen::fillStatuses() {
    QString failure;
    try {
        core::Lookup look;
        // The filling flag is set only for the duration of this block; the rollback restores it
        // even when the read throws.
        QScopedValueRollback filling(fillingFlag(), true);
        fillChoices();
        // The remembered status is selected after the list is filled, since it must already hold
        // that id.
        status_->setHeldId(session().held.value(kScreen, kHeldStatus));
    } catch (const platform::db::Error& e) {
        failure = e.message();
    }
    // Reported outside the try, after the rollback has restored the flag.
    if (!failure.isEmpty()) core::ReportError(this, objectName(), core::LastStatement(), failure);
}

void AgendaEventScreen::enterNewRecord() {
    // The status chosen last is the new event's.
    fillStatuses();
}

void AgendaEventScreen::statusChosen() {
    session().held.setValue(kScreen, kHeldStatus, status_->heldId());
}

bool AgendaEventScreen::openRecord(const QString& code) {
    notFound_ = false;
    // A successful load returns at once; the not-found state is set only for a non-blank code that
    // left the screen idle. A blank code just returns false.
    if (framework::RecordCycleScreen::openRecord(code)) return true;
    if (!code.trimmed().isEmpty() && state() == State::Idle) {
        // Not found: the screen shows nothing that can be saved.
        notFound_ = true;
        button(Button::Salvar)->setEnabled(false);
        focusQuietly(date_->edit());
    }
    return false;
}

void AgendaEventScreen::showRecord(const QVariantMap& row) {
    // The stored type is matched trimmed. A type not in the list, or a blank one, shows the first
    // type.
    const int type = type_->findText(row.value(QStringLiteral("EVENTO_REUNIAO")).toString().trimmed());
    type_->setCurrentIndex(type < 0 ? 0 : type);
    // The event's status is the one remembered (for the next new event too).
    session().held.setValue(kScreen, kHeldStatus, status_->heldId());
}

void AgendaEventScreen::afterLoad(bool existing) {
    button(Button::Cancelar)->setEnabled(false);
    // Attaching and e-mailing need a saved event, so they follow whether the row exists; deleting
    // a document starts disabled.
    for (QPushButton* b : {attachButton(), email_}) b->setEnabled(existing);
    deleteDocumentButton()->setEnabled(false);
    showDocuments();
}

bool AgendaEventScreen::canSave() {
    // The check is split around HORA_FIM so that the end-before-start test takes the end time's
    // place in the check order.
    if (!checkFields(QString(), QStringLiteral("HORA_FIM"))) return false;
    // Example: start 14:00 and end 13:30 refuse the save with this message and put the focus in
    // the end field.
    if (end_->time() < start_->time())
        return refuseField(QStringLiteral("A HORA FIM não pode ser anterior à HORA INÍCIO!"), end_->edit());
    return checkFields(QStringLiteral("HORA_FIM"));
}

void AgendaEventScreen::afterSave(const QString& /*code*/) {
    button(Button::Salvar)->setEnabled(true);
    button(Button::Cancelar)->setEnabled(false);
    button(Button::Excluir)->setEnabled(true);
    // The event now has an id, so the saved-state buttons (Excluir, Anexar, E-mail) are enabled.
    for (QPushButton* b : {attachButton(), email_}) b->setEnabled(true);
    showDocuments();
    platform::dialogs::information(QStringLiteral("Registro salvo com sucesso!"), QString(), this);
    focusQuietly(title_);
}

void AgendaEventScreen::afterDelete() {
    closeScreen();
}

void AgendaEventScreen::clearFields() {
    framework::RecordCycleScreen::clearFields();
    QScopedValueRollback filling(fillingFlag(), true);
    // Runs with the filling flag set, so resetting the type to the first one is not taken as an
    // edit.
    type_->setCurrentIndex(0);
}

void AgendaEventScreen::afterCancel() {
    for (QPushButton* b : {attachButton(), deleteDocumentButton(), email_}) b->setEnabled(false);
}

bool AgendaEventScreen::eventFilter(QObject* watched, QEvent* e) {
    // The base watches the whole application (its keys) from before these fields exist.
    if (!end_ || !remarks_) return framework::RecordCycleScreen::eventFilter(watched, e);
    // Example: with start 09:30 and end blank, entering the end field fills it with 09:30. Not
    // done while idle, and it runs under the filling flag so it counts as a fill.
    if (watched == end_->edit() && e->type() == QEvent::FocusIn && end_->isBlank() && !start_->isBlank() &&
        state() != State::Idle) {
        // A blank end takes the start.
        QScopedValueRollback filling(fillingFlag(), true);
        end_->setText(start_->text());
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

void AgendaEventScreen::sendEmail() {
    const QString id = eventId();
    // A new, unsaved event has no id and sends nothing.
    if (id.isEmpty()) return;
    AgendaInvitationScreen::run(session(), id, this);
}

}  // namespace agenda
