#include "workplan/WorkPlanScreens.h"

#include "framework/ScreenRegistry.h"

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

void registerScreens(framework::ScreenRegistry& registry) {
    // Described screens; a factory joins each as its screen is built.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmCadPlanoTrabalho"),
         .objectName = QStringLiteral("frmCadPlanoTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuPlanoTrabalho")},
         .permissionGroup = QStringLiteral("Cadastro de Plano de Trabalho"),
         .rights = kRecordRights},
        {.key = QStringLiteral("TfrmCadSubItemTrabalho"),
         .objectName = QStringLiteral("frmCadSubItemTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAreaDepartamento")},
         .permissionGroup = QStringLiteral("Cadastro de SubTipo Trabalho"),
         .rights = kRecordRights},
        {.key = QStringLiteral("TfrmCadTipoTrabalho"),
         .objectName = QStringLiteral("frmCadTipoTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuEntidades")},
         .permissionGroup = QStringLiteral("Cadastro de Tipo Trabalho"),
         .rights = kRecordRights},
        {.key = QStringLiteral("TfrmCadStatus"),
         .objectName = QStringLiteral("frmCadStatus"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuStatusPlano")},
         .permissionGroup = QStringLiteral("Cadastro de Status"),
         .rights = kRecordRights},
        {.key = QStringLiteral("TfrmCadResponsavel"),
         .objectName = QStringLiteral("frmCadResponsavel"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuCadResponsaveis")},
         .permissionGroup = QStringLiteral("Cadastro de Responsável"),
         .rights = kRecordRights},
        {.key = QStringLiteral("TfrmPlanoTrabalho"),
         .objectName = QStringLiteral("frmPlanoTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("btPlanoTrabalho")},
         .permissionGroup = QStringLiteral("Plano de Trabalho"),
         .rights = kQueryRights},
        {.key = QStringLiteral("TfrmAudCadPlanoTrabalho"),
         .objectName = QStringLiteral("frmAudCadPlanoTrabalho"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAuditoria")}},
        {.key = QStringLiteral("TfrmRelatorioGeral"),
         .objectName = QStringLiteral("frmRelatorioGeral"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelGeral")}},
        {.key = QStringLiteral("TfrmRelEmpresaEntidade"),
         .objectName = QStringLiteral("frmRelEmpresaEntidade"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelEmpresaEntidade")}},
    };
    for (const framework::ScreenEntry& e : screens) registry.add(e);
}

}  // namespace workplan
