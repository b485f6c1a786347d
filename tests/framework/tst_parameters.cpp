// The configuration screen: opening from the menu, the value forms of the
// keys, one row per key, the free-ID draw, a failing key, the SMTP password
// at rest and the background colour.

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "framework/ParametersScreen.h"
#include "framework/RecordScreen.h"
#include "platform/secrets/Secrets.h"
#include "platform/text/ColorNames.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using framework::ParametersScreen;
using testing::TestSession;

namespace {

// Drives the configuration screen through the main window of a logged-in session and checks both
// what it shows and the rows it leaves in TAB_PARAMETROS. The static helpers write, read and count
// rows straight in that table, so each test sets its starting rows, opens the screen with open(),
// acts on the controls as a user would, saves, and then reads the table back. Every key's control
// is reached through control(key), and showTabOf brings its tab to the front before any typing or
// clicking. After each test, cleanup closes any screen still open, so the next open() builds a new
// one.
const QString kScreen = QStringLiteral("TfrmCadastroParametro");

}  // namespace

class TestParameters : public QObject {
    Q_OBJECT

    TestSession s;

    // The program folder of the test installation, which holds the trace file and the key file the
    // SMTP password needs.
    testing::ProgramFolder& folder() { return s.installation().folder(); }

    // Sets one key to one value by deleting its rows and inserting a new one, with DESCRICAO equal
    // to the key. A null QString only deletes, leaving the key absent. An empty but non-null
    // QString inserts a row whose value is empty.
    static void setParam(const QString& key, const QString& value) {
        testing::exec(QStringLiteral("DELETE FROM TAB_PARAMETROS WHERE CHAVE = ?"), {key});
        if (!value.isNull())
            testing::exec(QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) "
                                         "VALUES (GEN_ID(GEN_TAB_PARAMETROS_ID, 1), ?, ?, ?)"),
                          {key, key, value});
    }
    // The stored VALOR of a key, read straight from the table rather than through the screen.
    static QString param(const QString& key) {
        return testing::scalar(QStringLiteral("SELECT VALOR FROM TAB_PARAMETROS WHERE CHAVE = ?"), {key});
    }
    // How many rows hold a key; the save checks expect exactly one.
    static int rows(const QString& key) {
        return testing::scalar(QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETROS WHERE CHAVE = ?"), {key})
            .toInt();
    }
    // The total row count, which shows whether a save added rows for keys outside the screen's
    // list or left some key out.
    static int allRows() {
        return testing::scalar(QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETROS")).toInt();
    }

    // Opens the screen from the main menu.
    ParametersScreen* open() { return testing::openScreen<ParametersScreen>(s, kScreen); }
    // True once no child screen is registered under kScreen, which is how save() and cleanup wait
    // for the screen to go away.
    bool closed() const { return !const_cast<TestSession&>(s).mainWindow().childScreen(kScreen); }

    // Null when the key's control is not a check box, so the loops over every key use it to tell
    // flags from text fields.
    static QCheckBox* box(ParametersScreen* w, const QString& key) {
        return qobject_cast<QCheckBox*>(w->control(key));
    }
    static QLineEdit* edit(ParametersScreen* w, const QString& key) {
        return qobject_cast<QLineEdit*>(w->control(key));
    }
    // Clicks the tab that holds the control of a key.
    static void showTabOf(ParametersScreen* w, const QString& key) {
        // Only the tab shown on screen takes typed text and clicks, so the tab holding the control
        // is clicked on its tab bar rather than set by index.
        QTabWidget* tabs = w->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            // The tab page is matched by being an ancestor of the key's control, because the
            // control may sit deep inside the page's layout.
            if (!tabs->widget(i)->isAncestorOf(w->control(key))) continue;
            QTabBar* bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QCOMPARE(tabs->currentIndex(), i);
            return;
        }
        // No tab holds the control, so the current test fails with the key as its message.
        QFAIL(qPrintable(key));
    }
    // Replaces a field's text by typing.
    static void type(ParametersScreen* w, const QString& key, const QString& text) {
        // typeInto replaces the field's text, and the comparison after it checks that the
        // replacement took.
        showTabOf(w, key);
        QLineEdit* e = edit(w, key);
        QVERIFY(e);
        testing::typeInto(e, text);
        QCOMPARE(e->text(), text);
    }
    // Clicks a check box on its box (the row may be wider than box and caption).
    static void tick(ParametersScreen* w, const QString& key) {
        showTabOf(w, key);
        // A click is used rather than setChecked, so the screen sees the same signals a user's
        // click would send.
        testing::click(box(w, key));
    }
    static void click(ParametersScreen* w, framework::RecordScreen::Button b) {
        testing::click(w->button(b));
    }
    // Salvar closes the screen once the save finishes; waiting for it to close keeps the table
    // checks from running before the save is done.
    void save(ParametersScreen* w) {
        click(w, framework::RecordScreen::Button::Salvar);
        QTRY_VERIFY(closed());
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("parameters"));
        QVERIFY(s.loggedIn());
        // Creates the key file used to protect the SMTP password; the password test renames it and
        // restores it.
        folder().createKey();
        // The main window must be active so key presses such as F5 and mouse clicks reach the
        // screens inside it.
        s.mainWindow().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.mainWindow()));
    }
    void cleanupTestCase() { s.close(); }
    void cleanup() {
        // A test may stop with its screen still open. Closing the widget that holds the screen
        // makes the next test open a new one.
        if (QWidget* w = s.mainWindow().childScreen(kScreen)) {
            w->parentWidget()->close();
            QTRY_VERIFY(closed());
        }
    }

    // The menu opens one screen; Voltar closes it without a trace line and
    // leaves the status bar; the next opening is a fresh screen.
    void menuOpensOneScreen() {
        // With the recorder in place, any message box shown while opening or closing is captured
        // and can be checked as absent at the end.
        platform::dialogs::Recorder rec;
        folder().clearTrace();
        ParametersScreen* w = open();
        QVERIFY(w);
        // A second opening from the menu gives back the same screen and does not add a second
        // sub-window.
        QCOMPARE(open(), w);
        QCOMPARE(s.mainWindow().mdiArea()->subWindowList().size(), 1);
        QCOMPARE(w->objectName(), QStringLiteral("frmCadastroParametro"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Configurações"));
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("CONFIGURAÇÃO DO SISTEMA"));
        QCOMPARE(w->tabs()->count(), 3);
        QCOMPARE(w->tabs()->tabText(0), QStringLiteral("  Cadastros  "));
        QCOMPARE(w->tabs()->tabText(1), QStringLiteral("  Configuração do Sistema  "));
        QCOMPARE(w->tabs()->tabText(2), QStringLiteral("  Envio de Emails  "));
        QCOMPARE(w->tabs()->currentIndex(), 0);
        using B = framework::RecordScreen::Button;
        QVERIFY(w->button(B::Salvar)->isEnabled());
        QVERIFY(w->button(B::Cancelar)->isEnabled());
        QVERIFY(w->button(B::Voltar)->isEnabled());
        QVERIFY(!w->button(B::Excluir)->isEnabled());
        QVERIFY(!w->button(B::Imprimir)->isVisible());
        QVERIFY(!w->button(B::Pesquisar)->isVisible());
        QCOMPARE(s.session().values->panel(1), QStringLiteral("frmCadastroParametro"));
        // Every key has its control, named after it; both orders hold the same keys.
        QCOMPARE(ParametersScreen::showOrder().size(), 44);
        QStringList a = ParametersScreen::showOrder(), b = ParametersScreen::saveOrder();
        a.sort();
        b.sort();
        QCOMPARE(a, b);
        QCOMPARE(a.removeDuplicates(), 0);
        for (const QString& key : ParametersScreen::showOrder()) {
            QWidget* c = w->control(key);
            QVERIFY2(c, qPrintable(key));
            // Each control is named after its key in lower case and can also be found by that name
            // among the screen's children.
            QCOMPARE(c->objectName(), key.toLower());
            QCOMPARE(w->findChild<QWidget*>(key.toLower()), c);
        }
        QCOMPARE(box(w, QStringLiteral("GER_EMPRESA"))->text(), QStringLiteral("   Empresas"));
        QCOMPARE(box(w, QStringLiteral("GER_CRACHA_IGUAL"))->text(), QStringLiteral("   Sim"));
        QCOMPARE(box(w, QStringLiteral("GER_ENVIA_EMAIL"))->text(),
                 QStringLiteral("Envia E-Mail ao Suporte ?"));
        QCOMPARE(edit(w, QStringLiteral("SMTP_PASSWORD"))->echoMode(), QLineEdit::Password);
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("btnPadrao")));
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("ger_caminho_arquivo_procurar")));
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("logo_papelparede_procurar")));
        bool opened = false;
        // The trace must record the opening: some line's text holds both "Aberto" and the screen's
        // object name.
        for (const QString& l : folder().traceLines()) {
            const QString t = testing::traceText(l);
            opened = opened || (t.contains(QStringLiteral("Aberto")) &&
                                t.contains(QStringLiteral("frmCadastroParametro")));
        }
        QVERIFY(opened);

        folder().clearTrace();
        // F5 acts as Voltar. After it, the trace has no "Fechado" line, status panel 1 still shows
        // the screen's name, and the recorder has caught no message.
        QTest::keyClick(w, Qt::Key_F5);
        QTRY_VERIFY(closed());
        for (const QString& l : folder().traceLines())
            QVERIFY2(!testing::traceText(l).contains(QStringLiteral("Fechado")), qPrintable(l));
        QCOMPARE(s.session().values->panel(1), QStringLiteral("frmCadastroParametro"));
        QVERIFY(rec.messages().isEmpty());
        QVERIFY(open());
    }

    // A key without a row: unticked, empty, and the colour "CLBTNFACE" on the button face.
    void absentKeysShowEmpty() {
        // With the table emptied, every key is absent, so every flag must be unticked and every
        // text field empty.
        testing::exec(QStringLiteral("DELETE FROM TAB_PARAMETROS"));
        ParametersScreen* w = open();
        for (const QString& key : ParametersScreen::showOrder()) {
            if (QCheckBox* b = box(w, key))
                QVERIFY2(!b->isChecked(), qPrintable(key));
            else if (key != QLatin1String("GER_FUNDO_TELA"))
                QVERIFY2(edit(w, key)->text().isEmpty(), qPrintable(key));
        }
        QLineEdit* colour = edit(w, QStringLiteral("GER_FUNDO_TELA"));
        QCOMPARE(colour->text(), QStringLiteral("CLBTNFACE"));
        QCOMPARE(colour->palette().color(QPalette::Base), platform::text::buttonFace());
        QCOMPARE(w->colorName(), QStringLiteral("clBtnFace"));
        // The screen keeps the button face even when screens are painted otherwise.
        w->parentWidget()->close();
        QTRY_VERIFY(closed());
        // The session's screen colour is set to red to show that this screen still paints itself
        // with the button face. It is set back afterwards so later tests start from the button
        // face.
        s.session().values->tela_color = QStringLiteral("clRed");
        w = open();
        QTRY_COMPARE(w->palette().color(QPalette::Window), platform::text::buttonFace());
        s.session().values->tela_color = QStringLiteral("clBtnFace");
    }

    // "S" and "1" tick a box, anything else does not; saving writes "S" or "N".
    void flagsAreTickedForSOrOneOnly() {
        // Only "S" and "1" tick a box. Lower-case "s", "N", the text "NULL" and an empty value all
        // leave it unticked, so after saving each of them is written as "N".
        const QList<std::pair<QString, QString>> cases = {
            {QStringLiteral("GER_EMPRESA"), QStringLiteral("1")},
            {QStringLiteral("GER_ENVIA_EMAIL"), QStringLiteral("S")},
            {QStringLiteral("GER_CLIENTE"), QStringLiteral("s")},
            {QStringLiteral("GER_SETOR"), QStringLiteral("N")},
            {QStringLiteral("GER_PACIENTE"), QStringLiteral("NULL")},
            {QStringLiteral("GER_BOLETO_NOVO"), QString(QLatin1String(""))},
            {QStringLiteral("GER_TEMPOEXPERIENCIA"), QStringLiteral("S")},
            {QStringLiteral("GER_CRACHA_IGUAL"), QStringLiteral("N")},
        };
        for (const auto& [key, value] : cases) setParam(key, value);
        ParametersScreen* w = open();
        for (const auto& [key, value] : cases) {
            const bool set = value == QLatin1String("S") || value == QLatin1String("1");
            QVERIFY2(box(w, key)->isChecked() == set, qPrintable(key + QLatin1Char('=') + value));
        }
        // The user ticks one box and unticks another.
        tick(w, QStringLiteral("GER_CRACHA_IGUAL"));
        tick(w, QStringLiteral("GER_ENVIA_EMAIL"));
        QVERIFY(box(w, QStringLiteral("GER_CRACHA_IGUAL"))->isChecked());
        QVERIFY(!box(w, QStringLiteral("GER_ENVIA_EMAIL"))->isChecked());
        save(w);
        QCOMPARE(param(QStringLiteral("GER_EMPRESA")), QStringLiteral("S"));
        QCOMPARE(param(QStringLiteral("GER_ENVIA_EMAIL")), QStringLiteral("N"));
        QCOMPARE(param(QStringLiteral("GER_CLIENTE")), QStringLiteral("N"));
        QCOMPARE(param(QStringLiteral("GER_SETOR")), QStringLiteral("N"));
        QCOMPARE(param(QStringLiteral("GER_PACIENTE")), QStringLiteral("N"));
        QCOMPARE(param(QStringLiteral("GER_BOLETO_NOVO")), QStringLiteral("N"));
        QCOMPARE(param(QStringLiteral("GER_TEMPOEXPERIENCIA")), QStringLiteral("S"));
        QCOMPARE(param(QStringLiteral("GER_CRACHA_IGUAL")), QStringLiteral("S"));
        // Every flag, including ones this test never set, is written as either "S" or "N" by the
        // save.
        for (const QString& key : ParametersScreen::showOrder())
            if (box(open(), key)) QVERIFY2(param(key) == "S" || param(key) == "N", qPrintable(key));
    }

    // Texts: apostrophes removed; SMTP values and the documents folder trimmed
    // (blanks only give an empty value); an emptied field stores "NULL" and
    // shows empty; the wallpaper path loses its double quotes.
    void textValueForms() {
        struct Case {
            const char* key;
            QString typed;
            QString stored;
        };
        const QList<Case> cases = {
            {"ASSUNTO_EMAIL_BOLETO", QStringLiteral("  Boleto d'agua  "), QStringLiteral("  Boleto dagua  ")},
            {"DIR_BOLETOS_PDF", QStringLiteral(" /srv/boletos "), QStringLiteral(" /srv/boletos ")},
            {"SMTP_SERVER", QStringLiteral("  smtp.assoc.org.br  "), QStringLiteral("smtp.assoc.org.br")},
            {"SMTP_USERNAME", QStringLiteral(" o'brien@assoc.org.br"), QStringLiteral("obrien@assoc.org.br")},
            {"GER_CAMINHO_ARQUIVO", QStringLiteral("  /srv/docs  "), QStringLiteral("/srv/docs")},
            {"SMTP_FROMNAME", QStringLiteral("   "), QString(QLatin1String(""))},
            {"SMTP_PORT", QString(), QStringLiteral("NULL")},
            {"DIR_LOGS", QString(), QStringLiteral("NULL")},
            {"QTD_ENVIO_EMAIL", QString(), QStringLiteral("NULL")},
            {"LOGO_PAPELPAREDE", QStringLiteral("\"/img/fundo azul.png\""),
             QStringLiteral("/img/fundo azul.png")},
        };
        // Every key starts at "antigo" so the test can see that the screen loads each value and
        // that the save replaces it.
        for (const Case& c : cases) setParam(QLatin1String(c.key), QStringLiteral("antigo"));
        ParametersScreen* w = open();
        for (const Case& c : cases) {
            QCOMPARE(edit(w, QLatin1String(c.key))->text(), QStringLiteral("antigo"));
            type(w, QLatin1String(c.key), c.typed);
        }
        save(w);
        for (const Case& c : cases) {
            // Each key still has exactly one row, so the save updated the existing rows and added
            // none.
            QCOMPARE(rows(QLatin1String(c.key)), 1);
            QCOMPARE(param(QLatin1String(c.key)), c.stored);
        }
        // SMTP_FROMNAME typed as blanks only is stored as an empty string, not as SQL NULL and not
        // as the text "NULL".
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETROS "
                                                "WHERE CHAVE = 'SMTP_FROMNAME' AND VALOR = ''")),
                 QStringLiteral("1"));
        // Shown the next time: an emptied text ("NULL") as an empty field.
        w = open();
        // A stored "NULL" is shown as an empty field, while any other stored value, including "",
        // is shown as it is.
        for (const Case& c : cases)
            QCOMPARE(edit(w, QLatin1String(c.key))->text(),
                     c.stored == QLatin1String("NULL") ? QString() : c.stored);
        // Saved again untouched, the values stay as they are; the field left
        // empty by the blanks is now an empty field, stored "NULL".
        save(w);
        // On the second save the empty SMTP_FROMNAME field is stored as "NULL", so only ""
        // changes; every other value stays as stored.
        for (const Case& c : cases)
            QCOMPARE(param(QLatin1String(c.key)), c.stored.isEmpty() ? QStringLiteral("NULL") : c.stored);
    }

    // The first save creates one row per key (DESCRICAO = CHAVE); later saves
    // update them; a description written by other means is kept.
    void oneRowPerKeyOverTwoSaves() {
        testing::exec(QStringLiteral("DELETE FROM TAB_PARAMETROS"));
        // DIR_ARQUIVOS is not among the screen's keys. Its row tests that the save neither
        // overwrites it nor removes it.
        testing::exec(QStringLiteral(
            "INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) "
            "VALUES (GEN_ID(GEN_TAB_PARAMETROS_ID, 1), 'DIR_ARQUIVOS', 'Exportação', 'C:\\X')"));
        save(open());
        // 44 keys of the screen plus the DIR_ARQUIVOS row give 45 rows.
        QCOMPARE(allRows(), 45);
        // The IDs are kept as a comma-separated list in ID order. The same list after the second
        // save proves that save updated rows in place and inserted none.
        const QString ids = testing::scalar(
            QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM TAB_PARAMETROS ORDER BY ID)"));
        for (const QString& key : ParametersScreen::saveOrder()) {
            QCOMPARE(rows(key), 1);
            // Rows created by the save take the key itself as their description.
            QCOMPARE(testing::scalar(QStringLiteral("SELECT DESCRICAO FROM TAB_PARAMETROS WHERE CHAVE = ?"),
                                     {key}),
                     key);
        }
        ParametersScreen* w = open();
        type(w, QStringLiteral("SMTP_SERVER"), QStringLiteral("mail.x"));
        save(w);
        QCOMPARE(allRows(), 45);
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM TAB_PARAMETROS ORDER BY ID)")),
                 ids);
        QCOMPARE(param(QStringLiteral("SMTP_SERVER")), QStringLiteral("mail.x"));
        // The screen neither shows nor writes the export folder.
        QCOMPARE(param(QStringLiteral("DIR_ARQUIVOS")), QStringLiteral("C:\\X"));
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT DESCRICAO FROM TAB_PARAMETROS WHERE CHAVE = 'DIR_ARQUIVOS'")),
                 QStringLiteral("Exportação"));
    }

    // Generator values already used as an ID (rows written by other means) are skipped.
    void usedGeneratorValuesAreSkipped() {
        testing::exec(QStringLiteral("DELETE FROM TAB_PARAMETROS"));
        // Reads the generator's current value g without moving it, since the increment passed to
        // GEN_ID is 0.
        const qlonglong g =
            testing::scalar(QStringLiteral("SELECT GEN_ID(GEN_TAB_PARAMETROS_ID, 0) FROM RDB$DATABASE"))
                .toLongLong();
        // Rows at g+1 and g+2 are written by hand, so the next two values the generator gives are
        // already used as IDs.
        testing::exec(
            QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)"),
            {g + 1, QStringLiteral("OUTRA_1"), QStringLiteral("OUTRA_1"), QStringLiteral("x")});
        testing::exec(
            QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)"),
            {g + 2, QStringLiteral("OUTRA_2"), QStringLiteral("OUTRA_2"), QStringLiteral("x")});
        platform::dialogs::Recorder rec;
        save(open());
        QVERIFY(rec.modals.isEmpty());
        // 44 keys plus the two hand-written rows give 46 rows, and no modal was shown, so the
        // clashing IDs did not make any insert fail.
        QCOMPARE(allRows(), 46);
        // The draw goes g+1 (used), g+2 (used), then g+3, which is free. The check expects
        // GER_EMPRESA_FANTASIA, the first key written, to get g+3.
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT ID FROM TAB_PARAMETROS WHERE CHAVE = 'GER_EMPRESA_FANTASIA'"))
                     .toLongLong(),
                 g + 3);
        QCOMPARE(testing::scalar(QStringLiteral("SELECT CHAVE FROM TAB_PARAMETROS WHERE ID = ?"), {g + 1}),
                 QStringLiteral("OUTRA_1"));
    }

    // A key that fails is rolled back, logged and reported; the other keys are
    // saved and the screen closes. The log and the report carry the statement
    // with its markers, never a value.
    void failingKeyIsReportedAndOthersSaved() {
        testing::exec(QStringLiteral("DELETE FROM TAB_PARAMETROS"));
        setParam(QStringLiteral("ASSUNTO_EMAIL_BOLETO"), QStringLiteral("Boleto"));
        // The exception and trigger make only the SMTP_PASSWORD write fail. The 1001-character
        // subject makes the ASSUNTO_EMAIL_BOLETO update fail as well, so the save meets two
        // failing keys.
        testing::exec(QStringLiteral("CREATE EXCEPTION E_TESTE_PARAMETRO 'gravacao recusada'"));
        testing::exec(QStringLiteral(
            "CREATE TRIGGER TAB_PARAMETROS_RECUSA FOR TAB_PARAMETROS BEFORE INSERT OR UPDATE AS "
            "BEGIN IF (NEW.CHAVE = 'SMTP_PASSWORD') THEN EXCEPTION E_TESTE_PARAMETRO; END"));
        // The events table is emptied so that only rows written by this save are counted.
        testing::exec(QStringLiteral("DELETE FROM EVENTOS_LOG"));
        ParametersScreen* w = open();
        type(w, QStringLiteral("SMTP_PASSWORD"), QStringLiteral("segredo42"));
        type(w, QStringLiteral("SMTP_SERVER"), QStringLiteral("smtp.novo"));
        type(w, QStringLiteral("DIR_LOGS"), QStringLiteral("/var/log/x"));
        showTabOf(w, QStringLiteral("ASSUNTO_EMAIL_BOLETO"));
        // Longer than the column holds.
        edit(w, QStringLiteral("ASSUNTO_EMAIL_BOLETO"))->setText(QString(1001, QLatin1Char('a')));
        folder().clearTrace();
        platform::dialogs::Recorder rec;
        save(w);
        // Each failing key shows the error form once and gives one message; the first message is
        // the general error text.
        QCOMPARE(rec.modals, QStringList({QStringLiteral("frmLogErro"), QStringLiteral("frmLogErro")}));
        QCOMPARE(rec.messages().size(), 2);
        QCOMPARE(
            rec.messages()[0].text,
            QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.\nContate com suporte."));
        // The keys before, between and after the failures are stored.
        QCOMPARE(param(QStringLiteral("SMTP_SERVER")), QStringLiteral("smtp.novo"));
        QCOMPARE(param(QStringLiteral("SMTP_FROMNAME")), QStringLiteral("NULL"));
        QCOMPARE(param(QStringLiteral("DIR_LOGS")), QStringLiteral("/var/log/x"));
        QCOMPARE(param(QStringLiteral("GER_EMPRESA_FANTASIA")), QStringLiteral("N"));
        // SMTP_PASSWORD had no row and its insert was refused, so it still has none. The subject's
        // update was refused, so it keeps "Boleto".
        QCOMPARE(rows(QStringLiteral("SMTP_PASSWORD")), 0);
        QCOMPARE(param(QStringLiteral("ASSUNTO_EMAIL_BOLETO")), QStringLiteral("Boleto"));
        // 44 keys less the refused SMTP_PASSWORD row leave 43 rows.
        QCOMPARE(allRows(), 43);
        // One event row per failing key, in the order of the keys.
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG")), QStringLiteral("2"));
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG WHERE TELA = ? AND OPERACAO = ?"),
                     {QStringLiteral("Parâmetros"), QStringLiteral("ERRO AO SALVAR")}),
                 QStringLiteral("2"));
        // Events are ordered by SEQUENCIA. The first is the refused INSERT of the password and the
        // second the refused UPDATE of the subject, which matches their order in the save.
        const QString first = testing::scalar(
            QStringLiteral("SELECT CONTEUDO FROM EVENTOS_LOG ORDER BY SEQUENCIA ROWS 1 TO 1"));
        const QString second = testing::scalar(
            QStringLiteral("SELECT CONTEUDO FROM EVENTOS_LOG ORDER BY SEQUENCIA ROWS 2 TO 2"));
        QVERIFY2(first.contains(QStringLiteral("gravacao recusada")), qPrintable(first));
        // Each event ends with the statement text and its ? markers, so the values bound to it
        // never reach the log.
        QVERIFY2(first.endsWith(QStringLiteral(
                     " -  INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)")),
                 qPrintable(first));
        QVERIFY2(second.endsWith(QStringLiteral(" -  UPDATE TAB_PARAMETROS SET VALOR = ? WHERE CHAVE = ?")),
                 qPrintable(second));
        // Neither the events nor the trace file may contain the typed password.
        const QString events = first + second;
        QVERIFY(!events.contains(QStringLiteral("segredo42")));
        QVERIFY(!folder().traceBytes().contains("segredo42"));
        // The trigger and exception are dropped so the tests that follow can write SMTP_PASSWORD
        // again.
        testing::exec(QStringLiteral("DROP TRIGGER TAB_PARAMETROS_RECUSA"));
        testing::exec(QStringLiteral("DROP EXCEPTION E_TESTE_PARAMETRO"));
    }

    // The SMTP password is stored protected, shown usable, read back usable,
    // never traced; a plain value of earlier installations is protected by the
    // next save; without the key file it is not stored at all.
    void smtpPasswordIsProtectedAtRest() {
        // A plain password, as earlier installations stored it, is loaded and shown as it is.
        setParam(QStringLiteral("SMTP_PASSWORD"), QStringLiteral("legado123"));
        folder().clearTrace();
        ParametersScreen* w = open();
        QCOMPARE(edit(w, QStringLiteral("SMTP_PASSWORD"))->text(), QStringLiteral("legado123"));
        // Saving it unchanged stores a protected form that no longer contains the plain text.
        save(w);
        QString stored = param(QStringLiteral("SMTP_PASSWORD"));
        QVERIFY(platform::secrets::isProtected(stored));
        QVERIFY(!stored.contains(QStringLiteral("legado123")));
        // ReadParameter gives back the usable password, and it is found here by its lower-case
        // key.
        QCOMPARE(core::ReadParameter(QStringLiteral("smtp_password")), QStringLiteral("legado123"));

        w = open();
        QCOMPARE(edit(w, QStringLiteral("SMTP_PASSWORD"))->text(), QStringLiteral("legado123"));
        // The new password is trimmed and loses its apostrophe like other SMTP values, so it reads
        // back as "n0vasenha".
        type(w, QStringLiteral("SMTP_PASSWORD"), QStringLiteral("  n0va'senha  "));
        save(w);
        stored = param(QStringLiteral("SMTP_PASSWORD"));
        QVERIFY(platform::secrets::isProtected(stored));
        QCOMPARE(core::ReadParameter(QStringLiteral("SMTP_PASSWORD")), QStringLiteral("n0vasenha"));
        // The trace may hold neither the old password nor any part of the new one.
        const QByteArray trace = folder().traceBytes();
        QVERIFY(!trace.contains("legado123"));
        QVERIFY(!trace.contains("n0va"));

        // Without the key file the password is not stored (nor in clear); the
        // failure is reported and the other keys are saved.
        const QString key = folder().keyPath();
        // Renaming the key file leaves the password unable to be protected for this save. The file
        // is renamed back right after the save, before any check can stop the test.
        QVERIFY(QFile::rename(key, key + QStringLiteral(".fora")));
        testing::exec(QStringLiteral("DELETE FROM EVENTOS_LOG"));
        w = open();
        type(w, QStringLiteral("SMTP_PASSWORD"), QStringLiteral("semchave"));
        type(w, QStringLiteral("SMTP_PORT"), QStringLiteral("2525"));
        platform::dialogs::Recorder rec;
        save(w);
        QVERIFY(QFile::rename(key + QStringLiteral(".fora"), key));
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
        // The password row still holds the protected value from before, while the port was saved;
        // one error form and one event report the failure.
        QCOMPARE(param(QStringLiteral("SMTP_PASSWORD")), stored);
        QCOMPARE(param(QStringLiteral("SMTP_PORT")), QStringLiteral("2525"));
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG WHERE OPERACAO = 'ERRO AO SALVAR'")),
                 QStringLiteral("1"));
        QVERIFY(!folder().traceBytes().contains("semchave"));
        // The password read back is still the one saved before the key file was moved.
        QCOMPARE(core::ReadParameter(QStringLiteral("SMTP_PASSWORD")), QStringLiteral("n0vasenha"));
    }

    // A colour picked then "Cancelar": the table is unchanged, yet the record
    // screens activated afterwards use the colour. Saved, it is stored by name;
    // "Padrão" brings back the button face, stored "CLBTNFACE".
    void pickedColourTakesEffectAtOnce() {
        // A null value removes the key, so the colour dialog opens on the button face.
        setParam(QStringLiteral("GER_FUNDO_TELA"), QString());
        const QColor picked(0x12, 0x34, 0x56);
        ParametersScreen* w = open();
        showTabOf(w, QStringLiteral("GER_FUNDO_TELA"));
        QLineEdit* field = edit(w, QStringLiteral("GER_FUNDO_TELA"));
        {
            platform::dialogs::Recorder rec;
            rec.answerColor(picked);
            QTest::mouseDClick(field, Qt::LeftButton);
            QCOMPARE(rec.requests.size(), 1);
            QCOMPARE(rec.requests[0].kind, platform::dialogs::Kind::Color);
            QCOMPARE(rec.requests[0].color, platform::text::buttonFace());
        }
        QCOMPARE(field->palette().color(QPalette::Base), picked);
        QCOMPARE(field->text(), QStringLiteral("CLBTNFACE"));
        // The picked colour applies to the session at once. Its name lists the bytes 0x56, 0x34
        // and 0x12, the reverse of the picked red, green and blue, after "$00".
        QCOMPARE(s.session().values->tela_color, QStringLiteral("$00563412"));
        // Cancelar closes without writing: the key still has no row, yet the session colour stays
        // at the picked one.
        click(w, framework::RecordScreen::Button::Cancelar);
        QTRY_VERIFY(closed());
        QCOMPARE(rows(QStringLiteral("GER_FUNDO_TELA")), 0);

        // The next record screen is painted in the picked colour.
        QVERIFY(
            s.screens().provide(QStringLiteral("TfrmCadStatus"), [](framework::Session& session, QWidget*) {
                return new framework::RecordScreen(session, QStringLiteral("frmCadStatus"),
                                                   QStringLiteral("TESTE"));
            }));
        QWidget* other = s.session().openChildScreen(QStringLiteral("TfrmCadStatus"));
        QVERIFY(other);
        QTRY_COMPARE(other->palette().color(QPalette::Window), picked);
        other->parentWidget()->close();
        QTRY_VERIFY(!s.mainWindow().childScreen(QStringLiteral("TfrmCadStatus")));
        QVERIFY(s.screens().provide(QStringLiteral("TfrmCadStatus"), {}));

        // Picked again and saved; a cancelled dialog changes nothing.
        w = open();
        showTabOf(w, QStringLiteral("GER_FUNDO_TELA"));
        field = edit(w, QStringLiteral("GER_FUNDO_TELA"));
        {
            platform::dialogs::Recorder rec;
            rec.answerColor(QColor(Qt::red));
            QTest::mouseDClick(field, Qt::LeftButton);
            // The second double click meets a cancelled dialog, so the red chosen by the first one
            // stays in the field and in the session.
            rec.cancelNext();
            QTest::mouseDClick(field, Qt::LeftButton);
            QCOMPARE(rec.requests.size(), 2);
        }
        QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::red));
        QCOMPARE(s.session().values->tela_color, QStringLiteral("clRed"));
        save(w);
        QCOMPARE(param(QStringLiteral("GER_FUNDO_TELA")), QStringLiteral("clRed"));

        w = open();
        field = edit(w, QStringLiteral("GER_FUNDO_TELA"));
        QCOMPARE(field->text(), QStringLiteral("clRed"));
        QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::red));
        showTabOf(w, QStringLiteral("GER_FUNDO_TELA"));
        // "Padrão" sets the field and the session back to the button face, and saving then stores
        // "CLBTNFACE".
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnPadrao")), Qt::LeftButton);
        QCOMPARE(field->palette().color(QPalette::Base), platform::text::buttonFace());
        QCOMPARE(s.session().values->tela_color, QStringLiteral("clBtnFace"));
        save(w);
        QCOMPARE(param(QStringLiteral("GER_FUNDO_TELA")), QStringLiteral("CLBTNFACE"));
        // Letter case does not matter to the reader.
        setParam(QStringLiteral("GER_FUNDO_TELA"), QStringLiteral("CLSKYBLUE"));
        w = open();
        QCOMPARE(w->colorName(), QStringLiteral("clSkyBlue"));
        save(w);
        QCOMPARE(param(QStringLiteral("GER_FUNDO_TELA")), QStringLiteral("clSkyBlue"));
    }

    // The browse buttons go through the dialog layer and fill their fields.
    void browseButtonsFillTheFields() {
        ParametersScreen* w = open();
        platform::dialogs::Recorder rec;
        // Answers are queued in order, one for each chooser that opens. The third chooser, for
        // DIR_LOGS, has no answer queued and behaves as cancelled.
        rec.answerPath(QStringLiteral("/srv/arquivos"));
        showTabOf(w, QStringLiteral("GER_CAMINHO_ARQUIVO"));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ger_caminho_arquivo_procurar")),
                          Qt::LeftButton);
        rec.answerPath(QStringLiteral("/srv/img/logo.png"));
        // The old logo path is set in double quotes. The chooser opens in "/srv/img", so the
        // quotes are dropped before the folder is taken from the path.
        edit(w, QStringLiteral("LOGO_PAPELPAREDE"))->setText(QStringLiteral("\"/srv/img/velho.png\""));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("logo_papelparede_procurar")),
                          Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("dir_logs_procurar")), Qt::LeftButton);
        QCOMPARE(rec.requests.size(), 3);
        QCOMPARE(rec.requests[0].kind, platform::dialogs::Kind::Folder);
        QCOMPARE(rec.requests[1].kind, platform::dialogs::Kind::OpenFile);
        QCOMPARE(rec.requests[1].directory, QStringLiteral("/srv/img"));
        QCOMPARE(edit(w, QStringLiteral("GER_CAMINHO_ARQUIVO"))->text(), QStringLiteral("/srv/arquivos"));
        QCOMPARE(edit(w, QStringLiteral("LOGO_PAPELPAREDE"))->text(), QStringLiteral("/srv/img/logo.png"));
        // A cancelled chooser leaves the field.
        QCOMPARE(edit(w, QStringLiteral("DIR_LOGS"))->text(), param(QStringLiteral("DIR_LOGS")));
    }
};

// Runs the test class; VELTRA_TEST_MAIN is also used by the keyed-list tests, while the
// list-screen tests use QTEST_MAIN.
VELTRA_TEST_MAIN(TestParameters)
#include "tst_parameters.moc"
