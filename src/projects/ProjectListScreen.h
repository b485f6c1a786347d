#pragma once
// The project list (TfrmListaProjetos): the current company's projects, of
// every status or of the one chosen, from a date on (90 days back at first)
// or all of them, oldest first, in striped rows. It opens on every status
// (projects without one included). Projects without a date are listed after
// the dated ones until the user sets a date of their own: a date the user
// asks for lists dated projects only. A double
// click opens the project on the record screen (asking first when that
// screen holds unsaved edits); brought forward again, the list reads its
// rows again. "Imprimir" prints the short letter of the selected project,
// "Enviar E-mail" opens its e-mail.

#include <QDate>

#include "framework/ListScreen.h"

class QCheckBox;
class QDateEdit;
class QPushButton;

namespace framework {
class KeyedComboBox;
class TextListModel;
}  // namespace framework

namespace projects {

class ProjectListScreen : public framework::ListScreen {
    Q_OBJECT
public:
    explicit ProjectListScreen(framework::Session& session, QWidget* parent = nullptr);

    framework::KeyedComboBox* statusList() const { return status_; }
    QCheckBox* fromDateBox() const { return fromDateBox_; }
    QDateEdit* fromDate() const { return fromDate_; }
    framework::TextListModel* model() const { return model_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* emailButton() const { return email_; }
    QString selectedCode() const;

public slots:
    void refresh();
    // "Imprimir": the short letter of the selected project; the REL_PROJETO id, 0 when none.
    int printSelected();

protected:
    void firstShow() override;
    void shownAgain() override;

private:
    void statusChosen();
    void fillStatuses();
    void mailSelected();

    framework::KeyedComboBox* status_ = nullptr;
    QCheckBox* fromDateBox_ = nullptr;
    QDateEdit* fromDate_ = nullptr;
    framework::TextListModel* model_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* email_ = nullptr;
    QString statusId_;
    bool dateSetByUser_ = false;  // the date filter is the user's, not the one the list opened with
};

}  // namespace projects
