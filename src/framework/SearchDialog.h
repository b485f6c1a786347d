#pragma once
// The base of the search dialogs: a borderless window framed in dark teal,
// centred on the screen, with the orange title, the search text `pesquisa`
// (upper case) and the buttons "Pesquisar", "Selecionar" and "Voltar", the
// result list `lista` (columns "Código" and "Descrição"), the order choice
// "Pesquisar por ordem" (`ordemInicio`, `ordemQualquer`, `ordemFim`) and the
// dialog's name at the bottom. Enter moves to the next control.
//
// The search runs when the search text is left (Enter, Tab, a click
// elsewhere) or "Pesquisar" is pressed: an empty text lists nothing and keeps
// the list; otherwise the rows that search() returns replace the list, and a
// database error is shown with the database's message while the list keeps
// its rows. The focus then moves to the list.
//
// Choosing: a double click on a row, "Selecionar" with a row selected, or the
// list receiving the focus while a row is selected takes the row's code as
// the dialog's choice (chosen()) and closes the dialog (accepted). "Voltar"
// closes it without a choice.

#include <QDialog>
#include <QList>
#include <QPair>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;

namespace framework {

struct Session;

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    enum class Order { Start, Anywhere, End };
    using Row = QPair<QString, QString>;  // code, description

    SearchDialog(Session& session, const QString& objectName, const QString& title,
                 QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLineEdit* searchField() const { return pesquisa_; }
    QTableView* list() const { return lista_; }
    QStandardItemModel* model() const { return model_; }
    Order order() const;

    // The search as the user starts it; see above.
    void runSearch();
    // The code of the selected row as the choice, and close.
    void chooseSelected();
    // The code chosen; empty without a choice.
    QString chosen() const { return chosen_; }

protected:
    // The rows for the typed text (not empty); throws platform::db::Error.
    virtual QList<Row> search(const QString& text) = 0;

    Session& session() const { return session_; }
    // Where descendants add their own choices (below the order choice).
    QVBoxLayout* extraArea() const { return extra_; }
    void setColumnWidths(int code, int description);

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool hasSelectedRow() const;

    Session& session_;
    QLabel* title_ = nullptr;
    QLineEdit* pesquisa_ = nullptr;
    QPushButton* pesquisar_ = nullptr;
    QPushButton* selecionar_ = nullptr;
    QPushButton* voltar_ = nullptr;
    QTableView* lista_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QRadioButton* order_[3] = {};
    QButtonGroup* orderGroup_ = nullptr;
    QVBoxLayout* extra_ = nullptr;
    QLabel* name_ = nullptr;
    bool searching_ = false;
    QString chosen_;
};

}  // namespace framework
