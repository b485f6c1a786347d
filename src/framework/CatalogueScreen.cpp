/*
 * Builds a catalogue screen (a code, a description, an active flag and a list of rows) from a
 * CatalogueSpec, and plugs it into the RecordCycleScreen cycle by overriding that class's hooks.
 * readRecord, recordExists and storedState read a row; insertRecord, updateRecord and deleteRecord
 * write one; canSave and deletionRefusal guard the writes. Every statement names spec_.table.
 * Reads filter by the company code and inserts set it, and where the spec gives a scope its column
 * and value are added to these statements too. With a document kind, the list shares a tab widget
 * with a DocumentsTab, and two of the base screen's buttons are taken over for documents.
 */
#include "framework/CatalogueScreen.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/CatalogueListModel.h"
#include "framework/DocumentsTab.h"
#include "framework/FieldValidators.h"
#include "framework/ScreenParts.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

// The code field is sized to kCodeLength + 4 digit widths, which is 14 zeros.
constexpr int kDescriptionLength = 100;
constexpr int kCodeLength = 10;

QLabel* fieldLabel(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// A key of ours as a statement value; nullopt when the text is no key at all.
std::optional<int> keyValue(const QString& code) {
    // For example, " 12 " gives 12, while "A1" and an empty code both give nullopt, so a code that
    // is not a number never reaches a statement.
    bool ok = false;
    const int v = code.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Empty text is sent to the database as NULL, not as an empty string.
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

}  // namespace

ScreenEntry CatalogueSpec::entry(ScreenFactory factory) const {
    // Without a factory of its own, the entry gets one that holds a copy of the spec, so screens
    // built later do not depend on this spec still existing.
    if (!factory) {
        const CatalogueSpec spec = *this;
        factory = [spec](Session& session, QWidget* parent) -> QWidget* {
            return new CatalogueScreen(session, spec, parent);
        };
    }
    return ScreenEntry{.key = key,
                       .objectName = objectName,
                       .kind = ScreenKind::Child,
                       .commands = commands,
                       .permissionGroup = permissionGroup,
                       .rights = rights,
                       .factory = std::move(factory)};
}

CatalogueScreen::CatalogueScreen(Session& session, const CatalogueSpec& spec, QWidget* parent)
    : RecordCycleScreen(session, spec.objectName, spec.title, parent), spec_(spec) {
    setWindowTitle(spec_.caption);
    setNotFoundMessage(spec_.notFoundMessage);
    setSearchKind(spec_.searchKind);

    auto* layout = new QVBoxLayout(body());
    grid_ = new QGridLayout;
    layout->addLayout(grid_);

    auto* code = new QLineEdit(body());
    code->setObjectName(QStringLiteral("codigo"));
    code->setMaxLength(kCodeLength);
    code->setFixedWidth(code->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (kCodeLength + 4));
    grid_->addWidget(fieldLabel(body(), QStringLiteral("Código"), code), 1, 0);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(code);
    codeRow->addWidget(createSearchButton(body()));
    codeRow->addStretch(1);
    grid_->addLayout(codeRow, 1, 1);

    description_ = new QLineEdit(body());
    description_->setObjectName(QStringLiteral("descricao"));
    description_->setMaxLength(kDescriptionLength);
    description_->setValidator(new LetterCaseValidator(LetterCaseValidator::Case::Upper, description_));
    // paintField marks the description as a required field.
    paintField(description_, FieldColour::Required);
    grid_->addWidget(fieldLabel(body(), QStringLiteral("Descrição"), description_), 2, 0);
    grid_->addWidget(description_, 2, 1);

    active_ = new QCheckBox(QStringLiteral("Ativo"), body());
    active_->setObjectName(QStringLiteral("ativo"));
    // The box starts in the state the spec gives; later, enterNewRecord checks it and clearFields
    // unchecks it.
    active_->setChecked(spec_.ativoAtOpen);
    grid_->addWidget(active_, 3, 1);
    grid_->setColumnStretch(1, 1);

    model_ = new CatalogueListModel(this);
    // Only the first three column widths in the spec are used, one for each model column.
    list_ = recordList(body(), QStringLiteral("ListView1"), model_, spec_.columnWidths.mid(0, 3));
    connect(list_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { pick(model_->codeAt(i.row())); });

    if (spec_.documentKind > 0) {
        tabs_ = new QTabWidget(body());
        tabs_->setObjectName(QStringLiteral("PageControl1"));
        tabs_->addTab(list_, QStringLiteral("Listagem"));
        documents_ = new DocumentsTab(session, spec_.documentKind, tabs_);
        tabs_->addTab(documents_, QStringLiteral("Documentos Arquivados"));
        layout->addWidget(tabs_, 1);
        const QString attach = QStringLiteral("Anexar");
        const QString remove = QStringLiteral("Deletar Doc.");
        // The first text shown belongs to the Imprimir button and the second to the Pesquisar
        // button. With swappedDocumentButtons set, Imprimir deletes a document and Pesquisar
        // attaches one.
        if (spec_.swappedDocumentButtons) {
            showExtraButtons(remove, attach);
            deleteDocument_ = button(Button::Imprimir);
            attach_ = button(Button::Pesquisar);
        } else {
            showExtraButtons(attach, remove);
            attach_ = button(Button::Imprimir);
            deleteDocument_ = button(Button::Pesquisar);
        }
        connect(attach_, &QPushButton::clicked, this, &CatalogueScreen::attachDocument);
        connect(deleteDocument_, &QPushButton::clicked, documents_, &DocumentsTab::deleteSelected);
        // A deletion closes the record, as Cancel does.
        connect(documents_, &DocumentsTab::documentDeleted, this, &CatalogueScreen::cancel);
        connect(documents_, &DocumentsTab::selectionChanged, this,
                [this] { deleteDocument_->setEnabled(documents_->hasSelection()); });
    } else {
        layout->addWidget(list_, 1);
    }
    // The code is the main field, and a record is loaded when that field is entered.
    setCycleFields(code, description_, LoadTrigger::MainFieldEntered);
}

// Only a stored "N" (spaces trimmed) shows as NÃO; NULL, "S" or any other value shows as SIM.
QString CatalogueScreen::listFlag(const QVariant& stored) {
    return stored.toString().trimmed() == QLatin1String("N") ? QStringLiteral("NÃO") : QStringLiteral("SIM");
}

// A NULL flag leaves the box unchecked; any other value is judged by IsFlagSet.
bool CatalogueScreen::boxFlag(const QVariant& stored) {
    return !stored.isNull() && core::IsFlagSet(stored.toString());
}

void CatalogueScreen::showStep() {
    RecordCycleScreen::showStep();
    // The documents folder is read before the list is filled; after that, the documents tab is
    // emptied and the list tab is brought to the front.
    if (documents_) documents_->readFolder();
    beforeList();
    fillList();
    if (documents_) {
        documents_->clear();
        tabs_->setCurrentIndex(0);
    }
}

void CatalogueScreen::fillList() {
    if (!listFillable()) return;
    // For example, with a scope the query becomes SELECT ID, DESCRICAO, ATIVO FROM T WHERE
    // ID_EMPRESA = ? AND C = ?, with the company code and the scope value as its parameters.
    QString sql = QStringLiteral("SELECT ID, DESCRICAO, ATIVO FROM %1 WHERE ID_EMPRESA = ?").arg(spec_.table);
    QVariantList params{companyCode().toInt()};
    if (const auto s = scope()) {
        sql += QStringLiteral(" AND %1 = ?").arg(s->first);
        params << s->second;
    }
    // Rows deleted by marking leave the list.
    if (spec_.deleteMarks) sql += QStringLiteral(" AND COALESCE(DELETADO, 'N') <> 'S'");
    // Without listByDescription, rows come in whatever order the database returns them.
    if (spec_.listByDescription) sql += QStringLiteral(" ORDER BY DESCRICAO COLLATE UNICODE");
    QList<CatalogueRow> rows;
    QString failure;
    try {
        core::Lookup look;
        core::OpenQuery(core::Query1, sql, params);
        for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1))
            rows << CatalogueRow{core::FieldText(core::Query1, QStringLiteral("ID")),
                                 core::FieldText(core::Query1, QStringLiteral("DESCRICAO")),
                                 listFlag(core::FieldValue(core::Query1, QStringLiteral("ATIVO")))};
    } catch (const platform::db::Error& e) {
        failure = e.message();
    }
    if (!failure.isEmpty()) {
        // The rows shown stay: a failed read does not empty the list.
        core::ReportError(this, objectName(), core::LastStatement(), failure);
        return;
    }
    model_->setRows(rows);
}

bool CatalogueScreen::readRecord(const QString& code) {
    const std::optional<int> id = keyValue(code);
    // A code that is not a number reads as "not found", and the screen's fields are left
    // untouched.
    if (!id) return false;
    core::OpenQuery(
        core::Query1,
        QStringLiteral("SELECT DESCRICAO, ATIVO FROM %1 WHERE ID = ? AND ID_EMPRESA = ?").arg(spec_.table),
        {*id, companyCode().toInt()});
    if (core::AtEnd(core::Query1)) return false;
    description_->setText(core::FieldText(core::Query1, QStringLiteral("DESCRICAO")));
    active_->setChecked(boxFlag(core::FieldValue(core::Query1, QStringLiteral("ATIVO"))));
    return true;
}

void CatalogueScreen::enterNewRecord() {
    active_->setChecked(true);
}

// Besides saying whether the row exists within the company and the scope, this keeps the stored
// description and flag, which updateRecord compares against.
bool CatalogueScreen::recordExists(const QString& code) {
    const std::optional<int> id = keyValue(code);
    if (!id) return false;
    QString sql =
        QStringLiteral("SELECT DESCRICAO, ATIVO FROM %1 WHERE ID = ? AND ID_EMPRESA = ?").arg(spec_.table);
    QVariantList params{*id, companyCode().toInt()};
    if (const auto s = scope()) {
        sql += QStringLiteral(" AND %1 = ?").arg(s->first);
        params << s->second;
    }
    core::OpenQuery(core::Query1, sql, params);
    if (core::AtEnd(core::Query1)) return false;
    storedDescription_ = core::FieldValue(core::Query1, QStringLiteral("DESCRICAO"));
    storedActive_ = core::FieldValue(core::Query1, QStringLiteral("ATIVO"));
    return true;
}

// Returns the stored description and flag keyed by column name, or an empty map when the code is
// not a number or no row matches; it reads through Query2, not Query1.
QVariantMap CatalogueScreen::storedState(const QString& code) {
    const std::optional<int> id = keyValue(code);
    if (!id) return {};
    core::OpenQuery(
        core::Query2,
        QStringLiteral("SELECT DESCRICAO, ATIVO FROM %1 WHERE ID = ? AND ID_EMPRESA = ?").arg(spec_.table),
        {*id, companyCode().toInt()});
    if (core::AtEnd(core::Query2)) return {};
    return {{QStringLiteral("DESCRICAO"), core::FieldValue(core::Query2, QStringLiteral("DESCRICAO"))},
            {QStringLiteral("ATIVO"), core::FieldValue(core::Query2, QStringLiteral("ATIVO"))}};
}

QString CatalogueScreen::drawCode() {
    return core::NextFreeCode(spec_.generator, spec_.table, QStringLiteral("ID"));
}

void CatalogueScreen::insertRecord(const QString& code) {
    QStringList columns{QStringLiteral("ID"), QStringLiteral("DESCRICAO"), QStringLiteral("ATIVO"),
                        QStringLiteral("ID_EMPRESA"), QStringLiteral("USUARIO")};
    QVariantList values{code.toInt(), textOrNull(description_->text()), core::FlagText(active_->isChecked()),
                        companyCode().toInt(), loginName()};
    // A scope adds its column and value at the end, so the columns and values stay paired and the
    // marks below match their count.
    if (const auto s = scope()) {
        columns << s->first;
        values << s->second;
    }
    // For example, five columns give "?, ?, ?, ?, ?".
    const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    core::ExecStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(spec_.table, columns.join(QStringLiteral(", ")), marks),
                        values);
}

void CatalogueScreen::updateRecord(const QString& code) {
    // The user always; the description and the flag only where they differ from the stored row.
    QStringList sets{QStringLiteral("USUARIO = ?")};
    QVariantList values{loginName()};
    const QString description = description_->text();
    // The comparison is made against what recordExists stored, so recordExists must have run for
    // this code first. For example, an unchanged description with a changed flag gives UPDATE T
    // SET USUARIO = ?, ATIVO = ? WHERE ID = ?.
    if (storedDescription_.toString() != description) {
        sets << QStringLiteral("DESCRICAO = ?");
        values << textOrNull(description);
    }
    const QString flag = core::FlagText(active_->isChecked());
    if (storedActive_.toString() != flag) {
        sets << QStringLiteral("ATIVO = ?");
        values << flag;
    }
    // The id goes last, matching the single mark in the WHERE clause.
    values << code.toInt();
    core::ExecStatement(
        QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(spec_.table, sets.join(QStringLiteral(", "))),
        values);
}

void CatalogueScreen::deleteRecord(const QString& code) {
    // With deleteMarks set, the row is only marked DELETADO = 'S', and fillList then leaves it out
    // of the list.
    if (spec_.deleteMarks)
        core::ExecStatement(QStringLiteral("UPDATE %1 SET DELETADO = 'S' WHERE ID = ?").arg(spec_.table),
                            {code.toInt()});
    else
        core::ExecStatement(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(spec_.table), {code.toInt()});
}

bool CatalogueScreen::canSave() {
    // A description made only of spaces counts as empty.
    if (!description_->text().trimmed().isEmpty()) return true;
    platform::dialogs::error(QStringLiteral("Informe a Descrição!"), QString(), this);
    focusMainField();
    return false;
}

QString CatalogueScreen::deletionRefusal(const QString& code) {
    const std::optional<int> id = keyValue(code);
    // A delete that only marks the row is never refused. Otherwise, rows in the spec's usedBy
    // tables that refer to this id make up the refusal text; an empty text lets the delete go
    // ahead.
    if (spec_.deleteMarks || !id) return {};
    const QList<RowUse> uses = rowUses(spec_.table, spec_.usedBy, *id);
    return uses.isEmpty() ? QString() : inUseMessage(uses);
}

void CatalogueScreen::clearFields() {
    description_->clear();
    // The list is emptied here too, not only the fields.
    active_->setChecked(false);
    model_->clear();
}

void CatalogueScreen::afterLoad(bool) {
    if (!documents_) return;
    // Attaching becomes possible only once a record is loaded; afterCancel disables it again.
    attach_->setEnabled(true);
    if (spec_.documentsTabOnLoad)
        tabs_->setCurrentWidget(documents_);
    else
        tabs_->setCurrentIndex(0);
    const QString code = codeField()->text().trimmed();
    // With no code there is no record whose documents can be listed, so the documents tab is
    // emptied instead.
    if (code.isEmpty())
        documents_->clear();
    else
        documents_->setRecord(code);
}

void CatalogueScreen::afterCancel() {
    if (!documents_) return;
    attach_->setEnabled(false);
    // Both document buttons are disabled until the next load.
    deleteDocument_->setEnabled(false);
}

void CatalogueScreen::attachDocument() {
    // The code is passed as typed; the attach dialog trims it.
    documents_->attachTo(codeField()->text());
}

}  // namespace framework
