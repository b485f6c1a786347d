/*
 * Builds the activity record window: a code field, a record tab and a tab of attached documents.
 * The record tab holds catalogue choices, two line texts, two formatted panes and three dates.
 * describeRecord binds each widget to its ATIVIDADE column for the base RecordCycleScreen, which
 * runs loading, checking, saving and deleting. The hooks here adjust buttons and the current tab
 * around those steps. run wraps a fresh screen in a RecordDialog for a code, and sendEmail passes
 * the values on screen to the PGA e-mail screen.
 */
#include "activities/ActivityRecordScreen.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include "activities/ActivityData.h"
#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/DateFields.h"
#include "framework/DocumentPlacing.h"
#include "framework/DocumentsTab.h"
#include "framework/KeyedComboBox.h"
#include "framework/RecordDialog.h"
#include "framework/RichTextPane.h"
#include "framework/ScreenParts.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichEdit.h"

namespace activities {

namespace {

framework::KeyedComboBox* choiceList(const QString& name, QWidget* parent) {
    auto* c = new framework::KeyedComboBox(parent);
    c->setObjectName(name);
    c->setMinimumContentsLength(40);
    framework::paintField(c, framework::FieldColour::List);
    return c;
}

// maxLength limits typing; the callers pass 200 for the subject and 100 for the execution text.
QLineEdit* lineField(const QString& name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

}  // namespace

ActivityRecordScreen::ActivityRecordScreen(framework::Session& session, QWidget* parent)
    : framework::RecordCycleScreen(session, QStringLiteral("frmCadAtividade"),
                                   QStringLiteral("PGA - CADASTRO DA ATIVIDADE"), parent) {
    setWindowTitle(QStringLiteral("PGA - CADASTRO DA ATIVIDADE"));
    setStayOnSavedRecord(true);
    setCancelShowsRecordAgain(true);
    setFunctionKeys(false);
    setEnterMovesFocus(false);

    auto* layout = new QVBoxLayout(body());
    code_ = framework::shownCodeField(layout, body());

    tabs_ = new QTabWidget(body());
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    tabs_->addTab(buildRecordTab(), QStringLiteral(" CADASTRO "));
    documents_ = new framework::DocumentsTab(session, framework::documents::kActivity, tabs_);
    documents_->setObjectName(QStringLiteral("lvDocAnexados"));
    documents_->setColumnWidths(650, 100);
    tabs_->addTab(documents_, QStringLiteral(" DOCUMENTOS ANEXADOS "));
    layout->addWidget(tabs_, 1);

    // describeRecord must follow buildRecordTab, since it binds the widgets that tab creates.
    describeRecord();
    useDocuments(tabs_, {documents_});
    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    // Disabled until a record is shown. afterLoad and afterSave enable attach and e-mail again.
    for (QPushButton* b : {attachButton(), deleteDocumentButton(), email_}) b->setEnabled(false);
    connect(email_, &QPushButton::clicked, this, &ActivityRecordScreen::sendEmail);

    // The code field and the topic list drive the load cycle, with a load happening when the code
    // field is left.
    setCycleFields(code_, topic_, LoadTrigger::CodeLeft);
    setFailedSaveFocus(subject_);
}

QWidget* ActivityRecordScreen::buildRecordTab() {
    auto* page = new QWidget(tabs_);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // buddy receives the label's shortcut. field, when given, is the widget placed in the row,
    // such as a holder around the buddy.
    const auto addRow = [page, form](const QString& label, QWidget* buddy, QWidget* field = nullptr) {
        auto* l = new QLabel(label, page);
        l->setBuddy(buddy);
        form->addRow(l, field ? field : buddy);
    };
    // Wraps a widget with a trailing stretch, so AllNonFixedFieldsGrow widens the holder rather
    // than the combo.
    const auto leftAligned = [page](QWidget* w) {
        auto* holder = new QWidget(page);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(w);
        row->addStretch(1);
        return holder;
    };

    topic_ = choiceList(QStringLiteral("cbxAtividadePrincipal"), page);
    addRow(QStringLiteral("Atividade Principal"), topic_, leftAligned(topic_));
    status_ = choiceList(QStringLiteral("cbxSituacao"), page);
    addRow(QStringLiteral("Situação"), status_, leftAligned(status_));
    subject_ = lineField(QStringLiteral("tema"), 200, page);
    addRow(QStringLiteral("Temas/Atividades Atinentes"), subject_);
    execution_ = lineField(QStringLiteral("prazo"), 100, page);
    addRow(QStringLiteral("Execução"), execution_);

    // Both texts' alignment buttons set the paragraph's alignment.
    observation_ = new framework::RichTextPane(QStringLiteral("observacao"), {}, page);
    observation_->setMinimumHeight(150);
    // The label points at the pane's editor, so its shortcut focuses the text itself.
    addRow(QStringLiteral("Observação"), observation_->editor(), observation_);

    manager_ = choiceList(QStringLiteral("cbxResponsavel1"), page);
    addRow(QStringLiteral("Gestor"), manager_, leftAligned(manager_));
    responsible1_ = choiceList(QStringLiteral("cbxResponsavel2"), page);
    addRow(QStringLiteral("Responsável 1"), responsible1_, leftAligned(responsible1_));
    responsible2_ = choiceList(QStringLiteral("cbxResponsavel3"), page);
    addRow(QStringLiteral("Responsável 2"), responsible2_, leftAligned(responsible2_));

    result_ = new framework::RichTextPane(QStringLiteral("resultado"), {}, page);
    result_->setMinimumHeight(120);
    addRow(QStringLiteral("Resultado Final"), result_->editor(), result_);

    start_ = new framework::DateField(QStringLiteral("dataInicio"), page);
    planned_ = new framework::DateField(QStringLiteral("dataPrevisao"), page);
    end_ = new framework::DateField(QStringLiteral("dataConclusao"), page);
    auto* dates = new QWidget(page);
    auto* row = new QHBoxLayout(dates);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(start_);
    // The planned and end dates sit on the start date's row, each behind its own label.
    for (const auto& [label, field] : {std::pair{QStringLiteral("Data de Execução"), planned_},
                                       std::pair{QStringLiteral("Data Término"), end_}}) {
        auto* l = new QLabel(label, dates);
        l->setBuddy(field->edit());
        row->addSpacing(16);
        row->addWidget(l);
        row->addWidget(field);
    }
    row->addStretch(1);
    addRow(QStringLiteral("Data Início"), start_->edit(), dates);
    // A blank date is written as the zero date, which the reads in ActivityData turn back into no
    // date.
    for (framework::DateField* d : {start_, planned_, end_})
        d->setBlankStoredAs(framework::DateField::Blank::ZeroDate);
    // Lets eventFilter see the start date gaining focus.
    start_->edit()->installEventFilter(this);
    return page;
}

void ActivityRecordScreen::describeRecord() {
    using framework::ChoiceSource;
    framework::RecordDescription& r = record();
    r.setTable({.table = QStringLiteral("ATIVIDADE"),
                .generator = QStringLiteral("GEN_ATIVIDADE_ID"),
                .deletionMark = QStringLiteral("DELETADO")});
    // The lists and reports join the catalogues within the activity's company.
    const ChoiceSource responsibles = [] {
        ChoiceSource s = ChoiceSource::companyCatalogue(QStringLiteral("ATIVIDADE_RESPONSAVEL"));
        s.deletionMark = QStringLiteral("DELETADO");
        return s;
    }();
    // The order of the fields is the order of the checks: the dates' own
    // checks first, then the required lists.
    r.date(QStringLiteral("DATA_INICIO"), start_);
    r.date(QStringLiteral("DATA_PREVISAO"), planned_);
    r.date(QStringLiteral("DATA_CONCLUSAO"), end_);
    r.choice(QStringLiteral("ID_TOPICO"), topic_,
             ChoiceSource::companyCatalogue(QStringLiteral("ATIVIDADE_TOPICO")))
        .required(QStringLiteral("Você deve selecionar uma Atividade Principal!"));
    r.choice(QStringLiteral("ID_STATUS"), status_,
             ChoiceSource::companyCatalogue(QStringLiteral("ATIVIDADE_STATUS")))
        .required(QStringLiteral("Você deve selecionar uma Situação!"));
    r.choice(QStringLiteral("ID_RESPONSAVEL1"), manager_, responsibles)
        .required(QStringLiteral("Você deve selecionar um Gestor!"));
    // The two further responsible persons are optional and share the manager's catalogue, which
    // leaves out deleted rows.
    r.choice(QStringLiteral("ID_RESPONSAVEL2"), responsible1_, responsibles);
    r.choice(QStringLiteral("ID_RESPONSAVEL3"), responsible2_, responsibles);
    r.text(QStringLiteral("ASSUNTO"), subject_).blankAsEmpty();
    r.text(QStringLiteral("PRAZO"), execution_).blankAsEmpty();
    r.formatted(QStringLiteral("OBSERVACAO"), observation_);
    r.formatted(QStringLiteral("RESULTADO"), result_);
}

int ActivityRecordScreen::run(framework::Session& session, const QString& code, QWidget* parent) {
    // A fresh screen for each call. code is blank for a new activity, as the list's "Novo" passes
    // it.
    framework::RecordDialog dialog(new ActivityRecordScreen(session), parent);
    return dialog.run(code);
}

QString ActivityRecordScreen::activityId() const {
    // Trimmed, so a code field holding only spaces counts as no activity in sendEmail.
    return code_->text().trimmed();
}

PgaLetterFields ActivityRecordScreen::letterFields() const {
    // Positional, so the values must follow the order of PgaLetterFields' members. The formatted
    // panes give their stored text, not the plain text.
    return {topic_->currentText(),        status_->currentText(),       subject_->text(),
            execution_->text(),           observation_->storedText(),   manager_->currentText(),
            responsible1_->currentText(), responsible2_->currentText(), result_->storedText()};
}

void ActivityRecordScreen::showStep() {
    framework::RecordCycleScreen::showStep();
    // Every step of the cycle opens on the record tab.
    tabs_->setCurrentIndex(0);
}

void ActivityRecordScreen::afterLoad(bool existing) {
    // existing is false for a new activity, which has no code yet to attach documents or send mail
    // under.
    attachButton()->setEnabled(existing);
    email_->setEnabled(existing);
    button(Button::Cancelar)->setEnabled(true);
    showDocuments();
    tabs_->setCurrentIndex(0);
    focusQuietly(topic_);
}

void ActivityRecordScreen::afterSave(const QString& /*code*/) {
    button(Button::Excluir)->setEnabled(true);
    for (QPushButton* b : {attachButton(), email_}) b->setEnabled(true);
    // A new activity's documents are kept under the code it was just given.
    if (state() == State::New) showDocuments();
    platform::dialogs::information(QStringLiteral("Registro salvo com sucesso!"), QString(), this);
}

void ActivityRecordScreen::saveFailed() {
    platform::dialogs::error(QStringLiteral("Registro não pode ser processado."), QString(), this);
    // Back to the record tab, where the fields being checked are.
    tabs_->setCurrentIndex(0);
}

void ActivityRecordScreen::afterDelete() {
    closeScreen();
}

bool ActivityRecordScreen::eventFilter(QObject* watched, QEvent* e) {
    // The base watches the whole application (its keys) from before these fields exist.
    if (start_ && watched == start_->edit() && e->type() == QEvent::FocusIn && state() == State::New &&
        start_->isBlank()) {
        // A new activity's blank start date takes today's.
        QScopedValueRollback filling(fillingFlag(), true);
        // fillingFlag is held true only while setDate runs and is restored afterwards, even if
        // setDate throws.
        start_->setDate(core::now().date());
    }
    // The event is always passed on, so the base keeps its own key handling.
    return framework::RecordCycleScreen::eventFilter(watched, e);
}

void ActivityRecordScreen::sendEmail() {
    const QString id = activityId();
    // An activity not yet saved has no code, so no mail is sent.
    if (id.isEmpty()) return;
    PgaEmailScreen::run(session(), id, letterFields(), window());
}

}  // namespace activities
