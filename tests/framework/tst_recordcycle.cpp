// The record cycle, once for every catalogue described by data: each case
// opens the catalogue from the main window's menu and drives it by clicks
// and keys, then checks the rows, the trace log, the boxes and the mail.

#include <QAbstractItemView>
#include <QDialog>
#include <QTableView>
#include <QToolButton>

#include "activities/ActivityScreens.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "platform/secrets/Secrets.h"
#include "projects/ProjectScreens.h"
#include "support/MailServer.h"
#include "support/ScreenDriver.h"
#include "workplan/WorkPlanCatalogues.h"

using framework::CatalogueScreen;
using framework::CatalogueSpec;
using platform::dialogs::Icon;
using testing::TestSession;

namespace {

// Where a row of each catalogue is referred to, for a delete the database refuses.
QString referringRow(const QString& table) {
    // Each statement adds one row that refers to a catalogue row. Its first placeholder takes a
    // fresh id and its second the catalogue row's id. refusedDeleteKeepsTheRow uses it only for
    // catalogues whose delete sets a mark, where the update trigger made in initTestCase refuses
    // the mark while an ATIVIDADE row points at it through ID_RESPONSAVEL1.
    static const QHash<QString, QString> rows = {
        {QStringLiteral("TIPO_TRABALHO"),
         QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO) VALUES (?, 1, ?)")},
        {QStringLiteral("SUB_ITEM_TRABALHO"),
         QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_SUBITEM) VALUES (?, 1, ?)")},
        {QStringLiteral("STATUS_TRABALHO"),
         QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_STATUS) VALUES (?, 1, ?)")},
        {QStringLiteral("RESPONSAVEL"),
         QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_RESPONSAVEL1) VALUES (?, 1, ?)")},
        {QStringLiteral("STATUS_PROJETO"),
         QStringLiteral("INSERT INTO PROJETO (ID, ID_EMPRESA, ID_STATUS) VALUES (?, 1, ?)")},
        {QStringLiteral("ATIVIDADE_TOPICO"),
         QStringLiteral("INSERT INTO ATIVIDADE (ID, ID_EMPRESA, ID_TOPICO) VALUES (?, 1, ?)")},
        {QStringLiteral("ATIVIDADE_STATUS"),
         QStringLiteral("INSERT INTO ATIVIDADE (ID, ID_EMPRESA, ID_STATUS) VALUES (?, 1, ?)")},
        {QStringLiteral("ATIVIDADE_RESPONSAVEL"),
         QStringLiteral("INSERT INTO ATIVIDADE (ID, ID_EMPRESA, ID_RESPONSAVEL1) VALUES (?, 1, ?)")},
    };
    // QHash::value returns an empty QString for a table that has no entry here, so a catalogue
    // missing from the table gets no statement at all.
    return rows.value(table);
}

// initTestCase stores a TIPO_TRABALHO row with this id and hands it to AreaScreen::setHeldEntity
// as the text "900". addRow points every SUB_ITEM_TRABALHO row at it through ID_TIPO_TRABALHO, so
// those rows belong to the held entity.
constexpr int kEntity = 900;  // the entity the areas of the cases belong to

}  // namespace

// One TestSession is opened in initTestCase and closed in cleanupTestCase, and every case shares
// it. The database objects made at start, the counter for row codes and the list of catalogue
// specs persist across cases. init and cleanup reset only the catch-all Recorder, the open
// catalogue screens and any foreign keys a case dropped.
class TestRecordCycle : public QObject {
    Q_OBJECT

    TestSession s;
    // Boxes nobody expects in a case (e.g. the missing documents folder at show) are answered too.
    std::unique_ptr<platform::dialogs::Recorder> anyBox;
    // Filled once in initTestCase from the work plan, project and activity modules. Its order is
    // the order of the data rows that catalogues() produces.
    QList<CatalogueSpec> specs;
    // Shared by addRow and by the referring rows that some cases insert, so ids never repeat
    // within a run. newRowTakesTheNextFreeCode sets it to 7001 for one row and then puts back the
    // value it had before.
    int nextId = 5000;  // codes of the rows the cases write by other means

    // Linear search by key. An unknown key yields a default-constructed spec, and the case then
    // fails on its first use of the table name.
    CatalogueSpec specOf(const QString& key) const {
        for (const CatalogueSpec& c : specs)
            if (c.key == key) return c;
        return {};
    }

    // A row written by other means, for this company (the areas' under the held entity).
    int addRow(const CatalogueSpec& c, const QString& description, const QVariant& active,
               const QString& user = QStringLiteral("OUTRO"), int company = 1) {
        // Post-increment: the first call returns 5000 and leaves 5001 for the next.
        const int id = nextId++;
        // Area rows also need their parent entity. Every other catalogue takes the same five
        // columns, with the table name spliced in through arg.
        if (c.table == QLatin1String("SUB_ITEM_TRABALHO"))
            testing::exec(
                QStringLiteral("INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, USUARIO, "
                               "ID_TIPO_TRABALHO) VALUES (?, ?, ?, ?, ?, ?)"),
                {id, description, active, company, user, kEntity});
        else
            testing::exec(QStringLiteral("INSERT INTO %1 (ID, DESCRICAO, ATIVO, ID_EMPRESA, USUARIO) "
                                         "VALUES (?, ?, ?, ?, ?)")
                              .arg(c.table),
                          {id, description, active, company, user});
        // The caller uses this id to type the code into the screen and to read the stored row
        // back.
        return id;
    }
    // The value comes back as text. The cases read a row that no longer exists as an empty string;
    // deleteAsksFirst relies on this to see that a row was removed.
    QString column(const CatalogueSpec& c, const QString& col, int id) {
        return testing::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(col, c.table), {id});
    }
    // The UPDATE statements the screen traced on the table since the mark.
    QStringList updatesTraced(const CatalogueSpec& c, int mark) {
        // Only lines at index mark or later are kept. mark is the line count taken before the
        // action, so earlier statements are skipped.
        QStringList out;
        // Each call reads the whole trace log again, so a mark taken earlier still points at the
        // right place.
        const QStringList lines = s.installation().folder().traceLines();
        for (int i = mark; i < lines.size(); ++i) {
            const QString t = testing::traceText(lines[i]);
            // The space after the table name keeps one table's updates apart from those of a
            // longer name. "UPDATE ATIVIDADE " does not match "UPDATE ATIVIDADE_STATUS SET ...".
            if (t.startsWith(QStringLiteral("UPDATE %1 ").arg(c.table))) out << t;
        }
        return out;
    }
    // Returns null when the catalogue could not be opened from the menu; every caller checks this
    // with QVERIFY.
    CatalogueScreen* open(const QString& key) { return testing::openCatalogue(s, key); }

    // The error report's mail goes to the test's server.
    void supportMailTo(const testing::MailServer& mail) {
        // The key must exist before loadKey reads it. The password below is protected with that
        // key.
        s.installation().folder().createKey();
        // The result of loadKey is dereferenced without a check, so it relies on createKey having
        // just written the key file.
        const QByteArray secretKey = *platform::secrets::loadKey(s.installation().folder().keyPath());
        // This replaces the ini content with a [SUPORTE] section. It holds the mail server's local
        // port and the sender address and password that the MailServer in refusedDeleteKeepsTheRow
        // was built with. refusedDeleteKeepsTheRow writes an empty ini again at its end.
        s.installation().folder().writeIni(
            QStringLiteral("[SUPORTE]\nSMTP_HOST=127.0.0.1\nSMTP_PORT=%1\nEMAIL=erros@associacao.org.br\n"
                           "SENHA=%2\nDESTINATARIO=suporte@fornecedor.com.br\nAUTENTICACAO_SEM_TLS=S\n")
                .arg(mail.port())
                .arg(platform::secrets::protect(QStringLiteral("caixa-postal"), secretKey)));
    }

    // The foreign keys of the database that refer to the table's key, by name.
    QStringList foreignKeysTo(const QString& table) {
        // The query reads the Firebird system tables. It collects the constraints whose referenced
        // unique or primary key lies on the given table, and LIST joins their trimmed names with
        // commas.
        QStringList names;
        const QString list = testing::scalar(
            QStringLiteral("SELECT LIST(TRIM(R.RDB$CONSTRAINT_NAME), ',') FROM (SELECT R.RDB$CONSTRAINT_NAME "
                           "FROM RDB$REF_CONSTRAINTS R JOIN RDB$RELATION_CONSTRAINTS M ON "
                           "M.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ WHERE M.RDB$RELATION_NAME = ? ORDER "
                           "BY 1) R"),
            {table});
        // Splitting an empty string would give one empty name, so the guard keeps "no keys" as an
        // empty list; rowInUseIsKept checks exactly that with isEmpty.
        if (!list.isEmpty()) names = list.split(QLatin1Char(','));
        // Sorted, so the names read before the drop compare equal to those read after the restore,
        // whatever order the database returns.
        names.sort();
        return names;
    }
    // "CONSTRAINT name FOREIGN KEY (column) REFERENCES table (ID)" of a key.
    QString keyDefinition(const QString& name) {
        // The column is read from the index segments of the constraint's own index. Only one
        // segment name is returned, which suits single-column keys.
        const QString column = testing::scalar(
            QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS D JOIN "
                           "RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = D.RDB$INDEX_NAME WHERE "
                           "D.RDB$CONSTRAINT_NAME = ?"),
            {name});
        // The target is the table that owns the unique constraint the key references.
        const QString target = testing::scalar(
            QStringLiteral("SELECT TRIM(M.RDB$RELATION_NAME) FROM RDB$REF_CONSTRAINTS R JOIN "
                           "RDB$RELATION_CONSTRAINTS M ON M.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ WHERE "
                           "R.RDB$CONSTRAINT_NAME = ?"),
            {name});
        // With key FK_A on column ID_STATUS pointing at STATUS_TRABALHO, the result is "CONSTRAINT
        // FK_A FOREIGN KEY (ID_STATUS) REFERENCES STATUS_TRABALHO (ID)". The referenced column is
        // always written as ID.
        return QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (ID)").arg(name, column, target);
    }
    // Holds full "ALTER TABLE ... ADD CONSTRAINT ..." statements. They are recorded right after
    // each drop, so cleanup can put a key back even when the case stops early.
    QStringList restoreKeys;  // the keys a case dropped, put back by it or at cleanup
    void restoreForeignKeys() {
        // std::exchange empties the list before the statements run. A second call, such as cleanup
        // after the case's own restore, therefore finds nothing and does not add a key twice.
        for (const QString& sql : std::exchange(restoreKeys, {})) testing::exec(sql);
    }

    // Shared by the _data functions of the cases that need only the catalogue key. Each spec gives
    // one data row named by its key.
    void catalogues() {
        QTest::addColumn<QString>("key");
        for (const CatalogueSpec& c : specs) QTest::newRow(qPrintable(c.key)) << c.key;
    }

private slots:
    // Order matters. The session must be logged in and the main window active before any key
    // presses reach it. The specs must be known before the constraints, exceptions and triggers
    // are made on their tables.
    void initTestCase() {
        s.open(QStringLiteral("cycle"));
        QVERIFY(s.loggedIn());
        s.mainWindow().activateWindow();
        QApplication::setActiveWindow(&s.mainWindow());
        // Key presses sent by the cases go to the active window, so the case run waits here until
        // the main window really is active.
        QVERIFY(QTest::qWaitForWindowActive(&s.mainWindow()));
        specs = workplan::catalogueSpecs();
        specs << projects::statusCatalogue();
        specs << activities::catalogueSpecs();
        // Eight catalogues, matching the eight tables in referringRow's statements.
        QCOMPARE(specs.size(), 8);
        // This is the entity row that kEntity names. It is active and belongs to company 1, so
        // area rows and held-entity lookups find it.
        testing::exec(
            QStringLiteral(
                "INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)"),
            {kEntity, QStringLiteral("ENTIDADE DOS CASOS")});
        // Held as text. This is the entity the area rows written by addRow belong to.
        workplan::AreaScreen::setHeldEntity(s.session(), QString::number(kEntity));
        // A documents folder, so that no show warns of a missing one.
        testing::exec(QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, VALOR) VALUES (900, "
                                     "'GER_CAMINHO_ARQUIVO', ?)"),
                      {s.installation().folder().path()});
        // A description the database refuses, for failed saves.
        for (const CatalogueSpec& c : specs)
            testing::exec(
                QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT CK_%1_RECUSA CHECK (DESCRICAO IS DISTINCT FROM "
                               "'RECUSADA')")
                    .arg(c.table));
        // A delete the database refuses for a reason of its own.
        for (const CatalogueSpec& c : specs) {
            // A catalogue with deleteMarks deletes by updating DELETADO, so a BEFORE DELETE
            // trigger would never fire for it. It is refused by the update trigger below instead.
            if (c.deleteMarks) continue;
            // One exception per table, so each trigger raises its own named refusal.
            testing::exec(QStringLiteral("CREATE EXCEPTION E_%1_EXCLUSAO 'Exclusao recusada'").arg(c.table));
            // The trigger refuses only rows described as 'RECUSA EXCLUIR'. Rows with any other
            // description can still be deleted by deleteAsksFirst and the other cases.
            testing::exec(
                QStringLiteral("CREATE TRIGGER TG_%1_EXCLUSAO FOR %1 BEFORE DELETE AS BEGIN IF "
                               "(OLD.DESCRICAO = 'RECUSA EXCLUIR') THEN EXCEPTION E_%1_EXCLUSAO; END")
                    .arg(c.table));
        }
        // The responsibles are deleted by a mark: an activity that refers to one refuses it.
        testing::exec(QStringLiteral("CREATE EXCEPTION E_RESPONSAVEL_EM_USO 'Responsavel em uso'"));
        // The trigger fires only when DELETADO turns to 'S' while some ATIVIDADE row points at the
        // row through ID_RESPONSAVEL1. A marked delete of an unused row passes.
        testing::exec(QStringLiteral(
            "CREATE TRIGGER TG_RESPONSAVEL_EM_USO FOR ATIVIDADE_RESPONSAVEL BEFORE UPDATE AS BEGIN "
            "IF (NEW.DELETADO = 'S' AND EXISTS (SELECT 1 FROM ATIVIDADE A WHERE A.ID_RESPONSAVEL1 = NEW.ID)) "
            "THEN EXCEPTION E_RESPONSAVEL_EM_USO; END"));
    }
    // Closes the one session that all the cases shared.
    void cleanupTestCase() { s.close(); }
    // The catch-all Recorder answers any box that a case does not catch itself, such as one raised
    // while a screen opens.
    void init() {
        anyBox = std::make_unique<platform::dialogs::Recorder>();
        // Each case starts with the main window active, so its first key press goes there.
        QApplication::setActiveWindow(&s.mainWindow());
    }
    // Every catalogue is closed here, so the next case opens a fresh screen through the menu. This
    // runs before the dropped foreign keys are put back, in the same order rowInUseIsKept uses.
    void cleanup() {
        for (const CatalogueSpec& c : specs) QVERIFY(testing::closeCatalogue(s, c.key));
        restoreForeignKeys();
        anyBox.reset();
    }

    // Tab from an empty code enters a new record; F2 inserts it under the next
    // free code, skipping a generator value already used by a row written
    // otherwise (of another company), and the code is shown; then back to idle.
    void newRowTakesTheNextFreeCode_data() { catalogues(); }
    // The generator is set to 7000, so its next value is 7001. Row 7001 is already written for
    // company 2, so the screen must skip to 7002. The checks then read row 7002 and expect it
    // listed as active.
    void newRowTakesTheNextFreeCode() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        // SET GENERATOR sets the current value, and the next value drawn is one higher.
        testing::exec(QStringLiteral("SET GENERATOR %1 TO 7000").arg(c.generator));
        const int before = nextId;
        // nextId is set to 7001 only for this row, then restored, so the codes of other cases go
        // on from where they were.
        nextId = 7001;
        addRow(c, QStringLiteral("DE OUTRA EMPRESA"), QStringLiteral("S"), QStringLiteral("OUTRO"), 2);
        nextId = before;
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        QStringList shown;
        // The code field is cleared again once the save returns to idle. Collecting every text it
        // showed lets the case see that 7002 was displayed in between.
        connect(screen->codeField(), &QLineEdit::textChanged, screen, [&](const QString& t) { shown << t; });
        testing::typeCode(screen, QString());
        QVERIFY(screen->descriptionField()->hasFocus());
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::New);
        QVERIFY(screen->activeBox()->isChecked());
        QVERIFY(testing::barButton(screen, "Salvar")->isEnabled());
        QVERIFY(!testing::barButton(screen, "Excluir")->isEnabled());
        QTest::keyClicks(screen->descriptionField(), "nova linha");
        // The typed text is lowercase, and the field holds it in uppercase.
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("NOVA LINHA"));
        platform::dialogs::Recorder rec;
        testing::pressKey(Qt::Key_F2);
        // On failure, every box text that appeared is shown, joined with '|'.
        QVERIFY2(rec.messages().isEmpty(), qPrintable(rec.messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), 7002), QStringLiteral("NOVA LINHA"));
        QCOMPARE(column(c, QStringLiteral("ATIVO"), 7002), QStringLiteral("S"));
        QCOMPARE(column(c, QStringLiteral("ID_EMPRESA"), 7002), QStringLiteral("1"));
        // The writing user is the session's login, not the "OUTRO" that addRow uses for rows
        // written by other means.
        QCOMPARE(column(c, QStringLiteral("USUARIO"), 7002), TestSession::login());
        QVERIFY(shown.contains(QStringLiteral("7002")));
        // Back to idle, the list read again.
        QVERIFY(screen->codeField()->text().isEmpty());
        QVERIFY(screen->codeField()->isEnabled());
        QVERIFY(screen->codeField()->hasFocus());
        QVERIFY(!testing::barButton(screen, "Salvar")->isEnabled());
        QVERIFY(!testing::barButton(screen, "Cancelar")->isEnabled());
        // Every listed row is checked: the new code must be there and shown as active, "SIM".
        bool listed = false;
        for (const framework::CatalogueRow& r : screen->listModel()->rows())
            listed |= r.code == QLatin1String("7002") && r.active == QLatin1String("SIM");
        QVERIFY(listed);
    }

    // A row without a description is no row anyone can choose: a new row
    // with the description blank (or only blanks) is refused, and so is a
    // loaded row whose description was emptied; nothing is written.
    void blankDescriptionIsRefused_data() { catalogues(); }
    // Two new-row passes come first, one with an empty description and one with three blanks; the
    // loaded row that is emptied comes last. The row count taken before the passes must not
    // change.
    void blankDescriptionIsRefused() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        const int id = addRow(c, QStringLiteral("TEM DESCRICAO"), QStringLiteral("S"));
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table);
        const QString before = testing::scalar(count);
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        // The two descriptions tried in the new-row passes: empty text and three blanks.
        for (const QString& typed : {QString(), QStringLiteral("   ")}) {
            testing::typeCode(screen, QString());
            QCOMPARE(screen->state(), framework::RecordCycleScreen::State::New);
            QTest::keyClicks(screen->descriptionField(), typed);
            platform::dialogs::Recorder rec;
            testing::pressKey(Qt::Key_F2);
            QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Informe a Descrição!")});
            QCOMPARE(rec.messages().first().icon, Icon::Error);
            QCOMPARE(testing::scalar(count), before);
            QCOMPARE(screen->state(), framework::RecordCycleScreen::State::New);
            QVERIFY(screen->codeField()->text().isEmpty());
            // QTRY_VERIFY waits, because the focus may return to the description only after the
            // box has closed.
            QTRY_VERIFY(screen->descriptionField()->hasFocus());
            // Cancel takes the screen back to idle, so the next pass can enter a new record from
            // an empty code again.
            QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        }
        testing::typeCode(screen, QString::number(id));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        testing::typeDescription(screen, QString());
        platform::dialogs::Recorder rec;
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Informe a Descrição!")});
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("TEM DESCRICAO"));
        // USUARIO is still "OUTRO", so no UPDATE ran at all. An accepted save writes the user even
        // when nothing changed, as updateWritesWhatChanged shows.
        QCOMPARE(column(c, QStringLiteral("USUARIO"), id), QStringLiteral("OUTRO"));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
    }

    // A typed code loads its row; the flags read as the catalogues read them.
    void codeLoadsTheRow_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("listed");
        for (const CatalogueSpec& c : specs) {
            const QByteArray k = c.key.toLatin1();
            // Rows are named after the key and the stored value, such as "TfrmCadStatus 1" or
            // "TfrmCadStatus null".
            QTest::addRow("%s S", k.constData())
                << c.key << QVariant(QStringLiteral("S")) << true << QStringLiteral("SIM");
            QTest::addRow("%s 1", k.constData())
                << c.key << QVariant(QStringLiteral("1")) << true << QStringLiteral("SIM");
            QTest::addRow("%s N", k.constData())
                << c.key << QVariant(QStringLiteral("N")) << false << QStringLiteral("NÃO");
            // An invalid QVariant stands for a NULL ATIVO.
            QTest::addRow("%s null", k.constData()) << c.key << QVariant() << false << QStringLiteral("SIM");
        }
    }
    void codeLoadsTheRow() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(bool, ticked);
        QFETCH(QString, listed);
        const CatalogueSpec c = specOf(key);
        const int id = addRow(c, QStringLiteral("LINHA GRAVADA"), stored);
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        // inList stays empty when the row is not listed, and the comparison below then fails.
        QString inList;
        for (const framework::CatalogueRow& r : screen->listModel()->rows())
            if (r.code == QString::number(id)) inList = r.active;
        QCOMPARE(inList, listed);
        testing::typeCode(screen, QString::number(id));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("LINHA GRAVADA"));
        QCOMPARE(screen->activeBox()->isChecked(), ticked);
        // While a row is loaded, its code cannot be edited.
        QVERIFY(!screen->codeField()->isEnabled());
        QVERIFY(testing::barButton(screen, "Excluir")->isEnabled());
        QVERIFY(testing::barButton(screen, "Salvar")->isEnabled());
        QVERIFY(testing::barButton(screen, "Cancelar")->isEnabled());
        // Cancel: idle again.
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        // After Cancel, every field is empty and the code field is enabled and focused again.
        QVERIFY(screen->codeField()->isEnabled());
        QVERIFY(screen->codeField()->text().isEmpty());
        QVERIFY(screen->descriptionField()->text().isEmpty());
        QVERIFY(!testing::barButton(screen, "Excluir")->isEnabled());
        QVERIFY(screen->codeField()->hasFocus());
    }

    // A code without a row (of this company): the screen's message, the code emptied and focused.
    void unknownCodeIsRefused_data() { catalogues(); }
    // Two codes are tried. 99999 has no row, and the other belongs to company 2. Both must give
    // the spec's own not-found message.
    void unknownCodeIsRefused() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        const int foreign =
            addRow(c, QStringLiteral("DE OUTRA"), QStringLiteral("S"), QStringLiteral("OUTRO"), 2);
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        // Each pass gets its own Recorder, so the texts compared are those of that code alone.
        for (const QString& code : {QStringLiteral("99999"), QString::number(foreign)}) {
            platform::dialogs::Recorder rec;
            testing::typeCode(screen, code);
            QCOMPARE(rec.messageTexts(), QStringList{c.notFoundMessage});
            QCOMPARE(rec.messages().first().icon, Icon::Error);
            // After the refusal the code field is empty, enabled and focused, ready for the next
            // code.
            QVERIFY(screen->codeField()->text().isEmpty());
            QVERIFY(screen->codeField()->isEnabled());
            QVERIFY(screen->codeField()->hasFocus());
            QVERIFY(!testing::barButton(screen, "Salvar")->isEnabled());
        }
    }

    // An update writes the user always, and of the fields only what changed.
    void updateWritesWhatChanged_data() { catalogues(); }
    // There are three saves of one row. After each save the screen goes back to idle, so the code
    // is typed again each time. Each save's UPDATE statements are taken from the trace since a
    // fresh mark. The SET list always starts with USUARIO, followed only by the field that
    // changed.
    void updateWritesWhatChanged() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        const int id = addRow(c, QStringLiteral("SEM MUDAR"), QStringLiteral("S"));
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        // The WHERE clause that closes every traced UPDATE of a single row.
        const QString by = QStringLiteral(" WHERE ID = ?");
        // Nothing changed: only the user.
        int mark = s.installation().folder().traceLines().size();
        testing::typeCode(screen, QString::number(id));
        testing::pressKey(Qt::Key_F2);
        // Even with nothing changed, the save writes the user.
        QCOMPARE(column(c, QStringLiteral("USUARIO"), id), TestSession::login());
        QCOMPARE(updatesTraced(c, mark),
                 QStringList{QStringLiteral("UPDATE %1 SET USUARIO = ?").arg(c.table) + by});
        // Only the box: the user and the flag.
        testing::exec(QStringLiteral("UPDATE %1 SET USUARIO = 'OUTRO' WHERE ID = ?").arg(c.table), {id});
        // USUARIO was set back to 'OUTRO' just before, so the check below that it equals the login
        // proves that this save wrote it.
        mark = s.installation().folder().traceLines().size();
        testing::typeCode(screen, QString::number(id));
        QVERIFY(screen->activeBox()->isChecked());
        // The box is clicked instead of set in code, so the screen sees the change as a user would
        // make it.
        testing::click(screen->activeBox());
        QVERIFY(!screen->activeBox()->isChecked());
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(updatesTraced(c, mark),
                 QStringList{QStringLiteral("UPDATE %1 SET USUARIO = ?, ATIVO = ?").arg(c.table) + by});
        QCOMPARE(column(c, QStringLiteral("ATIVO"), id), QStringLiteral("N"));
        QCOMPARE(column(c, QStringLiteral("USUARIO"), id), TestSession::login());
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("SEM MUDAR"));
        // The description: the user and the description.
        mark = s.installation().folder().traceLines().size();
        testing::typeCode(screen, QString::number(id));
        testing::typeDescription(screen, QStringLiteral("MUDOU"));
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(updatesTraced(c, mark),
                 QStringList{QStringLiteral("UPDATE %1 SET USUARIO = ?, DESCRICAO = ?").arg(c.table) + by});
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("MUDOU"));
    }

    // Delete after "Yes" removes the row (the PGA responsibles' is marked); "No" keeps it.
    void deleteAsksFirst_data() { catalogues(); }
    // The first question is answered "No" with F4. The second is answered "Yes" through the
    // Excluir button, so both ways of deleting are used. The outcome depends on deleteMarks: a
    // marking catalogue sets DELETADO to 'S', and any other removes the row.
    void deleteAsksFirst() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        const int id = addRow(c, QStringLiteral("A EXCLUIR"), QStringLiteral("S"));
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        {
            // The block ends this Recorder before the next one is made, so each records only its
            // own step.
            platform::dialogs::Recorder rec;
            rec.answer(platform::dialogs::No);
            testing::pressKey(Qt::Key_F4);
            QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Deseja excluir este registro ?")});
            QCOMPARE(rec.messages().first().icon, Icon::Question);
            // The question offers exactly Yes and No, with no Cancel.
            QCOMPARE(rec.messages().first().buttons, platform::dialogs::Yes | platform::dialogs::No);
            // After "No" the row is still stored and the screen stays Loaded.
            QCOMPARE(column(c, QStringLiteral("ID"), id), QString::number(id));
            QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        }
        platform::dialogs::Recorder rec;
        rec.answer(platform::dialogs::Yes);
        QTest::mouseClick(testing::barButton(screen, "Excluir"), Qt::LeftButton);
        // A marking catalogue keeps the row and marks it. Any other removes it, and column then
        // reads empty.
        if (c.deleteMarks)
            QCOMPARE(column(c, QStringLiteral("DELETADO"), id), QStringLiteral("S"));
        else
            QVERIFY(column(c, QStringLiteral("ID"), id).isEmpty());
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Idle);
        QVERIFY(screen->codeField()->hasFocus());
    }

    // A row that other records use is not deleted: the user is told where it
    // is used, the question is not asked, nothing goes to support, and the
    // record stays loaded. Rows deleted by a mark still count (they hold
    // the row), and so do the columns known to refer to a catalogue in a
    // database whose foreign keys were never declared.
    void rowInUseIsKept_data() {
        // Each data row gives a catalogue, the statements that put its row into use, and the place
        // the warning must name. Both templates take the referring column through %1. The item and
        // activity templates also take a DELETADO value through %2, so marked rows can be shown to
        // still count.
        QTest::addColumn<QString>("key");
        // The loop in rowInUseIsKept gives the first placeholder a fresh id and each later one the
        // row's id.
        QTest::addColumn<QStringList>("uses");  // statements, each with the row's id as its last value
        QTest::addColumn<QString>("where");
        const QString item = QStringLiteral(
            "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, %1, DELETADO) VALUES (?, 1, ?, '%2')");
        const QString project = QStringLiteral("INSERT INTO PROJETO (ID, ID_EMPRESA, %1) VALUES (?, 1, ?)");
        const QString activity =
            QStringLiteral("INSERT INTO ATIVIDADE (ID, ID_EMPRESA, %1, DELETADO) VALUES (?, 1, ?, '%2')");
        // Three plan items (one of them marked), one project through ID_ENTIDADE and one area
        // through ID_TIPO_TRABALHO. The warning names each kind with its count, and notes that the
        // count includes a deleted record that is still kept.
        QTest::newRow("entidade") << "TfrmCadTipoTrabalho"
                                  << QStringList{item.arg("ID_TIPO", "N"), item.arg("ID_TIPO", "N"),
                                                 item.arg("ID_TIPO", "S"), project.arg("ID_ENTIDADE"),
                                                 QStringLiteral(
                                                     "INSERT INTO SUB_ITEM_TRABALHO (ID, ID_EMPRESA, "
                                                     "ID_TIPO_TRABALHO) VALUES (?, 1, ?)")}
                                  << "1 área/departamento, 3 itens do plano de trabalho (contando 1 registro "
                                     "excluído, que continua guardado) e 1 projeto";
        // ID_SUBITEM and ID_SUBITEM2 are both counted, each in its own item, giving 2 items.
        QTest::newRow("área") << "TfrmCadSubItemTrabalho"
                              << QStringList{item.arg("ID_SUBITEM", "N"), item.arg("ID_SUBITEM2", "N")}
                              << "2 itens do plano de trabalho";
        // A single marked item. The note "registro excluído" appears in the singular.
        QTest::newRow("status") << "TfrmCadStatus" << QStringList{item.arg("ID_STATUS", "S")}
                                << "1 item do plano de trabalho (registro excluído, que continua guardado)";
        // The third statement has three placeholders. They get a fresh id, then the row's id
        // twice, so it fills both ID_RESPONSAVEL1 and ID_RESPONSAVEL2. Together with the two
        // before it, that makes 3 items, one row each.
        QTest::newRow("responsável")
            << "TfrmCadResponsavel"
            << QStringList{item.arg("ID_RESPONSAVEL1", "N"), item.arg("ID_RESPONSAVEL3", "N"),
                           QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, "
                                          "ID_RESPONSAVEL1, ID_RESPONSAVEL2) VALUES (?, 1, ?, ?)")}
            << "3 itens do plano de trabalho";
        // Two projects, both through ID_STATUS.
        QTest::newRow("status de projeto")
            << "TfrmCadStatusProjetos" << QStringList{project.arg("ID_STATUS"), project.arg("ID_STATUS")}
            << "2 projetos";
        // A single activity of the PGA, which is not marked.
        QTest::newRow("tópico") << "TfrmCadAtividadeTopico" << QStringList{activity.arg("ID_TOPICO", "N")}
                                << "1 atividade do PGA";
        // Both activities are marked, so the note appears in the plural.
        QTest::newRow("situação") << "TfrmCadAtividadeStatus"
                                  << QStringList{activity.arg("ID_STATUS", "S"),
                                                 activity.arg("ID_STATUS", "S")}
                                  << "2 atividades do PGA (registros excluídos, que continuam guardados)";
    }
    // First half: the row is put into use, and F4 must warn, without the question and without any
    // DELETE. Second half: every declared foreign key to the table is dropped and the same warning
    // is expected. Finally the keys are restored and compared by name with the originals.
    void rowInUseIsKept() {
        QFETCH(QString, key);
        QFETCH(QStringList, uses);
        QFETCH(QString, where);
        const CatalogueSpec c = specOf(key);
        const int id = addRow(c, QStringLiteral("EM USO"), QStringLiteral("S"));
        for (const QString& sql : uses) {
            // Example: an item statement has two placeholders, so its values are {fresh id, id}. A
            // statement with three gets {fresh id, id, id}.
            QVariantList values{nextId++};
            for (int i = 1; i < sql.count(QLatin1Char('?')); ++i) values << id;
            testing::exec(sql, values);
        }
        const QString expected =
            QStringLiteral(
                "Este registro está em uso e não foi excluído: é usado em %1.\n\n"
                "Para que ele não seja mais oferecido nas listas, desmarque \"Ativo\" e salve.")
                .arg(where);
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        // The mark is taken after the code is typed, so the trace checks below see only what F4
        // caused.
        const int mark = s.installation().folder().traceLines().size();
        {
            platform::dialogs::Recorder rec;
            testing::pressKey(Qt::Key_F4);
            QCOMPARE(rec.messageTexts(), QStringList{expected});
            QCOMPARE(rec.messages().first().icon, Icon::Warning);
            // No window was shown, so no error report was built.
            QVERIFY(rec.modals.isEmpty());
        }
        QCOMPARE(column(c, QStringLiteral("ID"), id), QString::number(id));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        QCOMPARE(screen->codeField()->text(), QString::number(id));
        // QTRY_VERIFY waits, because the focus reaches the description only after the warning has
        // closed.
        QTRY_VERIFY(screen->descriptionField()->hasFocus());
        // No delete was tried.
        const QStringList lines = s.installation().folder().traceLines().mid(mark);
        // The refusal happens before the database is asked, so no DELETE FROM statement appears
        // after the mark.
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("DELETE FROM")));
        QVERIFY(
            lines.join(QLatin1Char('\n')).contains(QStringLiteral("Exclusão recusada (registro em uso)")));

        // The same where the database has no foreign keys to the catalogue.
        const QStringList keys = foreignKeysTo(c.table);
        // The case needs at least one declared key to drop, or the second half would prove
        // nothing.
        QVERIFY(!keys.isEmpty());
        // The screen is closed before any keys are dropped.
        QVERIFY(testing::closeCatalogue(s, key));
        for (const QString& k : keys) {
            // This is the table that owns key k; it is where the key is dropped and added again.
            const QString table = testing::scalar(
                QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                               "RDB$CONSTRAINT_NAME = ?"),
                {k});
            // The definition is read before the drop, because once the key is gone the system
            // tables no longer describe it.
            const QString definition = keyDefinition(k);
            testing::exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, k));
            // The re-add statement is recorded at once, so cleanup restores the key even if a
            // check below stops the case.
            restoreKeys << QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, definition);
        }
        // The database must now hold no foreign key to the catalogue's table.
        QVERIFY(foreignKeysTo(c.table).isEmpty());
        screen = open(key);
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        {
            platform::dialogs::Recorder rec;
            testing::pressKey(Qt::Key_F4);
            // Without declared keys, the screen still finds the uses and gives the same warning.
            QCOMPARE(rec.messageTexts(), QStringList{expected});
        }
        QCOMPARE(column(c, QStringLiteral("ID"), id), QString::number(id));
        QVERIFY(testing::closeCatalogue(s, key));
        // The keys are restored before the check, so the final comparison reads the database as it
        // was at the start.
        restoreForeignKeys();
        QCOMPARE(foreignKeysTo(c.table), keys);
    }

    // A row taken into use by another workstation while the question was on
    // the screen: the database refuses the delete, and the user is told where
    // the row is used, as before the question.
    void rowTakenIntoUseDuringTheQuestion() {
        // Only the status catalogue is used. The Meanwhile recorder inserts a plan item that
        // points at the row while the question is on screen, then answers "Yes". The database then
        // refuses the delete, and the screen must give the same in-use warning as before.
        const CatalogueSpec c = specOf(QStringLiteral("TfrmCadStatus"));
        const int id = addRow(c, QStringLiteral("LIVRE AINDA"), QStringLiteral("S"));
        CatalogueScreen* screen = open(c.key);
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        struct Meanwhile : platform::dialogs::Recorder {
            std::function<void()> atQuestion;
            platform::dialogs::Reply handle(const platform::dialogs::Request& r) override {
                // Only a request with exactly Yes and No runs the insert, and clearing atQuestion
                // makes it run just once. Every request is then handled by the base Recorder,
                // which gives the answer set below.
                if (atQuestion && r.buttons == (platform::dialogs::Yes | platform::dialogs::No)) {
                    atQuestion();
                    atQuestion = nullptr;
                }
                return platform::dialogs::Recorder::handle(r);
            }
        } rec;
        // The item's id is taken from nextId before the lambda, so it does not clash with other
        // rows of the run.
        const int item = nextId++;
        // Captured by reference, it runs while the question is open, after the check the screen
        // made before asking.
        rec.atQuestion = [&] {
            testing::exec(
                QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_STATUS) VALUES (?, 1, ?)"),
                {item, id});
        };
        rec.answer(platform::dialogs::Yes);
        testing::pressKey(Qt::Key_F4);
        // The question comes first and the warning second, with "1 item" counted from the row
        // inserted during the question.
        QCOMPARE(
            rec.messageTexts(),
            (QStringList{QStringLiteral("Deseja excluir este registro ?"),
                         QStringLiteral("Este registro está em uso e não foi excluído: é usado em 1 item "
                                        "do plano de trabalho.\n\nPara que ele não seja mais oferecido nas "
                                        "listas, desmarque \"Ativo\" e salve.")}));
        QVERIFY(rec.modals.isEmpty());
        QCOMPARE(column(c, QStringLiteral("ID"), id), QString::number(id));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
    }

    // A delete the database refuses for another reason: rolled back, the
    // error report built and mailed without its window, the row kept.
    void refusedDeleteKeepsTheRow_data() { catalogues(); }
    // The support mail is sent to a local MailServer with matching credentials. For a marking
    // catalogue, an ATIVIDADE row that refers to the row makes the update trigger refuse the mark.
    // For the others, the description "RECUSA EXCLUIR" makes the delete trigger refuse.
    void refusedDeleteKeepsTheRow() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        testing::MailServer mail(QStringLiteral("erros@associacao.org.br"), QStringLiteral("caixa-postal"));
        QVERIFY(mail.ok());
        supportMailTo(mail);
        // The PGA responsibles are marked, and refused by a trigger when in
        // use; the other catalogues' rows are refused by a trigger of the test.
        const int id = addRow(c, c.deleteMarks ? QStringLiteral("EM USO") : QStringLiteral("RECUSA EXCLUIR"),
                              QStringLiteral("S"));
        // referringRow gives the statement for this table; its values are a fresh id and the row's
        // id.
        if (c.deleteMarks) testing::exec(referringRow(c.table), {nextId++, id});
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        platform::dialogs::Recorder rec;
        rec.answer(platform::dialogs::Yes);
        testing::pressKey(Qt::Key_F4);
        // Two boxes: the question, then the report's error box.
        QCOMPARE(rec.messages().size(), 2);  // the question, then the report's box
        QCOMPARE(rec.messages().last().icon, Icon::Error);
        QVERIFY(rec.modals.isEmpty());  // the report's window stays closed
        QCOMPARE(column(c, QStringLiteral("ID"), id), QString::number(id));
        // The mark was rolled back, so DELETADO still reads 'N'.
        if (c.deleteMarks) QCOMPARE(column(c, QStringLiteral("DELETADO"), id), QStringLiteral("N"));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        QCOMPARE(screen->codeField()->text(), QString::number(id));
        QVERIFY(screen->descriptionField()->hasFocus());
        // The mail arrives after F4 returns, so the case waits for one message before parsing it.
        QVERIFY(mail.waitForMessages(1));
        const testing::MailPart m = testing::parseMail(mail.messages().first());
        const testing::MailPart* html = m.find(QStringLiteral("text/html"));
        QVERIFY(html);
        // The HTML part must name the spec's objectName.
        QVERIFY(html->text().contains(c.objectName));
        // An empty ini removes the support settings, so no other case sends mail.
        s.installation().folder().writeIni(QString());
    }

    // A save the database refuses: rolled back, the report's window shown,
    // the fields as they were, the focus in the description.
    void refusedSaveShowsTheReport_data() { catalogues(); }
    // The text "recusada" is shown in uppercase as RECUSADA, the value that the CK_<table>_RECUSA
    // check made in initTestCase refuses. The save goes through the Salvar button.
    void refusedSaveShowsTheReport() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        const QString before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table));
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        QTest::keyClicks(screen->descriptionField(), "recusada");
        platform::dialogs::Recorder rec;
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        // The report window, frmLogErro, is shown once.
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
        QCOMPARE(rec.messages().size(), 1);
        // The report traced the server's refusal.
        QVERIFY(s.installation().folder().traceBytes().contains(
            QStringLiteral("CK_%1_RECUSA").arg(c.table).toUtf8()));
        QCOMPARE(rec.messages().first().icon, Icon::Error);
        // The failed insert was rolled back, so the row count is unchanged.
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)), before);
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("RECUSADA"));
        QVERIFY(screen->codeField()->text().isEmpty());
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::New);
        QVERIFY(testing::barButton(screen, "Salvar")->isEnabled());
        // QTRY_VERIFY waits, because the focus returns to the description only once the report
        // window has closed.
        QTRY_VERIFY(screen->descriptionField()->hasFocus());
    }

    // The search button without a choice: the code that was there comes back, focused.
    void searchHandOverCancelRestoresTheCode_data() { catalogues(); }
    // With no onModal set on the Recorder, nothing is picked in the search window, and the 123
    // typed before must come back.
    void searchHandOverCancelRestoresTheCode() {
        QFETCH(QString, key);
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        QTest::mouseClick(screen->codeField(), Qt::LeftButton);
        QTest::keyClicks(screen->codeField(), "123");
        platform::dialogs::Recorder rec;
        // The search button is found by its object name, "pesquisa".
        auto* search = screen->findChild<QToolButton*>(QStringLiteral("pesquisa"));
        QVERIFY(search);
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(screen->codeField()->text(), QStringLiteral("123"));
        QVERIFY(screen->codeField()->hasFocus());
        // The screen stays idle and Salvar stays disabled, so no record was entered.
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Idle);
        QVERIFY(!testing::barButton(screen, "Salvar")->isEnabled());
    }

    // A code picked in the general search arrives in the code field and loads,
    // the cursor in the description.
    void searchHandOverPicksTheCode_data() { catalogues(); }
    // The wanted text carries nextId, read before addRow uses it. With nextId 5012, the
    // description is "PROCURADA 5012" and the row's id is also 5012, so the search finds exactly
    // one row.
    void searchHandOverPicksTheCode() {
        QFETCH(QString, key);
        const CatalogueSpec c = specOf(key);
        const QString wanted = QStringLiteral("PROCURADA %1").arg(nextId);
        const int id = addRow(c, wanted, QStringLiteral("S"));
        CatalogueScreen* screen = open(key);
        QVERIFY(screen);
        platform::dialogs::Recorder rec;
        bool picked = false;
        // Only the frmPesquisaGeral window is handled. The handler searches for the text, then
        // scans column 0 for the id as trimmed text, clicks that row and presses Selecionar.
        rec.onModal = [&](QDialog* d) {
            if (d->objectName() != QLatin1String("frmPesquisaGeral")) return;
            auto* text = d->findChild<QLineEdit*>(QStringLiteral("pesquisa"));
            auto* list = d->findChild<QAbstractItemView*>(QStringLiteral("lista"));
            // If the window lacks either widget, picked stays false and the check below fails.
            if (!text || !list) return;
            testing::typeInto(text, wanted);
            testing::press(d, "Pesquisar");
            for (int r = 0; r < list->model()->rowCount(); ++r) {
                if (list->model()->index(r, 0).data().toString().trimmed() != QString::number(id)) continue;
                testing::clickRow(list, r, 0);
                testing::press(d, "Selecionar");
                picked = true;
                return;
            }
        };
        QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("pesquisa")), Qt::LeftButton);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmPesquisaGeral")});
        // The row was found in the search list and selected.
        QVERIFY(picked);
        QCOMPARE(screen->codeField()->text(), QString::number(id));
        QCOMPARE(screen->descriptionField()->text(), wanted);
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        QVERIFY(screen->descriptionField()->hasFocus());
    }

    // Another workstation is saving the same row (its change not yet
    // committed): the save says so in plain words, writes nothing, builds no
    // report; once the other is done, the same save goes through.
    void saveMeetingAnotherWorkstation() {
        // A second connection with the session's credentials opens its own ReadCommitted
        // transaction and updates the row without committing. It holds the row while this screen
        // saves. F2 must warn in plain words and write nothing. After the rollback, the same F2
        // must save.
        const CatalogueSpec c = specOf(QStringLiteral("TfrmCadStatus"));
        const int id = addRow(c, QStringLiteral("DISPUTADA"), QStringLiteral("S"));
        CatalogueScreen* screen = open(c.key);
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        testing::typeDescription(screen, QStringLiteral("MINHA"));

        // The second connection uses the same database name, user and password as the session.
        platform::db::Connection other;
        other.setDatabaseName(s.installation().db().name());
        other.setUser(s.installation().db().user());
        other.setPassword(s.installation().db().password());
        other.open();
        // Held in a unique_ptr, so reset destroys the transaction before the connection is closed.
        auto otherTx = std::make_unique<platform::db::Transaction>(
            other, platform::db::Isolation::ReadCommitted, QStringLiteral("outra_estacao"));
        otherTx->start();
        {
            // The block ends the Query after its exec, while the transaction stays open and the
            // row stays held.
            platform::db::Query q(*otherTx);
            q.setSql(QStringLiteral("UPDATE %1 SET DESCRICAO = 'DELA' WHERE ID = ?").arg(c.table));
            q.setParams({id});
            q.exec();
        }
        platform::dialogs::Recorder rec;
        testing::pressKey(Qt::Key_F2);
        // No modal window opened, so no error report was built.
        QVERIFY(rec.modals.isEmpty());
        QCOMPARE(rec.messageTexts(), QStringList{core::ConcurrentChangeMessage()});
        QCOMPARE(rec.messages().first().icon, Icon::Warning);
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("MINHA"));
        // The screen keeps the typed text and stays Loaded, so the second F2 below saves the same
        // values.
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        // The transaction is rolled back, then destroyed, then the connection is closed.
        otherTx->rollback();
        otherTx.reset();
        other.close();
        // The description is still the stored one, DISPUTADA: neither workstation's change was
        // written.
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("DISPUTADA"));
        // The technical text is in the trace log for support.
        QVERIFY(s.installation().folder().traceBytes().contains("update conflicts with concurrent update") ||
                s.installation().folder().traceBytes().contains("lock conflict"));
        rec.clear();
        testing::pressKey(Qt::Key_F2);
        // The second save shows no box at all.
        QVERIFY(rec.messages().isEmpty());
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("MINHA"));
    }

    // Another workstation changed the row since it was loaded here (it
    // deactivated it): the save asks; Cancel keeps the screen as it is,
    // "Sim" reloads the stored row (the stale tick does not revert the
    // deactivation), "Não" writes over it.
    void rowChangedElsewhereSinceLoaded() {
        // The row is changed by a statement while it is loaded here. The question is answered
        // three ways: Cancel writes nothing and keeps the screen, Yes reloads the stored row, and
        // No writes over it. A save right after the reload asks nothing and keeps ATIVO 'N'.
        const CatalogueSpec c = specOf(QStringLiteral("TfrmCadStatus"));
        const int id = addRow(c, QStringLiteral("ORIGINAL"), QStringLiteral("S"));
        CatalogueScreen* screen = open(c.key);
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        QVERIFY(screen->activeBox()->isChecked());
        // This plays the other workstation: it deactivates the row and sets its own user.
        testing::exec(
            QStringLiteral("UPDATE %1 SET ATIVO = 'N', USUARIO = 'OUTRA' WHERE ID = ?").arg(c.table), {id});
        testing::typeDescription(screen, QStringLiteral("MINHA"));
        platform::dialogs::Recorder rec;
        rec.answer(platform::dialogs::Cancel);
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), QStringList{framework::RecordCycleScreen::changedElsewhereQuestion()});
        QCOMPARE(rec.messages().first().icon, Icon::Question);
        // With Cancel, nothing is written and the typed "MINHA" stays on screen.
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("ORIGINAL"));
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("MINHA"));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        // Reload: the stored row, unticked; nothing written.
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("ORIGINAL"));
        QVERIFY(!screen->activeBox()->isChecked());
        // With Yes the row is reloaded, not saved: USUARIO is still the other's.
        QCOMPARE(column(c, QStringLiteral("USUARIO"), id), QStringLiteral("OUTRA"));
        // Saved now, the deactivation stays.
        testing::typeDescription(screen, QStringLiteral("MINHA"));
        rec.clear();
        testing::pressKey(Qt::Key_F2);
        QVERIFY(rec.messages().isEmpty());
        // After the reload nothing differs from the stored row, so this save asks nothing and
        // keeps ATIVO as 'N'.
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("MINHA"));
        QCOMPARE(column(c, QStringLiteral("ATIVO"), id), QStringLiteral("N"));
        // Overwrite: "Não" writes this screen's values over the other's.
        testing::typeCode(screen, QString::number(id));
        testing::exec(QStringLiteral("UPDATE %1 SET DESCRICAO = 'DELA' WHERE ID = ?").arg(c.table), {id});
        testing::typeDescription(screen, QStringLiteral("DE NOVO MINHA"));
        rec.clear();
        rec.answer(platform::dialogs::No);
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), QStringList{framework::RecordCycleScreen::changedElsewhereQuestion()});
        // With "No", this screen's description replaces the other's "DELA".
        QCOMPARE(column(c, QStringLiteral("DESCRICAO"), id), QStringLiteral("DE NOVO MINHA"));
    }

    // The list is in the order a Brazilian reader expects, not by code point.
    void listsInBrazilianOrder() {
        // All of the company's rows are moved to company 2 so that only these seven are listed.
        // Their ids are kept and the rows are moved back before the comparison. In code-point
        // order, ÁGUA and ÉDSON would come after ZEBRA. Here the accents sort with their base
        // letter, so ÉDSON comes before EDUARDO, because S sorts before U.
        const CatalogueSpec c = specOf(QStringLiteral("TfrmCadResponsavel"));
        const QStringList names = {QStringLiteral("ZEBRA"),  QStringLiteral("JOSÉ"),
                                   QStringLiteral("ÁGUA"),   QStringLiteral("JOÃO"),
                                   QStringLiteral("ABELHA"), QStringLiteral("ÉDSON"),
                                   QStringLiteral("EDUARDO")};
        // The rows of the other cases go to another company meanwhile.
        const QString others =
            testing::scalar(QStringLiteral("SELECT LIST(ID) FROM %1 WHERE ID_EMPRESA = 1").arg(c.table));
        testing::exec(QStringLiteral("UPDATE %1 SET ID_EMPRESA = 2 WHERE ID_EMPRESA = 1").arg(c.table));
        for (const QString& n : names) addRow(c, n, QStringLiteral("S"));
        CatalogueScreen* screen = open(c.key);
        QVERIFY(screen);
        QStringList shown;
        const QAbstractItemModel* m = screen->list()->model();
        // Column 1 of the list holds the descriptions compared below.
        for (int r = 0; r < m->rowCount(); ++r) shown << m->index(r, 1).data().toString().trimmed();
        // The rows are moved back before QCOMPARE, so a failed comparison does not leave them in
        // company 2 for the cases that follow.
        if (!others.isEmpty())
            testing::exec(
                QStringLiteral("UPDATE %1 SET ID_EMPRESA = 1 WHERE ID IN (%2)").arg(c.table, others));
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("ABELHA"), QStringLiteral("ÁGUA"), QStringLiteral("ÉDSON"),
                              QStringLiteral("EDUARDO"), QStringLiteral("JOÃO"), QStringLiteral("JOSÉ"),
                              QStringLiteral("ZEBRA")}));
    }

    // Without a documents folder the screen says so once when it opens, not
    // again at each save or Cancel (which run the show step again).
    void missingFolderToldOncePerOpening() {
        // The parameter is set to the text 'NULL'. The Recorder is created before the screen
        // opens, so it catches the warning given when the screen is shown.
        const CatalogueSpec c = specOf(QStringLiteral("TfrmCadTipoTrabalho"));
        testing::exec(
            QStringLiteral("UPDATE TAB_PARAMETROS SET VALOR = 'NULL' WHERE CHAVE = 'GER_CAMINHO_ARQUIVO'"));
        platform::dialogs::Recorder rec;
        CatalogueScreen* screen = open(c.key);
        QVERIFY(screen);
        const QString missing = QStringLiteral(
            "Não foi informado o caminho dos documentos.\r\nEntre no Menu / Configurações e infrome o "
            "diretório dos DOCUMENTOS.");
        // Opening the screen gives exactly one box, the missing-folder warning.
        QCOMPARE(rec.messageTexts(), QStringList{missing});
        testing::typeCode(screen, QString());
        QTest::keyClicks(screen->descriptionField(), "UMA VEZ");
        testing::pressKey(Qt::Key_F2);
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        // A save and a Cancel each run the show step again, yet the list still holds one warning.
        QCOMPARE(rec.messageTexts(), QStringList{missing});
        QVERIFY(testing::closeCatalogue(s, c.key));
        QVERIFY(open(c.key));
        // Closing and opening again gives one more warning, two in all.
        QCOMPARE(rec.messageTexts(), (QStringList{missing, missing}));
        // The documents folder is set back, so later cases open without the warning.
        testing::exec(
            QStringLiteral("UPDATE TAB_PARAMETROS SET VALOR = ? WHERE CHAVE = 'GER_CAMINHO_ARQUIVO'"),
            {s.installation().folder().path()});
    }
};

// The class declares Q_OBJECT inside this .cpp, so the .moc file generated from it must be
// included after the class.
VELTRA_TEST_MAIN(TestRecordCycle)
#include "tst_recordcycle.moc"
