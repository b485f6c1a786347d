/*
 * Builds, stores and previews the project letter. readProjectForLetter reads one project row with
 * its section columns, and writeProjectLetter lays it into a QTextDocument through
 * framework::Letter. printProjectLetter turns that document into its stored text and inserts it
 * into REL_PROJETO in one transaction. It then reads the row back and previews KDV0002, handing
 * over the document already built when the text read back matches. All queries use the shared
 * core::Query1 under a core::Lookup.
 */
#include "projects/ProjectLetter.h"

#include <QTextDocument>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/Letter.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/report/ReportOutput.h"
#include "platform/richtext/RichText.h"
#include "projects/ProjectSections.h"

namespace projects {

namespace {

// The short letter prints only the first seven sections.
constexpr int kShortSections = 7;

}  // namespace

std::optional<ProjectLetterData> readProjectForLetter(const QString& code, const QString& company,
                                                      LetterForm form) {
    const QVariant id = core::IdValue(code);
    // A code that gives no id value returns nullopt before any query runs.
    if (id.isNull()) return std::nullopt;
    // %1 becomes the section columns prefixed with "P.". The outer joins keep a project without a
    // status, entity or area, and the area must belong to the project's entity.
    QString sql = QStringLiteral(
                      "SELECT P.ID, P.TITULO, P.DATA, P.LOCAL, P.DATA_ALTERACAO, %1, "
                      "S.DESCRICAO AS STATUS, T.DESCRICAO AS ENTIDADE, A.DESCRICAO AS AREA "
                      "FROM PROJETO P "
                      "LEFT OUTER JOIN STATUS_PROJETO S ON S.ID = P.ID_STATUS "
                      "LEFT OUTER JOIN TIPO_TRABALHO T ON T.ID = P.ID_ENTIDADE "
                      "LEFT OUTER JOIN SUB_ITEM_TRABALHO A ON A.ID = P.ID_AREA AND A.ID_TIPO_TRABALHO = "
                      "P.ID_ENTIDADE "
                      "WHERE P.ID = ?")
                      .arg(sectionColumns(QStringLiteral("P.")));
    QVariantList params{id};
    // Only the full form restricts the project to the company; the short form finds it by id
    // alone.
    if (form == LetterForm::Full) {
        sql += QStringLiteral(" AND P.ID_EMPRESA = ?");
        params << core::IdValue(company);
    }
    core::Lookup look;
    core::OpenQuery(core::Query1, sql, params);
    if (core::IsEmpty(core::Query1)) return std::nullopt;
    const auto text = [](const QString& column) { return core::FieldText(core::Query1, column); };
    ProjectLetterData d;
    d.code = text(QStringLiteral("ID"));
    d.title = text(QStringLiteral("TITULO"));
    d.date = text(QStringLiteral("DATA"));
    d.place = text(QStringLiteral("LOCAL"));
    // The first ten characters keep the date part of the stored change time.
    d.changedOn = text(QStringLiteral("DATA_ALTERACAO")).left(10);
    d.status = text(QStringLiteral("STATUS"));
    d.entity = text(QStringLiteral("ENTIDADE"));
    d.area = text(QStringLiteral("AREA"));
    // One text per section, in the order of sections(), so d.sections[i] matches sections()[i].
    for (const Section& s : sections()) d.sections << text(s.column);
    return d;
}

void writeProjectLetter(QTextDocument* doc, const ProjectLetterData& d, LetterForm form) {
    platform::richtext::setEditorDefaults(doc);
    framework::Letter letter(doc);
    const bool full = form == LetterForm::Full;
    letter.boldLine(QStringLiteral("Projeto Nº: ") + d.code);
    // The description and the place whole, as long as their columns hold.
    letter.boldLine(d.title.trimmed());
    if (full) {
        // The 200-character limit counts the label as well as the value.
        letter.boldLine((QStringLiteral("Entidade/Instituição: ") + d.entity.trimmed()).left(200));
        letter.boldLine((QStringLiteral("Área/Departamento: ") + d.area.trimmed()).left(200));
        letter.boldLine((QStringLiteral("Status: ") + d.status.trimmed()).left(200));
    }
    letter.boldLine(QStringLiteral("Data: ") + d.date.trimmed() +
                    (full ? QStringLiteral(" - ") : QStringLiteral("-")) + d.place.trimmed());
    letter.boldLine(QStringLiteral("Última Alteração: ") + d.changedOn.left(10));
    letter.line(QStringLiteral(" "));
    // The loop is also bounded by d.sections, so a project that was not found prints no sections.
    const int count = full ? int(sections().size()) : kShortSections;
    for (int i = 0; i < count && i < d.sections.size(); ++i) {
        // A section saved empty holds an empty formatted text: no heading either.
        if (letter.storedSection(sections()[i].heading, d.sections[i])) letter.line(QStringLiteral(" "));
    }
}

QVariant letterValue(const QString& readBack, const QString& stored, std::shared_ptr<QTextDocument> doc) {
    // The row read back holds the letter just written: its document is laid
    // out as it is, not read again from the stored text.
    if (doc && readBack == stored) return QVariant::fromValue(platform::report::RichDocument{std::move(doc)});
    return readBack;
}

platform::report::Report projectLetterReport() {
    using namespace platform::report;
    Report r;
    r.title = QStringLiteral("KDV0002");
    r.detail.richText(QStringLiteral("RELATORIO"), Font(10), 0, 194.5);
    // Off, so a letter longer than a page can break across pages.
    r.detail.keepTogether = false;
    return r;
}

int printProjectLetter(const QString& code, const QString& company, const QString& user, LetterForm form,
                       QWidget* parent, const QString& screenName) {
    std::optional<ProjectLetterData> data;
    try {
        data = readProjectForLetter(code, company, form);
    } catch (const platform::db::Error& e) {
        core::ReportError(parent, screenName, core::LastStatement(), e.message());
        return 0;
    }
    // The lookup found no project, so the letter carries only its labels and the trimmed code.
    if (!data) {
        // A project that is not there prints its labels alone.
        data = ProjectLetterData{};
        data->code = code.trimmed();
    }
    auto doc = std::make_shared<QTextDocument>();
    writeProjectLetter(doc.get(), *data, form);
    // Computed once, so the text inserted and the text compared in letterValue are the same
    // string.
    const QString stored = platform::richtext::toStored(doc.get());

    int id = 0;
    try {
        // The id is taken and the row inserted within one WorkTransaction, and commit is reached
        // only when both succeed.
        core::WorkTransaction tx;
        id = core::NextGeneratorValue(QStringLiteral("GEN_REL_PROJETO_ID")).toInt();
        core::ExecStatement(
            QStringLiteral("INSERT INTO REL_PROJETO (ID, USUARIO, RELATORIO) VALUES (?, ?, ?)"),
            {id, user, stored});
        tx.commit();
    } catch (const platform::db::Error&) {
        platform::dialogs::error(QStringLiteral("Registro não pode ser processado."), QString(), parent);
        return 0;
    }

    platform::report::Report report = projectLetterReport();
    report.title = QStringLiteral("Projeto %1").arg(data->code);
    try {
        core::Lookup look;
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT RELATORIO FROM REL_PROJETO WHERE ID = ? AND USUARIO = ?"),
                        {id, user});
        // A row missing on read-back leaves the report without records, and it is still previewed.
        if (!core::IsEmpty(core::Query1))
            report.records.append(
                {{QStringLiteral("RELATORIO"),
                  letterValue(core::FieldText(core::Query1, QStringLiteral("RELATORIO")), stored, doc)}});
    } catch (const platform::db::Error& e) {
        core::ReportError(parent, screenName, core::LastStatement(), e.message());
        // The row is already stored, so its id is returned even though nothing is previewed.
        return id;
    }
    platform::report::preview(report, parent);
    return id;
}

}  // namespace projects
