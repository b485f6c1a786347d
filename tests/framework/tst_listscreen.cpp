// The base of the list screens, on a small list of the work-plan statuses in
// a logged-in session: the frame and its activation, striped rows, hidden
// columns, Enter moving on, "Voltar", and the hand-over of a double-clicked
// row to its record screen, which asks first when it holds unsaved edits.

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "framework/ListScreen.h"
#include "framework/ScreenParts.h"
#include "framework/ScreenRegistry.h"
#include "framework/TextListModel.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/StatusRecordScreen.h"

namespace {

const QString kList = QStringLiteral("TfrmListaTeste");
const QString kRecord = QStringLiteral("TfrmRegistroTeste");

class StatusList : public framework::ListScreen {
public:
    explicit StatusList(framework::Session& s)
        : ListScreen(s, QStringLiteral("frmListaTeste"), QStringLiteral("Lista de Teste"),
                     QStringLiteral("LISTA DE TESTE")) {
        auto* l = new QVBoxLayout(filterArea());
        first = new QLineEdit(filterArea());
        first->setObjectName(QStringLiteral("primeiro"));
        second = new QComboBox(filterArea());
        second->setObjectName(QStringLiteral("segundo"));
        l->addWidget(first);
        l->addWidget(second);
        model = new framework::TextListModel({QStringLiteral("Código"), QStringLiteral("Descrição")}, this);
        setListModel(model, {0, 300});
        setStriped(true);
        addButton(QStringLiteral("btAtualizar"), QStringLiteral("Atualizar"));
        addBackButton(QStringLiteral("btVoltar"));
        connect(this, &ListScreen::rowActivated, this,
                [this](int row) { handedOver << openInRecordScreen(kRecord, model->keyAt(row)); });
    }
    framework::TextListModel* model = nullptr;
    QLineEdit* first = nullptr;
    QComboBox* second = nullptr;
    QList<bool> handedOver;
    int firstShows = 0;

protected:
    void firstShow() override {
        ++firstShows;
        QList<QStringList> rows;
        QStringList keys;
        core::Lookup look;
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT ID, DESCRICAO FROM STATUS_TRABALHO ORDER BY ID"));
        for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1)) {
            keys << core::FieldText(core::Query1, QStringLiteral("ID"));
            rows << QStringList{keys.last(), core::FieldText(core::Query1, QStringLiteral("DESCRICAO"))};
        }
        model->setRows(rows, keys);
    }
};

}  // namespace

class TestListScreen : public QObject {
    Q_OBJECT
    testing::TestSession s;

    StatusList* openList() {
        auto* list = dynamic_cast<StatusList*>(s.session().openChildScreen(kList));
        if (list) QApplication::processEvents();
        return list;
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("listscreen"));
        QVERIFY(s.loggedIn());
        s.mainWindow().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.mainWindow()));
        testing::exec(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                           "(21, 'PRIMEIRO', 'S', 1)"));
        testing::exec(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                           "(22, 'SEGUNDO', 'S', 1)"));
        s.screens().add({.key = kList,
                         .objectName = QStringLiteral("frmListaTeste"),
                         .factory = [](framework::Session& se, QWidget*) { return new StatusList(se); }});
        s.screens().add({.key = kRecord,
                         .objectName = QStringLiteral("frmRegistroTeste"),
                         .factory = [](framework::Session& se, QWidget*) {
                             return new testing::StatusRecordScreen(se);
                         }});
    }
    void cleanupTestCase() { s.close(); }

    // The frame: maximised in the main window, the trace line and the status
    // panel at each activation, the code column present but hidden, rows
    // painted white and light grey, Enter from one filter to the next, and
    // "Voltar" closing the screen.
    void frameAndActivation() {
        s.installation().folder().clearTrace();
        StatusList* list = openList();
        QVERIFY(list);
        QCOMPARE(list->firstShows, 1);
        QVERIFY(framework::frameOf(list)->isMaximized());
        QCOMPARE(s.session().values->panel(1), QStringLiteral("frmListaTeste"));
        QVERIFY(list->model->rowCount() >= 2);
        QVERIFY(list->list()->isColumnHidden(0));
        QCOMPARE(list->list()->columnWidth(1), 300);
        // The second row is painted light grey, the first white.
        const QImage shot = list->list()->viewport()->grab().toImage();
        const auto colourAt = [&](int row) {
            const QRect r = list->list()->visualRect(list->model->index(row, 1));
            return QColor(shot.pixel(r.right() - 3, r.center().y())).name();
        };
        QCOMPARE(colourAt(0), QStringLiteral("#ffffff"));
        QCOMPARE(colourAt(1), QStringLiteral("#dfdfdf"));
        // Enter moves on.
        list->first->setFocus();
        QTest::keyClick(list->first, Qt::Key_Return);
        QVERIFY(list->second->hasFocus());
        // One activation, one trace line.
        int traced = 0;
        for (const QString& l : s.installation().folder().traceLines())
            traced += testing::traceText(l) == QLatin1String("Aberto frmListaTeste");
        QCOMPARE(traced, 1);
        QVERIFY(testing::closeScreen(s, kList));
    }

    // A double click hands the row's record over: straight in when the record
    // screen holds no edit; with edits only when the user agrees to drop them.
    void handOverAsksForUnsavedEdits() {
        StatusList* list = openList();
        QVERIFY(list);
        const int first = list->model->rowOf(QStringLiteral("21"));
        const int second = list->model->rowOf(QStringLiteral("22"));
        QVERIFY(first >= 0 && second >= 0);
        testing::doubleClickRow(list->list(), first);
        auto* record = dynamic_cast<testing::StatusRecordScreen*>(s.mainWindow().childScreen(kRecord));
        QVERIFY(record);
        QCOMPARE(record->codeField()->text(), QStringLiteral("21"));
        QCOMPARE(record->name->text(), QStringLiteral("PRIMEIRO"));
        QCOMPARE(list->handedOver, QList<bool>{true});
        // The record screen is in front.
        QCOMPARE(s.mainWindow().findChild<QMdiArea*>()->activeSubWindow()->widget(), record);

        // An edit in hand; "No" keeps it.
        record->name->setFocus();
        QTest::keyClick(record->name, Qt::Key_End);
        QTest::keyClicks(record->name, QStringLiteral(" EDITADO"));
        platform::dialogs::Recorder rec;
        rec.answer(platform::dialogs::No);
        s.session().openChildScreen(kList);
        QApplication::processEvents();
        testing::doubleClickRow(list->list(), second);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Este cadastro tem alterações que não foram "
                                            "salvas.\r\nDeseja descartar as alterações não "
                                            "salvas?")});
        QCOMPARE(record->codeField()->text(), QStringLiteral("21"));
        QCOMPARE(record->name->text(), QStringLiteral("PRIMEIRO EDITADO"));
        // "Yes" drops it and loads the row.
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        s.session().openChildScreen(kList);
        QApplication::processEvents();
        testing::doubleClickRow(list->list(), second);
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(record->codeField()->text(), QStringLiteral("22"));
        QCOMPARE(record->name->text(), QStringLiteral("SEGUNDO"));
        QCOMPARE(list->handedOver, (QList<bool>{true, false, true}));
        QCOMPARE(testing::scalar(QStringLiteral("SELECT DESCRICAO FROM STATUS_TRABALHO WHERE ID = 21")),
                 QStringLiteral("PRIMEIRO"));
        QVERIFY(testing::closeScreen(s, kRecord));
        QVERIFY(testing::closeScreen(s, kList));
    }
};

QTEST_MAIN(TestListScreen)
#include "tst_listscreen.moc"
