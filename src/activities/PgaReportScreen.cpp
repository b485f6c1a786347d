#include "activities/PgaReportScreen.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/PeriodFields.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichText.h"

namespace activities {

using namespace platform::report;

namespace {

QVariant dateValue(const QDate& d) {
    // An invalid date becomes a null value, so its cell prints empty.
    return d.isValid() ? QVariant(d) : QVariant();
}

Record recordOf(const Activity& a) {
    // The keys must match the field names used by pgaReport's cells. A key renamed on one side
    // only leaves that cell blank.
    return {{QStringLiteral("TOPICO"), a.topic},
            {QStringLiteral("SITUACAO"), a.status},
            {QStringLiteral("ASSUNTO"), a.subject},
            {QStringLiteral("PRAZO"), a.execution},
            {QStringLiteral("DATA_ALTERACAO"), a.changedAt.isValid() ? QVariant(a.changedAt) : QVariant()},
            {QStringLiteral("OBSERVACAO"), a.observation},
            {QStringLiteral("RESULTADO"), a.result},
            {QStringLiteral("GESTOR"), a.manager},
            {QStringLiteral("RESPONSAVEL1"), a.responsible1},
            {QStringLiteral("RESPONSAVEL2"), a.responsible2},
            {QStringLiteral("DATA_INICIO"), dateValue(a.start)},
            {QStringLiteral("DATA_PREVISAO"), dateValue(a.planned)},
            {QStringLiteral("DATA_CONCLUSAO"), dateValue(a.end)}};
}

// A formatted text of the sheet, made plain: cut to the limit (told in the trace log).
QString sheetText(QString t, const QString& column, const QString& id, int limit) {
    // With a limit of 100, a 150-character observation logs "Campo OBSERVACAO > 100" with the
    // activity id and keeps its first 100 characters.
    if (t.size() > limit) {
        core::WriteTraceValue(QStringLiteral("Campo %1 > %2").arg(column).arg(limit),
                              QStringLiteral("Registro id - ") + id);
        t.truncate(limit);
    }
    return t;
}

// The planned date as the sheet shows it: a date (none: an empty cell); one
// before 1900, outside the .xlsx's calendar, as its text.
QVariant sheetDate(const QDate& d) {
    // A missing date leaves the cell empty. A year before 1900 is written as text, and any other
    // date as a date value.
    if (!d.isValid()) return QVariant();
    if (d.year() < 1900) return core::dateText(d);
    return d;
}

// "Período pela": the captions of the dates a period is taken on.
const QList<std::pair<PeriodDate, QString>> kPeriodDates = {
    {PeriodDate::Planned, QStringLiteral("Data de Execução (Prazo)")},
    {PeriodDate::Start, QStringLiteral("Data de Início")},
    {PeriodDate::End, QStringLiteral("Data de Término")}};

}  // namespace

Report pgaReport(const QList<Activity>& activities) {
    Report r;
    r.title = QStringLiteral("PLANO DE GESTÃO DE ATIVIDADES");
    // The page header holds the title in bold size 10, followed by a rule.
    r.pageHeader.row({text(r.title, 0, 0, Font(10, Bold))}).rule(0, 1, 2);
    houseFooter(r.pageFooter, QStringLiteral("KDV0006"));
    const Font label(8, Bold | Italic | Underline);
    const Font value(9);
    Band& d = r.detail;
    // One activity's block may split across pages, since its formatted texts have no length bound
    // here.
    d.keepTogether = false;
    // Each cell gets a field name or caption, a left edge and a width. Labels and values share
    // edges from row to row, so the values line up.
    d.row(
        {text(QStringLiteral("ATIVIDADE:"), 0, 24, label), field(QStringLiteral("TOPICO"), 24, 100, value),
         text(QStringLiteral("SITUAÇÃO:"), 128, 20, label), field(QStringLiteral("SITUACAO"), 148, 0, value)},
        1);
    Cell subject = field(QStringLiteral("ASSUNTO"), 34, 0, value);
    // Only the subject wraps over several lines; the other single-line fields stay on one line.
    subject.wrap = true;
    d.row({text(QStringLiteral("TEMA/ATIVIDADES:"), 0, 34, label), subject}, 1);
    Cell updated = field(QStringLiteral("DATA_ALTERACAO"), 156, 0, Font(10));
    // The change date carries its own dd/mm/yyyy format and a size 10 font, unlike the other
    // values.
    updated.format = QStringLiteral("dd/mm/yyyy");
    d.row({text(QStringLiteral("EXECUÇÃO:"), 0, 24, label), field(QStringLiteral("PRAZO"), 24, 100, value),
           text(QStringLiteral("ATUALIZADO EM:"), 128, 28, label), updated},
          1);
    d.row({text(QStringLiteral("OBSERVAÇÕES:"), 0, 0, label)}, 1.5);
    // The observation and the result are laid out as rich text from their stored form, each under
    // its own caption row.
    d.richText(QStringLiteral("OBSERVACAO"), Font(9));
    d.row({text(QStringLiteral("RESULTADO:"), 0, 0, Font(9, Bold | Italic | Underline))}, 1.5);
    d.richText(QStringLiteral("RESULTADO"), Font(9));
    d.row({text(QStringLiteral("GESTOR:"), 0, 28, label), field(QStringLiteral("GESTOR"), 28, 0, value)},
          1.5);
    d.row({text(QStringLiteral("RESPONSÁVEL:"), 0, 28, label),
           field(QStringLiteral("RESPONSAVEL1"), 28, 0, value)});
    d.row({text(QStringLiteral("RESPONSÁVEL:"), 0, 28, label),
           field(QStringLiteral("RESPONSAVEL2"), 28, 0, value)});
    d.row({text(QStringLiteral("Data de Início:"), 0, 28, label),
           field(QStringLiteral("DATA_INICIO"), 28, 30, value),
           text(QStringLiteral("Prazo Execução:"), 62, 28, label),
           field(QStringLiteral("DATA_PREVISAO"), 90, 30, value),
           text(QStringLiteral("Data de Término:"), 124, 30, label),
           field(QStringLiteral("DATA_CONCLUSAO"), 154, 0, value)},
          1);
    // A rule closes each activity's block.
    d.rule(0, 1.5, 2);
    // One record is added per activity, in the order given, so the print follows the read order.
    for (const Activity& a : activities) r.records << recordOf(a);
    return r;
}

PgaSheets pgaSheets(const QList<Activity>& activities) {
    PgaSheets out;
    // Both sheets get the same name and columns, so the rows written below line up in either
    // format.
    for (platform::sheet::Sheet* s : {&out.legacy, &out.xlsx}) {
        s->name = QStringLiteral("PGA");
        s->column(QStringLiteral("ATIVIDADE"), 30)
            .column(QStringLiteral("Tema Atividade"), 40)
            .column(QStringLiteral("Desdobramentos"), 80)
            .column(QStringLiteral("Prazo"), 11)
            .column(QStringLiteral("Responsável 1"), 25)
            .column(QStringLiteral("Responsável 2"), 25)
            .column(QStringLiteral("Resultado Final"), 80);
    }
    for (const Activity& a : activities) {
        // The formatted texts are made plain once per activity and then cut separately for each
        // sheet.
        const QString observation = platform::richtext::storedToPlainText(a.observation);
        const QString result = platform::richtext::storedToPlainText(a.result);
        // The values follow the seven columns declared above, in the same order; adding a column
        // needs a value here at the same place.
        const auto row = [&](int limit) {
            return QVariantList{a.topic,
                                a.subject,
                                sheetText(observation, QStringLiteral("OBSERVACAO"), a.id, limit),
                                sheetDate(a.planned),
                                a.responsible1,
                                a.responsible2,
                                sheetText(result, QStringLiteral("resultado"), a.id, limit)};
        };
        // Each sheet is cut to its own limit. A text longer than both limits is logged twice, once
        // per sheet.
        out.legacy.row(row(kPgaLegacyTextLimit));
        out.xlsx.row(row(kPgaXlsxTextLimit));
    }
    return out;
}

framework::ExportOutcome exportPga(QWidget* owner, const QList<Activity>& activities) {
    const PgaSheets sheets = pgaSheets(activities);
    // The legacy sheet goes first with the .xls file name, and the xlsx sheet is passed alongside
    // it.
    return framework::exportSheet(owner, sheets.legacy, QStringLiteral("RELATORIO_PGA.xls"), &sheets.xlsx);
}

PgaReportScreen::PgaReportScreen(framework::Session& session, QWidget* parent)
    : framework::ReportScreen(session, QStringLiteral("frmRelatorioPGA"),
                              QStringLiteral("RELATÓRIO DE ATIVIDADES - PGA"), parent) {
    setWindowTitle(QStringLiteral("Relatório de Atividades - PGA"));
    auto* grid = new QGridLayout(body());

    // The single activity handed over by the activity list, while it holds.
    auto* one = new QWidget(body());
    // The single-activity row stays hidden until setActivity fills it.
    auto* oneRow = new QHBoxLayout(one);
    oneRow->setContentsMargins(0, 0, 0, 0);
    activity_ = new QLineEdit(one);
    activity_->setObjectName(QStringLiteral("atividade"));
    activity_->setReadOnly(true);
    // The field is read-only and takes no focus; only "Todas" clears it.
    activity_->setFocusPolicy(Qt::NoFocus);
    clearActivity_ = new QPushButton(QStringLiteral("Todas"), one);
    clearActivity_->setObjectName(QStringLiteral("btTodasAtividades"));
    clearActivity_->setToolTip(
        QStringLiteral("Imprimir todas as atividades dos filtros abaixo, não só esta"));
    oneRow->addWidget(activity_, 1);
    oneRow->addWidget(clearActivity_);
    // The label is kept in a member so that setActivity and clearActivity can show and hide it
    // with the row.
    activityLabel_ = framework::reportLabel(QStringLiteral("Atividade"), activity_, body());
    grid->addWidget(activityLabel_, 0, 0);
    grid->addWidget(one, 0, 1, 1, 3);
    activityLabel_->hide();
    one->hide();
    connect(clearActivity_, &QPushButton::clicked, this, &PgaReportScreen::clearActivity);

    const auto list = [this, grid](const QString& name, const QString& label, int row) {
        auto* c = new framework::KeyedComboBox(body());
        c->setObjectName(name);
        c->setFirstEntryText(QStringLiteral("TODOS"));
        c->setUnmatched(framework::KeyedComboBox::Unmatched::KeepId);
        c->setMinimumContentsLength(40);
        framework::paintField(c, framework::FieldColour::List);
        grid->addWidget(framework::reportLabel(label, c, body()), row, 0);
        grid->addWidget(c, row, 1, 1, 3);
        return c;
    };
    topic_ = list(QStringLiteral("cbxAtividade"), QStringLiteral("Atividade Principal"), 1);
    status_ = list(QStringLiteral("cbxSituacao"), QStringLiteral("Situação"), 2);
    responsible_ = list(QStringLiteral("cbxResponsavel"), QStringLiteral("Responsável"), 3);

    periodDate_ = new QComboBox(body());
    periodDate_->setObjectName(QStringLiteral("cbxPeriodo"));
    // Each item's data is its PeriodDate as an int, which periodDate() reads back.
    for (const auto& [date, caption] : kPeriodDates) periodDate_->addItem(caption, int(date));
    framework::paintField(periodDate_, framework::FieldColour::List);
    grid->addWidget(framework::reportLabel(QStringLiteral("Período pela"), periodDate_, body()), 4, 0);
    grid->addWidget(periodDate_, 4, 1);
    // The period fields go in at grid row 5, under "Período pela".
    addPeriod(grid, 5);
    // The period's first date is the start of the period, whatever date it is taken on.
    for (QLabel* l : body()->findChildren<QLabel*>())
        if (l->buddy() == period()->start()->edit()) l->setText(QStringLiteral("Período de"));
    addExcelDevice();
}

void PgaReportScreen::setActivity(const Activity& activity) {
    activityId_ = activity.id;
    // Shows "code - subject". simplified() collapses line breaks and runs of spaces, so "Revisar\n
    // contrato" is shown as "Revisar contrato".
    activity_->setText(QStringLiteral("%1 - %2").arg(activity.id, activity.subject.simplified()));
    // The cursor moves to the start so a long text shows its beginning; the tooltip carries the
    // whole text.
    activity_->setCursorPosition(0);
    activity_->setToolTip(activity_->text());
    activityLabel_->show();
    activity_->parentWidget()->show();
}

void PgaReportScreen::clearActivity() {
    activityId_.clear();
    activity_->clear();
    activityLabel_->hide();
    activity_->parentWidget()->hide();
    // The window closes up over the row, keeping its place.
    if (isVisible()) {
        const QPoint at = pos();
        adjustSize();
        move(at.x(), at.y());
    }
    topic_->setFocus();
}

PeriodDate PgaReportScreen::periodDate() const {
    // Turns the chosen item's stored int back into a PeriodDate.
    return PeriodDate(periodDate_->currentData().toInt());
}

void PgaReportScreen::setFilters(const QString& topicId, const QString& statusId,
                                 const QString& responsibleId) {
    // Held before the lists are filled: an id not offered there still filters.
    topic_->setHeldId(topicId);
    status_->setHeldId(statusId);
    responsible_->setHeldId(responsibleId);
}

void PgaReportScreen::showEvent(QShowEvent* e) {
    framework::ReportScreen::showEvent(e);
    // filled_ makes the lists fill only on the first show, so later shows keep the user's choices
    // and do not read again.
    if (filled_) return;
    filled_ = true;
    // The choice rows are read once, here, and shared by the three lists.
    const ChoiceRows rows = readChoiceRows(this);
    // The filters handed over are selected; one not offered stays in force.
    topic_->fill(rows.topics);
    status_->fill(rows.statuses);
    responsible_->fill(rows.responsibles);
    topic_->setFocus();
}

ActivityFilter PgaReportScreen::filter() const {
    ActivityFilter f;
    f.company = session().user().company;
    f.activityId = activityId_;
    // Each list's held id is taken, which may be an id handed over by setFilters but not offered.
    f.topicId = topic_->heldId();
    f.statusId = status_->heldId();
    f.responsibleId = responsible_->heldId();
    f.periodDate = periodDate();
    // Without period fields, from and to stay unset and no date limit applies.
    if (period()) {
        f.from = period()->startDate();
        f.to = period()->endDate();
    }
    return f;
}

QString PgaReportScreen::noActivitiesMessage(const ActivityFilter& f) const {
    QString text = QStringLiteral("Nenhuma atividade encontrada para os filtros escolhidos.");
    // When a bound is set, the message adds, for example, "Período pela Data de Início de <from>
    // até <to>."; an open side is simply left out.
    if (f.from || f.to) {
        text += QStringLiteral("\nPeríodo pela %1").arg(periodDate_->currentText());
        if (f.from) text += QStringLiteral(" de ") + core::dateText(*f.from);
        if (f.to) text += QStringLiteral(" até ") + core::dateText(*f.to);
        text += QLatin1Char('.');
    }
    return text;
}

void PgaReportScreen::print() {
    const ActivityFilter f = filter();
    QList<Activity> activities;
    try {
        // Activities are read in report order, the order of both the print and the export.
        activities = readActivities(f, ActivityOrder::Report);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
        // On a database error the error is reported and nothing is printed or exported.
        return;
    }
    // The export runs even on an empty result; the no-activities message is only shown for printed
    // output.
    if (device() == Device::Excel) {
        exportPga(this, activities);
        return;
    }
    if (activities.isEmpty()) {
        platform::dialogs::information(noActivitiesMessage(f), QString(), this);
        return;
    }
    // Builds the report from the activities read and hands it to the screen's chosen output
    // device.
    output(pgaReport(activities));
}

}  // namespace activities
