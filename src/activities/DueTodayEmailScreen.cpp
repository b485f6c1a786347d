/*
 * Builds the e-mail of the activities due. setup gives the EmailScreen base its name, a subject
 * ending in the day, the developer recipient and the activity document kind. readDocuments gathers
 * the documents of every listed activity. writeLetter puts the user's free text first and then one
 * block per activity. The list and the day are fixed at construction, so the letter matches the
 * view as it stood when the e-mail opened, even if the clock has since passed midnight.
 */
#include "activities/DueTodayEmailScreen.h"

#include "core/TextUtils.h"
#include "framework/DocumentPlacing.h"
#include "framework/Letter.h"
#include "platform/richtext/RichEdit.h"

namespace activities {

namespace {

framework::EmailScreenSetup setup(const QDate& today) {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmAtividadesVencDiaEmail");
    s.subjectCaption = QStringLiteral("Assunto do E-Mail");
    // The day is written with core::dateText, the same form the letter's heading and the view's
    // legend use.
    s.subject =
        QStringLiteral("Plano de gestão de atividades - atividades vencendo em ") + core::dateText(today);
    s.developerRecipient = true;
    s.documentKind = framework::documents::kActivity;
    return s;
}

}  // namespace

DueTodayEmailScreen::DueTodayEmailScreen(framework::Session& session, QList<Activity> due, const QDate& today,
                                         QWidget* parent)
    : framework::EmailScreen(session, core::dateText(today), setup(today), parent),
      due_(std::move(due)),
      today_(today) {}

void DueTodayEmailScreen::run(framework::Session& session, const QList<Activity>& due, const QDate& today,
                              QWidget* parent) {
    // The screen lives on the stack and runModal blocks until it closes, so the screen is
    // destroyed when run returns.
    DueTodayEmailScreen screen(session, due, today, parent);
    screen.runModal();
}

QList<framework::EmailDocument> DueTodayEmailScreen::readDocuments() {
    QList<framework::EmailDocument> rows;
    // Documents are appended activity by activity in the view's order. An activity without
    // documents adds nothing, and an empty list offers none.
    for (const Activity& a : due_) rows << documentsOf(a.id);
    return rows;
}

void DueTodayEmailScreen::writeLetter(framework::Letter& letter) {
    letter.richText(freeText()->document());
    letter.line(QStringLiteral(" "));
    letter.line(QStringLiteral("PLANO DE GESTÃO DE ATIVIDADES - ATIVIDADES VENCENDO - DATA: ") +
                core::dateText(today_));
    for (const Activity& a : due_) {
        letter.line(QStringLiteral(" "));
        letter.field(QStringLiteral("<b>ATIVIDADE PRINCIPAL:</b> "), a.topic);
        letter.field(QStringLiteral("<b>SITUAÇÃO:</b> "), a.status);
        letter.field(QStringLiteral("<b>TEMAS/ATIVIDADE ATINENTES:</b> "), a.subject);
        letter.field(QStringLiteral("<b>EXECUCAO:</b> "), a.execution);
        letter.field(QStringLiteral("<b>DATA INÍCIO:</b> "), core::dateText(a.start));
        QString planned = core::dateText(a.planned);
        // Overdue is judged against the stored today_, not the clock, so the marks match the rows
        // the view painted red.
        if (a.overdueOn(today_)) planned += QStringLiteral(" - VENCIDA");
        letter.field(QStringLiteral("<b>DATA DE EXECUÇÃO:</b> "), planned);
        letter.field(QStringLiteral("<b>GESTOR:</b> "), a.manager);
        letter.field(QStringLiteral("<b>RESPONSÁVEL 1:</b> "), a.responsible1);
        letter.field(QStringLiteral("<b>RESPONSÁVEL 2:</b> "), a.responsible2);
        // The observation is passed in its stored form, under its own heading rather than as a
        // one-line field.
        letter.storedSection(QStringLiteral("OBSERVAÇÕES:"), a.observation);
        // A line of 58 dashes closes every block, the last one included.
        letter.line(QString(58, QLatin1Char('-')));
    }
}

}  // namespace activities
