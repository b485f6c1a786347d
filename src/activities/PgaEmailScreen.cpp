/*
 * Builds the e-mail of a single activity from the fields the record screen hands over. setup fixes
 * the screen name, subject, developer recipient and activity document kind, and the activity code
 * goes to the EmailScreen base. The fields are copied in at construction. writeLetter lays them
 * out under the user's free text: descriptions cut through shown(), typed texts as they are, and
 * the observation and result in their stored form.
 */
#include "activities/PgaEmailScreen.h"

#include <QDate>

#include "core/AppInfo.h"
#include "core/TextUtils.h"
#include "framework/DocumentPlacing.h"
#include "framework/Session.h"
#include "platform/richtext/RichEdit.h"

namespace activities {

namespace {

framework::EmailScreenSetup setup() {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmEnviaEmailPGA");
    s.subjectCaption = QStringLiteral("Assunto do E-Mail");
    s.subject = QStringLiteral("Plano de gestão de atividades");
    s.developerRecipient = true;
    s.documentKind = framework::documents::kActivity;
    return s;
}

// A description as its list shows it: the entry's first 200 characters, trimmed.
QString shown(const QString& description) {
    // A 250-character description keeps its first 200 characters and then loses any trailing
    // spaces. A shorter one is only trimmed.
    return description.left(200).trimmed();
}

}  // namespace

PgaEmailScreen::PgaEmailScreen(framework::Session& session, const QString& activityId, PgaLetterFields fields,
                               QWidget* parent)
    : framework::EmailScreen(session, activityId, setup(), parent), fields_(std::move(fields)) {}

void PgaEmailScreen::run(framework::Session& session, const QString& activityId,
                         const PgaLetterFields& fields, QWidget* parent) {
    PgaEmailScreen screen(session, activityId, fields, parent);
    // runModal blocks until the window closes, and the stack screen is destroyed on return.
    screen.runModal();
}

void PgaEmailScreen::writeLetter(framework::Letter& letter) {
    letter.richText(freeText()->document());
    letter.line(QStringLiteral(" "));
    // The date is the clock's day at the moment the letter is written, in day-first format.
    letter.line(QStringLiteral("PLANO DE GESTÃO DE ATIVIDADES - DATA: ") +
                core::now().date().toString(core::dayFirstDateFormat()));
    // Topic, status and the three people go through shown(); subject and execution are written as
    // typed.
    letter.field(QStringLiteral("<b>ATIVIDADE PRINCIPAL:</b> "), shown(fields_.topic));
    letter.field(QStringLiteral("<b>SITUAÇÃO:</b> "), shown(fields_.status));
    letter.field(QStringLiteral("<b>TEMAS/ATIVIDADE ATINENTES:</b> "), fields_.subject);
    letter.field(QStringLiteral("<b>EXECUCAO:</b> "), fields_.execution);
    // The observation and the result each get a heading line with the stored text below it,
    // because they can run to many lines.
    letter.line(QStringLiteral("<b>OBSERVAÇÕES:</b> "));
    letter.storedText(fields_.observation);
    letter.field(QStringLiteral("<b>GESTOR:</b> "), shown(fields_.manager));
    letter.field(QStringLiteral("<b>RESPONSÁVEL 1:</b> "), shown(fields_.responsible1));
    letter.field(QStringLiteral("<b>RESPONSÁVEL 2:</b> "), shown(fields_.responsible2));
    letter.line(QStringLiteral("<b>RESULTADO:</b> "));
    letter.storedText(fields_.result);
}

}  // namespace activities
