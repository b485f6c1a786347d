#include "activities/ActivityRecordScreen.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

const QString kUnsavedMessage =
    QStringLiteral("Você precisa primeiro salvar este cadastro, para depois anexar documentos a ele!");

// The columns a save writes after ID.
const QStringList kDataColumns = {
    QStringLiteral("ID_EMPRESA"),      QStringLiteral("ID_TOPICO"),       QStringLiteral("ASSUNTO"),
    QStringLiteral("PRAZO"),           QStringLiteral("OBSERVACAO"),      QStringLiteral("ID_STATUS"),
    QStringLiteral("ID_RESPONSAVEL1"), QStringLiteral("ID_RESPONSAVEL2"), QStringLiteral("ID_RESPONSAVEL3"),
    QStringLiteral("RESULTADO"),       QStringLiteral("DELETADO"),        QStringLiteral("DATA_INICIO"),
    QStringLiteral("DATA_PREVISAO"),   QStringLiteral("DATA_CONCLUSAO"),  QStringLiteral("USUARIO")};

framework::KeyedComboBox* choiceList(const QString& name, QWidget* parent) {
    auto* c = new framework::KeyedComboBox(parent);
    c->setObjectName(name);
    c->setMinimumContentsLength(40);
    framework::paintField(c, framework::FieldColour::List);
    return c;
}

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

    showExtraButtons(QStringLiteral("Anexar"), QStringLiteral("Deletar Doc."));
    attach_ = button(Button::Imprimir);
    deleteDocument_ = button(Button::Pesquisar);
    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    for (QPushButton* b : {attach_, deleteDocument_, email_}) b->setEnabled(false);
    connect(attach_, &QPushButton::clicked, this, &ActivityRecordScreen::attach);
    connect(deleteDocument_, &QPushButton::clicked, documents_, &framework::DocumentsTab::deleteSelected);
    connect(email_, &QPushButton::clicked, this, &ActivityRecordScreen::sendEmail);
    connect(documents_, &framework::DocumentsTab::selectionChanged, this,
            [this] { deleteDocument_->setEnabled(documents_->hasSelection()); });
    // A document deleted: the activity is shown again as stored.
    connect(documents_, &framework::DocumentsTab::documentDeleted, this, &ActivityRecordScreen::cancel);

    setCycleFields(code_, topic_, LoadTrigger::CodeLeft);
    setFailedSaveFocus(subject_);
}

QWidget* ActivityRecordScreen::buildRecordTab() {
    auto* page = new QWidget(tabs_);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto addRow = [page, form](const QString& label, QWidget* buddy, QWidget* field = nullptr) {
        auto* l = new QLabel(label, page);
        l->setBuddy(buddy);
        form->addRow(l, field ? field : buddy);
    };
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
    for (framework::DateField* d : {start_, planned_, end_}) {
        d->setBlankStoredAs(framework::DateField::Blank::ZeroDate);
        connect(d, &framework::DateField::edited, this, &ActivityRecordScreen::markEdited);
    }
    start_->edit()->installEventFilter(this);

    for (framework::KeyedComboBox* c : {topic_, status_, manager_, responsible1_, responsible2_})
        connect(c, &QComboBox::activated, this, &ActivityRecordScreen::markEdited);
    for (QLineEdit* e : {subject_, execution_})
        connect(e, &QLineEdit::textEdited, this, &ActivityRecordScreen::markEdited);
    for (framework::RichTextPane* p : {observation_, result_})
        connect(p, &framework::RichTextPane::edited, this, &ActivityRecordScreen::markEdited);
    return page;
}

int ActivityRecordScreen::run(framework::Session& session, const QString& code, QWidget* parent) {
    framework::RecordDialog dialog(new ActivityRecordScreen(session), parent);
    return dialog.run(code);
}

QString ActivityRecordScreen::activityId() const {
    return code_->text().trimmed();
}

PgaLetterFields ActivityRecordScreen::letterFields() const {
    return {topic_->currentText(),        status_->currentText(),       subject_->text(),
            execution_->text(),           observation_->storedText(),   manager_->currentText(),
            responsible1_->currentText(), responsible2_->currentText(), result_->storedText()};
}

void ActivityRecordScreen::showStep() {
    framework::RecordCycleScreen::showStep();
    documents_->readFolder();
    documents_->clear();
    tabs_->setCurrentIndex(0);
}

void ActivityRecordScreen::enterNewRecord() {
    // A stored activity fills them as it is read.
    fillLists();
}

void ActivityRecordScreen::fillLists() {
    const ChoiceRows rows = readChoiceRows(this);
    const bool before = filling();
    setFilling(true);
    topic_->fill(rows.topics);
    status_->fill(rows.statuses);
    for (framework::KeyedComboBox* c : {manager_, responsible1_, responsible2_}) c->fill(rows.responsibles);
    setFilling(before);
}

bool ActivityRecordScreen::readRecord(const QString& code) {
    core::OpenQuery(core::Query1, QStringLiteral("SELECT * FROM ATIVIDADE WHERE ID = ?"),
                    {core::IdValue(code)});
    if (core::AtEnd(core::Query1)) return false;
    const auto text = [](const char* column) { return core::FieldText(core::Query1, QLatin1String(column)); };
    const auto value = [](const char* column) {
        return core::FieldValue(core::Query1, QLatin1String(column));
    };
    const QStringList ids = {text("ID_TOPICO"), text("ID_STATUS"), text("ID_RESPONSAVEL1"),
                             text("ID_RESPONSAVEL2"), text("ID_RESPONSAVEL3")};
    const QString subject = text("ASSUNTO");
    const QString execution = text("PRAZO");
    const QString observation = text("OBSERVACAO");
    const QString result = text("RESULTADO");
    const QVariantList dates = {value("DATA_INICIO"), value("DATA_PREVISAO"), value("DATA_CONCLUSAO")};
    // The lists read after the row (their reads share the queries).
    fillLists();
    subject_->setText(subject);
    execution_->setText(execution);
    observation_->loadStored(observation);
    result_->loadStored(result);
    const QList<framework::KeyedComboBox*> lists = {topic_, status_, manager_, responsible1_, responsible2_};
    for (qsizetype i = 0; i < lists.size(); ++i) lists[i]->setHeldId(ids[i]);
    start_->setStored(dates[0]);
    planned_->setStored(dates[1]);
    end_->setStored(dates[2]);
    return true;
}

void ActivityRecordScreen::afterLoad(bool existing) {
    for (QPushButton* b : {attach_, deleteDocument_, email_}) b->setEnabled(existing);
    button(Button::Cancelar)->setEnabled(true);
    refreshDocuments();
    tabs_->setCurrentIndex(0);
    focusQuietly(topic_);
}

void ActivityRecordScreen::refreshDocuments() {
    if (activityId().isEmpty())
        documents_->clear();
    else
        documents_->setRecord(activityId());
}

bool ActivityRecordScreen::canSave() {
    for (framework::DateField* d : {start_, planned_, end_})
        if (!d->check()) return false;
    const auto refuse = [this](const QString& message, QWidget* field) {
        platform::dialogs::error(message, QString(), this);
        tabs_->setCurrentIndex(0);
        focusQuietly(field);
        return false;
    };
    if (topic_->heldId().isEmpty())
        return refuse(QStringLiteral("Você deve selecionar uma Atividade Principal!"), topic_);
    if (status_->heldId().isEmpty())
        return refuse(QStringLiteral("Você deve selecionar uma Situação!"), status_);
    if (manager_->heldId().isEmpty())
        return refuse(QStringLiteral("Você deve selecionar um Gestor!"), manager_);
    return true;
}

bool ActivityRecordScreen::recordExists(const QString& code) {
    return !rowOf(QStringLiteral("ATIVIDADE"), {QStringLiteral("ID")}, code).isEmpty();
}

QString ActivityRecordScreen::drawCode() {
    return core::NextFreeCode(QStringLiteral("GEN_ATIVIDADE_ID"), QStringLiteral("ATIVIDADE"));
}

QVariantList ActivityRecordScreen::rowValues() const {
    return {core::IdValue(companyCode()),
            core::IdValue(topic_->heldId()),
            subject_->text(),
            execution_->text(),
            observation_->storedText(),
            core::IdValue(status_->heldId()),
            core::IdValue(manager_->heldId()),
            core::IdValue(responsible1_->heldId()),
            core::IdValue(responsible2_->heldId()),
            result_->storedText(),
            QStringLiteral("N"),
            start_->sqlValue(),
            planned_->sqlValue(),
            end_->sqlValue(),
            loginName()};
}

void ActivityRecordScreen::insertRecord(const QString& code) {
    QVariantList p{core::IdValue(code)};
    p << rowValues();
    core::ExecStatement(
        QStringLiteral("INSERT INTO ATIVIDADE (ID, %1) VALUES (?, %2)")
            .arg(kDataColumns.join(u", "), QStringList(kDataColumns.size(), QStringLiteral("?")).join(u", ")),
        p);
}

void ActivityRecordScreen::updateRecord(const QString& code) {
    QStringList sets;
    for (const QString& c : kDataColumns) sets << c + QStringLiteral(" = ?");
    QVariantList p = rowValues();
    p << core::IdValue(code);
    core::ExecStatement(QStringLiteral("UPDATE ATIVIDADE SET %1 WHERE ID = ?").arg(sets.join(u", ")), p);
}

void ActivityRecordScreen::afterSave(const QString& /*code*/) {
    button(Button::Excluir)->setEnabled(true);
    for (QPushButton* b : {attach_, email_}) b->setEnabled(true);
    // A new activity's documents are kept under the code it was just given.
    if (state() == State::New) refreshDocuments();
    platform::dialogs::information(QStringLiteral("Registro salvo com sucesso!"), QString(), this);
}

void ActivityRecordScreen::saveFailed() {
    platform::dialogs::error(QStringLiteral("Registro não pode ser processado."), QString(), this);
    tabs_->setCurrentIndex(0);
}

void ActivityRecordScreen::deleteRecord(const QString& code) {
    core::ExecStatement(QStringLiteral("UPDATE ATIVIDADE SET DELETADO = 'S' WHERE ID = ?"),
                        {core::IdValue(code)});
}

void ActivityRecordScreen::afterDelete() {
    closeScreen();
}

void ActivityRecordScreen::clearFields() {
    subject_->clear();
    execution_->clear();
    observation_->clear();
    result_->clear();
    for (framework::DateField* d : {start_, planned_, end_}) d->clear();
    for (framework::KeyedComboBox* c : {topic_, status_, manager_, responsible1_, responsible2_})
        c->clearHeld();
    documents_->clear();
}

bool ActivityRecordScreen::eventFilter(QObject* watched, QEvent* e) {
    // The base watches the whole application (its keys) from before these fields exist.
    if (start_ && watched == start_->edit() && e->type() == QEvent::FocusIn && state() == State::New &&
        start_->isBlank()) {
        // A new activity's blank start date takes today's.
        const bool before = filling();
        setFilling(true);
        start_->setDate(core::now().date());
        setFilling(before);
    }
    return framework::RecordCycleScreen::eventFilter(watched, e);
}

void ActivityRecordScreen::attach() {
    if (documents_->attachTo(activityId(), kUnsavedMessage)) refreshDocuments();
}

void ActivityRecordScreen::sendEmail() {
    const QString id = activityId();
    if (id.isEmpty()) return;
    PgaEmailScreen::run(session(), id, letterFields(), window());
}

}  // namespace activities
