// The search dialogs, driven by keys and clicks in a logged-in session with a
// real database: the general search (patterns, the company's own kinds, the
// event log, choosing and leaving, the exchange fields, a failing query) and
// the company search, both directly and through the calls the record
// screens use.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <tuple>

#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "framework/CompanySearchDialog.h"
#include "framework/GeneralSearchDialog.h"
#include "framework/Search.h"
#include "framework/SearchKinds.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using testing::exec;
using testing::scalar;
using testing::TestSession;

namespace {

// The helpers below find the search field, and the list, by object name and use the result without
// a check, so a renamed child gives a null pointer here.
QLineEdit* field(QWidget* d) {
    return d->findChild<QLineEdit*>(QStringLiteral("pesquisa"));
}
QTableView* list(QWidget* d) {
    return d->findChild<QTableView*>(QStringLiteral("lista"));
}

// A column of the listed rows: 0 codes, 1 descriptions.
QStringList listed(QWidget* d, int column = 1) {
    // The comparisons expect the rows in the dialog's order, which ignores letter case: kind 90
    // searched for "CON" anywhere lists ACONTECIMENTO, CONSELHO, consultoria and FALCON, with the
    // lower-case name between the upper-case ones.
    return testing::columnTexts(list(d)->model(), column);
}

// The result of a search call as text, "-" for none.
QString shown(const std::optional<QString>& chosen) {
    // The search calls return an empty optional when nothing was chosen; turning that into "-"
    // lets QCOMPARE tell no choice from a code. Leaving by "Voltar" gives "-", and double-clicking
    // FALCON gives "903".
    return chosen ? *chosen : QStringLiteral("-");
}

// The list selects whole rows, as generalDialogLayout checks, so any selection shows up here as at
// least one selected row.
bool hasSelection(QWidget* d) {
    return !list(d)->selectionModel()->selectedRows().isEmpty();
}

// QVERIFY returns only from this helper, so a failed activation records the failure but the caller
// goes on with its next step.
void activate(QWidget* d) {
    QVERIFY(testing::activate(d));
}

// Types the text into the search field (replacing what it holds) and leaves it with Enter.
void search(QWidget* d, const QString& text) {
    testing::typeInto(field(d), text);
    // The dialog searches when the field is left; Enter leaves it here, and Tab does the same, as
    // leavingTheTextSearches shows.
    QTest::keyClick(field(d), Qt::Key_Return);
}

void clickRow(QWidget* d, int row) {
    testing::clickRow(list(d), row);
}

// A double click on a row chooses its code and closes the dialog, as the choosing test checks.
void doubleClickRow(QWidget* d, int row) {
    testing::doubleClickRow(list(d), row);
}

// Each test reads this count before and after its own steps and compares the two, so rows left in
// the event log by earlier tests never matter. The count covers every operation the general search
// logged, not only look-ups.
int searchEvents() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG WHERE TELA = 'PesquisaGeral'")).toInt();
}

// The content is cut to its first 400 characters and cast to text so that it can be compared
// exactly with the bound value. A longer logged text can never match. The match is exact, so
// "Pesquisando em RESPONSAVEIS (90) por ZZBUSCA" does not also count the entry ending in "ZZBUSCA
// DA".
int eventsWith(const QString& content) {
    return scalar(
               QStringLiteral(
                   "SELECT COUNT(*) FROM EVENTOS_LOG WHERE TELA = 'PesquisaGeral' AND "
                   "OPERACAO = 'CONSULTA' AND CAST(SUBSTRING(CONTEUDO FROM 1 FOR 400) AS VARCHAR(400)) = ?"),
               {content})
        .toInt();
}

}  // namespace

// All slots share the one session that initTestCase opens, so the rows inserted there are seen by
// every test; the tests that add rows of their own delete them again.
class TestSearch : public QObject {
    Q_OBJECT

    TestSession s;

    // A general dialog of the kind, shown and active, as RunGeneralSearch leaves it.
    std::unique_ptr<framework::GeneralSearchDialog> openGeneral(int kind) {
        // The dialog is shown without a modal loop, so the test can read chosen() and result()
        // directly after each step; the unique_ptr deletes it when the slot ends.
        auto d = std::make_unique<framework::GeneralSearchDialog>(s.session(), kind, s.session().mainWindow);
        d->show();
        activate(d.get());
        return d;
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("search"));
        QVERIFY(s.loggedIn());
        // The rows below are inserted for company 1, so the own-company kinds can only list them
        // when the logged-in user belongs to that company.
        QCOMPARE(s.session().user().company, TestSession::companyCode());
        const QStringList responsible = {QStringLiteral("CONSELHO"),   QStringLiteral("ACONTECIMENTO"),
                                         QStringLiteral("FALCON"),     QStringLiteral("100% GARANTIDO"),
                                         QStringLiteral("D'AVILA"),    QStringLiteral("OUTRO NOME"),
                                         QStringLiteral("consultoria")};
        // IDs run from 901 upward in list order, so CONSELHO is 901, FALCON 903 and consultoria
        // 907; the tests check these codes.
        for (int i = 0; i < responsible.size(); ++i)
            exec(QStringLiteral("INSERT INTO RESPONSAVEL (ID, DESCRICAO, ID_EMPRESA) VALUES (?, ?, 1)"),
                 {901 + i, responsible[i]});
        // This row is what failingQueryKeepsTheList finds with kind 93 before it breaks the table.
        exec(
            QStringLiteral("INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ID_EMPRESA) VALUES (931, "
                           "'FALHA DE LEITURA', 1)"));
        // Companies 2 and 3 cross their names: company 2's legal name begins with ZETA and its
        // trade name with ALFA, and company 3 is the reverse. A search for "ALFA" therefore finds
        // 3 by legal name and 2 by trade name.
        exec(
            QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA) VALUES "
                           "(2, 'ZETA COMERCIO LTDA', 'ALFA LOJAS')"));
        exec(
            QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA) VALUES "
                           "(3, 'ALFA INDUSTRIA SA', 'ZETA FABRICA')"));
    }
    void cleanupTestCase() { s.close(); }

    // The look of the base dialog and the general dialog's own texts.
    void generalDialogLayout() {
        // The recorder collects the message boxes the dialog asks for; an empty rec.messages() at
        // the end means no box appeared.
        platform::dialogs::Recorder rec;
        auto d = openGeneral(0);
        QCOMPARE(d->objectName(), QStringLiteral("frmPesquisaGeral"));
        QCOMPARE(d->windowTitle(), QStringLiteral("PESQUISA GERAL"));
        QVERIFY(d->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("titulo"))->text(), QStringLiteral("CONSULTA GERAL"));
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("nomeTela"))->text(),
                 QStringLiteral("frmPesquisaGeral"));
        QCOMPARE(field(d.get())->statusTip(), QStringLiteral("Digite a Descrição a pesquisar e tecle ENTER"));
        QVERIFY(field(d.get())->hasFocus());
        QCOMPARE(d->findChild<QRadioButton*>(QStringLiteral("ordemInicio"))->text(),
                 QStringLiteral("   Início"));
        QVERIFY(d->findChild<QRadioButton*>(QStringLiteral("ordemInicio"))->isChecked());
        QCOMPARE(d->findChild<QRadioButton*>(QStringLiteral("ordemQualquer"))->text(),
                 QStringLiteral("   Qualquer Parte"));
        QCOMPARE(d->findChild<QRadioButton*>(QStringLiteral("ordemFim"))->text(), QStringLiteral("   Fim"));
        const QAbstractItemModel* m = list(d.get())->model();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
        QCOMPARE(list(d.get())->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(list(d.get())->selectionBehavior(), QAbstractItemView::SelectRows);
        // Lower case becomes upper case as it is typed.
        QTest::keyClicks(field(d.get()), QStringLiteral("con"));
        QCOMPARE(field(d.get())->text(), QStringLiteral("CON"));
        // An unknown kind keeps the general title and searches nothing.
        const int before = searchEvents();
        // With kind 0 the Enter press must leave both the list and the event log untouched.
        QTest::keyClick(field(d.get()), Qt::Key_Return);
        QVERIFY(listed(d.get()).isEmpty());
        QCOMPARE(searchEvents(), before);
        QVERIFY(rec.messages().isEmpty());
    }

    // Each row gives an order choice, a typed text and the names expected among the seven
    // responsible rows. "100%" finds only 100% GARANTIDO because the percent sign still matches
    // any tail and no other name begins with "100". "C_N" matches CON followed by anything, so it
    // finds CONSELHO and consultoria. The quoted text in the last row is searched as one value,
    // which no row contains, so the list is empty and no error box appears.
    void patterns_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QStringList con = {QStringLiteral("CONSELHO"), QStringLiteral("consultoria")};
        QTest::newRow("begins") << "ordemInicio"
                                << "CON" << con;
        QTest::newRow("anywhere") << "ordemQualquer"
                                  << "CON"
                                  << QStringList{"ACONTECIMENTO", "CONSELHO", "consultoria", "FALCON"};
        QTest::newRow("ends") << "ordemFim"
                              << "CON" << QStringList{"FALCON"};
        QTest::newRow("typed percent") << "ordemInicio"
                                       << "100%" << QStringList{"100% GARANTIDO"};
        QTest::newRow("percent is a wildcard") << "ordemInicio"
                                               << "%SELHO" << QStringList{"CONSELHO"};
        QTest::newRow("underscore is a wildcard") << "ordemInicio"
                                                  << "C_N" << con;
        QTest::newRow("apostrophe") << "ordemInicio"
                                    << "D'AV" << QStringList{"D'AVILA"};
        QTest::newRow("apostrophes change no statement") << "ordemQualquer"
                                                         << "X' OR 'A'='A" << QStringList{};
    }

    // The order choice builds the pattern; what the user types is a value, never SQL.
    void patterns() {
        QFETCH(QString, order);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        platform::dialogs::Recorder rec;
        auto d = openGeneral(90);
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("titulo"))->text(),
                 QStringLiteral("CONSULTA DE RESPONSÁVEIS"));
        // Pressing the radio button through the driver is what makes the dialog switch its
        // pattern; the next check confirms that the press took.
        testing::press(d.get(), qPrintable(order));
        QVERIFY(d->findChild<QRadioButton*>(order)->isChecked());
        search(d.get(), text);
        QCOMPARE(listed(d.get()), found);
        QVERIFY(rec.messages().isEmpty());
        // The rows are read in a look-up that has ended.
        QVERIFY(!s.dm().workTransaction.active());
        // After a search the focus moves to the list, so Enter or the arrows act on the rows next.
        QCOMPARE(QApplication::focusWidget(), list(d.get()));
        QVERIFY(d->isVisible());
        QVERIFY(d->chosen().isEmpty());
        // The "CON" begins search finds CONSELHO and consultoria, which initTestCase gave codes
        // 901 and 907.
        if (text == QLatin1String("CON") && order == QLatin1String("ordemInicio"))
            QCOMPARE(listed(d.get(), 0), (QStringList{"901", "907"}));
    }

    // A row holds the kind number, its table and searched column, the dialog title, whether only
    // the current company's rows show, and the logged name. An empty name means that kind writes
    // no event-log entry, which is the case for 101.
    void companyKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ownCompanyOnly");
        QTest::addColumn<QString>("eventName");
        QTest::newRow("90") << 90 << "RESPONSAVEL"
                            << "DESCRICAO"
                            << "CONSULTA DE RESPONSÁVEIS" << false << "RESPONSAVEIS";
        QTest::newRow("91") << 91 << "STATUS_TRABALHO"
                            << "DESCRICAO"
                            << "CONSULTA DE STATUS TRABALHO" << false << "STATUS_TRABALHO";
        QTest::newRow("92") << 92 << "TIPO_TRABALHO"
                            << "DESCRICAO"
                            << "CONSULTA DE TIPO DE TRABALHO" << false << "TIPO_TRABALHO";
        QTest::newRow("93") << 93 << "SUB_ITEM_TRABALHO"
                            << "DESCRICAO"
                            << "CONSULTA DE SUBITEM DE TRABALHO" << false << "SUB_ITEM_TRABALHO";
        QTest::newRow("94") << 94 << "PLANO_TRABALHO"
                            << "TITULO"
                            << "CONSULTA DE PLANO DE TRABALHO" << false << "PLANO_TRABALHO";
        QTest::newRow("101") << 101 << "PROJETO"
                             << "TITULO"
                             << "CONSULTA DE PROJETOS" << true << "";
        QTest::newRow("102") << 102 << "STATUS_PROJETO"
                             << "DESCRICAO"
                             << "CONSULTA DE STATUS DE PROJETOS" << false << "STATUS_PROJETO";
        QTest::newRow("103") << 103 << "ATIVIDADE_TOPICO"
                             << "DESCRICAO"
                             << "CONSULTA DE TÓPICOS" << true << "ATIVIDADE_TOPICO";
        QTest::newRow("104") << 104 << "ATIVIDADE_STATUS"
                             << "DESCRICAO"
                             << "CONSULTA DE STATUS" << true << "ATIVIDADE_STATUS";
        QTest::newRow("107") << 107 << "ATIVIDADE_RESPONSAVEL"
                             << "DESCRICAO"
                             << "CONSULTA DE RESPONSÁVEL PGA" << true << "ATIVIDADE_RESPONSAVEL";
    }

    // Each kind searches its table, the company's own kinds only the current
    // company's rows, and every kind but 101 leaves one event-log entry per search.
    void companyKinds() {
        QFETCH(int, kind);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, title);
        QFETCH(bool, ownCompanyOnly);
        QFETCH(QString, eventName);
        const QString insert =
            QStringLiteral("INSERT INTO %1 (ID, %2, ID_EMPRESA) VALUES (?, ?, ?)").arg(table, column);
        // Three rows per kind: one for company 1 and one for company 2 that both begin with
        // "ZZBUSCA", and one for company 1 that does not match.
        exec(insert, {5001, QStringLiteral("ZZBUSCA DA EMPRESA 1"), 1});
        exec(insert, {5002, QStringLiteral("ZZBUSCA DA EMPRESA 2"), 2});
        exec(insert, {5003, QStringLiteral("OUTRA COISA"), 1});

        platform::dialogs::Recorder rec;
        const int before = searchEvents();
        QStringList seenTitle, first, second;
        // The handler runs while the dialog is modal. It searches twice and leaves by "Voltar", so
        // the call returns no choice.
        rec.onModal = [&](QDialog* d) {
            activate(d);
            seenTitle << d->findChild<QLabel*>(QStringLiteral("titulo"))->text();
            search(d, QStringLiteral("ZZBUSCA"));
            first = listed(d);
            search(d, QStringLiteral("ZZBUSCA DA"));
            second = listed(d);
            testing::press(d, "Voltar");
        };
        QCOMPARE(shown(framework::RunGeneralSearch(s.session(), kind)), QStringLiteral("-"));
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmPesquisaGeral")});
        QCOMPARE(seenTitle, QStringList{title});
        // An own-company kind lists only the company 1 row, which belongs to the session's
        // company; the other kinds list both companies' rows.
        const QStringList expected = ownCompanyOnly ? QStringList{QStringLiteral("ZZBUSCA DA EMPRESA 1")}
                                                    : QStringList{QStringLiteral("ZZBUSCA DA EMPRESA 1"),
                                                                  QStringLiteral("ZZBUSCA DA EMPRESA 2")};
        QCOMPARE(first, expected);
        QCOMPARE(second, expected);
        QVERIFY(rec.messages().isEmpty());
        if (eventName.isEmpty()) {
            QCOMPARE(searchEvents(), before);
        } else {
            // Two searches give two entries, each text logged once. An example is "Pesquisando em
            // RESPONSAVEIS (90) por ZZBUSCA".
            QCOMPARE(searchEvents(), before + 2);
            QCOMPARE(
                eventsWith(QStringLiteral("Pesquisando em %1 (%2) por ZZBUSCA").arg(eventName).arg(kind)), 1);
            QCOMPARE(
                eventsWith(QStringLiteral("Pesquisando em %1 (%2) por ZZBUSCA DA").arg(eventName).arg(kind)),
                1);
        }
        // The same IDs are inserted for the next data row and for accentsAndLetterCase, so they
        // must be gone before the slot ends.
        exec(QStringLiteral("DELETE FROM %1 WHERE ID IN (5001, 5002, 5003)").arg(table));
    }

    // Every kind finds its rows whatever the case and the accents typed: the
    // user types what is said, not how the row was written.
    void accentsAndLetterCase_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // The rows come from framework::searchKinds itself, so a kind added there is covered here
        // without changing the test.
        for (const framework::SearchKind& k : framework::searchKinds())
            QTest::newRow(qPrintable(QString::number(k.kind)))
                << k.kind << QString::fromLatin1(k.table) << QString::fromLatin1(k.descriptionColumn);
    }
    void accentsAndLetterCase() {
        QFETCH(int, kind);
        QFETCH(QString, table);
        QFETCH(QString, column);
        const QString insert =
            QStringLiteral("INSERT INTO %1 (ID, %2, ID_EMPRESA) VALUES (?, ?, 1)").arg(table, column);
        exec(insert, {5101, QStringLiteral("Zzplano de Negócios e Ação")});
        exec(insert, {5102, QStringLiteral("ZZPLANO DE NEGOCIOS E ACAO")});
        exec(insert, {5103, QStringLiteral("zzoutro plano")});
        // Two rows carry the same words, written once with accents and mixed case and once in
        // plain upper case; every matching case must find both of them. The third row, "zzoutro
        // plano", only shows how the wildcards behave.
        const QStringList both = {QStringLiteral("ZZPLANO DE NEGOCIOS E ACAO"),
                                  QStringLiteral("Zzplano de Negócios e Ação")};
        // Order choice, typed text, rows found.
        const QList<std::tuple<const char*, QString, QStringList>> cases = {
            {"ordemQualquer", QStringLiteral("negocios"), both},
            {"ordemQualquer", QStringLiteral("NEGÓCIOS"), both},
            {"ordemQualquer", QStringLiteral("negócios e ação"), both},
            {"ordemInicio", QStringLiteral("zzplano de negocios"), both},
            {"ordemInicio", QStringLiteral("ZZPLANO DE NEGÓ"), both},
            {"ordemFim", QStringLiteral("acao"), both},
            {"ordemFim", QStringLiteral("E AÇÃO"), both},
            {"ordemInicio", QStringLiteral("negocios"), {}},
            {"ordemQualquer", QStringLiteral("zz_outro"), {}},
            {"ordemQualquer", QStringLiteral("zz%outro"), {QStringLiteral("zzoutro plano")}},
        };
        platform::dialogs::Recorder rec;
        QStringList failures;
        // Mismatches are collected instead of compared inside the handler, because a failed
        // QCOMPARE would return from the handler alone and skip the remaining cases.
        rec.onModal = [&](QDialog* d) {
            activate(d);
            // "negocios" with "ordemInicio" finds nothing because both rows begin with "zz".
            // "zz_outro" needs exactly one character between "zz" and "outro", so it misses
            // "zzoutro plano", while "zz%outro" also matches zero characters and finds it.
            for (const auto& [order, text, found] : cases) {
                testing::press(d, order);
                search(d, text);
                if (listed(d) != found)
                    failures << QStringLiteral("%1 \"%2\": [%3]")
                                    .arg(QLatin1String(order), text, listed(d).join(QStringLiteral(", ")));
            }
            testing::press(d, "Voltar");
        };
        framework::RunGeneralSearch(s.session(), kind);
        // The rows are deleted before the checks, because a failed QVERIFY2 returns from the slot
        // and would leave them for the next data row.
        exec(QStringLiteral("DELETE FROM %1 WHERE ID IN (5101, 5102, 5103)").arg(table));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(rec.messages().isEmpty(), qPrintable(rec.messageTexts().join(u'|')));
    }

    // An empty text runs nothing, writes nothing and keeps the list; the focus goes to the list.
    void emptyTextKeepsTheList() {
        platform::dialogs::Recorder rec;
        auto d = openGeneral(90);
        search(d.get(), QStringLiteral("CON"));
        // "CON" in the default "Início" order lists CONSELHO and consultoria, the two rows the
        // empty text must keep.
        QCOMPARE(listed(d.get()).size(), 2);
        const int before = searchEvents();
        search(d.get(), QString());
        QCOMPARE(listed(d.get()).size(), 2);
        QCOMPARE(QApplication::focusWidget(), list(d.get()));
        // The "Pesquisar" button also ignores an empty text; the unchanged event count proves that
        // no query ran.
        testing::press(d.get(), "Pesquisar");
        QCOMPARE(listed(d.get()).size(), 2);
        QCOMPARE(searchEvents(), before);
        QVERIFY(d->isVisible());
        QVERIFY(d->chosen().isEmpty());
    }

    // A text longer than the column searched (a pasted paragraph) finds
    // nothing, without an error; the field takes a bounded text.
    void textLongerThanTheColumn() {
        platform::dialogs::Recorder rec;
        auto d = openGeneral(90);
        search(d.get(), QStringLiteral("CON"));
        QCOMPARE(listed(d.get()).size(), 2);
        // The text is 312 characters long, "CONSULTORIA " followed by 300 X, and it is set
        // directly rather than typed.
        const QString longText = QStringLiteral("CONSULTORIA ") + QString(300, QLatin1Char('X'));
        field(d.get())->setText(longText);
        QTest::keyClick(field(d.get()), Qt::Key_Return);
        QVERIFY2(rec.messages().isEmpty(), qPrintable(rec.messageTexts().join(u'|')));
        QVERIFY(listed(d.get()).isEmpty());
        // Even text set from code is cut to kMaxSearchText characters, so Enter afterwards
        // searches a bounded value.
        field(d.get())->setText(QString(5000, QLatin1Char('Y')));
        QCOMPARE(field(d.get())->text().size(), framework::kMaxSearchText);
        QTest::keyClick(field(d.get()), Qt::Key_Return);
        QVERIFY(rec.messages().isEmpty());
    }

    // Leaving the text by Tab searches as Enter does; "Pesquisar" searches once.
    void leavingTheTextSearches() {
        platform::dialogs::Recorder rec;
        auto d = openGeneral(90);
        int before = searchEvents();
        QTest::keyClicks(field(d.get()), QStringLiteral("FAL"));
        QTest::keyClick(field(d.get()), Qt::Key_Tab);
        QCOMPARE(listed(d.get()), QStringList{QStringLiteral("FALCON")});
        QCOMPARE(searchEvents(), before + 1);
        QCOMPARE(QApplication::focusWidget(), list(d.get()));

        before = searchEvents();
        // Clicking into the field, then End and Backspace, turns "FAL" into "FA" without leaving
        // the field, so only the button runs the search.
        QTest::mouseClick(field(d.get()), Qt::LeftButton);
        QTest::keyClick(field(d.get()), Qt::Key_End);
        QTest::keyClick(field(d.get()), Qt::Key_Backspace);
        testing::press(d.get(), "Pesquisar");
        QCOMPARE(listed(d.get()), QStringList{QStringLiteral("FALCON")});  // "FA": begins only FALCON
        QCOMPARE(searchEvents(), before + 1);
        // The log holds the text actually searched, "FA", not the earlier "FAL".
        QCOMPARE(eventsWith(QStringLiteral("Pesquisando em RESPONSAVEIS (90) por FA")), 1);
    }

    // Each row names a way of leaving the list and whether it should choose a row. Only
    // "Selecionar" without a selected row and "Voltar" choose nothing.
    void choosing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("double click") << "double click" << true;
        QTest::newRow("double click event alone") << "double click event" << true;
        QTest::newRow("Selecionar with a row") << "Selecionar" << true;
        QTest::newRow("the list gets the focus back") << "focus" << true;
        QTest::newRow("Selecionar without a row") << "Selecionar none" << false;
        QTest::newRow("Voltar") << "Voltar" << false;
    }

    // Choosing takes the row's code as the dialog's choice and closes.
    void choosing() {
        QFETCH(QString, how);
        QFETCH(bool, chosen);
        platform::dialogs::Recorder rec;
        auto d = openGeneral(90);
        testing::press(d.get(), "ordemQualquer");
        search(d.get(), QStringLiteral("CON"));
        // The anywhere search lists ACONTECIMENTO, CONSELHO, consultoria and FALCON; row 1 is
        // CONSELHO, code 901.
        QCOMPARE(listed(d.get()).size(), 4);
        QVERIFY(!hasSelection(d.get()));
        QVERIFY(d->isVisible());
        if (how == QLatin1String("double click")) {
            doubleClickRow(d.get(), 1);
        } else if (how == QLatin1String("double click event")) {
            // The double-click event is sent alone, with no presses before it, so the choice has
            // to come from the double click itself.
            QTest::mouseDClick(list(d.get())->viewport(), Qt::LeftButton, {},
                               testing::rowCentre(list(d.get()), 1));
        } else if (how == QLatin1String("Selecionar")) {
            clickRow(d.get(), 1);
            QVERIFY(d->isVisible());
            testing::press(d.get(), "Selecionar");
        } else if (how == QLatin1String("focus")) {
            clickRow(d.get(), 1);
            testing::press(d.get(), "ordemInicio");
            QVERIFY(d->isVisible());
            // Back into the list, below its rows: the selected row is chosen at once.
            QTest::mouseClick(list(d.get())->viewport(), Qt::LeftButton, {},
                              QPoint(10, list(d.get())->viewport()->height() - 5));
        } else if (how == QLatin1String("Selecionar none")) {
            // With no row selected the button must leave the dialog open with no choice.
            testing::press(d.get(), "Selecionar");
        } else {
            testing::press(d.get(), "Voltar");
        }
        // "Voltar" closes without a choice, so it falls through to the closing checks below and
        // expects Rejected.
        if (!chosen && how != QLatin1String("Voltar")) {
            QVERIFY(d->isVisible());
            QVERIFY(d->chosen().isEmpty());
            return;
        }
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), chosen ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(d->chosen(), chosen ? QStringLiteral("901") : QString());  // CONSELHO, the second row
    }

    // A new search replaces the list, and the row selected before is no longer selected.
    void newSearchReplacesTheList() {
        platform::dialogs::Recorder rec;
        auto d = openGeneral(90);
        testing::press(d.get(), "ordemQualquer");
        search(d.get(), QStringLiteral("CON"));
        clickRow(d.get(), 0);
        QVERIFY(hasSelection(d.get()));
        QVERIFY(d->isVisible());
        // "O" anywhere finds six of the seven names; only D'AVILA has no O.
        search(d.get(), QStringLiteral("O"));
        QCOMPARE(listed(d.get()), (QStringList{"100% GARANTIDO", "ACONTECIMENTO", "CONSELHO", "consultoria",
                                               "FALCON", "OUTRO NOME"}));
        QVERIFY(!hasSelection(d.get()));
        QVERIFY(d->isVisible());
        QVERIFY(d->chosen().isEmpty());
    }

    // The calling steps: the dialog of the kind shown modally, the chosen
    // code returned; without a choice, nothing.
    void runGeneralSearch() {
        platform::dialogs::Recorder rec;
        QString title;
        rec.onModal = [&](QDialog* d) {
            title = d->findChild<QLabel*>(QStringLiteral("titulo"))->text();
            activate(d);
            search(d, QStringLiteral("FAL"));
            doubleClickRow(d, 0);
        };
        // "FAL" at the beginning lists only FALCON, so the double click on row 0 returns its code
        // 903.
        QCOMPARE(shown(framework::RunGeneralSearch(s.session(), 90)), QStringLiteral("903"));
        QCOMPARE(title, QStringLiteral("CONSULTA DE RESPONSÁVEIS"));

        rec.onModal = [&](QDialog* d) {
            activate(d);
            search(d, QStringLiteral("FAL"));
            testing::press(d, "Voltar");
        };
        QCOMPARE(shown(framework::RunGeneralSearch(s.session(), 90)), QStringLiteral("-"));

        // Closed by other means (the window's close): no choice either.
        rec.onModal = nullptr;
        QCOMPARE(shown(framework::RunGeneralSearch(s.session(), 90)), QStringLiteral("-"));
        // Each of the three calls showed the dialog modally once.
        QCOMPARE(rec.modals.size(), 3);
    }

    // A failing query shows the database's message; the dialog stays open with its rows.
    void failingQueryKeepsTheList() {
        platform::dialogs::Recorder rec;
        // Kind 93 searches SUB_ITEM_TRABALHO, where initTestCase put the row 931, "FALHA DE
        // LEITURA".
        auto d = openGeneral(93);
        search(d.get(), QStringLiteral("FALHA"));
        QCOMPARE(listed(d.get()), QStringList{QStringLiteral("FALHA DE LEITURA")});
        // The shared search query lets go of the table before it changes.
        {
            core::Lookup look;
            core::OpenQuery(core::QPesq, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        }
        // Renaming the searched column makes the next query of kind 93 fail.
        exec(QStringLiteral("ALTER TABLE SUB_ITEM_TRABALHO ALTER COLUMN DESCRICAO TO DESCRICAO_FORA"));
        search(d.get(), QStringLiteral("FALHA DE"));
        // The column gets its name back before any check, because a failed check returns from the
        // slot and would leave the table broken for the later tests.
        exec(QStringLiteral("ALTER TABLE SUB_ITEM_TRABALHO ALTER COLUMN DESCRICAO_FORA TO DESCRICAO"));
        const QList<platform::dialogs::Request> boxes = rec.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, platform::dialogs::Icon::Error);
        // The database's message names the missing column, which shows its text reached the box.
        QVERIFY2(boxes[0].text.contains(QStringLiteral("DESCRICAO")), qPrintable(boxes[0].text));
        QCOMPARE(listed(d.get()), QStringList{QStringLiteral("FALHA DE LEITURA")});
        QVERIFY(d->isVisible());
        QVERIFY(!s.dm().workTransaction.active());
        // And the next search works again.
        search(d.get(), QStringLiteral("FAL"));
        QCOMPARE(listed(d.get()), QStringList{QStringLiteral("FALHA DE LEITURA")});
        // The repeated search adds no second box, so the failure left nothing behind.
        QCOMPARE(rec.messages().size(), 1);
    }

    // The company search: legal name or trade name beginning with the text,
    // whatever the order choice; choosing the kind of name goes back to the text.
    void companySearch() {
        platform::dialogs::Recorder rec;
        QStringList byLegal, byTrade, anywhere, afterEmpty;
        QString title;
        bool backToText = false;
        rec.onModal = [&](QDialog* d) {
            QCOMPARE(d->objectName(), QStringLiteral("frmPesquisaEmpresa"));
            activate(d);
            title = d->findChild<QLabel*>(QStringLiteral("titulo"))->text();
            // The legal name is the default kind of name.
            QVERIFY(d->findChild<QRadioButton*>(QStringLiteral("tipoRazaoSocial"))->isChecked());
            search(d, QStringLiteral("ALFA"));
            // Code and name are joined into one list: {"3", "ALFA INDUSTRIA SA"} for the legal
            // name.
            byLegal = listed(d, 0) + listed(d);
            testing::press(d, "tipoNomeFantasia");
            // Pressing the kind of name returns the focus to the text, so the Enter that follows
            // searches "ALFA" again by trade name and finds company 2.
            backToText = QApplication::focusWidget() == field(d);
            QTest::keyClick(field(d), Qt::Key_Return);
            byTrade = listed(d, 0) + listed(d);
            // The company search always matches the beginning, so "LOJAS" anywhere finds nothing
            // even though ALFA LOJAS contains it.
            testing::press(d, "ordemQualquer");
            search(d, QStringLiteral("LOJAS"));
            anywhere = listed(d);
            // The search for "ALFA" fills the list, and the empty text that follows must leave
            // ALFA LOJAS in it.
            search(d, QStringLiteral("ALFA"));
            search(d, QString());
            afterEmpty = listed(d);
            // Row 0 is company 2, which is why the call returns "2".
            doubleClickRow(d, 0);
        };
        const int before = searchEvents();
        QCOMPARE(shown(framework::RunCompanySearch(s.session())), QStringLiteral("2"));
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmPesquisaEmpresa")});
        QCOMPARE(title, QStringLiteral("CONSULTA EMPRESA"));
        QCOMPARE(byLegal, (QStringList{"3", "ALFA INDUSTRIA SA"}));
        QVERIFY(backToText);
        QCOMPARE(byTrade, (QStringList{"2", "ALFA LOJAS"}));
        QVERIFY(anywhere.isEmpty());
        QCOMPARE(afterEmpty, QStringList{QStringLiteral("ALFA LOJAS")});
        // The company search writes no entries to the general search's event log.
        QCOMPARE(searchEvents(), before);
        QVERIFY(rec.messages().isEmpty());
        QVERIFY(!s.dm().workTransaction.active());

        // Leaving without a choice: nothing.
        rec.onModal = [&](QDialog* d) {
            activate(d);
            search(d, QStringLiteral("ALFA"));
            testing::press(d, "Voltar");
        };
        QCOMPARE(shown(framework::RunCompanySearch(s.session())), QStringLiteral("-"));
    }

    // The company search lists by name, as a reader orders it, whatever the
    // order the companies were entered in; case and accents do not matter.
    void companySearchOrderAndAccents() {
        const QStringList entered = {QStringLiteral("ZZ ÚLTIMA COMERCIO LTDA"), QStringLiteral("ZZ ÁGUA SA"),
                                     QStringLiteral("ZZ BETA ME"),
                                     QStringLiteral("ZZ ASSOCIAÇÃO DO COMÉRCIO")};
        // Codes 40 to 43 follow the entered order, and each trade name is "Zz fantasia " plus the
        // legal name without "ZZ ", in lower case. For example, code 40 gets "Zz fantasia última
        // comercio ltda".
        for (int i = 0; i < entered.size(); ++i)
            exec(QStringLiteral(
                     "INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA) VALUES (?, ?, ?)"),
                 {40 + i, entered[i], QStringLiteral("Zz fantasia ") + entered[i].mid(3).toLower()});
        platform::dialogs::Recorder rec;
        QStringList all, accentless, byTrade;
        rec.onModal = [&](QDialog* d) {
            activate(d);
            search(d, QStringLiteral("zz"));
            all = listed(d);
            search(d, QStringLiteral("zz associacao do comercio"));
            accentless = listed(d);
            testing::press(d, "tipoNomeFantasia");
            search(d, QStringLiteral("ZZ FANTASIA ÚLTIMA"));
            byTrade = listed(d, 0);
            testing::press(d, "Voltar");
        };
        framework::RunCompanySearch(s.session());
        // The companies are deleted before the checks, so a failure cannot leave them for the
        // tests that follow.
        exec(QStringLiteral("DELETE FROM EMPRESAS WHERE COD_EMPRESA BETWEEN 40 AND 43"));
        // The expected order puts ÁGUA before ASSOCIAÇÃO and ÚLTIMA last, so accented letters sort
        // with their plain letters and not after Z.
        QCOMPARE(all, (QStringList{"ZZ ÁGUA SA", "ZZ ASSOCIAÇÃO DO COMÉRCIO", "ZZ BETA ME",
                                   "ZZ ÚLTIMA COMERCIO LTDA"}));
        QCOMPARE(accentless, QStringList{QStringLiteral("ZZ ASSOCIAÇÃO DO COMÉRCIO")});
        QCOMPARE(byTrade, QStringList{QStringLiteral("40")});
        QVERIFY(rec.messages().isEmpty());
    }
};

VELTRA_TEST_MAIN(TestSearch)
#include "tst_search.moc"
