/*
 * Registers the work-plan module's screens with the screen registry: five described here, then the
 * catalogues built from data by catalogueEntries(). Each entry ties a key and object name to a
 * screen kind, the commands that open it, and a factory that builds the widget. The entry and
 * query screens also carry a permission group and the controls under rights, named by object name;
 * the audit and report screens carry neither.
 */
#include "workplan/WorkPlanScreens.h"

#include "framework/ScreenRegistry.h"
#include "workplan/EntityAreaReportScreen.h"
#include "workplan/GeneralReportScreen.h"
#include "workplan/WorkPlanAuditScreen.h"
#include "workplan/WorkPlanCatalogues.h"
#include "workplan/WorkPlanEntryScreen.h"
#include "workplan/WorkPlanQueryScreen.h"

namespace workplan {

using framework::ScreenKind;

namespace {

// The query screen's controls under rights.
const QList<framework::ControlRight> kQueryRights = {
    {QStringLiteral("btCadastrar"), QStringLiteral("Cadastrar")},
    {QStringLiteral("btImprimir"), QStringLiteral("Imprimir")},
    {QStringLiteral("responsavel1"), QStringLiteral("Responsável")}};

// The record screens' buttons under rights.
const QList<framework::ControlRight> kRecordRights = {
    {QStringLiteral("Salvar"), QStringLiteral("Salvar")},
    {QStringLiteral("Excluir"), QStringLiteral("Excluir")},
    {QStringLiteral("Imprimir"), QStringLiteral("Imprimir")},
    {QStringLiteral("Pesquisar"), QStringLiteral("Pesquisar")}};

}  // namespace

// Entries are added in list order, the five inline ones before every catalogue entry.
void registerScreens(framework::ScreenRegistry& registry) {
    // Described screens; a factory joins each as its screen is built.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmCadPlanoTrabalho"),
         .objectName = QStringLiteral("frmCadPlanoTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuPlanoTrabalho")},
         .permissionGroup = QStringLiteral("Cadastro de Plano de Trabalho"),
         .rights = kRecordRights,
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // Entry screen: a child window, built with the given parent, whose Salvar, Excluir,
             // Imprimir and Pesquisar controls fall under rights.
             return new WorkPlanEntryScreen(session, parent);
         }},
        {.key = QStringLiteral("TfrmPlanoTrabalho"),
         .objectName = QStringLiteral("frmPlanoTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("btPlanoTrabalho")},
         .permissionGroup = QStringLiteral("Plano de Trabalho"),
         .rights = kQueryRights,
         .factory = [](framework::Session& session, QWidget*) -> QWidget* {
             // The parent argument is not passed on: the query screen is built without one.
             return new WorkPlanQueryScreen(session);
         }},
        {.key = QStringLiteral("TfrmAudCadPlanoTrabalho"),
         .objectName = QStringLiteral("frmAudCadPlanoTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAuditoria")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // Audit screen: a child window without permission group or rights.
             return new WorkPlanAuditScreen(session, parent);
         }},
        {.key = QStringLiteral("TfrmRelatorioGeral"),
         .objectName = QStringLiteral("frmRelatorioGeral"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelGeral")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // General report: modal, the same class the query screen builds directly to print one
             // item.
             return new GeneralReportScreen(session, parent);
         }},
        {.key = QStringLiteral("TfrmRelEmpresaEntidade"),
         .objectName = QStringLiteral("frmRelEmpresaEntidade"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelEmpresaEntidade")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // Entity and area report: modal, without permission group or rights.
             return new EntityAreaReportScreen(session, parent);
         }},
    };
    // Each entry is handed to the registry as described; nothing here checks keys for repeats.
    for (const framework::ScreenEntry& e : screens) registry.add(e);
    // The catalogues, described by data.
    for (const framework::ScreenEntry& e : catalogueEntries()) registry.add(e);
}

}  // namespace workplan
