/*
 * Describes the activity subsystem's screens to the registry and supplies the catalogue
 * descriptions. registerScreens adds three screens that come with factories: the activity list as
 * a child window, and the report and due-today view as modal windows. It then turns each
 * CatalogueSpec from catalogueSpecs into a registry entry. Topics and situations name the activity
 * column that points at their rows. The responsible catalogue instead marks deleted rows, sets a
 * permission group with rights on "Salvar" and "Excluir", and uses document kind 11.
 */
#include "activities/ActivityScreens.h"

#include "activities/ActivityListScreen.h"
#include "activities/DueTodayScreen.h"
#include "activities/PgaReportScreen.h"
#include "framework/CatalogueScreen.h"
#include "framework/ScreenRegistry.h"

namespace activities {

using framework::ScreenKind;

namespace {

// The activities that use a catalogue's row.
framework::RowReference activityColumn(const char* column) {
    // Describes the activity rows that point at a catalogue row through the given column, with the
    // singular and plural wording for such rows.
    return {QStringLiteral("ATIVIDADE"), QLatin1String(column), QStringLiteral("atividade do PGA"),
            QStringLiteral("atividades do PGA")};
}

// The catalogue's buttons under rights.
const QList<framework::ControlRight> kCatalogueRights = {
    {QStringLiteral("Salvar"), QStringLiteral("Salvar")},
    {QStringLiteral("Excluir"), QStringLiteral("Excluir")}};

}  // namespace

QList<framework::CatalogueSpec> catalogueSpecs() {
    // The three specs differ in table, generator and search kind. Only the responsible catalogue
    // sets deleteMarks, rights and documents, and it leaves usedBy empty.
    return {
        {.key = QStringLiteral("TfrmCadAtividadeTopico"),
         .objectName = QStringLiteral("frmCadAtividadeTopico"),
         .commands = {QStringLiteral("mnuAtividadePrincipal")},
         .title = QStringLiteral("CADASTRO DE ATIVIDADE PRINCIPAL"),
         .table = QStringLiteral("ATIVIDADE_TOPICO"),
         .generator = QStringLiteral("GEN_ATIVIDADE_TOPICO_ID"),
         .usedBy = {activityColumn("ID_TOPICO")},
         .listByDescription = false,
         .searchKind = 103,
         .notFoundMessage = QStringLiteral("Registro não encontrado!"),
         .ativoAtOpen = true},
        {.key = QStringLiteral("TfrmCadAtividadeStatus"),
         .objectName = QStringLiteral("frmCadAtividadeStatus"),
         .commands = {QStringLiteral("mnuSituacao")},
         .title = QStringLiteral("CADASTROS DE SITUAÇÃO"),
         .table = QStringLiteral("ATIVIDADE_STATUS"),
         .generator = QStringLiteral("GEN_ATIVIDADE_STATUS_ID"),
         .usedBy = {activityColumn("ID_STATUS")},
         .listByDescription = false,
         .searchKind = 104,
         .notFoundMessage = QStringLiteral("Registro não encontrado!"),
         .ativoAtOpen = true},
        // A person deleted here stays marked (activities keep the name) and
        // leaves the list.
        {.key = QStringLiteral("TfrmCadResponsavelPGA"),
         .objectName = QStringLiteral("frmCadResponsavelPGA"),
         .commands = {QStringLiteral("mnuResponsavelPGA")},
         .permissionGroup = QStringLiteral("Cadastro de Responsável PGA"),
         .rights = kCatalogueRights,
         .caption = QStringLiteral("Cadastro de Responsável"),
         .title = QStringLiteral("CADASTRO DE REPONSÁVEL - PGA"),
         .table = QStringLiteral("ATIVIDADE_RESPONSAVEL"),
         .generator = QStringLiteral("S_ATIV_RESPONSAVEL"),
         .deleteMarks = true,
         .searchKind = 107,
         .documentKind = 11,
         .swappedDocumentButtons = true,
         .documentsTabOnLoad = false},
    };
}

void registerScreens(framework::ScreenRegistry& registry) {
    // Each entry's key and objectName are the names that go into the rights tables and the trace
    // log, so renaming one changes what is stored.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmListaAtividades"),
         .objectName = QStringLiteral("frmListaAtividades"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAtividades")},
         .factory = [](framework::Session& session, QWidget*) -> QWidget* {
             // The list is built without a parent and ignores the one the registry passes, because
             // it opens as a child window of the main window.
             return new ActivityListScreen(session);
         }},
        {.key = QStringLiteral("TfrmRelatorioPGA"),
         .objectName = QStringLiteral("frmRelatorioPGA"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelAtividades")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // The report screen is the modal widget itself, so it takes the registry's parent
             // directly.
             return new PgaReportScreen(session, parent);
         }},
        {.key = QStringLiteral("TfrmAtividadesVencDia"),
         .objectName = QStringLiteral("frmAtividadesVencDia"),
         .kind = ScreenKind::Modal,
         .commands = {},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // Unlike the report, the due-today view comes wrapped in its own ListDialog. Its
             // empty command list gives it no menu entry.
             return DueTodayScreen::dialog(session, parent);
         }},
    };
    // The factory screens are added first, then the catalogues, in the order catalogueSpecs
    // returns them.
    for (const framework::ScreenEntry& e : screens) registry.add(e);
    // The catalogues, described by data.
    for (const framework::CatalogueSpec& spec : catalogueSpecs()) registry.add(spec.entry());
}

}  // namespace activities
