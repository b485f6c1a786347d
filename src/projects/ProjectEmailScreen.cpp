/*
 * Fits the generic e-mail screen to one project. setup() gives one option per section, in the
 * order of sections(). loadRecord reads the project, keeps its section texts in sections_ and
 * fills the editable free text with the introduction. writeLetter then builds the mail from a
 * dated header, the edited free text and each ticked section. The index i ties option, section
 * heading and stored text together.
 */
#include "projects/ProjectEmailScreen.h"

#include <QDate>
#include <QTextCursor>
#include <QTextDocument>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "framework/DocumentPlacing.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichEdit.h"
#include "projects/ProjectLetter.h"
#include "projects/ProjectSections.h"

namespace projects {

namespace {

framework::EmailScreenSetup setup() {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmEnvioEmailProjeto");
    s.subject = QStringLiteral("Gestão Eletrônica OPLEM / DURVENT");
    s.optionsCaption = QStringLiteral("  Conteúdo do E-Mail ");
    for (const Section& section : sections()) s.options << framework::EmailOption{section.emailCaption, true};
    s.documentKind = framework::documents::kProject;
    s.composingNotice = QStringLiteral("ATUALIZANDO ....");
    s.senderNameSetting = true;
    return s;
}

}  // namespace

ProjectEmailScreen::ProjectEmailScreen(framework::Session& session, const QString& code, QWidget* parent)
    : framework::EmailScreen(session, code, setup(), parent) {}

void ProjectEmailScreen::run(framework::Session& session, const QString& code, QWidget* parent) {
    // The main window, when there is one, parents the modal screen in place of the caller's
    // widget.
    ProjectEmailScreen screen(session, code, session.mainWindow ? session.mainWindow : parent);
    screen.runModal();
}

void ProjectEmailScreen::loadRecord() {
    sections_.clear();
    ProjectLetterData d;
    // On a read failure the error is reported and d stays empty, so the introduction shows labels
    // without values and no section has text.
    try {
        if (std::optional<ProjectLetterData> read = readProjectForLetter(
                recordCode(), session().user().company, LetterForm::Full))
            d = *read;
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    sections_ = d.sections;
    // The introduction: the labels are the letter's own text, the values the
    // project's data (never markup in the HTML, even as the user edits them).
    const QList<std::pair<QString, QString>> intro = {
        {QStringLiteral("Favor verificar o projeto abaixo relacionado:"), QString()},
        {QStringLiteral(" "), QString()},
        {QStringLiteral("Projeto Nº: "), recordCode().trimmed()},
        // Whole: a description or place as long as its column is not cut.
        {QStringLiteral("Descrição: "), d.title.trimmed()},
        {QStringLiteral("Local: "), d.place.trimmed()},
        {QStringLiteral("Data: "), d.date.trimmed()},
        {QStringLiteral("Última Alteração: "), d.changedOn}};
    QTextDocument* doc = freeText()->document();
    doc->clear();
    QTextCursor c(doc);
    QTextCharFormat data;
    data.setProperty(core::kLetterDataProperty, true);
    // Each pair becomes one block. The value is inserted with the format marked by
    // kLetterDataProperty, and an empty value is left out: a project without a place gives "Local:
    // " alone.
    for (qsizetype i = 0; i < intro.size(); ++i) {
        if (i > 0) c.insertBlock();
        // The explicit plain format stops a label from taking on the marked format of the value
        // before it.
        c.insertText(intro[i].first, QTextCharFormat());
        if (!intro[i].second.isEmpty()) c.insertText(intro[i].second, data);
    }
}

void ProjectEmailScreen::writeLetter(framework::Letter& letter) {
    letter.line(QStringLiteral("MENSAGEM ENVIADA DO SISTEMA DE MARDEVOLO - DATA: ") +
                core::now().date().toString(core::dayFirstDateFormat()));
    letter.line(QStringLiteral(" "));
    letter.richText(freeText()->document());
    letter.line(QStringLiteral(" "));
    for (int i = 0; i < optionCount(); ++i) {
        if (!optionTicked(i)) continue;
        letter.line(sections()[i].emailHeading);
        // value(i) gives an empty text when the read failed and sections_ is shorter than the
        // options.
        letter.storedText(sections_.value(i));
        letter.line(QStringLiteral(" "));
    }
}

}  // namespace projects
