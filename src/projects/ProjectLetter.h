#pragma once
// The project letter: the project's key lines in bold and its formatted
// sections under their headings, stored as RTF in REL_PROJETO (one row per
// print, with the user who printed) and previewed with report KDV0002 (A4,
// one formatted text over as many pages as it needs; "Salvar PDF" in the
// preview).
//
// Two forms: the record screen's full letter (entity, area and status lines,
// the nine sections, date and place joined with " - "), and the list's short
// letter (no entity, area or status, the first seven sections, date and
// place joined with "-"). The project is read by its code; its status,
// entity and area are optional: a project without them still prints its
// texts. Sections whose column is empty, or holds a text without any visible
// character (an editor saved empty), print neither heading nor content.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/report/Report.h"

class QTextDocument;
class QWidget;

namespace projects {

enum class LetterForm { Full, Short };

// What a letter prints of a project.
struct ProjectLetterData {
    QString code, title, date, place, changedOn;
    QString status, entity, area;
    QStringList sections;  // the nine stored texts, in order
};

// Reads the project of the current company (Short: of any company, by code
// alone); nullopt when there is none. Throws the database layer's error.
std::optional<ProjectLetterData> readProjectForLetter(const QString& code, const QString& company,
                                                      LetterForm form);

// Writes the letter into an empty document.
void writeProjectLetter(QTextDocument* doc, const ProjectLetterData& data, LetterForm form);

// KDV0002: the stored letter in RELATORIO over the pages.
platform::report::Report projectLetterReport();
// RELATORIO's value for the preview: the document just written when the
// row read back holds what was stored (no second reading), else the text read.
QVariant letterValue(const QString& readBack, const QString& stored, std::shared_ptr<QTextDocument> doc);

// Reads, writes, stores and previews the letter of a project. Returns the
// REL_PROJETO id written, or 0 when nothing was stored: a storing failure
// is told ("Registro não pode ser processado."), a reading failure goes to
// the error report.
int printProjectLetter(const QString& code, const QString& company, const QString& user, LetterForm form,
                       QWidget* parent, const QString& screenName);

}  // namespace projects
