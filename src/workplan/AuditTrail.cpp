/*
 * Builds the work plan's history description once, on the first call, in a function-local static,
 * and hands out that same object afterwards. RecordWorkPlanChange passes it to
 * framework::RecordChange with the item code, kind and before/after values, so every work-plan
 * save uses one description.
 */
#include "workplan/AuditTrail.h"

namespace workplan {

const framework::HistoryDescription& workPlanHistory() {
    // The lambda runs once, and C++ guarantees that initialisation happens once even with
    // concurrent first calls.
    static const framework::HistoryDescription history = [] {
        framework::HistoryDescription h;
        h.table = QStringLiteral("AUD_PLANO_TRABALHO");
        h.generator = QStringLiteral("S_AUD_PLANO_TRABALHO");
        h.recordColumn = QStringLiteral("ID_PLANO_TRABALHO");
        h.recordTable = QStringLiteral("PLANO_TRABALHO");
        h.titleColumn = QStringLiteral("TITULO");
        h.deletionMark = QStringLiteral("DELETADO");
        // A third value names the table a column's code refers to: both area columns share
        // SUB_ITEM_TRABALHO, and the three responsible columns share RESPONSAVEL. The two long
        // text fields carry a fourth value, true. DELETADO is both the deletion mark and a tracked
        // field.
        h.fields = {
            {QStringLiteral("ID_TIPO"), QStringLiteral("Entidade / Instituição"),
             QStringLiteral("TIPO_TRABALHO")},
            {QStringLiteral("ID_SUBITEM"), QStringLiteral("Área / Departamento 1"),
             QStringLiteral("SUB_ITEM_TRABALHO")},
            {QStringLiteral("ID_SUBITEM2"), QStringLiteral("Área / Departamento 2"),
             QStringLiteral("SUB_ITEM_TRABALHO")},
            {QStringLiteral("TITULO"), QStringLiteral("Assunto / Atividade"), {}},
            {QStringLiteral("ID_STATUS"), QStringLiteral("Status do Plano de Trabalho"),
             QStringLiteral("STATUS_TRABALHO")},
            {QStringLiteral("ID_RESPONSAVEL1"), QStringLiteral("Responsável 1"),
             QStringLiteral("RESPONSAVEL")},
            {QStringLiteral("ID_RESPONSAVEL2"), QStringLiteral("Responsável 2"),
             QStringLiteral("RESPONSAVEL")},
            {QStringLiteral("ID_RESPONSAVEL3"), QStringLiteral("Responsável 3"),
             QStringLiteral("RESPONSAVEL")},
            {QStringLiteral("DATA_INICIO"), QStringLiteral("Data Início"), {}},
            {QStringLiteral("PRAZO_CONCLUSAO"), QStringLiteral("Prazo p/Conclusão"), {}},
            {QStringLiteral("DATA_TERMINO"), QStringLiteral("Data Término"), {}},
            {QStringLiteral("PROVIDENCIA2"), QStringLiteral("Providências / Observações"), {}, true},
            {QStringLiteral("OBSERVACAO"), QStringLiteral("Resultados"), {}, true},
            {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), {}},
            {QStringLiteral("DELETADO"), QStringLiteral("Deletado"), {}},
        };
        return h;
    }();
    return history;
}

}  // namespace workplan
