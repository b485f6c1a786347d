/*
 * Puts one work-plan item into the shared e-mail screen. setup() describes the screen and its
 * twelve content boxes. loadRecord() reads the item by its code into item_, and writeLetter()
 * builds the letter from item_, adding each part only when its box is ticked. writeLetter() reads
 * nothing but item_, so it writes whatever the last loadRecord() left there. run() makes the
 * screen on the stack, under the main window when there is one, and shows it modally.
 */
#include "workplan/WorkPlanEmailScreen.h"

#include <QDate>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/DocumentPlacing.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichEdit.h"

namespace workplan {

namespace {

framework::EmailScreenSetup setup() {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmEnvioEmail");
    s.subject = QStringLiteral("Mardevolo OPLEM / DURVENT");
    s.developerRecipient = true;
    s.optionsCaption = QStringLiteral("  Conteúdo do E-Mail ");
    // The captions must stay in the same order as the Option enum, because index i becomes option
    // i.
    const char* captions[] = {"Entidade / Instituição",
                              "Área / Departamento",
                              "Assunto / Atividade",
                              "Status",
                              "Providência",
                              "Resultado",
                              "Responsavel 1",
                              "Responsavel 2",
                              "Responsavel 3",
                              "Data Cadastro",
                              "Prazo Conclusão",
                              "Data Término"};
    // Results is 5, so boxes 0 to 5 (entity through result) start ticked. The three responsible
    // boxes and the three dates start unticked.
    for (int i = 0; i < WorkPlanEmailScreen::OptionCount; ++i)
        s.options << framework::EmailOption{QString::fromUtf8(captions[i]),
                                            i < WorkPlanEmailScreen::Results + 1};
    s.documentKind = framework::documents::kWorkPlanItem;
    return s;
}

}  // namespace

WorkPlanEmailScreen::WorkPlanEmailScreen(framework::Session& session, const QString& code, QWidget* parent)
    : framework::EmailScreen(session, code, setup(), parent) {}

// The session's main window is preferred as parent. The screen is destroyed when run() returns.
void WorkPlanEmailScreen::run(framework::Session& session, const QString& code, QWidget* parent) {
    WorkPlanEmailScreen screen(session, code, session.mainWindow ? session.mainWindow : parent);
    screen.runModal();
}

// item_ is reset first, so nothing from an earlier item remains. A code that IdValue turns into
// null ends here with an empty item.
void WorkPlanEmailScreen::loadRecord() {
    item_ = Item();
    const QVariant code = core::IdValue(recordCode());
    if (code.isNull()) return;
    try {
        core::Lookup look;
        core::OpenQuery(
            core::Query1,
            QStringLiteral(
                "SELECT P.ID, P.TITULO, P.DATA_INICIO, P.PRAZO_CONCLUSAO, P.DATA_TERMINO, P.PROVIDENCIA2, "
                "P.OBSERVACAO, P.DATA_ALTERACAO, T.DESCRICAO AS ENTIDADE, A1.DESCRICAO AS AREA1, "
                "A2.DESCRICAO AS AREA2, S.DESCRICAO AS STATUS, R1.DESCRICAO AS RESPONSAVEL1, "
                "R2.DESCRICAO AS RESPONSAVEL2, R3.DESCRICAO AS RESPONSAVEL3 "
                "FROM PLANO_TRABALHO P "
                "LEFT OUTER JOIN STATUS_TRABALHO S ON S.ID = P.ID_STATUS "
                "LEFT OUTER JOIN TIPO_TRABALHO T ON T.ID = P.ID_TIPO "
                "LEFT OUTER JOIN SUB_ITEM_TRABALHO A1 ON A1.ID = P.ID_SUBITEM "
                "LEFT OUTER JOIN SUB_ITEM_TRABALHO A2 ON A2.ID = P.ID_SUBITEM2 "
                "LEFT OUTER JOIN RESPONSAVEL R1 ON R1.ID = P.ID_RESPONSAVEL1 "
                "LEFT OUTER JOIN RESPONSAVEL R2 ON R2.ID = P.ID_RESPONSAVEL2 "
                "LEFT OUTER JOIN RESPONSAVEL R3 ON R3.ID = P.ID_RESPONSAVEL3 "
                "WHERE P.ID = ?"),
            {code});
        // No row for the code leaves item_ empty.
        if (core::AtEnd(core::Query1)) return;
        auto text = [](const char* column) {
            return core::FieldText(core::Query1, QString::fromLatin1(column));
        };
        item_.entity = text("ENTIDADE");
        item_.areas = text("AREA1");
        const QString area2 = text("AREA2");
        // The areas are joined with " - ", for example "Compras" and "Vendas" give "Compras -
        // Vendas". An empty second area leaves the first alone.
        if (!area2.isEmpty()) item_.areas += QStringLiteral(" - ") + area2;
        // The subject line is the id, " - " and the title, for example "12 - Reunião".
        item_.subjectLine = text("ID") + QStringLiteral(" - ") + text("TITULO");
        item_.status = text("STATUS");
        item_.provisions = text("PROVIDENCIA2");
        item_.results = text("OBSERVACAO");
        item_.responsible[0] = text("RESPONSAVEL1");
        item_.responsible[1] = text("RESPONSAVEL2");
        item_.responsible[2] = text("RESPONSAVEL3");
        item_.start = text("DATA_INICIO");
        item_.deadline = text("PRAZO_CONCLUSAO");
        item_.end = text("DATA_TERMINO");
        // Only the first ten characters of the change date text are kept.
        item_.changedOn = text("DATA_ALTERACAO").left(10);
    } catch (const platform::db::Error& e) {
        // The item is cleared again, so a partly read item is never mailed.
        item_ = Item();
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
}

// The heading, the user's free text and today's day-first date always come first. Then the item's
// data follows in the boxes' order.
void WorkPlanEmailScreen::writeLetter(framework::Letter& letter) {
    letter.line(QStringLiteral("MARDEVOLO OPLEM / DURVENT"));
    letter.line(QStringLiteral(" "));
    letter.richText(freeText()->document());
    letter.line(QStringLiteral(" "));
    letter.line(QStringLiteral("MARDEVOLO - DATA: ") +
                core::now().date().toString(core::dayFirstDateFormat()));
    if (optionTicked(Entity)) letter.field(QStringLiteral("<b>ENTIDADE / INSTITUIÇÃO:</b> "), item_.entity);
    if (optionTicked(Areas)) letter.field(QStringLiteral("<b>ÁREA / DEPARTAMENTO:</b> "), item_.areas);
    if (optionTicked(Subject))
        letter.field(QStringLiteral("<b>ASSUNTO / ATIVIDADE:</b> "), item_.subjectLine);
    if (optionTicked(Status)) letter.field(QStringLiteral("<b>STATUS:</b> "), item_.status);
    // The change date has no content box, so it is always written.
    letter.field(QStringLiteral("<b>ATUALIZADO EM:</b> "), item_.changedOn);
    if (optionTicked(Provisions)) {
        letter.line(QStringLiteral("<b>PROVIDÊNCIAS / OBSERVAÇÕES:</b> "));
        letter.storedText(item_.provisions);
    }
    if (optionTicked(Results)) {
        letter.line(QStringLiteral("<b>RESULTADO:</b> "));
        letter.storedText(item_.results);
    }
    // Responsible1 + i maps i = 0, 1, 2 to the three responsible boxes. The label shows i + 1.
    for (int i = 0; i < 3; ++i)
        if (optionTicked(Responsible1 + i))
            letter.field(QStringLiteral("<b>RESPONSÁVEL %1:</b> ").arg(i + 1), item_.responsible[i]);
    if (optionTicked(StartDate)) letter.field(QStringLiteral("<b>DATA DE INÍCIO:</b> "), item_.start);
    if (optionTicked(Deadline)) letter.field(QStringLiteral("<b>PRAZO DE CONCLUSÃO:</b> "), item_.deadline);
    if (optionTicked(EndDate)) letter.field(QStringLiteral("<b>DATA DE TÉRMINO:</b> "), item_.end);
}

}  // namespace workplan
