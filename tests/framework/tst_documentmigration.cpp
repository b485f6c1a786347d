// The documents of work-plan items left in the legacy network folders of the
// office file server: which rows count as legacy, the move into the item's
// own folder, and the moved documents opened, mailed and deleted through the
// file server setting. Real files, a real database and a real SMTP server.

#include "DocumentsFixture.h"

// Uses DocumentsFixture's temporary folder (tmp), test setup (ts), session and SQL helpers (exec,
// scalar). The migration test builds its whole scenario in one function because each step depends
// on the rows and files that the earlier steps left.
class TestDocumentMigration : public DocumentsFixture {
    Q_OBJECT

private slots:
    // Sets up under the name "docmigration". If this fails, QVERIFY fails initTestCase and Qt Test
    // runs none of the class's test functions.
    void initTestCase() { QVERIFY(setUp(QStringLiteral("docmigration"))); }
    void cleanupTestCase() { tearDown(); }
    // Runs after each test function. A false from afterEach fails the test function just run.
    void cleanup() { QVERIFY(afterEach()); }

    // ---------------------------------------------------------------- legacy folders

    void legacyPaths_data() {
        // Each row pairs a CAMINHO value with whether it counts as legacy for server SRV01. A file
        // lying directly in the DOCUMENTOS folder of either share (d\DOCS or DOCS) is legacy,
        // matched without regard to case and with a doubled separator tolerated. A file already in
        // an item subfolder, on another server or given as a relative path is not.
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<bool>("legacy");
        QTest::newRow("share d") << "\\\\SRV01\\d\\DOCS\\QUENTARO\\DOCUMENTOS\\a.pdf" << true;
        QTest::newRow("share d, doubled separator")
            << "\\\\SRV01\\d\\DOCS\\QUENTARO\\DOCUMENTOS\\\\a.pdf" << true;
        QTest::newRow("share DOCS") << "\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\a.pdf" << true;
        QTest::newRow("share DOCS, other case") << "\\\\srv01\\docs\\quentaro\\documentos\\a.pdf" << true;
        QTest::newRow("already moved") << "\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\51\\a.pdf" << false;
        QTest::newRow("other server") << "\\\\OUTRO\\DOCS\\QUENTARO\\DOCUMENTOS\\a.pdf" << false;
        QTest::newRow("relative") << "51\\a.pdf" << false;
    }
    void legacyPaths() {
        QFETCH(QString, caminho);
        QFETCH(bool, legacy);
        // With no server name, the same paths are not legacy: without the setting nothing matches,
        // not even the rows that matched SRV01 just before.
        QCOMPARE(framework::isLegacyPath(caminho, QStringLiteral("SRV01")), legacy);
        QVERIFY(!framework::isLegacyPath(caminho, QString()));
    }

    void migration() {
        // The file server setting below points PASTA_SERVIDOR_ARQUIVOS at this folder. The two
        // shares laid out under it give each \\SRV01\... path in the rows a real file to copy.
        const QString server = QDir(tmp.path()).filePath(QStringLiteral("srv01"));
        const QString shareD = QDir(server).filePath(QStringLiteral("d/DOCS/QUENTARO/DOCUMENTOS"));
        const QString shareDocs = QDir(server).filePath(QStringLiteral("DOCS/QUENTARO/DOCUMENTOS"));
        // Distinct contents (v1 to v4) let the later reads tell which source ended up where.
        QVERIFY(writeFile(QDir(shareD).filePath("velho1.pdf"), "v1"));
        QVERIFY(writeFile(QDir(shareDocs).filePath("velho2.pdf"), "v2"));
        QVERIFY(writeFile(QDir(shareDocs).filePath("velho3.pdf"), "v3"));
        QVERIFY(writeFile(QDir(shareDocs).filePath("velho4.pdf"), "v4"));
        const QString legacy1 = QStringLiteral("\\\\SRV01\\d\\DOCS\\QUENTARO\\DOCUMENTOS\\velho1.pdf");
        // legacy2 carries the doubled separator of the data row above. After the move, its stored
        // path has a single one (see 91003 below).
        const QString legacy2 = QStringLiteral("\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\\\velho2.pdf");
        const QString legacy3 = QStringLiteral("\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\velho3.pdf");
        const QString legacy4 = QStringLiteral("\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\velho4.pdf");
        // DESCRICAO is fixed. The varying columns are ID, company, item code (ID_CODIGO), kind
        // (ID_TIPO) and CAMINHO.
        const QString insert = QStringLiteral(
            "INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, CAMINHO) VALUES (?, "
            "?, ?, ?, "
            "'LEGADO', ?)");
        exec(insert, {91001, 1, 50, 4, QStringLiteral("50\\novo.pdf")});  // item 50: nothing legacy
        // Item 51 of company 1, kind 4: these are the two rows the run on "51" is expected to
        // move.
        exec(insert, {91002, 1, 51, 4, legacy1});
        exec(insert, {91003, 1, 51, 4, legacy2});
        exec(insert, {91004, 1, 51, 1, legacy3});  // an entity's row: not a work-plan document
        exec(insert, {91005, 2, 51, 4, legacy3});  // another company's item
        exec(insert, {91006, 1, 52, 4, legacy3});  // item 52: its new place is taken
        exec(insert, {91007, 1, 52, 4, legacy4});
        // Occupies 52\velho3.pdf under the DOCS share, which is the target 91006 would be copied
        // to, so that copy fails.
        QVERIFY(writeFile(QDir(shareDocs).filePath("52/velho3.pdf"), "ocupado"));
        const QString pathOf = QStringLiteral("SELECT CAMINHO FROM ARQ_DOCUMENTO WHERE ID = ?");

        // Without the setting nothing happens.
        ts.installation().folder().writeIni(QString());
        // Created before the first run so that rec.requests can show a successful migration raises
        // no box.
        Recorder rec;
        // With the ini emptied, item 51 reports no legacy rows and 91002 keeps its old path.
        framework::DocumentMigrationResult r =
            framework::migrateLegacyDocuments(session(), QStringLiteral("51"));
        QCOMPARE(r.legacy, 0);
        QCOMPARE(scalar(pathOf, {91002}), legacy1);

        // Maps server SRV01 to the temporary server folder. From here on, legacy paths of SRV01
        // resolve to real files.
        ts.installation().folder().writeIni(
            QStringLiteral("[VELTRANOSIUM]\nSERVIDOR_ARQUIVOS=SRV01\nPASTA_SERVIDOR_ARQUIVOS=%1\n")
                .arg(server));

        // Item 50 has just a relative path: nothing is legacy, nothing is moved and no box
        // appears.
        r = framework::migrateLegacyDocuments(session(), QStringLiteral("50"));
        QCOMPARE(r.legacy, 0);
        QCOMPARE(r.moved, 0);
        QCOMPARE(scalar(pathOf, {91001}), QStringLiteral("50\\novo.pdf"));
        QVERIFY(rec.requests.isEmpty());

        // For item 51, 91002 and 91003 move into the DOCS share's 51 subfolder, whichever share
        // they came from. 91004 (kind 1) and 91005 (company 2) share the code and even the source
        // file, yet stay put, and no transaction is left open.
        r = framework::migrateLegacyDocuments(session(), QStringLiteral("51"));
        QCOMPARE(r.moved, 2);
        QVERIFY(!r.stopped);
        QVERIFY(rec.requests.isEmpty());
        QCOMPARE(scalar(pathOf, {91002}),
                 QStringLiteral("\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\51\\velho1.pdf"));
        QCOMPARE(scalar(pathOf, {91003}),
                 QStringLiteral("\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\51\\velho2.pdf"));
        QCOMPARE(readAll(QDir(shareDocs).filePath("51/velho1.pdf")), QByteArray("v1"));
        QCOMPARE(readAll(QDir(shareDocs).filePath("51/velho2.pdf")), QByteArray("v2"));
        QCOMPARE(readAll(QDir(shareD).filePath("velho1.pdf")), QByteArray("v1"));  // the old file stays
        QCOMPARE(scalar(pathOf, {91004}), legacy3);
        QCOMPARE(scalar(pathOf, {91005}), legacy3);
        QVERIFY(testing::activeTransactions(ts.dm()).isEmpty());

        // A moved document opens, travels by e-mail and is deleted where the
        // file server setting puts it, whatever the documents folder.
        const QString moved1 = QDir(shareDocs).filePath(QStringLiteral("51/velho1.pdf"));
        const QString moved2 = QDir(shareDocs).filePath(QStringLiteral("51/velho2.pdf"));
        // The kind-4 tab of item 51 lists the two moved rows. Their order is not fixed, so the row
        // of 91002 is found by id before it is double-clicked.
        DocumentsTab* t = tab(4, QStringLiteral("51"));
        QCOMPARE(t->model()->rowCount(), 2);
        const int first = t->model()->row(0).id == QStringLiteral("91002") ? 0 : 1;
        doubleClickRow(t, first);
        // The file opened, maximised, is the copy under the mount folder given by the setting.
        QCOMPARE(openedPaths(rec), QStringList{QDir::toNativeSeparators(moved1) + QStringLiteral(" [max]")});
        rec.requests.clear();

        // Starts a local SMTP server. Its host, port and sender go into TAB_PARAMETROS through
        // UPDATE OR INSERT ... MATCHING (CHAVE), so an existing key is updated rather than added
        // twice.
        testing::MailServer mail;
        QVERIFY(mail.ok());
        for (const auto& [key, value] :
             {std::pair{QStringLiteral("SMTP_SERVER"), QStringLiteral("127.0.0.1")},
              std::pair{QStringLiteral("SMTP_PORT"), QString::number(mail.port())},
              std::pair{QStringLiteral("SMTP_USERNAME"), QStringLiteral("envio@assoc.org.br")}})
            exec(QStringLiteral("UPDATE OR INSERT INTO TAB_PARAMETROS (ID, CHAVE, VALOR) VALUES "
                                "(GEN_ID(GEN_TAB_PARAMETROS_ID, 1), ?, ?) MATCHING (CHAVE)"),
                 {key, value});
        {
            // runModal blocks, so sending is driven from rec.onModal inside the dialog's loop. The
            // hook ticks both attachments, types a recipient, clicks Send, then waits up to 30 s
            // for sending() to end. It is cleared afterwards so later dialogs run undriven.
            workplan::WorkPlanEmailScreen screen(session(), QStringLiteral("51"));
            rec.onModal = [&](QDialog* d) {
                auto* m = qobject_cast<workplan::WorkPlanEmailScreen*>(d);
                if (!m) return;
                QCOMPARE(m->documents().size(), 2);
                auto* model = m->attachmentList()->model();
                for (int r = 0; r < 2; ++r)
                    model->setData(model->index(r, 0), Qt::Checked, Qt::CheckStateRole);
                m->recipients()->setText(QStringLiteral("ana@x.org.br"));
                QTest::mouseClick(m->sendButton(), Qt::LeftButton);
                QTRY_VERIFY_WITH_TIMEOUT(!m->sending(), 30000);
            };
            screen.runModal();
            rec.onModal = nullptr;
        }
        // On failure, the joined box texts are printed to show what the screen said instead.
        QVERIFY2(rec.messageTexts().contains(QStringLiteral("E-Mail Enviado com sucesso!")),
                 qPrintable(rec.messageTexts().join(u'|')));
        QVERIFY(mail.waitForMessages(1));
        // Attachments are read as name=content and sorted, since their order in the message is not
        // fixed. Both hold the moved files' contents.
        const testing::MailPart received = testing::parseMail(mail.messages().first());
        QStringList attached;
        for (const testing::MailPart* a : received.attachments())
            attached << a->fileName() + u'=' + a->text();
        attached.sort();
        QCOMPARE(attached, (QStringList{QStringLiteral("velho1.pdf=v1"), QStringLiteral("velho2.pdf=v2")}));
        rec.clear();

        // Deleting the row of 91002 removes moved1 from the mount folder and leaves moved2. Box 0
        // is the confirmation; box 1 names the removed file.
        clickRow(t, first);
        rec.answer(platform::dialogs::Yes);
        QVERIFY(t->deleteSelected());
        QVERIFY(!QFile::exists(moved1));
        QVERIFY(QFile::exists(moved2));
        QCOMPARE(rec.messageTexts().value(1),
                 QDir::toNativeSeparators(moved1) + QStringLiteral("\nAnexo deletado!"));
        QCOMPARE(documentCount(QStringLiteral("ID = 91002")), QStringLiteral("0"));
        rec.clear();
        // A second load finds nothing left to move.
        r = framework::migrateLegacyDocuments(session(), QStringLiteral("51"));
        // The result is zero because 91003 now holds a new-style path, 91002 is gone, and 91004
        // and 91005 never qualified.
        QCOMPARE(r.legacy, 0);

        // The first copy that fails stops the run; both rows keep their paths.
        r = framework::migrateLegacyDocuments(session(), QStringLiteral("52"));
        // 91006 fails on the occupied target and 91007 is not tried: 52\velho4.pdf does not appear
        // and moved stays 0.
        QVERIFY(r.stopped);
        QCOMPARE(r.moved, 0);
        // There is exactly one box: an information box captioned ATENÇÃO, naming the legacy source
        // and the network destination.
        const QList<platform::dialogs::Request> boxes = rec.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, QStringLiteral("ATENÇÃO"));
        QCOMPARE(boxes.first().icon, Icon::Information);
        QCOMPARE(boxes.first().text,
                 QStringLiteral("Não foi possível copiar o arquivo: ") + legacy3 +
                     QStringLiteral(" para o destino ") +
                     QStringLiteral("\\\\SRV01\\DOCS\\QUENTARO\\DOCUMENTOS\\52\\velho3.pdf"));
        QCOMPARE(scalar(pathOf, {91006}), legacy3);
        QCOMPARE(scalar(pathOf, {91007}), legacy4);
        // The occupying file keeps its content, so the failed copy did not overwrite it.
        QCOMPARE(readAll(QDir(shareDocs).filePath("52/velho3.pdf")), QByteArray("ocupado"));
        QVERIFY(!QFile::exists(QDir(shareDocs).filePath("52/velho4.pdf")));
        // Emptied again so that later tests run without the file server setting.
        ts.installation().folder().writeIni(QString());
    }
};

VELTRA_TEST_MAIN(TestDocumentMigration)
#include "tst_documentmigration.moc"
