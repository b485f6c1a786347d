/*
 * Holds what the project screens share. A static table of nine sections gives each section its tab
 * caption, editor name, PROJETO column and its headings for the letter and the e-mail. The
 * description of the project's audit history is partly built from that table, and helpers fill and
 * configure the status list. Both tables are function-local statics built on first call and
 * returned by const reference, so the order of sections() fixes the order of every list derived
 * from it.
 */
#include "projects/ProjectSections.h"

#include "framework/KeyedComboBox.h"

namespace projects {

// Built once, on the first call, and alive until the program ends, so callers may keep the
// returned reference.
const QList<Section>& sections() {
    static const QList<Section> list = {
        {QStringLiteral("OBJETIVOS"), QStringLiteral("objetivos"), QStringLiteral("OBJETIVOS"),
         QStringLiteral("1) OBJETIVOS"), QStringLiteral("Objetivos"), QStringLiteral("<b>OBJETIVOS:</b> ")},
        {QStringLiteral("EXECUÇÃO/OPERACIONAIS"), QStringLiteral("execucao"), QStringLiteral("EXECUCAO"),
         QStringLiteral("2) EXECUÇÃO:"), QStringLiteral("Execução"), QStringLiteral("<b>EXECUÇÃO:</b> ")},
        {QStringLiteral("FINANCEIRO"), QStringLiteral("financeiro"), QStringLiteral("FINANCEIRO"),
         QStringLiteral("3) FINANCEIRO:"), QStringLiteral("Financeiro"),
         QStringLiteral("<b>FINANCEIRO:</b> ")},
        {QStringLiteral("PATROCÍNIOS"), QStringLiteral("patrocinios"), QStringLiteral("PATROCINIOS"),
         QStringLiteral("4) PATROCÍNIOS:"), QStringLiteral("Patrocínios"),
         QStringLiteral("<b>PATROCÍNIOS:</b> ")},
        {QStringLiteral("OPERACIONAL/APOIO"), QStringLiteral("operacional"), QStringLiteral("OPERACIONAL"),
         QStringLiteral("5) OPERACIONAL:"), QStringLiteral("Operacional"),
         QStringLiteral("<b>OPERACIONAL:</b> ")},
        {QStringLiteral("COMUNICAÇÃO"), QStringLiteral("comunicacao"), QStringLiteral("COMUNICACAO"),
         QStringLiteral("6) COMUNICAÇÃO:"), QStringLiteral("Comunicação"),
         QStringLiteral("<b>COMUNICAÇÃO:</b> ")},
        {QStringLiteral("SUPRIMENTOS"), QStringLiteral("suprimentos"), QStringLiteral("SUPRIMENTOS"),
         QStringLiteral("7) SUPRIMENTOS:"), QStringLiteral("Suprimentos"),
         QStringLiteral("<b>SUPRIMENTOS:</b> ")},
        {QStringLiteral("CONTRAPARTIDAS"), QStringLiteral("contrapartidas"), QStringLiteral("CONTRAPARTIDAS"),
         QStringLiteral("8) CONTRAPARTIDAS:"), QStringLiteral("Contrapartidas"),
         QStringLiteral("<b>CONTRAPARTIDAS:</b> ")},
        {QStringLiteral("RESULTADOS"), QStringLiteral("resultados"), QStringLiteral("RESULTADOS"),
         QStringLiteral("9) RESULTADOS:"), QStringLiteral("Resultados"),
         QStringLiteral("<b>RESULTADOS:</b> ")},
    };
    return list;
}

// With prefix "P." this gives "P.OBJETIVOS, P.EXECUCAO, ..., P.RESULTADOS", all nine sections. The
// default empty prefix gives the bare column names.
QString sectionColumns(const QString& prefix) {
    QStringList columns;
    for (const Section& s : sections()) columns << prefix + s.column;
    return columns.join(QStringLiteral(", "));
}

const framework::HistoryDescription& projectHistory() {
    // The lambda runs once, on the first call, to build the description.
    static const framework::HistoryDescription history = [] {
        framework::HistoryDescription h;
        h.table = QStringLiteral("AUD_PROJETO");
        h.generator = QStringLiteral("S_AUD_PROJETO");
        h.recordColumn = QStringLiteral("ID_PROJETO");
        h.recordTable = QStringLiteral("PROJETO");
        h.titleColumn = QStringLiteral("TITULO");
        // Each entry names a PROJETO column and its caption. For the id columns, the third value
        // names the table the id refers to.
        h.fields = {
            {QStringLiteral("TITULO"), QStringLiteral("Descrição"), {}},
            {QStringLiteral("DATA"), QStringLiteral("Data"), {}},
            {QStringLiteral("LOCAL"), QStringLiteral("Local"), {}},
            {QStringLiteral("ID_STATUS"), QStringLiteral("Status do Projeto"),
             QStringLiteral("STATUS_PROJETO")},
            {QStringLiteral("ID_ENTIDADE"), QStringLiteral("Entidade / Instituição"),
             QStringLiteral("TIPO_TRABALHO")},
            {QStringLiteral("ID_AREA"), QStringLiteral("Área / Departamento"),
             QStringLiteral("SUB_ITEM_TRABALHO")},
        };
        // The nine sections follow the fixed fields, in section order, each captioned by its tab
        // name.
        for (const Section& s : sections()) h.fields.append({s.column, s.tab, {}, true});
        return h;
    }();
    return history;
}

QString fillStatusList(framework::KeyedComboBox* list, const QString& heldId) {
    list->fill(framework::KeyedComboBox::rowsOf(
        QStringLiteral("SELECT ID, DESCRICAO FROM STATUS_PROJETO ORDER BY DESCRICAO COLLATE UNICODE")));
    // The held id is applied after filling, because the rows it may select exist only then.
    list->setHeldId(heldId);
    // Returns what the list actually selected, not the argument. When the held id has gone, that
    // is the first entry's id.
    return list->heldId();
}

const QString& allStatusesText() {
    // A single static object, so every caller gets the same string.
    static const QString text = QStringLiteral("<TODOS STATUS>");
    return text;
}

void makeStatusFilter(framework::KeyedComboBox* list) {
    // The filter opens on this entry, and choosing it gives an empty held id, which the report
    // reads as no status condition.
    list->setFirstEntryText(allStatusesText());
    list->setBlankChoosesFirstRow(false);
}

}  // namespace projects
