/*
 * Describes the four work-plan catalogues as CatalogueSpec values and turns them into registry
 * entries. The area catalogue gets its own AreaScreen, and the others use spec.entry(). AreaScreen
 * limits its list to one entity, held in session().held under the area screen's key, so the choice
 * outlives the screen. scope(), listFillable() and canSave() all read that held value.
 * fillEntities() reloads the entity combo and stores back the id the combo kept. entityChosen()
 * stores a new pick, clears the fields and refills the list.
 */
#include "workplan/WorkPlanCatalogues.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/ColorNames.h"

namespace workplan {

namespace {

// The buttons under rights on every work-plan catalogue.
const QList<framework::ControlRight> kCatalogueRights = {
    {QStringLiteral("Salvar"), QStringLiteral("Salvar")},
    {QStringLiteral("Excluir"), QStringLiteral("Excluir")},
    {QStringLiteral("Imprimir"), QStringLiteral("Imprimir")},
    {QStringLiteral("Pesquisar"), QStringLiteral("Pesquisar")}};

// This is the section name in the session's held state. Its text is the same as the area spec's
// key.
const QString kAreaKey = QStringLiteral("TfrmCadSubItemTrabalho");

// The records that use the catalogues' rows.
framework::RowReference itemColumn(const char* column) {
    // Each RowReference names a table and a column that store a catalogue row's id, together with
    // a singular and a plural noun for that record.
    return {QStringLiteral("PLANO_TRABALHO"), QLatin1String(column),
            QStringLiteral("item do plano de trabalho"), QStringLiteral("itens do plano de trabalho")};
}
framework::RowReference projectColumn(const char* column) {
    return {QStringLiteral("PROJETO"), QLatin1String(column), QStringLiteral("projeto"),
            QStringLiteral("projetos")};
}

}  // namespace

// usedBy lists each column, in each table, that stores an id from the catalogue's table. The
// status spec sets no caption, documentKind or columnWidths, so those members keep the struct's
// defaults. The designated initializers must follow the members' declared order.
QList<framework::CatalogueSpec> catalogueSpecs() {
    return {
        {.key = QStringLiteral("TfrmCadTipoTrabalho"),
         .objectName = QStringLiteral("frmCadTipoTrabalho"),
         .commands = {QStringLiteral("mnuEntidades")},
         .permissionGroup = QStringLiteral("Cadastro de Tipo Trabalho"),
         .rights = kCatalogueRights,
         .caption = QStringLiteral("Cadastro de Tipo de Trabalho"),
         .title = QStringLiteral("CADASTRO DE ENTIDADE / INSTITUIÇÃO"),
         .table = QStringLiteral("TIPO_TRABALHO"),
         .generator = QStringLiteral("S_TIPO_TRABALHO"),
         .usedBy = {{QStringLiteral("SUB_ITEM_TRABALHO"), QStringLiteral("ID_TIPO_TRABALHO"),
                     QStringLiteral("área/departamento"), QStringLiteral("áreas/departamentos")},
                    itemColumn("ID_TIPO"),
                    projectColumn("ID_ENTIDADE")},
         .searchKind = 92,
         .documentKind = 1,
         .columnWidths = {100, 550, 100}},
        {.key = QStringLiteral("TfrmCadSubItemTrabalho"),
         .objectName = QStringLiteral("frmCadSubItemTrabalho"),
         .commands = {QStringLiteral("mnuAreaDepartamento")},
         .permissionGroup = QStringLiteral("Cadastro de SubTipo Trabalho"),
         .rights = kCatalogueRights,
         .caption = QStringLiteral("Cadastro de SubItem de Trabalho"),
         .title = QStringLiteral("CADASTRO DE ÁREA / DEPARTAMENTO"),
         .table = QStringLiteral("SUB_ITEM_TRABALHO"),
         .generator = QStringLiteral("S_SUB_ITEM_TRABALHO"),
         .usedBy = {itemColumn("ID_SUBITEM"), itemColumn("ID_SUBITEM2"), projectColumn("ID_AREA")},
         .searchKind = 93,
         .documentKind = 2,
         .columnWidths = {100, 550, 100}},
        {.key = QStringLiteral("TfrmCadStatus"),
         .objectName = QStringLiteral("frmCadStatus"),
         .commands = {QStringLiteral("mnuStatusPlano")},
         .permissionGroup = QStringLiteral("Cadastro de Status"),
         .rights = kCatalogueRights,
         .title = QStringLiteral("CADASTRO DE STATUS PLANO DE TRABALHO"),
         .table = QStringLiteral("STATUS_TRABALHO"),
         .generator = QStringLiteral("S_STATUS_TRABALHO"),
         .usedBy = {itemColumn("ID_STATUS")},
         .searchKind = 91},
        {.key = QStringLiteral("TfrmCadResponsavel"),
         .objectName = QStringLiteral("frmCadResponsavel"),
         .commands = {QStringLiteral("mnuCadResponsaveis")},
         .permissionGroup = QStringLiteral("Cadastro de Responsável"),
         .rights = kCatalogueRights,
         .caption = QStringLiteral("Cadastro de Responsável"),
         .title = QStringLiteral("CADASTRO DE REPONSÁVEL"),
         .table = QStringLiteral("RESPONSAVEL"),
         .generator = QStringLiteral("S_RESPONSAVEL"),
         .usedBy = {itemColumn("ID_RESPONSAVEL1"), itemColumn("ID_RESPONSAVEL2"),
                    itemColumn("ID_RESPONSAVEL3")},
         .searchKind = 90,
         .documentKind = 3,
         .swappedDocumentButtons = true},
    };
}

// Only the area spec gets a custom factory. The lambda captures spec by value, so it still holds
// it when the screen is created later.
QList<framework::ScreenEntry> catalogueEntries() {
    QList<framework::ScreenEntry> entries;
    for (const framework::CatalogueSpec& spec : catalogueSpecs()) {
        if (spec.key == QLatin1String("TfrmCadSubItemTrabalho"))
            entries << spec.entry([spec](framework::Session& session, QWidget* parent) -> QWidget* {
                return new AreaScreen(session, spec, parent);
            });
        else
            entries << spec.entry();
    }
    return entries;
}

// The entity combo and its "..." reload button sit in row 0 of the field grid. The button takes no
// focus, so tabbing skips it.
AreaScreen::AreaScreen(framework::Session& session, const framework::CatalogueSpec& spec, QWidget* parent)
    : framework::CatalogueScreen(session, spec, parent) {
    entity_ = new framework::KeyedComboBox(body());
    entity_->setObjectName(QStringLiteral("tipo_trabalho"));
    framework::paintField(entity_, framework::FieldColour::List);
    refresh_ = new QToolButton(body());
    refresh_->setObjectName(QStringLiteral("pesq_tipoplano"));
    refresh_->setText(QStringLiteral("..."));
    refresh_->setFocusPolicy(Qt::NoFocus);
    auto* label = new QLabel(QStringLiteral("Entidade / Instituição"), body());
    label->setBuddy(entity_);
    auto* row = new QHBoxLayout;
    row->addWidget(entity_, 1);
    row->addWidget(refresh_);
    fieldGrid()->addWidget(label, 0, 0);
    fieldGrid()->addLayout(row, 0, 1);
    // The entity comes first, then the fields in their order.
    setTabOrder(entity_, codeField());
    setTabOrder(codeField(), descriptionField());
    setTabOrder(descriptionField(), activeBox());
    // "..." reloads the entity list. Activating an entity makes it the held one.
    connect(refresh_, &QToolButton::clicked, this, &AreaScreen::fillEntities);
    connect(entity_, &QComboBox::activated, this, &AreaScreen::entityChosen);
}

QString AreaScreen::heldEntity() const {
    return session().held.value(kAreaKey, QStringLiteral("entidade"));
}

void AreaScreen::setHeldEntity(const QString& id) {
    setHeldEntity(session(), id);
}

void AreaScreen::setHeldEntity(framework::Session& session, const QString& id) {
    session.held.setValue(kAreaKey, QStringLiteral("entidade"), id);
}

// If the held entity is "5", this returns ("ID_TIPO_TRABALHO", 5). An empty held entity gives no
// scope.
std::optional<std::pair<QString, QVariant>> AreaScreen::scope() const {
    const QString held = heldEntity();
    if (held.isEmpty()) return std::nullopt;
    return std::make_pair(QStringLiteral("ID_TIPO_TRABALHO"), QVariant(held.toInt()));
}

// The list is filled only once an entity is held.
bool AreaScreen::listFillable() const {
    return !heldEntity().isEmpty();
}

// The entity combo is reloaded before each list fill, so it offers the current active entities.
void AreaScreen::beforeList() {
    fillEntities();
}

// A failed read still fills the combo, with no rows, and updates the held entity. Only then is the
// error reported.
void AreaScreen::fillEntities() {
    QList<std::pair<QString, QString>> rows;
    QString failure;
    try {
        rows = framework::KeyedComboBox::rowsOf(QStringLiteral(
            "SELECT ID, DESCRICAO FROM TIPO_TRABALHO WHERE ATIVO = 'S' ORDER BY DESCRICAO COLLATE UNICODE"));
    } catch (const platform::db::Error& e) {
        failure = e.message();
    }
    entity_->fill(rows);
    entity_->setHeldId(heldEntity());
    // An entity no longer offered is held no more.
    setHeldEntity(entity_->heldId());
    if (!failure.isEmpty()) core::ReportError(this, objectName(), core::LastStatement(), failure);
}

// The code, the description and the active box are cleared, so no record of the previous entity
// stays in the fields. Then the list is refilled under the new scope.
void AreaScreen::entityChosen() {
    setHeldEntity(entity_->heldId());
    codeField()->clear();
    descriptionField()->clear();
    activeBox()->setChecked(false);
    fillList();
}

// With no entity held, the save is refused. The message is shown, the entity list is reloaded and
// the focus moves to it.
bool AreaScreen::canSave() {
    if (!heldEntity().isEmpty()) return framework::CatalogueScreen::canSave();
    platform::dialogs::error(QStringLiteral("Informe à Entidade/Instituição!"), QString(), this);
    fillEntities();
    focusQuietly(entity_);
    return false;
}

// The base runs first, so the code field is disabled last whether the record is new or existing.
void AreaScreen::afterLoad(bool existing) {
    framework::CatalogueScreen::afterLoad(existing);
    // The code of an area is never typed over once the record is entered.
    codeField()->setEnabled(false);
}

}  // namespace workplan
