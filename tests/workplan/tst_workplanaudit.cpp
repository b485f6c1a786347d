// The work plan's audit trail: the rows a save or a deletion mark writes
// inside the caller's change, and the audit screen that lists them, driven
// from the main window's menu by clicks and keys.

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/DbSetup.h"
#include "core/MainValues.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichText.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "workplan/AuditTrail.h"
#include "workplan/WorkPlanAuditScreen.h"

using namespace core;
using testing::exec;
using testing::scalar;
using testing::TestSession;
using workplan::kAuditDelete;
using workplan::kAuditInsert;
using workplan::kAuditUpdate;
using workplan::RecordWorkPlanChange;

namespace {

// RTF of a text, plain or bold.
QString rtf(const QString& text, bool bold = false) {
    // Starting from the editor's defaults makes plain and bold results differ only in font weight.
    // The update cases use this to show that formatting alone is not a change. rtf(QString())
    // gives the RTF of an empty document, whose plain text is empty.
    QTextDocument doc;
    platform::richtext::setEditorDefaults(&doc);
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    c.insertText(text, f);
    return platform::richtext::toStored(&doc);
}

// One field's old and new audit values as text. The cases compare a missing value with an empty
// QString.
struct AuditRow {
    QString before, after;
};
using AuditRows = QMap<QString, AuditRow>;

}  // namespace

// Registers the type so AuditRows can be a QTest data column. The alias is needed because a type
// containing a comma cannot be passed to the macro as it is.
Q_DECLARE_METATYPE(AuditRows)

class TestWorkPlanAudit : public QObject {
    Q_OBJECT

    TestSession s;
    // Created once in initTestCase and kept for the whole suite.
    std::unique_ptr<platform::dialogs::Recorder> anyBox;

    // The audit rows of an item: field -> (old, new), plus the kinds and users seen.
    QMap<QString, AuditRow> auditOf(int item, QStringList* kinds = nullptr, QStringList* users = nullptr,
                                    QStringList* companies = nullptr) {
        // Keyed by field, so if a field has two rows for the item only the last row read stays in
        // the map. kinds, users and companies get one entry per row, so those lists can be longer
        // than the map.
        QMap<QString, AuditRow> out;
        Lookup look;
        OpenQuery(
            Query1,
            QStringLiteral("SELECT CAMPO, VALOR_ANTERIOR, VALOR_NOVO, TIPO_ALTERACAO, USUARIO, ID_EMPRESA "
                           "FROM AUD_PLANO_TRABALHO WHERE ID_PLANO_TRABALHO = ?"),
            {item});
        // Every row is read until AtEnd. An item with no rows gives an empty map and leaves the
        // lists untouched.
        for (; !AtEnd(Query1); NextRow(Query1)) {
            out.insert(FieldText(Query1, QStringLiteral("CAMPO")),
                       {FieldText(Query1, QStringLiteral("VALOR_ANTERIOR")),
                        FieldText(Query1, QStringLiteral("VALOR_NOVO"))});
            if (kinds) kinds->append(FieldText(Query1, QStringLiteral("TIPO_ALTERACAO")));
            if (users) users->append(FieldText(Query1, QStringLiteral("USUARIO")));
            if (companies) companies->append(FieldText(Query1, QStringLiteral("ID_EMPRESA")));
        }
        return out;
    }

    // An item written and audited as the entry screen does: one change.
    void save(int item, const QString& kind, const QVariantMap& before, const QVariantMap& after) {
        // The row and its trail share one WorkTransaction and a single commit. UPDATE OR INSERT
        // ... MATCHING (ID) lets the same item be saved again, as 901 is in
        // screenListsByCodeAndByDate. Only the id, company 1 and a title are written; the title is
        // after's TITULO, or before's when after has none.
        WorkTransaction tx;
        ExecStatement(QStringLiteral("UPDATE OR INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO) "
                                     "VALUES (?, 1, ?) MATCHING (ID)"),
                      {item, after.value(QStringLiteral("TITULO"), before.value(QStringLiteral("TITULO")))});
        // The item id is passed as text, and before and after go through as given.
        RecordWorkPlanChange(QString::number(item), kind, before, after);
        tx.commit();
    }

    workplan::WorkPlanAuditScreen* openScreen() {
        return testing::openScreen<workplan::WorkPlanAuditScreen>(s,
                                                                  QStringLiteral("TfrmAudCadPlanoTrabalho"));
    }

private slots:
    // Catalogue rows 71 to 76 give the ids used by the cases a description. The cases expect the
    // trail to write each one as "id - description", so 71 becomes "71 - FIERGS".
    void initTestCase() {
        s.open(QStringLiteral("audit"));
        QVERIFY(s.loggedIn());
        anyBox = std::make_unique<platform::dialogs::Recorder>();
        exec(QStringLiteral(
            "INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (71, 'FIERGS', 'S', 1)"));
        exec(QStringLiteral(
            "INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, ID_TIPO_TRABALHO) "
            "VALUES (72, 'JURÍDICO', 'S', 1, 71)"));
        exec(QStringLiteral(
            "INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (73, 'ABERTO', 'S', 1)"));
        exec(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (74, "
                           "'CONCLUÍDO', 'S', 1)"));
        exec(QStringLiteral(
            "INSERT INTO RESPONSAVEL (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (75, 'MARIA', 'S', 1)"));
        exec(QStringLiteral(
            "INSERT INTO RESPONSAVEL (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (76, 'JOÃO', 'S', 1)"));
    }
    void cleanupTestCase() {
        // The recorder is dropped before the session closes.
        anyBox.reset();
        s.close();
    }

    // A new database, made for this case alone, stands at version 3 and has
    // the trail's table, empty, with its generator.
    void newDatabaseHasTheTrail() {
        // Opened with its own connection and transaction rather than the session's, so the checks
        // read only the new database.
        testing::TestDatabase fresh(QStringLiteral("trilha"));
        platform::db::Connection c;
        c.setDatabaseName(fresh.name());
        c.setUser(fresh.user());
        c.setPassword(fresh.password());
        c.open();
        {
            platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("novo"));
            platform::db::ReadGuard look(t);
            platform::db::Query q(t);
            q.setSql(QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1"));
            q.open();
            // The version row is compared with schemaVersion() rather than a fixed number.
            QCOMPARE(q.value(0).toString(), QString::number(core::schemaVersion()));
            // Each query is closed before setSql reuses it.
            q.close();
            q.setSql(QStringLiteral("SELECT COUNT(*) FROM AUD_PLANO_TRABALHO"));
            q.open();
            QCOMPARE(q.value(0).toInt(), 0);
            q.close();
            // Looks the generator up by name in Firebird's RDB$GENERATORS table; exactly one row
            // means it exists.
            q.setSql(
                QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                               "'S_AUD_PLANO_TRABALHO'"));
            q.open();
            QCOMPARE(q.value(0).toInt(), 1);
        }
        // The inner block ends first, so the query, guard and transaction are gone before the
        // connection closes.
        c.close();
    }

    // Insert: every non-empty field, catalogue ids with descriptions, user and company of the session.
    void insertWritesEveryFilledField() {
        // Null variants, an empty QString and the RTF of an empty text are all expected to count
        // as empty and get no row. So are ID, ID_EMPRESA and USUARIO. id_tipo, given in lower case
        // with its id as text, is still expected to come out as ID_TIPO with its description.
        const QVariantMap after{
            {QStringLiteral("ID"), 501},
            {QStringLiteral("ID_EMPRESA"), 1},
            {QStringLiteral("id_tipo"), QStringLiteral("71")},
            {QStringLiteral("ID_SUBITEM"), 72},
            {QStringLiteral("ID_SUBITEM2"), QVariant()},
            {QStringLiteral("TITULO"), QStringLiteral("REUNIÃO COM A DIRETORIA")},
            {QStringLiteral("ID_STATUS"), 73},
            {QStringLiteral("ID_RESPONSAVEL1"), 75},
            {QStringLiteral("ID_RESPONSAVEL2"), QString()},
            {QStringLiteral("DATA_INICIO"), QDate(2026, 3, 5)},
            {QStringLiteral("PRAZO_CONCLUSAO"), QVariant()},
            {QStringLiteral("PROVIDENCIA2"), rtf(QStringLiteral("Ligar para a federação"))},
            {QStringLiteral("OBSERVACAO"), rtf(QString())},
            {QStringLiteral("USUARIO"), TestSession::login()}};
        save(501, kAuditInsert, {}, after);
        QStringList kinds, users, companies;
        const QMap<QString, AuditRow> rows = auditOf(501, &kinds, &users, &companies);
        // QMap keys come out sorted, so the expected list is in alphabetical order rather than the
        // order of the map above.
        QCOMPARE(rows.keys(), (QStringList{QStringLiteral("DATA_INICIO"), QStringLiteral("ID_RESPONSAVEL1"),
                                           QStringLiteral("ID_STATUS"), QStringLiteral("ID_SUBITEM"),
                                           QStringLiteral("ID_TIPO"), QStringLiteral("PROVIDENCIA2"),
                                           QStringLiteral("TITULO")}));
        QCOMPARE(rows[QStringLiteral("ID_TIPO")].after, QStringLiteral("71 - FIERGS"));
        QCOMPARE(rows[QStringLiteral("ID_SUBITEM")].after, QStringLiteral("72 - JURÍDICO"));
        QCOMPARE(rows[QStringLiteral("ID_STATUS")].after, QStringLiteral("73 - ABERTO"));
        QCOMPARE(rows[QStringLiteral("ID_RESPONSAVEL1")].after, QStringLiteral("75 - MARIA"));
        // Dates are expected in dd/MM/yyyy form: 5 March 2026 becomes 05/03/2026.
        QCOMPARE(rows[QStringLiteral("DATA_INICIO")].after, QStringLiteral("05/03/2026"));
        // The RTF is expected back as its plain text.
        QCOMPARE(rows[QStringLiteral("PROVIDENCIA2")].after, QStringLiteral("Ligar para a federação"));
        QCOMPARE(rows[QStringLiteral("TITULO")].before, QString());
        // One kind, one user and one company per row, so each list has rows.size() entries, seven
        // here.
        QCOMPARE(kinds, QStringList(rows.size(), kAuditInsert));
        QCOMPARE(users, QStringList(rows.size(), TestSession::login()));
        QCOMPARE(companies, QStringList(rows.size(), TestSession::companyCode()));
        // One change: one number and one time for all its rows.
        QCOMPARE(scalar(QStringLiteral(
                     "SELECT COUNT(DISTINCT ID_ALTERACAO) || '/' || COUNT(DISTINCT DATA_ALTERACAO) "
                     "FROM AUD_PLANO_TRABALHO WHERE ID_PLANO_TRABALHO = 501")),
                 QStringLiteral("1/1"));
    }

    // Update: changed fields only; formatted texts compared as plain text.
    void updateWritesChangedFieldsOnly_data() {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<AuditRows>("expected");
        // base stands for the stored item, and each row builds m from it, changing only what that
        // row tests.
        const QVariantMap base{
            {QStringLiteral("TITULO"), QStringLiteral("ASSUNTO")},
            {QStringLiteral("ID_STATUS"), 73},
            {QStringLiteral("ID_RESPONSAVEL2"), QVariant()},
            {QStringLiteral("PRAZO_CONCLUSAO"), QDate(2026, 4, 1)},
            {QStringLiteral("PROVIDENCIA2"), rtf(QStringLiteral("Texto das providências"))},
            {QStringLiteral("OBSERVACAO"), QVariant()},
            {QStringLiteral("DATA_ALTERACAO"), QDateTime(QDate(2026, 1, 1), QTime(8, 0))},
            {QStringLiteral("USUARIO"), QStringLiteral("OUTRO")}};
        // The first row changes only DATA_ALTERACAO and USUARIO, gives the status id as text and
        // gives the deadline as typed text. No rows are expected, so those two fields are not
        // audited, and the same value in another form is not a change.
        QVariantMap m = base;
        m[QStringLiteral("DATA_ALTERACAO")] = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
        m[QStringLiteral("USUARIO")] = TestSession::login();
        m[QStringLiteral("ID_STATUS")] = QStringLiteral("73");                // the same id as text
        m[QStringLiteral("PRAZO_CONCLUSAO")] = QStringLiteral("01/04/2026");  // the same date as typed
        QTest::newRow("nothing changed") << base << m << AuditRows{};
        // m is reset to base before each row, so changes from one row do not carry into the next.
        m = base;
        // The same words in bold have the same plain text, so no row is expected.
        m[QStringLiteral("PROVIDENCIA2")] = rtf(QStringLiteral("Texto das providências"), true);
        QTest::newRow("formatting only") << base << m << AuditRows{};
        m = base;
        m[QStringLiteral("PROVIDENCIA2")] = rtf(QStringLiteral("Texto novo"));
        m[QStringLiteral("OBSERVACAO")] = rtf(QStringLiteral("Concluído"));
        // OBSERVACAO goes from NULL to text, so its old value is expected to be empty.
        QTest::newRow("texts")
            << base << m
            << AuditRows{{QStringLiteral("PROVIDENCIA2"),
                          {QStringLiteral("Texto das providências"), QStringLiteral("Texto novo")}},
                         {QStringLiteral("OBSERVACAO"), {QString(), QStringLiteral("Concluído")}}};
        m = base;
        // Clearing PRAZO_CONCLUSAO is expected to give the old date and an empty new value, and
        // the status and responsible changes to show "id - description".
        m[QStringLiteral("ID_STATUS")] = 74;
        m[QStringLiteral("ID_RESPONSAVEL2")] = 76;
        m[QStringLiteral("PRAZO_CONCLUSAO")] = QVariant();
        m[QStringLiteral("TITULO")] = QStringLiteral("ASSUNTO NOVO");
        QTest::newRow("fields")
            << base << m
            << AuditRows{
                   {QStringLiteral("ID_STATUS"),
                    {QStringLiteral("73 - ABERTO"), QStringLiteral("74 - CONCLUÍDO")}},
                   {QStringLiteral("ID_RESPONSAVEL2"), {QString(), QStringLiteral("76 - JOÃO")}},
                   {QStringLiteral("PRAZO_CONCLUSAO"), {QStringLiteral("01/04/2026"), QString()}},
                   {QStringLiteral("TITULO"), {QStringLiteral("ASSUNTO"), QStringLiteral("ASSUNTO NOVO")}}};
    }
    void updateWritesChangedFieldsOnly() {
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, after);
        QFETCH(AuditRows, expected);
        // The static counter gives each data row an item of its own, 601 for the first, so no row
        // reads another's trail.
        static int item = 600;
        ++item;
        save(item, kAuditUpdate, before, after);
        QStringList kinds;
        const QMap<QString, AuditRow> rows = auditOf(item, &kinds);
        // Comparing the key lists first catches extra fields, which the loop over expected alone
        // would not see.
        QCOMPARE(rows.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(rows[it.key()].before, it.value().before);
            QCOMPARE(rows[it.key()].after, it.value().after);
        }
        // Every row of an update carries the update kind, one per expected field.
        QCOMPARE(kinds, QStringList(expected.size(), kAuditUpdate));
    }

    // A deletion mark writes the mark alone.
    void deletionMarkWritesTheMark() {
        // TITULO is only in before, and only DELETADO is expected back, so fields missing from
        // after get no row.
        save(701, kAuditDelete,
             {{QStringLiteral("TITULO"), QStringLiteral("X")},
              {QStringLiteral("DELETADO"), QStringLiteral("N")}},
             {{QStringLiteral("DELETADO"), QStringLiteral("S")}});
        QStringList kinds;
        const QMap<QString, AuditRow> rows = auditOf(701, &kinds);
        QCOMPARE(rows.keys(), QStringList{QStringLiteral("DELETADO")});
        QCOMPARE(rows[QStringLiteral("DELETADO")].before, QStringLiteral("N"));
        QCOMPARE(rows[QStringLiteral("DELETADO")].after, QStringLiteral("S"));
        QCOMPARE(kinds, QStringList{kAuditDelete});
    }

    // The trail belongs to the caller's change: a rollback leaves no rows.
    void rollbackLeavesNoRows() {
        {
            // The transaction is left without a commit, and leaving the block is expected to roll
            // it back.
            WorkTransaction tx;
            ExecStatement(
                QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO) VALUES (801, 1, 'X')"));
            // The 1 shows that the trail row was written inside the change, so the zero counts
            // below come from the rollback and not from nothing being written.
            QCOMPARE(RecordWorkPlanChange(QStringLiteral("801"), kAuditInsert, {},
                                          {{QStringLiteral("TITULO"), QStringLiteral("X")}}),
                     1);
        }  // no commit
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM AUD_PLANO_TRABALHO WHERE ID_PLANO_TRABALHO = 801")),
            QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLANO_TRABALHO WHERE ID = 801")),
                 QStringLiteral("0"));
    }

    // The screen: by code (newest change first) and by date of change, with the field changes below.
    void screenListsByCodeAndByDate() {
        // The table is emptied first, so the by-date list holds only this case's changes and the
        // row inserted below.
        exec(QStringLiteral("DELETE FROM AUD_PLANO_TRABALHO"));
        save(901, kAuditInsert, {}, {{QStringLiteral("TITULO"), QStringLiteral("PRIMEIRO")}});
        save(902, kAuditInsert, {}, {{QStringLiteral("TITULO"), QStringLiteral("SEGUNDO")}});
        // Saving 901 again is an update of two fields, so 901 ends with two changes and 902 with
        // one.
        save(
            901, kAuditUpdate,
            {{QStringLiteral("TITULO"), QStringLiteral("PRIMEIRO")}, {QStringLiteral("ID_STATUS"), 73}},
            {{QStringLiteral("TITULO"), QStringLiteral("PRIMEIRO ITEM")}, {QStringLiteral("ID_STATUS"), 74}});
        // Another company's change stays out.
        exec(QStringLiteral(
            "INSERT INTO AUD_PLANO_TRABALHO (ID_ALTERACAO, CAMPO, ID_PLANO_TRABALHO, ID_EMPRESA, "
            "DATA_ALTERACAO, USUARIO, TIPO_ALTERACAO) VALUES (-1, 'TITULO', 901, 2, "
            "CURRENT_TIMESTAMP, 'X', 'ALTERAÇÃO')"));

        auto* w = openScreen();
        QVERIFY(w);
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("TITULO"));
        QVERIFY(w->byCodeButton()->isChecked());
        QCOMPARE(w->changeModel()->rowCount(), 0);
        QCOMPARE(w->changeModel()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Data Alteração"));
        for (const char* b : {"Salvar", "Cancelar", "Excluir"})
            QVERIFY(!w->findChild<QPushButton*>(QLatin1String(b))->isEnabled());

        // Typing 901 fills the title and lists both of its changes. Each row shows the item's
        // current title, not the title it had at that change.
        testing::typeCode(w->codeField(), QStringLiteral("901"));
        QCOMPARE(w->titleField()->text(), QStringLiteral("PRIMEIRO ITEM"));
        QCOMPARE(testing::columnTexts(w->changeModel(), 0),
                 (QStringList{QStringLiteral("901"), QStringLiteral("901")}));
        QCOMPARE(testing::columnTexts(w->changeModel(), 2),
                 (QStringList{QStringLiteral("PRIMEIRO ITEM"), QStringLiteral("PRIMEIRO ITEM")}));
        // The time depends on when the case ran, so only its dd/MM/yyyy hh:mm:ss form is checked.
        const QString when = w->changeModel()->text(0, 1);
        QVERIFY2(QDateTime::fromString(when, QStringLiteral("dd/MM/yyyy hh:mm:ss")).isValid(),
                 qPrintable(when));

        // The newest change (the update) first; clicking it shows its fields in screen order.
        testing::clickRow(w->changeList(), 0, 0);
        // Fields are shown by caption, not column name: TITULO as "Assunto / Atividade" and
        // ID_STATUS as the status caption.
        QCOMPARE(testing::columnTexts(w->fieldModel(), 0),
                 (QStringList{QStringLiteral("Assunto / Atividade"),
                              QStringLiteral("Status do Plano de Trabalho")}));
        QCOMPARE(testing::columnTexts(w->fieldModel(), 1),
                 (QStringList{QStringLiteral("PRIMEIRO"), QStringLiteral("73 - ABERTO")}));
        QCOMPARE(testing::columnTexts(w->fieldModel(), 2),
                 (QStringList{QStringLiteral("PRIMEIRO ITEM"), QStringLiteral("74 - CONCLUÍDO")}));
        // Column 3 holds each field row's user; column 4, checked on the insert below, holds the
        // kind.
        QCOMPARE(testing::columnTexts(w->fieldModel(), 3), QStringList(2, TestSession::login()));
        // Down to the insert with the keyboard.
        QTest::keyClick(w->changeList(), Qt::Key_Down);
        QCOMPARE(testing::columnTexts(w->fieldModel(), 0),
                 QStringList{QStringLiteral("Assunto / Atividade")});
        QCOMPARE(testing::columnTexts(w->fieldModel(), 4), QStringList{kAuditInsert});

        // By date of change: every change of the company, newest first; the code is cleared.
        testing::click(w->byDateButton());
        QVERIFY(!w->byCodeButton()->isChecked());
        QVERIFY(w->codeField()->text().isEmpty());
        QVERIFY(w->titleField()->text().isEmpty());
        // All three changes of company 1, newest first: 901's update, then 902's insert, then
        // 901's insert. The row of company 2 is not among them.
        QCOMPARE(testing::columnTexts(w->changeModel(), 0),
                 (QStringList{QStringLiteral("901"), QStringLiteral("902"), QStringLiteral("901")}));
        QCOMPARE(testing::columnTexts(w->changeModel(), 2),
                 (QStringList{QStringLiteral("PRIMEIRO ITEM"), QStringLiteral("SEGUNDO"),
                              QStringLiteral("PRIMEIRO ITEM")}));
        // No change is selected after the switch, so the field list is empty.
        QCOMPARE(w->fieldModel()->rowCount(), 0);

        // An unknown code lists nothing.
        testing::click(w->byCodeButton());
        // 999 has no item, so the title stays empty and nothing is listed.
        testing::typeCode(w->codeField(), QStringLiteral("999"));
        QVERIFY(w->titleField()->text().isEmpty());
        QCOMPARE(w->changeModel()->rowCount(), 0);
    }

    // "Voltar" minimises the screen instead of releasing it; the menu command brings it back.
    void voltarMinimises() {
        auto* w = openScreen();
        QVERIFY(w);
        // 902 has the single change written by screenListsByCodeAndByDate. QtTest runs the slots
        // in the order they are declared, so this case relies on that one having run first.
        testing::typeCode(w->codeField(), QStringLiteral("902"));
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(frame);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Voltar")), Qt::LeftButton);
        // Runs posted events and deferred deletions, so a screen released by Voltar would already
        // be gone before the lookup below.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.mainWindow().childScreen(QStringLiteral("TfrmAudCadPlanoTrabalho")), w);
        QVERIFY(frame->isMinimized());
        // Panel 1 is expected to show PRI0001 again once the screen is minimised.
        QCOMPARE(core::mainValues().panel(1), QStringLiteral("PRI0001"));
        // Opening again returns the same object, now restored, with the code and its one change
        // still shown.
        QCOMPARE(openScreen(), w);
        QVERIFY(!frame->isMinimized());
        QCOMPARE(w->codeField()->text(), QStringLiteral("902"));
        QCOMPARE(w->changeModel()->rowCount(), 1);
    }
};

// Creates the application the screens need and runs the slots in the order they are declared,
// which voltarMinimises depends on.
QTEST_MAIN(TestWorkPlanAudit)
#include "tst_workplanaudit.moc"
