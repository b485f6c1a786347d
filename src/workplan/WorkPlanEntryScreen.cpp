/*
 * Runs the work-plan item screen on the record cycle of its base class: the overrides fill the
 * code, title, seven id lists, three dates and two rich texts from PLANO_TRABALHO and write them
 * back with audit rows. The ids the lists show are kept in the session's held state, not in the
 * widgets. Every fill selects the held id and then holds whatever the list really selected, and
 * chosen() stores a user's pick. A save's insertRecord or updateRecord sets before_, change_ and
 * changeKind_. afterSave must come after it, because storeText writes both texts into that same
 * audit change.
 */
#include "workplan/WorkPlanEntryScreen.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/DateFields.h"
#include "framework/DocumentMigration.h"
#include "framework/DocumentPlacing.h"
#include "framework/DocumentsTab.h"
#include "framework/FieldValidators.h"
#include "framework/KeyedComboBox.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichEdit.h"
#include "platform/text/ColorNames.h"
#include "workplan/AuditTrail.h"
#include "workplan/WorkPlanEmailScreen.h"

namespace workplan {

namespace {

constexpr int kDocumentKind = 4;
constexpr int kSearchKind = 94;

// The names under which the held ids are kept.
const std::array<QString, WorkPlanEntryScreen::HeldCount> kHeldNames = {
    QStringLiteral("entidade"),    QStringLiteral("area1"),        QStringLiteral("area2"),
    QStringLiteral("status"),      QStringLiteral("responsavel1"), QStringLiteral("responsavel2"),
    QStringLiteral("responsavel3")};

// The columns of an item as the screen and its audit trail see them.
const QStringList kColumns = {QStringLiteral("ID"),
                              QStringLiteral("ID_EMPRESA"),
                              QStringLiteral("ID_TIPO"),
                              QStringLiteral("ID_SUBITEM"),
                              QStringLiteral("ID_SUBITEM2"),
                              QStringLiteral("TITULO"),
                              QStringLiteral("ID_STATUS"),
                              QStringLiteral("ID_RESPONSAVEL1"),
                              QStringLiteral("ID_RESPONSAVEL2"),
                              QStringLiteral("ID_RESPONSAVEL3"),
                              QStringLiteral("DATA_INICIO"),
                              QStringLiteral("PRAZO_CONCLUSAO"),
                              QStringLiteral("DATA_TERMINO"),
                              QStringLiteral("PROVIDENCIA2"),
                              QStringLiteral("OBSERVACAO"),
                              QStringLiteral("DELETADO"),
                              QStringLiteral("USUARIO")};

}  // namespace

// The name comes from the enum's position in kHeldNames, so that array must list its seven names
// in the order of Held. The value lives in the session, so it outlives this screen.
QString WorkPlanEntryScreen::heldId(Held which) const {
    return session().held.value(kHeldKey, kHeldNames[which]);
}

void WorkPlanEntryScreen::setHeldId(Held which, const QString& id) {
    session().held.setValue(kHeldKey, kHeldNames[which], id);
}

// Clears what the session keeps under kHeldKey, which is where each of the seven ids is kept.
void WorkPlanEntryScreen::clearHeldIds() {
    session().held.clear(kHeldKey);
}

WorkPlanEntryScreen::WorkPlanEntryScreen(framework::Session& session, QWidget* parent)
    : framework::RecordCycleScreen(session, QStringLiteral("frmCadPlanoTrabalho"),
                                   QStringLiteral("CADASTRO DO PLANO DE TRABALHO"), parent) {
    setWindowTitle(QString());
    setNotFoundMessage(QStringLiteral("Cadastro não encontrado ou deletado!"));
    setSearchKind(kSearchKind);
    setStayOnSavedRecord(true);
    // Enter makes new lines in the texts; it moves nowhere on this screen.
    setEnterMovesFocus(false);

    auto* layout = new QVBoxLayout(body());
    tabs_ = new QTabWidget(body());
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(tabs_, 1);
    // The fields page must stay at index 0: addDate, showStep and storeText bring index 0 forward
    // to show it.
    tabs_->addTab(buildFields(), QStringLiteral("Cadastros"));
    framework::RichTextPaneOptions unwrapped;
    unwrapped.wrap = false;
    // A copy of the unwrapped options plus a counter name, so both panes stay unwrapped and only
    // the provisions pane gets a character counter.
    framework::RichTextPaneOptions counted = unwrapped;
    counted.counterName = QStringLiteral("qtdCaracteres");
    provisionsPane_ = new framework::RichTextPane(QStringLiteral("providencia"), counted, tabs_);
    resultsPane_ = new framework::RichTextPane(QStringLiteral("observacao"), unwrapped, tabs_);
    // Edits in either text mark the item edited, as the title, dates and list picks do.
    for (framework::RichTextPane* pane : {provisionsPane_, resultsPane_})
        connect(pane, &framework::RichTextPane::edited, this, &WorkPlanEntryScreen::markEdited);
    tabs_->addTab(provisionsPane_, QStringLiteral("  Providências / Observações  "));
    tabs_->addTab(resultsPane_, QStringLiteral("  Resultados  "));
    documents_ = new framework::DocumentsTab(session, kDocumentKind, tabs_);
    tabs_->addTab(documents_, QStringLiteral("Documentos Arquivados"));

    showExtraButtons(QStringLiteral("Anexar"), QStringLiteral("Deletar Doc."));
    // The base screen's Imprimir and Pesquisar buttons are put to this screen's use as attach and
    // delete-document through the connections below.
    attach_ = button(Button::Imprimir);
    deleteDocument_ = button(Button::Pesquisar);
    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    // Stays off until afterLoad, since it sends the item whose code is in code_; afterCancel turns
    // it off again.
    email_->setEnabled(false);
    connect(attach_, &QPushButton::clicked, this, &WorkPlanEntryScreen::attachDocument);
    connect(deleteDocument_, &QPushButton::clicked, documents_, &framework::DocumentsTab::deleteSelected);
    // A deletion closes the item, as Cancel does.
    connect(documents_, &framework::DocumentsTab::documentDeleted, this, &WorkPlanEntryScreen::cancel);
    // The code is read, trimmed, at click time, not when the connection is made.
    connect(email_, &QPushButton::clicked, this,
            [this] { WorkPlanEmailScreen::run(this->session(), code_->text().trimmed(), this); });
    // The delete-document button follows whether a document row is selected.
    connect(documents_, &framework::DocumentsTab::selectionChanged, this,
            [this] { deleteDocument_->setEnabled(documents_->hasSelection()); });
    // After a failed document deletion, focus goes back to the status list.
    connect(documents_, &framework::DocumentsTab::deleteFailed, this,
            [this] { focusQuietly(lists_[Status]); });

    setCycleFields(code_, title_, LoadTrigger::CodeLeft);
    setFailedSaveFocus(lists_[Status]);
}

QWidget* WorkPlanEntryScreen::buildFields() {
    auto* page = new QWidget(tabs_);
    auto* outer = new QVBoxLayout(page);
    // Hidden normally; afterLoad shows it while legacy documents are migrated.
    notice_ = framework::noticeLabel(QStringLiteral("AGUARDE LENDO DOCUMENTOS ANEXADOS!!!"), page);
    outer->addWidget(notice_);

    // Each label beside its field; a field's buttons right after it.
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outer->addLayout(form);
    outer->addStretch(1);
    // Without an extra widget the field takes the row alone. With one, both share a row box, and
    // grows=false keeps the field at its own width and pushes the stretch after the extra, as for
    // the code and its search button.
    auto addRow = [&](const QString& label, QWidget* field, QWidget* extra = nullptr, bool grows = true) {
        auto* l = new QLabel(label, page);
        // The label's mnemonic moves focus to its field.
        l->setBuddy(field);
        if (!extra) {
            form->addRow(l, field);
            return;
        }
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(field, grows ? 1 : 0);
        h->addWidget(extra);
        if (!grows) h->addStretch(1);
        form->addRow(l, h);
    };

    code_ = new QLineEdit(page);
    code_->setObjectName(QStringLiteral("codigo"));
    // At most 10 digits. The width is 14 zero-widths of the current font, so ten digits fit.
    code_->setMaxLength(10);
    code_->setValidator(new framework::DigitsValidator(code_));
    code_->setMaximumWidth(code_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    addRow(QStringLiteral("Código"), code_, createSearchButton(page), false);

    auto listRow = [&](Held which, const QString& label, const QString& name, const QString& buttonName) {
        // addList sets refills_[which], which the next line reads, so this call must come first.
        framework::KeyedComboBox* l = addList(which, name, buttonName);
        addRow(label, l, refills_[which]);
    };
    listRow(Entity, QStringLiteral("Entidade / Instituição"), QStringLiteral("tipo_trabalho"),
            QStringLiteral("pesq_tipoplano"));
    listRow(Area1, QStringLiteral("Área / Departamento 1"), QStringLiteral("subtipo_trabalho"),
            QStringLiteral("pesq_subtipoplano"));
    listRow(Area2, QStringLiteral("Área / Departamento 2"), QStringLiteral("subtipo_trabalho1"),
            QStringLiteral("pesq_subtipoplano1"));

    title_ = new QLineEdit(page);
    title_->setObjectName(QStringLiteral("descr_titulo"));
    title_->setMaxLength(100);
    // Typed letters are kept upper-case by the validator.
    title_->setValidator(
        new framework::LetterCaseValidator(framework::LetterCaseValidator::Case::Upper, title_));
    // textEdited fires only on typing, not on setText, so readRecord and clearFields do not mark
    // the item edited through the title.
    connect(title_, &QLineEdit::textEdited, this, &WorkPlanEntryScreen::markEdited);
    addRow(QStringLiteral("Assunto / Atividade"), title_);

    listRow(Status, QStringLiteral("Status do Plano de Trabalho"), QStringLiteral("status"),
            QStringLiteral("pesq_status"));
    listRow(Responsible1, QStringLiteral("Responsável 1"), QStringLiteral("responsavel1"),
            QStringLiteral("pesq_responsavel1"));
    listRow(Responsible2, QStringLiteral("Responsável 2"), QStringLiteral("responsavel2"),
            QStringLiteral("pesq_responsavel2"));
    listRow(Responsible3, QStringLiteral("Responsável 3"), QStringLiteral("responsavel3"),
            QStringLiteral("pesq_responsavel3"));

    // The three date fields share addDate's edit and refusal handling.
    start_ = addDate(QStringLiteral("data_inicio"));
    addRow(QStringLiteral("Data Início"), start_);
    deadline_ = addDate(QStringLiteral("prazo_conclusao"));
    addRow(QStringLiteral("Prazo p/Conclusão"), deadline_);
    end_ = addDate(QStringLiteral("data_termino"));
    addRow(QStringLiteral("Data Término"), end_);
    return page;
}

framework::KeyedComboBox* WorkPlanEntryScreen::addList(Held which, const QString& name,
                                                       const QString& button) {
    auto* l = new framework::KeyedComboBox(body());
    l->setObjectName(name);
    framework::paintField(l, framework::FieldColour::List);
    auto* b = new QToolButton(body());
    b->setObjectName(button);
    b->setText(QStringLiteral("..."));
    // The refill buttons are left out of keyboard focus, so Tab moves from list to list.
    b->setFocusPolicy(Qt::NoFocus);
    lists_[which] = l;
    refills_[which] = b;
    // A refill runs the list's query again and keeps the held id when it is still offered.
    connect(b, &QToolButton::clicked, this, [this, which] { fillList(which); });
    // activated is emitted for user picks, not for fills, so refilling never calls chosen().
    connect(l, &QComboBox::activated, this, [this, which] { chosen(which); });
    return l;
}

framework::DateField* WorkPlanEntryScreen::addDate(const QString& name) {
    auto* d = new framework::DateField(name, body());
    connect(d, &framework::DateField::edited, this, &WorkPlanEntryScreen::markEdited);
    // A refused date brings its tab forward.
    connect(d, &framework::DateField::refused, this, [this] { tabs_->setCurrentIndex(0); });
    return d;
}

void WorkPlanEntryScreen::showStep() {
    framework::RecordCycleScreen::showStep();
    // readFolder runs before the documents tab is cleared. The fills then preselect the held ids,
    // so a new opening shows the last picks.
    documents_->readFolder();
    documents_->clear();
    fillAll();
    tabs_->setCurrentIndex(0);
}

void WorkPlanEntryScreen::fillAll() {
    // The fills run under one error scope, which ConnectionLostInScope reads below.
    core::ErrorScope scope;
    // Entity comes before the areas: its fill may drop a held entity that is no longer offered,
    // and the areas then query by what is left.
    for (Held h : {Status, Entity, Area1, Area2, Responsible1, Responsible2, Responsible3}) {
        fillList(h);
        // A lost connection stops the remaining fills rather than failing each of them.
        if (core::ConnectionLostInScope()) break;
    }
}

void WorkPlanEntryScreen::fillList(Held which) {
    QString sql;
    QVariantList params;
    // Area1 and Area2 share one query on the held entity. Every value not named here falls to
    // default, which serves the three responsible lists.
    switch (which) {
        case Entity:
            sql = QStringLiteral(
                "SELECT ID, DESCRICAO FROM TIPO_TRABALHO WHERE ATIVO = 'S' ORDER BY DESCRICAO COLLATE "
                "UNICODE");
            break;
        case Area1:
        case Area2:
            sql = QStringLiteral(
                "SELECT ID, DESCRICAO FROM SUB_ITEM_TRABALHO WHERE ATIVO = 'S' AND "
                "ID_TIPO_TRABALHO = ? ORDER BY DESCRICAO COLLATE UNICODE");
            // When this gives a null value, the check below skips the query and the areas stay
            // empty.
            params << core::IdValue(heldId(Entity));
            break;
        case Status:
            sql = QStringLiteral(
                "SELECT ID, DESCRICAO FROM STATUS_TRABALHO ORDER BY DESCRICAO COLLATE UNICODE");
            break;
        default:
            sql = QStringLiteral(
                "SELECT ID, DESCRICAO FROM RESPONSAVEL WHERE ATIVO = 'S' ORDER BY DESCRICAO COLLATE UNICODE");
            break;
    }
    QList<std::pair<QString, QString>> rows;
    QString failure;
    // Without an entity there are no areas to offer.
    if (params.isEmpty() || !params.first().isNull()) {
        // On a database error the rows stay empty, so the list is still filled, empty, and its
        // held id is read back from it. The error is reported only after the filling flag is
        // restored.
        try {
            rows = framework::KeyedComboBox::rowsOf(sql, params);
        } catch (const platform::db::Error& e) {
            failure = e.message();
        }
    }
    // The flag is restored to what it was rather than reset to false: readRecord calls this with
    // filling already on and keeps it on across all seven fills.
    const bool before = filling();
    setFilling(true);
    framework::KeyedComboBox* l = lists_[which];
    l->fill(rows);
    // Selects the held id. If the list lacks it, heldId() on the next line reads back the list's
    // own selection, and that replaces the held value. For example, a held status 7 that is no
    // longer listed is dropped.
    l->setHeldId(heldId(which));
    // An id no longer offered is held no more.
    setHeldId(which, l->heldId());
    setFilling(before);
    // Reported after the list is filled and the flag restored, so the report does not interrupt a
    // half-filled list.
    if (!failure.isEmpty()) core::ReportError(this, objectName(), core::LastStatement(), failure);
}

void WorkPlanEntryScreen::chosen(Held which) {
    setHeldId(which, lists_[which]->heldId());
    // A new entity refills both area lists. Their held ids are checked against the new entity's
    // areas, so areas of the old entity are dropped.
    if (which == Entity) {
        fillList(Area1);
        fillList(Area2);
    }
    markEdited();
}

QVariantMap WorkPlanEntryScreen::storedRow(const QString& code) {
    return rowOf(QStringLiteral("PLANO_TRABALHO"), kColumns, code);
}

bool WorkPlanEntryScreen::readRecord(const QString& code) {
    const QVariant id = core::IdValue(code);
    // A code that gives no id counts as not found, with no query run.
    if (id.isNull()) return false;
    // Only rows not marked deleted and of the current company are read.
    core::OpenQuery(core::Query1,
                    QStringLiteral("SELECT %1 FROM PLANO_TRABALHO WHERE ID = ? AND DELETADO = 'N' AND "
                                   "ID_EMPRESA = ?")
                        .arg(kColumns.join(u", ")),
                    {id, core::IdValue(companyCode())});
    if (core::IsEmpty(core::Query1)) return false;
    // Every column's text, by upper-case name. The dates are read as typed values further down.
    QHash<QString, QString> t;
    for (const QString& c : kColumns) t.insert(c, core::FieldText(core::Query1, c));
    // The flag stays on across the setters and the seven fills; fillList restores it to on each
    // time.
    setFilling(true);
    title_->setText(t.value(QStringLiteral("TITULO")));
    // The held ids are set before the fills so that each list selects the stored id.
    setHeldId(Status, t.value(QStringLiteral("ID_STATUS")));
    setHeldId(Entity, t.value(QStringLiteral("ID_TIPO")));
    setHeldId(Area1, t.value(QStringLiteral("ID_SUBITEM")));
    setHeldId(Area2, t.value(QStringLiteral("ID_SUBITEM2")));
    setHeldId(Responsible1, t.value(QStringLiteral("ID_RESPONSAVEL1")));
    setHeldId(Responsible2, t.value(QStringLiteral("ID_RESPONSAVEL2")));
    setHeldId(Responsible3, t.value(QStringLiteral("ID_RESPONSAVEL3")));
    provisionsPane_->loadStored(t.value(QStringLiteral("PROVIDENCIA2")));
    resultsPane_->loadStored(t.value(QStringLiteral("OBSERVACAO")));
    start_->setStored(core::FieldValue(core::Query1, QStringLiteral("DATA_INICIO")));
    deadline_->setStored(core::FieldValue(core::Query1, QStringLiteral("PRAZO_CONCLUSAO")));
    end_->setStored(core::FieldValue(core::Query1, QStringLiteral("DATA_TERMINO")));
    // Entity is filled before Area1 and Area2, so the areas are queried by this item's entity. A
    // stored id no list offers any more is dropped from the held state, and so from what rowValues
    // would write.
    for (Held h : {Status, Entity, Responsible1, Responsible2, Responsible3, Area1, Area2}) fillList(h);
    setFilling(false);
    return true;
}

void WorkPlanEntryScreen::afterLoad(bool existing) {
    const QString code = code_->text().trimmed();
    if (existing) {
        // repaint() draws the notice at once, because the migration runs before control returns to
        // the event loop.
        notice_->show();
        notice_->repaint();
        // Only items that already existed can have legacy documents to migrate.
        framework::migrateLegacyDocuments(session(), code, this);
        notice_->hide();
    }
    // Once an item is open its code cannot be edited.
    code_->setEnabled(false);
    attach_->setEnabled(true);
    email_->setEnabled(true);
    // With no code there is no record for the documents tab, so it is cleared.
    if (code.isEmpty())
        documents_->clear();
    else
        documents_->setRecord(code);
}

bool WorkPlanEntryScreen::canSave() {
    // An impossible or half-typed date is refused before anything is written
    // (a box already shown for it as the field was left is not repeated).
    for (framework::DateField* d : {start_, deadline_, end_})
        if (!d->check()) return false;
    const QString code = code_->text().trimmed();
    // No code yet means a new item, so there is no stored title to compare against.
    if (code.isEmpty()) return true;
    QVariantMap stored;
    QString failure;
    try {
        // The title read runs inside a look-up of its own.
        core::Lookup look;
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT TITULO FROM PLANO_TRABALHO WHERE ID = ? AND ID_EMPRESA = ?"),
                        {core::IdValue(code), core::IdValue(companyCode())});
        if (!core::IsEmpty(core::Query1))
            stored.insert(QStringLiteral("TITULO"), core::FieldText(core::Query1, QStringLiteral("TITULO")));
    } catch (const platform::db::Error& e) {
        failure = e.message();
    }
    // A failed read is reported and refuses the save rather than skipping the title check.
    if (!failure.isEmpty()) {
        core::ReportError(this, objectName(), core::LastStatement(), failure);
        return false;
    }
    // No row for this code in the company means nothing is overwritten, so no confirmation is
    // asked.
    if (stored.isEmpty()) return true;
    const QString old = stored.value(QStringLiteral("TITULO")).toString();
    // The comparison is exact and untrimmed: "ABC" against "ABC " counts as a change and asks.
    if (old == title_->text()) return true;
    // The user's answer decides the save; answering no leaves nothing written.
    return platform::dialogs::confirm(QStringLiteral("O Título está sendo alterado de: ") + old +
                                          QStringLiteral("\r\nPara: ") + title_->text() +
                                          QStringLiteral("\r\n\r\nDeseja alterar este registro ?"),
                                      QStringLiteral("Confirmação"), this);
}

bool WorkPlanEntryScreen::recordExists(const QString& code) {
    // Cleared first, so a code outside the company leaves no row from an earlier save behind. When
    // the code is found, before_ holds the snapshot that updateRecord and storeText audit against.
    before_.clear();
    if (!inCompany(QStringLiteral("PLANO_TRABALHO"), code)) return false;
    before_ = storedRow(code);
    return true;
}

QVariantMap WorkPlanEntryScreen::storedState(const QString& code) {
    QVariantMap row = storedRow(code);
    // USUARIO is left out; each insert and update overwrite it with the login name.
    row.remove(QStringLiteral("USUARIO"));
    return row;
}

QString WorkPlanEntryScreen::drawCode() {
    return core::NextFreeCode(QStringLiteral("S_PLANO_TRABALHO"), QStringLiteral("PLANO_TRABALHO"));
}

QVariantList WorkPlanEntryScreen::rowValues() const {
    // A title of only spaces is written as NULL. Any other title is written untrimmed. The order
    // of the values must match the column lists of both statements, from ID_TIPO to DATA_TERMINO.
    const QString title = title_->text().trimmed();
    return {core::IdValue(heldId(Entity)),
            core::IdValue(heldId(Area1)),
            core::IdValue(heldId(Area2)),
            core::IdValue(heldId(Status)),
            title.isEmpty() ? QVariant() : QVariant(title_->text()),
            core::IdValue(heldId(Responsible1)),
            core::IdValue(heldId(Responsible2)),
            core::IdValue(heldId(Responsible3)),
            start_->sqlValue(),
            deadline_->sqlValue(),
            end_->sqlValue()};
}

QVariantMap WorkPlanEntryScreen::savedRow(const QString& code) const {
    // The texts are stored after the row, each in a change of its own that
    // writes its audit row: the row's change leaves them out.
    QVariantMap row = storedRow(code);
    row.remove(QStringLiteral("PROVIDENCIA2"));
    row.remove(QStringLiteral("OBSERVACAO"));
    return row;
}

void WorkPlanEntryScreen::insertRecord(const QString& code) {
    // An insert has no earlier row, so storeText audits each text against an empty value.
    before_.clear();
    change_ = AuditChange();
    changeKind_ = kAuditInsert;
    // ID, ID_EMPRESA and USUARIO lead, then come the eleven rowValues: fourteen values for
    // fourteen placeholders.
    QVariantList p = {core::IdValue(code), core::IdValue(companyCode()), loginName()};
    p << rowValues();
    core::ExecStatement(
        QStringLiteral(
            "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, USUARIO, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, "
            "ID_STATUS, TITULO, ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, DATA_INICIO, "
            "PRAZO_CONCLUSAO, DATA_TERMINO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        p);
    // Audits against no before row. The row as now stored, minus the texts, goes into change_,
    // which afterSave's text writes then join.
    RecordWorkPlanChange(code, kAuditInsert, {}, savedRow(code), &change_);
}

void WorkPlanEntryScreen::updateRecord(const QString& code) {
    change_ = AuditChange();
    changeKind_ = kAuditUpdate;
    // USUARIO, the eleven row values, then ID for the WHERE: thirteen values for thirteen
    // placeholders.
    QVariantList p = {loginName()};
    p << rowValues() << core::IdValue(code);
    core::ExecStatement(
        QStringLiteral(
            "UPDATE PLANO_TRABALHO SET USUARIO = ?, ID_TIPO = ?, ID_SUBITEM = ?, ID_SUBITEM2 = ?, "
            "ID_STATUS = ?, TITULO = ?, ID_RESPONSAVEL1 = ?, ID_RESPONSAVEL2 = ?, ID_RESPONSAVEL3 = ?, "
            "DATA_INICIO = ?, PRAZO_CONCLUSAO = ?, DATA_TERMINO = ? WHERE ID = ?"),
        p);
    // Audits against before_, the row recordExists last read.
    RecordWorkPlanChange(code, kAuditUpdate, before_, savedRow(code), &change_);
}

bool WorkPlanEntryScreen::storeText(const QString& column, const QString& code,
                                    platform::richtext::RichEdit* editor) {
    // Uses the changeKind_, before_ and change_ left by insertRecord or updateRecord, so it must
    // run after one of them in the same save. On failure it shows an error, brings tab 0 forward,
    // puts focus in the editor and returns false.
    if (framework::StoreTextWithHistory(workPlanHistory(), code, column, editor->storedText(), changeKind_,
                                        before_.value(column), &change_))
        return true;
    platform::dialogs::error(QStringLiteral("Registro não pode ser processado."), QString(), this);
    tabs_->setCurrentIndex(0);
    focusQuietly(editor);
    return false;
}

void WorkPlanEntryScreen::afterSave(const QString& code) {
    // Each text in a change of its own; a failed one leaves the other
    // unwritten, and the edits count as unsaved still.
    const bool stored = storeText(QStringLiteral("PROVIDENCIA2"), code, provisions()) &&
                        storeText(QStringLiteral("OBSERVACAO"), code, results());
    // The item counts as saved only when both texts were stored.
    setEdited(!stored);
}

void WorkPlanEntryScreen::deleteRecord(const QString& code) {
    // The row is read before and after marking it deleted, so the audit records that change of
    // DELETADO. The audit takes no change_.
    const QVariantMap before = storedRow(code);
    core::ExecStatement(QStringLiteral("UPDATE PLANO_TRABALHO SET DELETADO = 'S' WHERE ID = ?"),
                        {core::IdValue(code)});
    RecordWorkPlanChange(code, kAuditDelete, before, storedRow(code));
}

void WorkPlanEntryScreen::clearFields() {
    setFilling(true);
    title_->clear();
    provisionsPane_->clear();
    resultsPane_->clear();
    start_->clear();
    deadline_->clear();
    end_->clear();
    // The held ids go too, so the next fill of each list selects nothing.
    clearHeldIds();
    setFilling(false);
}

void WorkPlanEntryScreen::afterCancel() {
    // Turns off the buttons that need an open item.
    deleteDocument_->setEnabled(false);
    attach_->setEnabled(false);
    email_->setEnabled(false);
}

void WorkPlanEntryScreen::attachDocument() {
    documents_->attachTo(code_->text(), QStringLiteral("Você precisa primeiro salvar este cadastro, para "
                                                       "depois anexar documentos a ele!"));
}

}  // namespace workplan
