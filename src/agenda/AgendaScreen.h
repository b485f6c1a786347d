#pragma once
// The agenda browser (TfrmAgenda, "AGENDA DE REUNIÃOES E EVENTOS"): the
// live events of one month, a child window of the main window. The month
// bar moves a month back or forward ("Mês anterior", "Próximo mês") or back
// to today's ("Mês atual"); the label names the month shown. "Novo" and a
// double click on an event open the event screen; the list is read again
// when it closes. "Imprimir" opens the agenda list report for the month.

#include <QDate>

#include "agenda/AgendaData.h"
#include "framework/ListScreen.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace framework {
class TextListModel;
}

namespace agenda {

class AgendaScreen : public framework::ListScreen {
    Q_OBJECT
public:
    explicit AgendaScreen(framework::Session& session, QWidget* parent = nullptr);

    QDate reference() const { return reference_; }
    // Shows the month of this day (and reads its events).
    void setReference(const QDate& day);
    Period period() const { return monthOf(reference_); }

    QLabel* monthLabel() const { return label_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QPushButton* currentButton() const { return current_; }
    QPushButton* newButton() const { return new_; }
    QPushButton* printButton() const { return print_; }
    framework::TextListModel* model() const { return model_; }

public slots:
    void refresh();

protected:
    void firstShow() override;

private:
    void openEvent(const QString& id);
    void printMonth();

    QDate reference_;
    QLabel* label_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QPushButton* current_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* print_ = nullptr;
    framework::TextListModel* model_ = nullptr;
};

}  // namespace agenda
