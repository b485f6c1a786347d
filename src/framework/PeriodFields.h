#pragma once
// The period of the report screens: a start date and an end date
// (`data_inicio`, `data_termino`, day first), with their rules:
// - in the start date, Enter or the left-arrow key checks a typed date; an
//   impossible one shows "Data Inválida !", is cleared and keeps the focus
//   (and the key);
// - entering a blank end date copies the start date into it;
// - leaving a typed end date: with a blank start date the screen's
//   "missing start" message ("Informe a Data de Início" in most reports,
//   "Informe a Data Incial" in the project relation) and the focus goes to
//   the start date; otherwise an impossible end date is refused as above;
// - "&Imprimir" checks both again (check()), for dates left by the mouse,
//   and refuses an end date before the start date ("A Data de Término não
//   pode ser anterior à Data de Início!", the focus on the end date): such a
//   period holds nothing, and an empty page would not say why.
// Leaving the fields by the mouse or by Tab checks nothing else.

#include <QDate>
#include <QObject>
#include <optional>

class QGridLayout;
class QLineEdit;

namespace framework {

class DateField;

class PeriodFields : public QObject {
    Q_OBJECT
public:
    // Builds the two fields into `grid` at `row`: the start label and field
    // in columns 0 and 1, the end label and field in columns 2 and 3.
    PeriodFields(QGridLayout* grid, int row, const QString& missingStart,
                 const QString& startLabel = QStringLiteral("Data de Início"),
                 const QString& endLabel = QStringLiteral("até"));

    DateField* start() const { return start_; }
    DateField* end() const { return end_; }
    std::optional<QDate> startDate() const;
    std::optional<QDate> endDate() const;
    void setPeriod(const QDate& start, const QDate& end);

    // "&Imprimir": both dates possible (a blank date is) and the end not
    // before the start, else the message and the focus on the refused one.
    bool check();
    // For the reports that need both dates: "Informe a Data de Início" or
    // "Informe a Data de Término" and the focus on the blank one.
    bool checkFilled();

private:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool checkOne(DateField* field);
    bool checkOrder();

    DateField* start_;
    DateField* end_;
    QString missingStart_;
    bool telling_ = false;  // a box is up: the focus moves it causes are not the user's
};

}  // namespace framework
