/*
 * Runs the project record screen on top of the record cycle: a header of fields and id lists, one
 * rich-text pane per section on its own tab, and a documents tab. The cycle hooks read, check,
 * insert, update and delete PROJETO rows and write a history row for each. The status, entity and
 * area ids live in string fields that survive refilling the lists, and the area list depends on
 * the chosen entity. recordExists fills before_, and insertRecord or updateRecord set changeKind_
 * and change_; afterSave then stores each section under that same change and kind.
 */
#include "projects/ProjectRecordScreen.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/ChangeHistoryScreen.h"
#include "framework/DocumentPlacing.h"
#include "framework/DocumentsTab.h"
#include "framework/FieldValidators.h"
#include "framework/KeyedComboBox.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/richtext/RichEdit.h"
#include "projects/ProjectEmailScreen.h"
#include "projects/ProjectLetter.h"
#include "projects/ProjectSections.h"

namespace projects {

namespace {

constexpr int kSearchKind = 101;
// The screen showHistory asks the session to open; nothing is shown unless what comes back is a
// ChangeHistoryScreen.
const QString kHistoryScreen = QStringLiteral("TfrmAudCadProjeto");

// The columns of a project as the screen and its history see them.
QStringList projectColumns() {
    // The fixed columns come first and the section columns follow in sections() order, so
    // readRecord's SELECT list and storedRow name the same columns.
    QStringList c = {QStringLiteral("ID"),          QStringLiteral("ID_EMPRESA"), QStringLiteral("TITULO"),
                     QStringLiteral("DATA"),        QStringLiteral("LOCAL"),      QStringLiteral("ID_STATUS"),
                     QStringLiteral("ID_ENTIDADE"), QStringLiteral("ID_AREA"),    QStringLiteral("USUARIO")};
    for (const Section& s : sections()) c << s.column;
    return c;
}

QVariant textValue(const QLineEdit* field) {
    // Single quotes never reach a stored text; a blank is NULL.
    QString t = field->text();
    t.remove(QLatin1Char('\''));
    // Only the blank test trims: a non-blank text keeps its outer spaces, so "  A'B " is stored as
    // "  AB ".
    return t.trimmed().isEmpty() ? QVariant() : QVariant(t);
}

// The description and the place hold what their columns hold (as the
// schema declares them, unless the database says otherwise): nothing typed
// is cut away unseen.
constexpr int kTitleLength = 4000;
constexpr int kPlaceLength = 500;

// An upper-case line edit with a length limit; showStep may later replace the limit with the
// column's real length.
QLineEdit* upperField(const QString& name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setValidator(new framework::LetterCaseValidator(framework::LetterCaseValidator::Case::Upper, e));
    return e;
}

// The length of a text column of PROJETO in this database; `fallback` when it cannot be read.
int columnLength(const QString& column, int fallback) {
    // A database error, a missing column or a length that does not parse all give the fallback,
    // since each leaves length at 0.
    try {
        core::Lookup look;
        core::OpenQuery(
            core::Query1,
            QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH AS LEN FROM RDB$RELATION_FIELDS RF JOIN "
                           "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE "
                           "RF.RDB$RELATION_NAME = 'PROJETO' AND RF.RDB$FIELD_NAME = ?"),
            {column});
        // No row yields 0, which is not above 0, so columnLength("LOCAL", 500) returns 500 when
        // the catalogue has no such field.
        const int length = core::IsEmpty(core::Query1)
                               ? 0
                               : core::FieldText(core::Query1, QStringLiteral("LEN")).trimmed().toInt();
        if (length > 0) return length;
    } catch (const platform::db::Error&) {
        // The screen's other look-ups report a database that cannot be read.
    }
    return fallback;
}

// A list painted as a list field and left empty; fillLists and fillAreas fill it.
framework::KeyedComboBox* choiceList(const QString& name, QWidget* parent) {
    auto* l = new framework::KeyedComboBox(parent);
    l->setObjectName(name);
    framework::paintField(l, framework::FieldColour::List);
    return l;
}

}  // namespace

ProjectRecordScreen::ProjectRecordScreen(framework::Session& session, QWidget* parent)
    : framework::RecordCycleScreen(session, QStringLiteral("frmCadProjeto"),
                                   QStringLiteral("CADASTRO DE PROJETO"), parent) {
    setWindowTitle(QStringLiteral("Cadastro de Projeto"));
    setSearchKind(kSearchKind);
    setStayOnSavedRecord(true);

    auto* layout = new QVBoxLayout(body());
    layout->addWidget(buildHeader());
    tabs_ = new QTabWidget(body());
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(tabs_, 1);
    // One pane per section, in sections() order, so panes_[i] always belongs to sections()[i];
    // readRecord, afterSave and section(i) rely on that.
    for (const Section& s : sections()) {
        auto* pane = new framework::RichTextPane(s.editor, framework::RichTextPaneOptions{}, tabs_);
        // Enter moves from field to field in the header; in a section it is a line break.
        platform::dialogs::keepEnter(pane->editor());
        connect(pane, &framework::RichTextPane::edited, this, &ProjectRecordScreen::markEdited);
        panes_ << pane;
        // Every pane after the first is a tab page by itself; only the first is wrapped in a page
        // that also holds the notice.
        if (panes_.size() > 1) {
            tabs_->addTab(pane, s.tab);
            continue;
        }
        // The first tab carries the notice shown while the documents are read.
        auto* page = new QWidget(tabs_);
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);  // as the other tabs' panes
        notice_ = framework::noticeLabel(QStringLiteral("AGUARDE LENDO DOCUMENTOS ANEXADOS!!!"), page);
        v->addWidget(notice_);
        v->addWidget(pane, 1);
        tabs_->addTab(page, s.tab);
    }
    documents_ = new framework::DocumentsTab(session, framework::documents::kProject, tabs_);
    documents_->setDeletionTexts(QStringLiteral("  - Anexo deletado!"),
                                 QStringLiteral("Favor verifique, anexo não deletado!"));
    tabs_->addTab(documents_, QStringLiteral("DOCUMENTOS ANEXADOS"));

    // The base's extra buttons are reused under new captions: the Imprimir slot becomes "Anexar"
    // and Pesquisar becomes "Deletar Doc".
    showExtraButtons(QStringLiteral("Anexar"), QStringLiteral("Deletar Doc"));
    attach_ = button(Button::Imprimir);
    deleteDocument_ = button(Button::Pesquisar);
    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    print_ = addButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"));
    history_ = addButton(QStringLiteral("btHistorico"), QStringLiteral("Histórico"));
    history_->setToolTip(QStringLiteral("Histórico de alterações do projeto"));
    // These three wait for a loaded record: afterLoad enables them and afterCancel disables them
    // again.
    for (QPushButton* b : {email_, print_, history_}) b->setEnabled(false);
    // The current code and the text to show when it is still empty are handed to the documents
    // tab.
    connect(attach_, &QPushButton::clicked, this, [this] {
        documents_->attachTo(code_->text(), QStringLiteral("Você precisa primeiro salvar este cadastro, para "
                                                           "depois anexar documentos a ele!"));
    });
    connect(deleteDocument_, &QPushButton::clicked, documents_, &framework::DocumentsTab::deleteSelected);
    // Deleting a document is offered only while the documents tab has a selection.
    connect(documents_, &framework::DocumentsTab::selectionChanged, this,
            [this] { deleteDocument_->setEnabled(documents_->hasSelection()); });
    connect(documents_, &framework::DocumentsTab::deleteFailed, this, [this] { focusQuietly(title_); });
    connect(email_, &QPushButton::clicked, this, &ProjectRecordScreen::sendEmail);
    connect(print_, &QPushButton::clicked, this, &ProjectRecordScreen::printLetter);
    connect(history_, &QPushButton::clicked, this, &ProjectRecordScreen::showHistory);

    // The code and the title drive the cycle, and a record is loaded when the code field is left.
    setCycleFields(code_, title_, LoadTrigger::CodeLeft);
    setFailedSaveFocus(place_);
}

QWidget* ProjectRecordScreen::buildHeader() {
    auto* header = new QWidget(body());
    header->setObjectName(QStringLiteral("pnlCabecalho"));
    auto* columns = new QHBoxLayout(header);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    for (QFormLayout* f : {left, right}) {
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        columns->addLayout(f, 1);
    }
    // The label is the field's buddy even when a row layout wraps the field, so the label's
    // mnemonic still reaches the field itself.
    const auto addRow = [header](QFormLayout* form, const QString& label, QWidget* field,
                                 QLayout* row = nullptr) {
        auto* l = new QLabel(label, header);
        l->setBuddy(field);
        if (row)
            form->addRow(l, row);
        else
            form->addRow(l, field);
    };

    code_ = new QLineEdit(header);
    code_->setObjectName(QStringLiteral("codigo"));
    code_->setMaxLength(10);
    code_->setValidator(new framework::DigitsValidator(code_));
    // Wide enough for about fourteen zeros in the current font: room for the ten digits with some
    // margin.
    code_->setMaximumWidth(code_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(2);
    codeRow->addWidget(code_);
    codeRow->addWidget(createSearchButton(header));
    codeRow->addStretch(1);
    addRow(left, QStringLiteral("Código"), code_, codeRow);

    title_ = upperField(QStringLiteral("edtTitulo"), kTitleLength, header);
    framework::paintField(title_, framework::FieldColour::Required);
    connect(title_, &QLineEdit::textEdited, this, &ProjectRecordScreen::markEdited);
    addRow(left, QStringLiteral("Descrição"), title_);

    date_ = new framework::DateField(QStringLiteral("data"), header);
    connect(date_, &framework::DateField::edited, this, &ProjectRecordScreen::markEdited);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(date_);
    dateRow->addStretch(1);
    addRow(left, QStringLiteral("Data"), date_->edit(), dateRow);

    place_ = upperField(QStringLiteral("edtLocal"), kPlaceLength, header);
    connect(place_, &QLineEdit::textEdited, this, &ProjectRecordScreen::markEdited);
    // The screen watches the place field so that eventFilter can catch a Tab out of it.
    place_->installEventFilter(this);
    addRow(left, QStringLiteral("Local"), place_);

    status_ = choiceList(QStringLiteral("cbxStatus"), header);
    addRow(right, QStringLiteral("Status do Projeto"), status_);
    entity_ = choiceList(QStringLiteral("cbxEntidade"), header);
    addRow(right, QStringLiteral("Entidade / Instituição"), entity_);
    area_ = choiceList(QStringLiteral("cbxArea"), header);
    addRow(right, QStringLiteral("Área / Departamento"), area_);
    // A chosen status cannot be emptied: the blank entry selects the first status.
    status_->setBlankChoosesFirstRow(true);
    // activated is emitted only for a user's choice, so filling the lists in code neither marks
    // the record edited nor moves the focus.
    connect(status_, &QComboBox::activated, this, &ProjectRecordScreen::statusChosen);
    connect(entity_, &QComboBox::activated, this, &ProjectRecordScreen::entityChosen);
    connect(area_, &QComboBox::activated, this, &ProjectRecordScreen::areaChosen);
    return header;
}

// Only a Tab out of the place while a record is open jumps; Shift+Tab has another focus reason,
// and the event always goes on to the base filter.
bool ProjectRecordScreen::eventFilter(QObject* watched, QEvent* e) {
    // Leaving the place by Tab goes to the first section, on its tab.
    if (watched == place_ && e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(e)->reason() == Qt::TabFocusReason && state() != State::Idle) {
        tabs_->setCurrentIndex(0);
        panes_.first()->editor()->setFocus(Qt::TabFocusReason);
    }
    return framework::RecordCycleScreen::eventFilter(watched, e);
}

void ProjectRecordScreen::showStep() {
    framework::RecordCycleScreen::showStep();
    // The column lengths are read once per screen, on its first show, since each read is a
    // catalogue query.
    if (!lengthsRead_) {
        lengthsRead_ = true;
        title_->setMaxLength(columnLength(QStringLiteral("TITULO"), kTitleLength));
        place_->setMaxLength(columnLength(QStringLiteral("LOCAL"), kPlaceLength));
    }
    // Each show re-reads the documents folder and empties the tab, and fillLists refills the lists
    // so that statuses or entities added meanwhile appear.
    documents_->readFolder();
    documents_->clear();
    fillLists();
    tabs_->setCurrentIndex(0);
}

// The filling flag is restored to its earlier value, not set to false, because readRecord calls
// this while it is already filling.
void ProjectRecordScreen::fillLists() {
    QString failure;
    const bool before = filling();
    setFilling(true);
    try {
        // fillStatusList gives back the status id it holds after filling, and that becomes
        // statusId_.
        statusId_ = fillStatusList(status_, statusId_);
        entity_->fill(framework::KeyedComboBox::rowsOf(QStringLiteral(
            "SELECT ID, DESCRICAO FROM TIPO_TRABALHO WHERE ATIVO = 'S' ORDER BY DESCRICAO COLLATE "
            "UNICODE")));
        entity_->setHeldId(entityId_);
        // entityId_ takes what the list reports it holds, so an id the active list could not take
        // does not survive.
        entityId_ = entity_->heldId();
    } catch (const platform::db::Error& e) {
        failure = e.message();
    }
    setFilling(before);
    // After a failed query the error is reported and the areas are not refilled, so the area list
    // keeps its earlier rows.
    if (!failure.isEmpty()) {
        core::ReportError(this, objectName(), core::LastStatement(), failure);
        return;
    }
    fillAreas();
}

// Without an entity, or after a failed query, the area list is filled with no rows.
void ProjectRecordScreen::fillAreas() {
    QString failure;
    framework::KeyedRows rows;
    // Without an entity there are no areas to offer.
    if (!entityId_.isEmpty()) {
        try {
            rows = framework::KeyedComboBox::rowsOf(
                QStringLiteral(
                    "SELECT ID, DESCRICAO FROM SUB_ITEM_TRABALHO WHERE ATIVO = 'S' AND ID_TIPO_TRABALHO = ? "
                    "ORDER BY DESCRICAO COLLATE UNICODE"),
                {core::IdValue(entityId_)});
        } catch (const platform::db::Error& e) {
            failure = e.message();
        }
    }
    const bool before = filling();
    setFilling(true);
    area_->fill(rows);
    area_->setHeldId(areaId_);
    // An area of another entity is held no more.
    areaId_ = area_->heldId();
    setFilling(before);
    // The error is reported only after the filling flag is restored, so the dialog opens in the
    // screen's normal state.
    if (!failure.isEmpty()) core::ReportError(this, objectName(), core::LastStatement(), failure);
}

// The zero-delay call runs once the pending events are handled; with next as the context it is
// dropped if next is destroyed first.
void ProjectRecordScreen::moveOnTo(QWidget* next) {
    // After the list's drop-down has closed and given the focus back to the list.
    QTimer::singleShot(0, next, [next] { next->setFocus(Qt::TabFocusReason); });
}

void ProjectRecordScreen::statusChosen() {
    statusId_ = status_->heldId();
    markEdited();
    moveOnTo(entity_);
}

// The areas are refilled before marking the edit, so an area of the earlier entity is no longer
// held.
void ProjectRecordScreen::entityChosen() {
    entityId_ = entity_->heldId();
    fillAreas();
    markEdited();
    moveOnTo(area_);
}

void ProjectRecordScreen::areaChosen() {
    areaId_ = area_->heldId();
    markEdited();
    moveOnTo(date_->edit());
}

QVariantMap ProjectRecordScreen::storedRow(const QString& code) {
    return rowOf(QStringLiteral("PROJETO"), projectColumns(), code);
}

// A code IdValue turns into null, or a project of another company, reads nothing and returns
// false.
bool ProjectRecordScreen::readRecord(const QString& code) {
    const QVariant id = core::IdValue(code);
    if (id.isNull()) return false;
    const QStringList columns = projectColumns();
    core::OpenQuery(
        core::Query1,
        QStringLiteral("SELECT %1 FROM PROJETO WHERE ID = ? AND ID_EMPRESA = ?").arg(columns.join(u", ")),
        {id, core::IdValue(companyCode())});
    if (core::IsEmpty(core::Query1)) return false;
    const auto text = [](const QString& column) { return core::FieldText(core::Query1, column); };
    // Fields are set with filling on; it is set to false at the end, not restored, and fillLists
    // inside keeps it on.
    setFilling(true);
    title_->setText(text(QStringLiteral("TITULO")));
    place_->setText(text(QStringLiteral("LOCAL")));
    date_->setStored(core::FieldValue(core::Query1, QStringLiteral("DATA")));
    statusId_ = text(QStringLiteral("ID_STATUS"));
    entityId_ = text(QStringLiteral("ID_ENTIDADE"));
    areaId_ = text(QStringLiteral("ID_AREA"));
    // Pane i loads the column of sections()[i].
    for (int i = 0; i < panes_.size(); ++i) panes_[i]->loadStored(text(sections()[i].column));
    fillLists();
    setFilling(false);
    return true;
}

// On an existing record the notice is shown and hidden, with a repaint after each so both states
// are painted at once without waiting for the event loop.
void ProjectRecordScreen::afterLoad(bool existing) {
    const QString code = code_->text().trimmed();
    if (existing) {
        notice_->show();
        notice_->repaint();
        notice_->hide();
        notice_->repaint();
    }
    code_->setEnabled(false);
    // Attach, e-mail and print are enabled even for a new record with no code; sendEmail and
    // printLetter check the code themselves.
    for (QPushButton* b : {attach_, email_, print_}) b->setEnabled(true);
    history_->setEnabled(!code.isEmpty());
    if (code.isEmpty())
        documents_->clear();
    else
        documents_->setRecord(code);
}

// The date is checked first, so a bad date is the only failure reported when both the date and the
// title are wrong.
bool ProjectRecordScreen::canSave() {
    if (!date_->check()) return false;
    if (title_->text().trimmed().isEmpty()) {
        platform::dialogs::error(QStringLiteral("A descrição do projeto deve ser informado!"), QString(),
                                 this);
        focusQuietly(title_);
        return false;
    }
    return true;
}

// before_ is emptied first, so a code that is not in the company leaves no old row for the history
// of a later save.
bool ProjectRecordScreen::recordExists(const QString& code) {
    before_.clear();
    if (!inCompany(QStringLiteral("PROJETO"), code)) return false;
    before_ = storedRow(code);
    return true;
}

// USUARIO is left out, so the login name that every save writes does not by itself make two states
// differ.
QVariantMap ProjectRecordScreen::storedState(const QString& code) {
    QVariantMap row = storedRow(code);
    row.remove(QStringLiteral("USUARIO"));
    return row;
}

QString ProjectRecordScreen::drawCode() {
    return core::NextFreeCode(QStringLiteral("GEN_PROJETO_ID"), QStringLiteral("PROJETO"));
}

// The order matches TITULO, DATA, LOCAL, ID_STATUS, ID_ENTIDADE, ID_AREA in both the INSERT and
// the UPDATE.
QVariantList ProjectRecordScreen::rowValues() const {
    return {textValue(title_),        date_->sqlValue(),        textValue(place_),
            core::IdValue(statusId_), core::IdValue(entityId_), core::IdValue(areaId_)};
}

// A new row has no before state, so before_ is emptied and the history is written with an empty
// before map; afterSave then reads an empty old value for each section.
void ProjectRecordScreen::insertRecord(const QString& code) {
    before_.clear();
    change_ = framework::HistoryChange();
    changeKind_ = framework::kHistoryInsert;
    QVariantList p = {core::IdValue(code), core::IdValue(companyCode())};
    // The parameters are ID, ID_EMPRESA, the six row values and USUARIO, in the INSERT's column
    // order.
    p << rowValues() << loginName();
    core::ExecStatement(QStringLiteral("INSERT INTO PROJETO (ID, ID_EMPRESA, TITULO, DATA, LOCAL, ID_STATUS, "
                                       "ID_ENTIDADE, ID_AREA, USUARIO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        p);
    QVariantMap after = storedRow(code);
    for (const Section& s : sections()) after.remove(s.column);
    framework::RecordChange(projectHistory(), code, changeKind_, {}, after, &change_);
}

// before_ is the row recordExists read, and it is the before state of both the row's history and
// each section's history in afterSave.
void ProjectRecordScreen::updateRecord(const QString& code) {
    change_ = framework::HistoryChange();
    changeKind_ = framework::kHistoryUpdate;
    QVariantList p = {loginName()};
    // The parameters are USUARIO, the six row values, then the company and the code of the WHERE
    // clause.
    p << rowValues() << core::IdValue(companyCode()) << core::IdValue(code);
    core::ExecStatement(
        QStringLiteral("UPDATE PROJETO SET USUARIO = ?, TITULO = ?, DATA = ?, LOCAL = ?, "
                       "ID_STATUS = ?, ID_ENTIDADE = ?, ID_AREA = ? WHERE ID_EMPRESA = ? AND ID = ?"),
        p);
    QVariantMap after = storedRow(code);
    // The sections are stored after the row, each with its own history row.
    for (const Section& s : sections()) after.remove(s.column);
    framework::RecordChange(projectHistory(), code, changeKind_, before_, after, &change_);
}

// Each section's history uses the kind and the change that insertRecord or updateRecord left in
// changeKind_ and change_.
void ProjectRecordScreen::afterSave(const QString& code) {
    // Each section in a change of its own, in order; a refused one stops the
    // rest, the ones before it stay saved and the edits count as unsaved.
    for (int i = 0; i < panes_.size(); ++i) {
        const QString column = sections()[i].column;
        if (framework::StoreTextWithHistory(projectHistory(), code, column, panes_[i]->storedText(),
                                            changeKind_, before_.value(column), &change_))
            continue;
        platform::dialogs::error(QStringLiteral("Registro não pode ser processado."), QString(), this);
        tabs_->setCurrentIndex(i);
        focusQuietly(panes_[i]->editor());
        setEdited(true);
        return;
    }
    setEdited(false);
    history_->setEnabled(true);
    platform::dialogs::information(QStringLiteral("Registro salvo com sucesso!!!"), QString(), this);
}

void ProjectRecordScreen::deleteRecord(const QString& code) {
    // The row is read before the DELETE, since afterwards there is nothing left to record as the
    // before state.
    const QVariantMap before = storedRow(code);
    // The code alone names the project: codes are unique over all companies.
    core::ExecStatement(QStringLiteral("DELETE FROM PROJETO WHERE ID = ?"), {core::IdValue(code)});
    framework::RecordChange(projectHistory(), code, framework::kHistoryDelete, before, {});
}

// Only the held ids are emptied; the lists keep their rows until the next fill.
void ProjectRecordScreen::clearFields() {
    setFilling(true);
    title_->clear();
    date_->clear();
    place_->clear();
    for (framework::RichTextPane* p : panes_) p->clear();
    documents_->clear();
    statusId_.clear();
    entityId_.clear();
    areaId_.clear();
    setFilling(false);
}

void ProjectRecordScreen::afterCancel() {
    // Unlike afterLoad, this also disables deleting a document.
    for (QPushButton* b : {deleteDocument_, attach_, email_, print_, history_}) b->setEnabled(false);
}

// A new project has no code yet, so it cannot be mailed until it is saved.
void ProjectRecordScreen::sendEmail() {
    const QString code = code_->text().trimmed();
    if (code.isEmpty()) {
        platform::dialogs::information(
            QStringLiteral(
                "Salve o projeto antes de enviá-lo por e-mail: um projeto novo ainda não tem código."),
            QString(), this);
        return;
    }
    ProjectEmailScreen::run(session(), code, this);
}

// An empty code returns 0 without printing; the list screen prints the short form and this screen
// the full one.
int ProjectRecordScreen::printLetter() {
    const QString code = code_->text().trimmed();
    if (code.isEmpty()) return 0;
    return printProjectLetter(code, companyCode(), loginName(), LetterForm::Full, this, objectName());
}

// Nothing happens without a code, when the session has no openChildScreen, or when the screen it
// opens is not a ChangeHistoryScreen.
void ProjectRecordScreen::showHistory() {
    const QString code = code_->text().trimmed();
    if (code.isEmpty() || !session().openChildScreen) return;
    if (auto* screen =
            qobject_cast<framework::ChangeHistoryScreen*>(session().openChildScreen(kHistoryScreen)))
        screen->showRecord(code);
}

}  // namespace projects
