/*
 * Builds the screen that browses a record kind's history: a code field with the record's title,
 * two mode buttons, a list of changes and a list of the selected change's fields. Leaving the code
 * field looks up the title and refills the change list. The date mode lists every change of the
 * session's company. Selecting a change calls showFields, which reads that change's rows and
 * orders them as the description's fields are ordered. Save, Cancel and Delete stay disabled, and
 * closing inside a sub-window minimises the screen instead of releasing it.
 */
#include "framework/ChangeHistoryScreen.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "framework/FieldValidators.h"
#include "framework/ScreenParts.h"
#include "framework/Session.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

using core::SharedQuery;

QString dateTimeText(const QVariant& v) {
    const QDateTime t = v.toDateTime();
    // A value that is no date and time is shown as its raw text.
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : v.toString();
}

}  // namespace

ChangeHistoryScreen::ChangeHistoryScreen(Session& session, const HistoryDescription& history,
                                         const QString& name, const QString& title,
                                         const QString& recordLabel, QWidget* parent)
    : RecordScreen(session, name, title, parent), history_(history) {
    setWindowTitle(QStringLiteral("Auditoria"));
    auto* layout = new QVBoxLayout(body());
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    byCode_ = new QRadioButton(body());
    byCode_->setObjectName(QStringLiteral("RadioButton1"));
    byCode_->setChecked(true);
    codigo_ = new QLineEdit(body());
    codigo_->setObjectName(QStringLiteral("codigo"));
    codigo_->setMaxLength(10);
    codigo_->setValidator(new DigitsValidator(codigo_));
    auto* codeLabel = new QLabel(QStringLiteral("Código"), body());
    codeLabel->setBuddy(codigo_);
    // The search panel of this screen has no action.
    auto* search = new QLabel(body());
    search->setObjectName(QStringLiteral("pnlPesquisa"));
    search->setFrameShape(QFrame::Panel);
    search->setFixedSize(24, 22);
    search->setToolTip(QStringLiteral("Pesquisa de Clientes"));

    descrTitulo_ = new QLineEdit(body());
    descrTitulo_->setObjectName(QStringLiteral("descr_titulo"));
    descrTitulo_->setMaxLength(100);
    descrTitulo_->setValidator(new LetterCaseValidator(LetterCaseValidator::Case::Upper, descrTitulo_));
    paintField(descrTitulo_, FieldColour::List);
    auto* titleLabel = new QLabel(recordLabel, body());
    titleLabel->setBuddy(descrTitulo_);

    byDate_ = new QRadioButton(QStringLiteral("Por data de Alteração"), body());
    byDate_->setObjectName(QStringLiteral("RadioButton2"));

    grid->addWidget(codeLabel, 0, 1);
    grid->addWidget(titleLabel, 0, 3);
    grid->addWidget(byCode_, 1, 0);
    grid->addWidget(codigo_, 1, 1);
    grid->addWidget(search, 1, 2);
    grid->addWidget(descrTitulo_, 1, 3);
    grid->addWidget(byDate_, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    // The model is filled with change numbers as row keys, which the selection handler passes to
    // showFields.
    changeModel_ = new TextListModel(
        {QStringLiteral("Código"), QStringLiteral("Data Alteração"), QStringLiteral("Titulo")}, this);
    changes_ = recordList(body(), QStringLiteral("ListView2"), changeModel_, {81, 115, 346}, true);
    // The day and time of a change shown whole.
    changes_->setColumnWidth(
        1,
        std::max(115, changes_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16));
    layout->addWidget(changes_, 1);

    fieldModel_ =
        new TextListModel({QStringLiteral("Campo"), QStringLiteral("Valor Anterior"),
                           QStringLiteral("Valor Novo"), QStringLiteral("Usuário"), QStringLiteral("Tipo")},
                          this);
    fields_ = recordList(body(), QStringLiteral("ListView3"), fieldModel_, {180, 250, 250, 100, 110});
    // The values take the room the window has; the user and the kind keep theirs.
    for (int c : {1, 2}) fields_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    layout->addWidget(fields_, 1);

    // The screen writes nothing, so the editing buttons never take effect.
    for (Button b : {Button::Salvar, Button::Cancelar, Button::Excluir}) button(b)->setEnabled(false);

    connect(codigo_, &QLineEdit::editingFinished, this, &ChangeHistoryScreen::codeLeft);
    connect(byCode_, &QRadioButton::toggled, this, [this](bool on) {
        // Turning "by code" on with an empty code leaves both lists empty.
        if (on) refreshChanges();
    });
    connect(byDate_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        // Code and title are cleared so they do not name a record the list is no longer limited
        // to.
        codigo_->clear();
        descrTitulo_->clear();
        refreshChanges();
    });
    connect(changes_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showFields(changeModel_->keyAt(current.row())); });
}

void ChangeHistoryScreen::codeLeft() {
    const QString code = codigo_->text().trimmed();
    // An empty code leaves the lists as they are.
    if (code.isEmpty()) return;
    // Checking the button fires its toggled handler, which refreshes the list; the title is then
    // looked up, and the list is refreshed again below.
    if (!byCode_->isChecked()) byCode_->setChecked(true);  // typing a code means "by code"
    {
        core::Lookup look;
        // The title is read only within the session's company; an unknown code leaves the title
        // blank but its changes are still listed.
        core::OpenQuery(SharedQuery::Query1,
                        QStringLiteral("SELECT %1 AS TITULO FROM %2 WHERE ID = ? AND ID_EMPRESA = ?")
                            .arg(history_.titleColumn, history_.recordTable),
                        {code.toLongLong(), session().user().company});
        descrTitulo_->setText(core::AtEnd(SharedQuery::Query1)
                                  ? QString()
                                  : core::FieldText(SharedQuery::Query1, QStringLiteral("TITULO")));
    }
    refreshChanges();
}

void ChangeHistoryScreen::showRecord(const QString& code) {
    codigo_->setText(code.trimmed());
    // Runs the same path as leaving the field after typing.
    codeLeft();
}

void ChangeHistoryScreen::refreshChanges() {
    QList<QStringList> rows;
    QStringList keys;
    const QString code = codigo_->text().trimmed();
    const bool byCode = byCode_->isChecked();
    // By code with no code, no query runs and both lists end empty.
    if (!byCode || !code.isEmpty()) {
        // The names are the history's own, never user input.
        const HistoryDescription& h = history_;
        // The LEFT JOIN keeps changes of records whose row is gone, shown with a blank title.
        QString sql = QStringLiteral(
                          "SELECT A.ID_ALTERACAO, A.%1 AS REGISTRO, A.DATA_ALTERACAO, P.%2 AS TITULO "
                          "FROM %3 A LEFT JOIN %4 P ON P.ID = A.%1 WHERE A.ID_EMPRESA = ?")
                          .arg(h.recordColumn, h.titleColumn, h.table, h.recordTable);
        QVariantList params{session().user().company};
        if (byCode) {
            sql += QStringLiteral(" AND A.%1 = ?").arg(h.recordColumn);
            params << code.toLongLong();
        }
        // Grouping folds the field rows of one change into one line; for example, change 7 with
        // three field rows lists once. Newest first, then by change number descending on equal
        // times.
        sql += QStringLiteral(
                   " GROUP BY A.ID_ALTERACAO, A.%1, A.DATA_ALTERACAO, P.%2 "
                   "ORDER BY A.DATA_ALTERACAO DESC, A.ID_ALTERACAO DESC")
                   .arg(h.recordColumn, h.titleColumn);
        core::Lookup look;
        core::OpenQuery(SharedQuery::Query1, sql, params);
        for (; !core::AtEnd(SharedQuery::Query1); core::NextRow(SharedQuery::Query1)) {
            keys << core::FieldText(SharedQuery::Query1, QStringLiteral("ID_ALTERACAO"));
            rows << QStringList{
                core::FieldText(SharedQuery::Query1, QStringLiteral("REGISTRO")),
                dateTimeText(core::FieldValue(SharedQuery::Query1, QStringLiteral("DATA_ALTERACAO"))),
                core::FieldText(SharedQuery::Query1, QStringLiteral("TITULO"))};
        }
    }
    changeModel_->setRows(rows, keys);
    // The selection starts over, so no change's fields remain shown.
    fieldModel_->setRows({});
}

void ChangeHistoryScreen::showFields(const QString& change) {
    QList<QStringList> rows;
    QStringList keys;
    // An empty key yields an empty field list.
    if (!change.isEmpty()) {
        core::Lookup look;
        core::OpenQuery(SharedQuery::Query1,
                        QStringLiteral("SELECT CAMPO, VALOR_ANTERIOR, VALOR_NOVO, USUARIO, TIPO_ALTERACAO "
                                       "FROM %1 WHERE ID_ALTERACAO = ?")
                            .arg(history_.table),
                        {change.toLongLong()});
        for (; !core::AtEnd(SharedQuery::Query1); core::NextRow(SharedQuery::Query1)) {
            const QString column = core::FieldText(SharedQuery::Query1, QStringLiteral("CAMPO"));
            keys << column;
            rows << QStringList{history_.label(column),
                                core::FieldText(SharedQuery::Query1, QStringLiteral("VALOR_ANTERIOR")),
                                core::FieldText(SharedQuery::Query1, QStringLiteral("VALOR_NOVO")),
                                core::FieldText(SharedQuery::Query1, QStringLiteral("USUARIO")),
                                core::FieldText(SharedQuery::Query1, QStringLiteral("TIPO_ALTERACAO"))};
        }
    }
    // The fields in the order of the entry screen.
    const QStringList order = history_.columns();
    QList<int> index(rows.size());
    for (int i = 0; i < index.size(); ++i) index[i] = i;
    // A stable sort by position in the description's columns; unknown columns go last in query
    // order. For example, order DESCRICAO, ATIVO and rows ATIVO, X, DESCRICAO give DESCRICAO,
    // ATIVO, X.
    std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
        const auto pos = [&](int i) {
            const qsizetype p = order.indexOf(keys[i]);
            return p < 0 ? order.size() : p;
        };
        return pos(a) < pos(b);
    });
    QList<QStringList> sorted;
    QStringList sortedKeys;
    for (int i : index) {
        sorted << rows[i];
        sortedKeys << keys[i];
    }
    fieldModel_->setRows(sorted, sortedKeys);
}

void ChangeHistoryScreen::closeEvent(QCloseEvent* e) {
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Outside a sub-window the base close runs unchanged.
    if (!frame) {
        RecordScreen::closeEvent(e);
        return;
    }
    // Not released: the base close step, then minimised inside the main window.
    e->ignore();
    closeStep();
    frame->showMinimized();
}

}  // namespace framework
