// The work-plan query screen, opened from the main window's toolbar command
// and driven by clicks and keys on a logged-in session: the filters, the
// end-date box, the order by deadline, the plain text of the formatted texts,
// the filters held across a reopening, the double click into the entry
// screen and the rights of a user without them.

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "core/MainValues.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/KeyedComboBox.h"
#include "framework/ListText.h"
#include "framework/RecordOpener.h"
#include "platform/access/AccessControl.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "workplan/WorkPlanEmailScreen.h"
#include "workplan/WorkPlanEntryScreen.h"
#include "workplan/WorkPlanQueryScreen.h"

using framework::KeyedComboBox;
using testing::TestSession;
using workplan::WorkPlanQueryModel;
using workplan::WorkPlanQueryScreen;

namespace {

const QString kQuery = QStringLiteral("TfrmPlanoTrabalho");
const QString kEntry = QStringLiteral("TfrmCadPlanoTrabalho");

// Stands in for the entry screen: records the items it is asked to open.
class EntryStandIn : public QWidget, public framework::RecordOpener {
    Q_OBJECT
public:
    EntryStandIn() { setObjectName(QStringLiteral("frmCadPlanoTrabalho")); }
    QStringList opened;
    bool openRecord(const QString& code) override {
        opened << code;
        return true;
    }
};

const QString kRtfProvisions = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
    "Reuni\\'e3o com a \\b diretoria\\b0\\par Of\\'edcio enviado\\par}");
const QString kRtfResults =
    QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Acordo fechado\\par}");

}  // namespace

class TestWorkPlanQuery : public QObject {
    Q_OBJECT

    TestSession s;
    std::unique_ptr<platform::dialogs::Recorder> anyBox;

    // Opened by its toolbar command.
    WorkPlanQueryScreen* open() {
        return testing::openScreen<WorkPlanQueryScreen>(s, kQuery, QStringLiteral("btPlanoTrabalho"));
    }
    bool closeScreen(const QString& key) { return testing::closeScreen(s, key); }
    static KeyedComboBox* list(QWidget* screen, const char* name) {
        return screen->findChild<KeyedComboBox*>(QString::fromLatin1(name));
    }
    // Chooses the entry of an id ("" the blank entry) with the keyboard, as a user does.
    static bool choose(QWidget* screen, const char* name, const QString& id) {
        KeyedComboBox* box = list(screen, name);
        return box && testing::chooseId(box, id);
    }
    static QStringList codes(WorkPlanQueryScreen* screen) {
        QStringList out;
        for (const workplan::WorkPlanRow& r : screen->model()->rows()) out << r.code;
        return out;
    }
    static QString cell(WorkPlanQueryScreen* screen, const QString& code, int column) {
        const int row = screen->model()->rowOf(code);
        return screen->model()->index(row, column).data().toString();
    }
    // The row of an item, clicked on its subject.
    static void clickItem(WorkPlanQueryScreen* screen, const QString& code) {
        testing::clickRow(screen->list(), screen->model()->rowOf(code), WorkPlanQueryModel::Assunto);
    }
    static void doubleClickItem(WorkPlanQueryScreen* screen, const QString& code) {
        testing::doubleClickRow(screen->list(), screen->model()->rowOf(code), WorkPlanQueryModel::Assunto);
    }
    bool traced(const QString& text) {
        for (const QString& l : s.installation().folder().traceLines())
            if (testing::traceText(l) == text) return true;
        return false;
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("workplanquery"));
        QVERIFY(s.loggedIn());
        s.mainWindow().activateWindow();
        QApplication::setActiveWindow(&s.mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(&s.mainWindow()));
        using testing::exec;
        exec(
            QStringLiteral("INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                           "(1, 'ENTIDADE A', 'S', 1)"));
        exec(
            QStringLiteral("INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                           "(2, 'ENTIDADE B', 'S', 2)"));
        const char* areas[][3] = {{"11", "AREA A1", "1"}, {"12", "AREA A2", "1"}, {"21", "AREA B1", "2"}};
        for (const auto& a : areas)
            exec(QStringLiteral("INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, "
                                "ID_TIPO_TRABALHO) VALUES (?, ?, 'S', 1, ?)"),
                 {QString::fromLatin1(a[0]).toInt(), QString::fromLatin1(a[1]),
                  QString::fromLatin1(a[2]).toInt()});
        exec(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                           "(31, 'ABERTO', 'S', 1)"));
        exec(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                           "(32, 'CONCLUIDO', 'N', 1)"));
        const char* people[][2] = {{"41", "ANA"}, {"42", "BRUNO"}, {"43", "CARLA"}};
        for (const auto& p : people)
            exec(QStringLiteral(
                     "INSERT INTO RESPONSAVEL (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)"),
                 {QString::fromLatin1(p[0]).toInt(), QString::fromLatin1(p[1])});
        const QDate today = QDate::currentDate();
        const QString insert = QStringLiteral(
            "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, TITULO, "
            "ID_STATUS, "
            "ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, DATA_INICIO, PRAZO_CONCLUSAO, DATA_TERMINO, "
            "PROVIDENCIA2, OBSERVACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QVariant none;
        // Open, first area 11, second area 12, first responsible ANA, with formatted texts.
        exec(insert, {100, 1, 1, 11, 12, QStringLiteral("VISITA"), 31, 41, none, none, today.addDays(-30),
                      today.addDays(10), none, kRtfProvisions, kRtfResults});
        // Concluded 10 days ago; first area 12, second area 11; CARLA second responsible.
        exec(insert, {101, 1, 1, 12, 11, QStringLiteral("CONVENIO"), 32, 42, 43, none, none, today.addDays(5),
                      today.addDays(-10), QStringLiteral("texto simples"), none});
        // Concluded 200 days ago, no status, ANA third responsible.
        exec(insert, {102, 1, 2, 21, none, QStringLiteral("ANTIGO"), none, none, none, 41, none,
                      today.addDays(1), today.addDays(-200), none, none});
        // Without any catalogue row.
        exec(insert, {103, 1, none, none, none, QStringLiteral("AVULSO"), none, none, none, none, none,
                      today.addDays(20), none, none, none});
        // Marked deleted, and an item of another company.
        exec(insert, {104, 1, 1, 11, none, QStringLiteral("APAGADO"), 31, 41, none, none, none,
                      today.addDays(2), none, none, none});
        exec(QStringLiteral("UPDATE PLANO_TRABALHO SET DELETADO = 'S' WHERE ID = 104"));
        exec(QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, VALOR) VALUES (900, "
                            "'GER_CAMINHO_ARQUIVO', ?)"),
             {s.installation().folder().path()});
        exec(insert, {105, 2, 1, 11, none, QStringLiteral("OUTRA EMPRESA"), 31, 41, none, none, none,
                      today.addDays(3), none, none, none});
    }
    void cleanupTestCase() { s.close(); }
    void init() {
        anyBox = std::make_unique<platform::dialogs::Recorder>();
        s.session().held.clear();
    }
    void cleanup() {
        QVERIFY(closeScreen(kQuery));
        QVERIFY(closeScreen(kEntry));
        anyBox.reset();
    }

    // Screens opened maximised stay so: minimising one (the audit screen's
    // "Voltar") or closing one brings the screen used before forward, still
    // filling the main window, not a small window that cuts its content. As
    // on a desktop without a window manager, the main window does not hold
    // the keyboard meanwhile.
    void screensStayMaximised() {
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(open());
        QAction* entryCommand = s.mainWindow().action(QStringLiteral("mnuPlanoTrabalho"));
        QAction* auditCommand = s.mainWindow().action(QStringLiteral("mnuAuditoria"));
        QVERIFY(entryCommand && auditCommand);
        entryCommand->trigger();
        auditCommand->trigger();
        QApplication::processEvents();
        QMdiArea* area = s.mainWindow().mdiArea();
        auto frame = [this](const QString& key) {
            return qobject_cast<QMdiSubWindow*>(s.mainWindow().childScreen(key)->parentWidget());
        };
        auto fills = [area](QMdiSubWindow* f) {
            const QRect all = area->viewport()->rect();
            return f->isMaximized() && f->isVisible() && f->width() >= all.width() - 2 &&
                   f->height() >= all.height() - 2;
        };
        const QString audit = QStringLiteral("TfrmAudCadPlanoTrabalho");
        QTRY_VERIFY(fills(frame(audit)));
        QCOMPARE(framework::values(s.session()).panel(1), QStringLiteral("frmAudCadPlanoTrabalho"));
        // The audit screen's "Voltar" minimises it: the entry, used before, comes forward.
        QTest::mouseClick(
            s.mainWindow().childScreen(audit)->findChild<QPushButton*>(QStringLiteral("Voltar")),
            Qt::LeftButton);
        QTRY_VERIFY(frame(audit)->isMinimized());
        QTRY_COMPARE(area->currentSubWindow(), frame(kEntry));
        QTRY_VERIFY(fills(frame(kEntry)));
        QCOMPARE(framework::values(s.session()).panel(1), QStringLiteral("frmCadPlanoTrabalho"));
        // Closing the entry brings the query screen forward, filling the window.
        QVERIFY(closeScreen(kEntry));
        QTRY_COMPARE(area->currentSubWindow(), frame(kQuery));
        QTRY_VERIFY(fills(frame(kQuery)));
        // The audit screen, brought back by its command, fills it again.
        auditCommand->trigger();
        QTRY_VERIFY(fills(frame(audit)));
        QApplication::setActiveWindow(&s.mainWindow());
    }

    // On opening: the open items and those concluded in the last 90 days, by
    // deadline, without the deleted item and the other company's; the item
    // without catalogue rows is listed; dates day first; texts as plain text.
    void listOnOpening() {
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->windowTitle(), QStringLiteral("Plano de Trabalho"));
        auto* box = screen->findChild<QCheckBox*>(QStringLiteral("chk_concluidos"));
        QVERIFY(box && box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("Mostrar trabalhos concluídos a partir de "));
        QCOMPARE(screen->findChild<QDateEdit*>(QStringLiteral("data_termino"))->date(),
                 QDate::currentDate().addDays(-90));
        QCOMPARE(codes(screen), (QStringList{"101", "100", "103"}));
        const QDate today = QDate::currentDate();
        QCOMPARE(cell(screen, "100", WorkPlanQueryModel::Assunto), QStringLiteral("VISITA"));
        QCOMPARE(cell(screen, "100", WorkPlanQueryModel::DataInicio),
                 today.addDays(-30).toString("dd/MM/yyyy"));
        QCOMPARE(cell(screen, "100", WorkPlanQueryModel::Prazo), today.addDays(10).toString("dd/MM/yyyy"));
        QCOMPARE(cell(screen, "100", WorkPlanQueryModel::Termino), QString());
        QCOMPARE(cell(screen, "101", WorkPlanQueryModel::Termino), today.addDays(-10).toString("dd/MM/yyyy"));
        QCOMPARE(cell(screen, "100", WorkPlanQueryModel::Status), QStringLiteral("ABERTO"));
        QCOMPARE(cell(screen, "103", WorkPlanQueryModel::Status), QString());
        QCOMPARE(cell(screen, "100", WorkPlanQueryModel::Providencias),
                 QStringLiteral("Reunião com a diretoria Ofício enviado"));
        QCOMPARE(cell(screen, "100", WorkPlanQueryModel::Resultados), QStringLiteral("Acordo fechado"));
        QCOMPARE(cell(screen, "101", WorkPlanQueryModel::Providencias), QStringLiteral("texto simples"));
        // The headers, and the rows white and light grey by position.
        QStringList headers;
        for (int c = 0; c < WorkPlanQueryModel::ColumnCount; ++c)
            headers << screen->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Código", "Assunto", "Providências", "Data Início", "Prazo", "Término",
                                       "Resultados", "Status"}));
        QCOMPARE(screen->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(Qt::white));
        QCOMPARE(screen->model()->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(0xDF, 0xDF, 0xDF));
        // The trace line and the status bar of the activation.
        QVERIFY(traced(QStringLiteral("Aberto frmPlanoTrabalho")));
        QCOMPARE(framework::values(s.session()).panel(1), QStringLiteral("frmPlanoTrabalho"));
    }

    // Clearing the box lists concluded items of any date; changing the date
    // alone waits for "Atualizar".
    void concludedBoxAndDate() {
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        auto* box = screen->findChild<QCheckBox*>(QStringLiteral("chk_concluidos"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(!box->isChecked());
        QCOMPARE(codes(screen), (QStringList{"102", "101", "100", "103"}));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(codes(screen), (QStringList{"101", "100", "103"}));
        auto* date = screen->findChild<QDateEdit*>(QStringLiteral("data_termino"));
        date->setDate(QDate::currentDate().addDays(-5));
        QCOMPARE(codes(screen), (QStringList{"101", "100", "103"}));
        testing::clickButton(screen, "btAtualizar");
        QCOMPARE(codes(screen), (QStringList{"100", "103"}));
        date->setDate(QDate::currentDate().addDays(-300));
        testing::clickButton(screen, "btAtualizar");
        QCOMPARE(codes(screen), (QStringList{"102", "101", "100", "103"}));
    }

    void filters_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("entity") << "tipo_trabalho"
                                << "1" << QStringList{"101", "100"};
        QTest::newRow("other entity") << "tipo_trabalho"
                                      << "2" << QStringList{"102"};
        QTest::newRow("area 1, never area 2") << "subtipo_trabalho"
                                              << "11" << QStringList{"100"};
        QTest::newRow("other area 1") << "subtipo_trabalho"
                                      << "12" << QStringList{"101"};
        QTest::newRow("status") << "status"
                                << "32" << QStringList{"101"};
        QTest::newRow("first or third responsible") << "responsavel1"
                                                    << "41" << QStringList{"102", "100"};
        QTest::newRow("second responsible") << "responsavel1"
                                            << "43" << QStringList{"101"};
        QTest::newRow("blank entry") << "status"
                                     << "" << QStringList{"102", "101", "100", "103"};
    }
    // Each filter, with the box cleared so that concluded items of any date count.
    void filters() {
        QFETCH(QString, list);
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        auto* box = screen->findChild<QCheckBox*>(QStringLiteral("chk_concluidos"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(choose(screen, list.toLatin1().constData(), id));
        QCOMPARE(codes(screen), expected);
        QVERIFY(anyBox->messages().isEmpty());
    }

    // The areas follow the held entity; an area of another entity becomes no filter.
    void entityRestrictsAreas() {
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(testing::entryIds(list(screen, "subtipo_trabalho")), (QStringList{"", "11", "12", "21"}));
        QVERIFY(choose(screen, "subtipo_trabalho", "21"));
        QCOMPARE(codes(screen), QStringList{});
        QVERIFY(choose(screen, "tipo_trabalho", "1"));
        QCOMPARE(testing::entryIds(list(screen, "subtipo_trabalho")), (QStringList{"", "11", "12"}));
        QCOMPARE(list(screen, "subtipo_trabalho")->heldId(), QString());
        QCOMPARE(screen->heldFilters().area, QString());
        QCOMPARE(codes(screen), (QStringList{"101", "100"}));
        // The status list offers inactive statuses too, the others only active rows.
        QCOMPARE(testing::entryIds(list(screen, "status")), (QStringList{"", "31", "32"}));
    }

    // The filters outlive the screen: reopened, it shows and applies them.
    void filtersHeldAcrossReopening() {
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        QVERIFY(choose(screen, "tipo_trabalho", "1"));
        QVERIFY(choose(screen, "responsavel1", "42"));
        QCOMPARE(codes(screen), QStringList{"101"});
        QVERIFY(closeScreen(kQuery));
        screen = open();
        QVERIFY(screen);
        QCOMPARE(list(screen, "tipo_trabalho")->heldId(), QStringLiteral("1"));
        QCOMPARE(list(screen, "responsavel1")->heldId(), QStringLiteral("42"));
        QCOMPARE(codes(screen), QStringList{"101"});
    }

    // An item marked deleted elsewhere leaves the list at the next refresh;
    // the selected item stays selected.
    void refreshDropsDeletedAndKeepsSelection() {
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        clickItem(screen, QStringLiteral("103"));
        QCOMPARE(screen->selectedCode(), QStringLiteral("103"));
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET DELETADO = 'S' WHERE ID = 100"));
        testing::clickButton(screen, "btAtualizar");
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET DELETADO = 'N' WHERE ID = 100"));
        QCOMPARE(codes(screen), (QStringList{"101", "103"}));
        QCOMPARE(screen->selectedCode(), QStringLiteral("103"));
    }

    // A click on a column header sorts by it; the next one reverses.
    // The subject header sorts as a Brazilian reader expects: an accented
    // initial with its plain letter, not after Z.
    void sortByHeader() {
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET TITULO = 'ÉDITO' WHERE ID = 103"));
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        QHeaderView* header = screen->list()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(WorkPlanQueryModel::Assunto) + 10,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QStringList subjects;
        for (const auto& r : screen->model()->rows()) subjects << r.subject;
        QStringList sorted = subjects;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return core::CompareText(a, b) < 0; });
        QCOMPARE(subjects, sorted);
        QVERIFY2(subjects.indexOf(QStringLiteral("ÉDITO")) < subjects.indexOf(QStringLiteral("VISITA")),
                 qPrintable(subjects.join(u',')));
        QVERIFY(subjects.indexOf(QStringLiteral("CONVENIO")) < subjects.indexOf(QStringLiteral("ÉDITO")));
        testing::clickButton(screen, "btAtualizar");
        QCOMPARE(screen->model()->rows().first().subject, sorted.first());
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET TITULO = 'AVULSO' WHERE ID = 103"));
    }

    // The list keeps of each formatted text its plain text on one line, the
    // first characters of it: a long text shows them with "…" (RTF and plain
    // text alike); a text whose stored head is a picture still shows its
    // words. A sort by the texts orders items whose first characters agree
    // (but for accents) by their whole texts.
    void longTextsKeepTheirFirstCharacters() {
        const QDate today = QDate::currentDate();
        const QString insert = QStringLiteral(
            "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO, PRAZO_CONCLUSAO, PROVIDENCIA2, OBSERVACAO) "
            "VALUES (?, 1, ?, ?, ?, ?)");
        QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 ");
        QStringList paragraphs;
        for (int i = 1; i <= 1500; ++i) {
            rtf += QStringLiteral("Par\\'e1grafo \\b %1\\b0  do texto longo.\\par\r\n").arg(i);
            paragraphs << QStringLiteral("Parágrafo %1 do texto longo.").arg(i);
        }
        rtf += QLatin1Char('}');
        const QString words = paragraphs.join(QLatin1Char(' '));
        const QString plain = paragraphs.join(QStringLiteral("\n\n"));
        const QString picture = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\pict\\pngblip ") +
                                QString(60000, QLatin1Char('a')) +
                                QStringLiteral("}\\f0 Depois da figura\\par}");
        testing::exec(insert, {110, QStringLiteral("LONGO"), today.addDays(30), rtf, plain});
        testing::exec(insert, {111, QStringLiteral("FIGURA"), today.addDays(31), picture, QVariant()});
        // Three texts alike in their first 300 characters; the accent of the third is there.
        const QString start = QStringLiteral("Mesmo come%1o para todos. ").repeated(12);
        const QString texts[] = {start.arg(QStringLiteral("c")) + QStringLiteral("zebra"),
                                 start.arg(QStringLiteral("c")) + QStringLiteral("abelha"),
                                 start.arg(QStringLiteral("ç")) + QStringLiteral("abelha")};
        for (int i = 0; i < 3; ++i)
            testing::exec(insert,
                          {112 + i, QStringLiteral("PARECIDO"), today.addDays(40 - i), texts[i], QVariant()});

        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        const qsizetype kept = framework::kListTextLength;
        QCOMPARE(cell(screen, "110", WorkPlanQueryModel::Providencias), words.left(kept) + QChar(0x2026));
        QCOMPARE(cell(screen, "110", WorkPlanQueryModel::Resultados), words.left(kept) + QChar(0x2026));
        QCOMPARE(cell(screen, "111", WorkPlanQueryModel::Providencias), QStringLiteral("Depois da figura"));
        QCOMPARE(cell(screen, "111", WorkPlanQueryModel::Resultados), QString());
        QCOMPARE(cell(screen, "112", WorkPlanQueryModel::Providencias), texts[0].left(kept) + QChar(0x2026));
        QVERIFY(codes(screen).indexOf(QStringLiteral("114")) < codes(screen).indexOf(QStringLiteral("112")));

        QHeaderView* header = screen->list()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(WorkPlanQueryModel::Providencias) + 10,
                        header->height() / 2);
        QStringList expected{QStringLiteral("112"), QStringLiteral("113"), QStringLiteral("114")};
        std::sort(expected.begin(), expected.end(), [&texts](const QString& a, const QString& b) {
            return core::CompareText(texts[a.toInt() - 112], texts[b.toInt() - 112]) < 0;
        });
        QCOMPARE(expected, (QStringList{"113", "114", "112"}));
        const auto alike = [&] {
            QStringList out;
            for (const QString& c : codes(screen))
                if (c.toInt() >= 112 && c.toInt() <= 114) out << c;
            return out;
        };
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(alike(), expected);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(alike(), expected);
        // The order holds across "Atualizar".
        testing::clickButton(screen, "btAtualizar");
        QCOMPARE(alike(), expected);
        QVERIFY(anyBox->messages().isEmpty());
        testing::exec(QStringLiteral("DELETE FROM PLANO_TRABALHO WHERE ID BETWEEN 110 AND 114"));
    }

    // A double click opens the item in the entry screen.
    void doubleClickOpensTheItem() {
        const framework::ScreenFactory real = s.screens().find(kEntry)->factory;
        EntryStandIn* entry = nullptr;
        QVERIFY(s.screens().provide(kEntry, [&entry](framework::Session&, QWidget*) -> QWidget* {
            entry = new EntryStandIn;
            return entry;
        }));
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        doubleClickItem(screen, QStringLiteral("100"));
        QVERIFY(entry);
        QCOMPARE(entry->opened, QStringList{"100"});
        QCOMPARE(s.mainWindow().childScreen(kEntry), static_cast<QWidget*>(entry));
        QVERIFY(closeScreen(kEntry));
        s.screens().provide(kEntry, real);
    }

    // With the program's entry screen: the item double-clicked is loaded there,
    // in place of the item the entry screen showed.
    void doubleClickLoadsTheItemInTheEntryScreen() {
        QAction* entryMenu = s.mainWindow().action(QStringLiteral("mnuPlanoTrabalho"));
        QVERIFY(entryMenu && entryMenu->isEnabled());
        entryMenu->trigger();
        QApplication::processEvents();
        auto* shown = qobject_cast<workplan::WorkPlanEntryScreen*>(s.mainWindow().childScreen(kEntry));
        QVERIFY(shown);
        QVERIFY(shown->openRecord(QStringLiteral("101")));
        QCOMPARE(shown->titleField()->text(), QStringLiteral("CONVENIO"));
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        doubleClickItem(screen, QStringLiteral("100"));
        auto* entry = qobject_cast<workplan::WorkPlanEntryScreen*>(s.mainWindow().childScreen(kEntry));
        QCOMPARE(entry, shown);
        QCOMPARE(entry->codeField()->text(), QStringLiteral("100"));
        QCOMPARE(entry->titleField()->text(), QStringLiteral("VISITA"));
        QCOMPARE(entry->state(), framework::RecordCycleScreen::State::Loaded);
        QVERIFY2(anyBox->messages().isEmpty(), qPrintable(anyBox->messageTexts().join(u'|')));
        // The entry screen is the one in front.
        QCOMPARE(s.mainWindow().findChild<QMdiArea*>()->activeSubWindow()->widget(), entry);
        QVERIFY(closeScreen(kEntry));
    }

    // "Imprimir" previews the general report of the selected item, "Enviar
    // E-mail" opens its e-mail; without a selected item neither does anything.
    void printAndMailTheSelectedItem() {
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        auto* print = screen->findChild<QPushButton*>(QStringLiteral("btImprimir"));
        auto* mail = screen->findChild<QPushButton*>(QStringLiteral("btEnviarEmail"));
        QVERIFY(print && mail);
        for (QPushButton* b : {print, mail}) {
            QVERIFY(b->isVisible());
            QVERIFY(b->isEnabled());
        }
        QCOMPARE(mail->text(), QStringLiteral("Enviar E-mail"));
        platform::dialogs::Recorder rec;
        screen->list()->clearSelection();
        QTest::mouseClick(print, Qt::LeftButton);
        QTest::mouseClick(mail, Qt::LeftButton);
        QVERIFY(rec.modals.isEmpty());
        clickItem(screen, QStringLiteral("100"));

        // The preview of the item alone, saved as PDF from the preview.
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("item.pdf"));
        rec.answerPath(saved);
        int pages = -1;
        rec.onModal = [&](QDialog* d) {
            pages = d->property("pageCount").toInt();
            auto* save = d->findChild<QAction*>(QStringLiteral("salvarPdfAction"));
            QVERIFY(save);
            save->trigger();
        };
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmVisualizacao")});
        QCOMPARE(pages, 1);
        QVERIFY(rec.messages().isEmpty());
        if (testing::popplerInstalled()) {
            const QString text = testing::pdfPages(saved).join(u'\f');
            QVERIFY2(text.contains(QStringLiteral("VISITA")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("ENTIDADE A")));
            QVERIFY(!text.contains(QStringLiteral("CONVENIO")));
        } else if (qEnvironmentVariableIsSet("VELTRA_TEST_REQUIRE_TOOLS")) {
            QFAIL("pdftotext (poppler-utils) not installed");
        }

        rec.modals.clear();
        QString code;
        rec.onModal = [&](QDialog* d) {
            if (auto* m = qobject_cast<workplan::WorkPlanEmailScreen*>(d)) code = m->recordCode();
        };
        QTest::mouseClick(mail, Qt::LeftButton);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmEnvioEmail")});
        QCOMPARE(code, QStringLiteral("100"));
    }

    // A user without the screen's rights does not see "Imprimir" nor the
    // responsible list; the screen itself opens by the toolbar right.
    void rightsHideControls() {
        platform::access::User u;
        u.name = QStringLiteral("CONSULTA");
        u.login = QStringLiteral("CONSULTA");
        u.privileged = false;
        const int id = s.access().saveUser(u, false, QStringLiteral("c0nsulta"));
        s.access().saveRights(id, {QStringLiteral("btPlanoTrabalho")}, {});
        QVERIFY(s.access().checkLogin(QStringLiteral("CONSULTA"), QStringLiteral("c0nsulta")));
        WorkPlanQueryScreen* screen = open();
        QVERIFY(screen);
        QVERIFY(!screen->findChild<QPushButton*>(QStringLiteral("btImprimir"))->isVisible());
        QVERIFY(!list(screen, "responsavel1")->isVisible());
        QVERIFY(list(screen, "status")->isVisible());
        QVERIFY(closeScreen(kQuery));
        // Granted, both are shown.
        s.access().saveRights(
            id, {QStringLiteral("btPlanoTrabalho")},
            {QStringLiteral("frmPlanoTrabalho|btImprimir"), QStringLiteral("frmPlanoTrabalho|responsavel1")});
        QVERIFY(s.access().checkLogin(QStringLiteral("CONSULTA"), QStringLiteral("c0nsulta")));
        screen = open();
        QVERIFY(screen);
        QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("btImprimir"))->isVisible());
        QVERIFY(list(screen, "responsavel1")->isVisible());
        QVERIFY(closeScreen(kQuery));
        QVERIFY(s.access().checkLogin(TestSession::login(), TestSession::password()));
    }
};

VELTRA_TEST_MAIN(TestWorkPlanQuery)
#include "tst_workplanquery.moc"
