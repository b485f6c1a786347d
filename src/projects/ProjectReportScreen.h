#pragma once
// The project relation report (TfrmRelProjetos, KDV0005): the current
// company's projects within a period (either date may be blank; with both
// blank, undated projects too), of every status (the list opens on
// "<TODOS STATUS>", which takes in projects without one) or of the one
// chosen, oldest first, each with its key lines and its first seven
// sections. An end date before the start date is refused with a message.

#include <QList>
#include <QVariantMap>
#include <optional>

#include "framework/ReportScreen.h"

namespace framework {
class KeyedComboBox;
}

namespace projects {

// The projects of the company (of one status unless `status` is empty) within
// the period (a blank bound sets no condition), undated ones last.
QList<QVariantMap> projectReportRows(const QString& company, const QString& status,
                                     std::optional<QDate> start, std::optional<QDate> end);

platform::report::Report projectReportLayout();

class ProjectReportScreen : public framework::ReportScreen {
    Q_OBJECT
public:
    explicit ProjectReportScreen(framework::Session& session, QWidget* parent = nullptr);

    framework::KeyedComboBox* statusList() const { return status_; }
    // The rows the last print printed.
    const QList<QVariantMap>& printedRows() const { return rows_; }

protected:
    void print() override;
    void showEvent(QShowEvent* e) override;

private:
    framework::KeyedComboBox* status_ = nullptr;
    QString statusId_;
    QList<QVariantMap> rows_;
    bool filled_ = false;
};

}  // namespace projects
