#pragma once
// What the project screens share: the nine formatted sections of a project
// in their fixed order (tab, save, letter and e-mail order), the project's
// change history, and the status list every project screen offers.

#include <QList>
#include <QString>

#include "framework/ChangeHistory.h"

namespace framework {
class KeyedComboBox;
}

namespace projects {

struct Section {
    QString tab;           // the record screen's tab caption
    QString editor;        // the editor's control name
    QString column;        // its PROJETO column
    QString heading;       // its heading in the printed letter
    QString emailCaption;  // its box on the e-mail screen
    QString emailHeading;  // its heading line in the e-mail
};

// The nine sections, in order.
const QList<Section>& sections();
// The sections' columns joined with ", " (for a SELECT), each after `prefix` ("P.").
QString sectionColumns(const QString& prefix = QString());

// AUD_PROJETO by ID_PROJETO, numbered by S_AUD_PROJETO; a deleted project
// leaves its last values. The fields in the record screen's order.
const framework::HistoryDescription& projectHistory();

// Fills a status list with every status (of any company, active or not) in
// Brazilian order after the first entry, selecting `heldId` if it is still
// there, else the first entry. Returns the id selected ("" for none). Throws
// the database layer's error.
QString fillStatusList(framework::KeyedComboBox* list, const QString& heldId);

// The status filter of the project list and the relation report: its first
// entry, "<TODOS STATUS>", asks for every project, whatever its status and
// also without one; it is where the filter opens.
void makeStatusFilter(framework::KeyedComboBox* list);
const QString& allStatusesText();

}  // namespace projects
