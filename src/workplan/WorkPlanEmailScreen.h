#pragma once
// The work-plan e-mail (frmEnvioEmail): one work-plan item sent to the people
// involved. The letter holds the user's free text, the item's data chosen by
// twelve content boxes and its two formatted texts; the item's documents of
// the current company are offered as attachments. The item is read by its
// code alone (neither the company nor the deletion mark is tested); a code
// that finds no item gives the labels with empty values.

#include <QString>

#include "framework/EmailScreen.h"

namespace workplan {

class WorkPlanEmailScreen : public framework::EmailScreen {
    Q_OBJECT
public:
    // The content boxes, in their order on the screen.
    enum Option {
        Entity,
        Areas,
        Subject,
        Status,
        Provisions,
        Results,
        Responsible1,
        Responsible2,
        Responsible3,
        StartDate,
        Deadline,
        EndDate,
        OptionCount
    };

    WorkPlanEmailScreen(framework::Session& session, const QString& code, QWidget* parent = nullptr);

    // Opens the screen modally for an item and destroys it afterwards.
    static void run(framework::Session& session, const QString& code, QWidget* parent);

protected:
    void loadRecord() override;
    void writeLetter(framework::Letter& letter) override;

private:
    struct Item {
        QString entity, areas, subjectLine, status, provisions, results;
        QString responsible[3];
        QString start, deadline, end, changedOn;
    };
    Item item_;
};

}  // namespace workplan
