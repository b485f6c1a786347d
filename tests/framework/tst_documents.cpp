// The document archive: the attach dialog (its checks in order, the copy that
// never overwrites, the row), the documents tab of a record (list, open,
// delete as the kind says), the placing rule and the move out of the legacy
// network folders. Real files in a temporary folder, a real database, boxes
// answered by the dialog recorder, the dialog driven by clicks and keys.

#include <sys/stat.h>

#include "DocumentsFixture.h"

// Shares DocumentsFixture with the migration tests. docs is the documents folder and source is the
// user's folder of files to attach. attach(), tab(), userFile(), openedPaths() and the row clicks
// drive the dialog and the tab.
class TestDocuments : public DocumentsFixture {
    Q_OBJECT

private slots:
    // Sets up under the name "docs". A failure here stops the whole class.
    void initTestCase() { QVERIFY(setUp(QStringLiteral("docs"))); }
    void cleanupTestCase() { tearDown(); }
    // Each test function must leave afterEach returning true.
    void cleanup() { QVERIFY(afterEach()); }

    // ---------------------------------------------------------------- placing rule

    void placingRule_data() {
        // Each row gives the document kind, the stored CAMINHO and the file expected under the
        // documents folder, or empty when documentFile must refuse.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("expected");  // relative to the documents folder; empty: refused
        // Backslashes in CAMINHO become the folder's separators. Kind 5 carries PROJETOS in
        // CAMINHO itself, while kinds 10 and 11 get their subfolder added on disk although CAMINHO
        // lacks it.
        QTest::newRow("work-plan item") << 4 << "7\\a.txt"
                                        << "7/a.txt";
        QTest::newRow("project") << 5 << "PROJETOS\\3\\a.txt"
                                 << "PROJETOS/3/a.txt";
        QTest::newRow("activity adds PGA") << 10 << "3\\a.txt"
                                           << "PGA/3/a.txt";
        QTest::newRow("activity person adds PGA_REPRSENTANTE") << 11 << "3\\a.txt"
                                                               << "PGA_REPRSENTANTE/3/a.txt";
        // A full network path lies where the file server setting puts it; none is set here.
        QTest::newRow("network path without the file server setting")
            << 4 << "\\\\SRV\\DOCS\\QUENTARO\\DOCUMENTOS\\9\\a.txt"
            << "";
        // Any ".." part is refused wherever it stands and with either separator, including under
        // kind 1.
        QTest::newRow("parent parts") << 4 << "..\\..\\etc\\passwd"
                                      << "";
        QTest::newRow("parent inside") << 4 << "7\\..\\..\\x.txt"
                                       << "";
        QTest::newRow("forward parent parts") << 1 << "7/../../x.txt"
                                              << "";
        // An empty CAMINHO names no file.
        QTest::newRow("empty") << 4 << ""
                               << "";
    }
    void placingRule() {
        QFETCH(int, kind);
        QFETCH(QString, caminho);
        QFETCH(QString, expected);
        // The folder is passed with a trailing "/", yet the result still equals
        // QDir(docs).filePath(expected), so the separator is not doubled. For example, kind 10
        // with "3\a.txt" gives docs/PGA/3/a.txt.
        const std::optional<QString> path = framework::documents::documentFile(docs + "/", kind, caminho);
        if (expected.isEmpty()) {
            // On an unexpected result, the path found is printed.
            QVERIFY2(!path, qPrintable(path.value_or(QString())));
        } else {
            QVERIFY(path);
            QCOMPARE(*path, QDir(docs).filePath(expected));
        }
        // With no documents folder, even a valid relative CAMINHO yields nothing.
        QVERIFY(!framework::documents::documentFile(QString(), kind, QStringLiteral("7\\a.txt")));
    }

    // With the file server setting, a network path of that server lies in the
    // workstation's folder for it, whatever the documents folder; another
    // server's, or one leading out with "..", has no file.
    void networkPathsThroughTheFileServer() {
        // This is the mount folder for server SRV. Documents of that server are looked up under
        // it, not under docs.
        const QString mount = QDir(tmp.path()).filePath(QStringLiteral("srv"));
        ts.installation().folder().writeIni(
            QStringLiteral("[VELTRANOSIUM]\nSERVIDOR_ARQUIVOS=SRV\nPASTA_SERVIDOR_ARQUIVOS=%1\n").arg(mount));
        namespace d = framework::documents;
        // The server name matches without regard to case (\\srv against SRV), and the rest of the
        // path is placed below the mount.
        QCOMPARE(
            d::documentFile(docs, 4, QStringLiteral("\\\\srv\\DOCS\\QUENTARO\\DOCUMENTOS\\9\\a.txt")),
            std::optional<QString>(QDir(mount).filePath(QStringLiteral("DOCS/QUENTARO/DOCUMENTOS/9/a.txt"))));
        // An empty documents folder does not matter for a network path, which resolves through the
        // mount alone.
        QCOMPARE(d::documentFile(QString(), 4, QStringLiteral("\\\\SRV\\DOCS\\9\\a.txt")),
                 std::optional<QString>(QDir(mount).filePath(QStringLiteral("DOCS/9/a.txt"))));
        // A path on another server, or one whose ".." climbs out of the mount, has no file.
        QVERIFY(!d::documentFile(docs, 4, QStringLiteral("\\\\OUTRO\\DOCS\\9\\a.txt")));
        QVERIFY(!d::documentFile(docs, 4, QStringLiteral("\\\\SRV\\DOCS\\..\\..\\etc\\passwd")));
        // The ini is emptied so the following tests see no file server setting.
        ts.installation().folder().writeIni(QString());
    }

    void plainParts_data() {
        // A plain part is one non-empty path component. Dots inside a name are allowed; "." and
        // ".." are not, nor is a separator of either kind or a drive-letter colon.
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("plain");
        QTest::newRow("name") << "Relatório Final.pdf" << true;
        QTest::newRow("dots inside") << "a..b.txt" << true;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("here") << "." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("slash") << "/etc/passwd" << false;
        QTest::newRow("drive letter") << "C:x.txt" << false;
    }
    void plainParts() {
        QFETCH(QString, part);
        QFETCH(bool, plain);
        QCOMPARE(framework::documents::isPlainPart(part), plain);
    }

    // ---------------------------------------------------------------- attach dialog

    void invalidCall_data() {
        // code and kind are the strings the dialog is called with. throughTab goes through a tab's
        // attach() with an empty code, as for a record not yet saved. traceLine is what the trace
        // must then hold.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughTab");
        QTest::addColumn<QString>("traceLine");
        QTest::newRow("no code") << ""
                                 << "1" << false
                                 << "Não foi informado o id_sequencial, para chamada desta tela.";
        QTest::newRow("no kind") << "5"
                                 << "" << false
                                 << "Não foi informado o td_documento, para chamada desta tela.";
        QTest::newRow("new record on a screen")
            << ""
            << "1" << true << "Não foi informado o id_sequencial, para chamada desta tela.";
    }
    void invalidCall() {
        QFETCH(QString, code);
        QFETCH(QString, kind);
        QFETCH(bool, throughTab);
        QFETCH(QString, traceLine);
        // Counts every row first, so the end can show nothing was inserted.
        const QString before = documentCount(QStringLiteral("1 = 1"));
        // Clears the trace so that traceTexts() holds only this call's lines.
        ts.installation().folder().clearTrace();
        Recorder rec;
        bool openAfterShow = true;
        // The hook runs once the attach dialog is shown. By then the error box is already
        // recorded, and after processEvents the dialog has hidden itself, which openAfterShow
        // captures.
        rec.onModal = [&](QDialog* d) {
            if (!qobject_cast<AttachDocumentDialog*>(d)) return;
            // The box came with the show step; the window closes as soon as the loop runs.
            QVERIFY(rec.messageTexts().contains(QStringLiteral("Chamada inválida !")));
            QCoreApplication::processEvents();
            openAfterShow = d->isVisible();
        };
        int result = -1;
        if (throughTab) {
            // attach() returns a bool. It is mapped onto a dialog result so both paths meet the
            // same Rejected check.
            result = tab(kind.toInt(), code)->attach() ? QDialog::Accepted : QDialog::Rejected;
        } else {
            AttachDocumentDialog dlg(session(), code, kind);
            result = platform::dialogs::execModal(&dlg);
        }
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!openAfterShow);
        // The dialog was shown once (frmAnexarDoc) and no other modal followed. There is one error
        // box and the expected trace line, and the row count is unchanged.
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmAnexarDoc")});
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(rec.messages().first().icon, Icon::Error);
        QVERIFY(traceTexts().contains(traceLine));
        QCOMPARE(documentCount(QStringLiteral("1 = 1")), before);
    }

    // Each check refuses with its message, leaves the focus where the user
    // must act, keeps the dialog open and records nothing.
    void refusals_data() {
        QTest::addColumn<QString>("pick");      // file name in the user's folder; "<none>": no pick
        QTest::addColumn<QString>("pickFrom");  // "source", "destination", "documents"
        // Each row sets up one failing check: the file picked and where it lies, the description
        // typed and a suffix added to the documents folder setting. It then names the one box
        // expected and the object name that must hold the focus.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("folderSuffix");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString fromDestination = QStringLiteral("Você não pode usar arquivos da pasta destino !!!");
        // No file is picked while the description is valid, so the path check fails and the focus
        // goes to v_arquivo.
        QTest::newRow("placeholder path") << "<none>"
                                          << "source"
                                          << "contrato"
                                          << ""
                                          << "Por favor informe o caminho do arquivo !!!"
                                          << "v_arquivo";
        QTest::newRow("empty description") << "a.txt"
                                           << "source"
                                           << ""
                                           << ""
                                           << "Por favor informe uma descrição para este documento !!!"
                                           << "descricao";
        // A description of blanks alone counts as no description.
        QTest::newRow("blanks-only description") << "a.txt"
                                                 << "source"
                                                 << "   "
                                                 << ""
                                                 << "Por favor informe uma descrição para este documento !!!"
                                                 << "descricao";
        // A file already in the record's own folder (docs/70) is refused, also when the setting
        // ends in a separator. So is one lying loose in the documents folder itself.
        QTest::newRow("file of the destination folder") << "dest.txt"
                                                        << "destination"
                                                        << "x"
                                                        << "" << fromDestination << "descricao";
        QTest::newRow("file of the destination folder, folder set with a trailing separator")
            << "dest.txt"
            << "destination"
            << "x"
            << "/" << fromDestination << "descricao";
        QTest::newRow("file directly in the documents folder") << "solto.txt"
                                                               << "documents"
                                                               << "x"
                                                               << "" << fromDestination << "descricao";
        // The description cannot carry a ".." path part.
        QTest::newRow("description with parent parts")
            << "a.txt"
            << "source"
            << "..\\..\\x"
            << ""
            << "A descrição do documento não pode conter \"..\" como parte de caminho !!!"
            << "descricao";
        // On this platform backslashes are plain characters, so a file literally named
        // ..\..\fora.txt is written in the source folder. Its name is refused as a name in the
        // documents folder, and the last check shows no fora.txt appeared in the temporary folder.
        QTest::newRow("file name leading out of the folder")
            << "..\\..\\fora.txt"
            << "source"
            << "x"
            << ""
            << "Nome de arquivo inválido para a pasta dos documentos: ..\\..\\fora.txt"
            << "v_arquivo";
    }
    void refusals() {
        QFETCH(QString, pick);
        QFETCH(QString, pickFrom);
        QFETCH(QString, description);
        QFETCH(QString, folderSuffix);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Uses code 70 on the entity tab (kind 1). Its folder docs/70 is where a destination file
        // is written.
        const QString code = QStringLiteral("70");
        QString path;
        if (pick != QLatin1String("<none>")) {
            const QString folder = pickFrom == QLatin1String("destination") ? QDir(docs).filePath(code)
                                   : pickFrom == QLatin1String("documents") ? docs
                                                                            : source;
            path = QDir(folder).filePath(pick);
            QVERIFY(writeFile(path, "conteúdo"));
        }
        // The suffix ("" or "/") changes only how the setting is written. It is restored right
        // after attach and before any QVERIFY, so an early failure cannot leave it in place.
        setDocumentsFolder(docs + folderSuffix);
        // Lists the files of docs/70 before the attempt. They are compared at the end to show
        // nothing was copied in.
        const QStringList before = QDir(QDir(docs).filePath(code)).entryList(QDir::Files);
        Recorder rec;
        bool stayedOpen = false;
        QString focused;
        DocumentsTab* t = tab(1, code);
        // The callback runs while the dialog is still up after the refusal, so its visibility and
        // the focused object's name can be read.
        const bool added = attach(t, rec, path, description, [&](AttachDocumentDialog* d) {
            stayedOpen = d->isVisible();
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        });
        setDocumentsFolder(docs);
        QVERIFY(!added);
        QVERIFY(stayedOpen);
        QCOMPARE(focused, focus);
        const QList<platform::dialogs::Request> boxes = rec.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, message);
        QCOMPARE(boxes.first().icon, Icon::Error);
        // There is no row and no new file for code 70, and nothing reached the temporary folder.
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = ?"), {code.toInt()}), QStringLiteral("0"));
        QCOMPARE(QDir(QDir(docs).filePath(code)).entryList(QDir::Files), before);
        QVERIFY(!QFile::exists(QDir(tmp.path()).filePath(QStringLiteral("fora.txt"))));
    }

    // An entity and a work-plan item with the same code: the same folder,
    // two rows, each listed on its own tab. The row holds what the user
    // typed in capitals, the company and the login; the trace shows the
    // folder and the copy.
    void attachEntityAndItemShareTheirFolder() {
        // Code 7 serves both an entity (kind 1) and a work-plan item (kind 4), and both copies
        // land in docs/7.
        const QString code = QStringLiteral("7");
        const QString entityFile = userFile(QStringLiteral("Estatuto Social.txt"), "estatuto");
        const QString itemFile = userFile(QStringLiteral("ata.txt"), "ata");
        // Another company's document of the same record code and kind is not listed.
        exec(QStringLiteral(
            "INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, CAMINHO) "
            "VALUES (90007, 2, 7, 1, 'OUTRA EMPRESA', '7\\outra.txt')"));
        // The trace is cleared after the setup insert so the checks below see only the attach
        // steps.
        ts.installation().folder().clearTrace();
        // Both tabs are built before attaching. Each lists only its own kind for company 1.
        DocumentsTab* entity = tab(framework::documents::kEntity, code);
        DocumentsTab* item = tab(framework::documents::kWorkPlanItem, code);
        Recorder rec;
        QString shownPath;
        QFont::Capitalization shownAs = QFont::MixedCase;
        QString kindShown;
        bool kindEnabled = true;
        // While the dialog is open, the callback records the path shown, its capitalisation, and
        // the kind held by tipo_documento, which is locked to the calling tab's kind.
        QVERIFY(
            attach(entity, rec, entityFile, QStringLiteral("estatuto social"), [&](AttachDocumentDialog* d) {
                shownPath = d->v_arquivo->text();
                shownAs = d->v_arquivo->font().capitalization();
                kindShown = d->tipo_documento->heldId();
                kindEnabled = d->tipo_documento->isEnabled();
            }));
        // The path is shown as it is: the case of the real file.
        QCOMPARE(shownPath, entityFile);
        QCOMPARE(shownAs, QFont::MixedCase);
        QCOMPARE(kindShown, QStringLiteral("1"));
        QVERIFY(!kindEnabled);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Arquivo anexado ao cadastro !!!!")});
        QCOMPARE(rec.messages().first().icon, Icon::Information);
        // The pick went through an open-file request whose filter takes any file.
        const auto openFile = std::find_if(rec.requests.begin(), rec.requests.end(),
                                           [](const auto& r) { return r.kind == Kind::OpenFile; });
        QVERIFY(openFile != rec.requests.end());
        QCOMPARE(openFile->filter, QStringLiteral("Todos os Arquivos|*"));

        // Requests are cleared so the second attach starts from an empty record.
        rec.requests.clear();
        QVERIFY(attach(item, rec, itemFile, QStringLiteral("ata da reuniao")));

        // Both files sit in docs/7, and the source file still reads "estatuto" after the copy.
        const QString folder = QDir(docs).filePath(code);
        QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("Estatuto Social.txt"))),
                 QByteArray("estatuto"));
        QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("ata.txt"))), QByteArray("ata"));
        QCOMPARE(readAll(entityFile), QByteArray("estatuto"));  // copied, not moved

        // Builds one string per row: company|kind|DESCRICAO|CAMINHO|USUARIO. The kind-1 query also
        // filters on company 1, because row 90007 has the same code and kind.
        const QString row = QStringLiteral(
            "SELECT ID_EMPRESA || '|' || ID_TIPO || '|' || DESCRICAO || '|' || CAMINHO || '|' || USUARIO "
            "FROM ARQ_DOCUMENTO WHERE ID_CODIGO = ? AND ID_TIPO = ?");
        // DESCRICAO is stored in capitals. CAMINHO is the record code and the file name joined by
        // a backslash, and USUARIO is the session's login.
        QCOMPARE(scalar(row + QStringLiteral(" AND ID_EMPRESA = 1"), {7, 1}),
                 QStringLiteral("1|1|ESTATUTO SOCIAL|7\\Estatuto Social.txt|SESSAO"));
        QCOMPARE(scalar(row, {7, 4}), QStringLiteral("1|4|ATA DA REUNIAO|7\\ata.txt|SESSAO"));

        // Each tab shows one row, with the other company's row 90007 left out. The date column
        // reads today as dd/MM/yyyy.
        QCOMPARE(entity->model()->rowCount(), 1);
        QCOMPARE(item->model()->rowCount(), 1);
        QCOMPARE(entity->model()->row(0).descricao, QStringLiteral("ESTATUTO SOCIAL"));
        QCOMPARE(entity->model()->row(0).dataArquivo,
                 QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Columns 1 and 2 carry the headers shown, and column 0 is hidden.
        QCOMPARE(entity->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Descrição"));
        QCOMPARE(entity->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Data Arquivo"));
        QVERIFY(entity->view()->isColumnHidden(0));
        // The view keeps the object name ListView2.
        QCOMPARE(entity->view()->objectName(), QStringLiteral("ListView2"));

        // The trace names the record folder created and the copy as source - destination.
        const QStringList trace = traceTexts();
        QVERIFY(trace.contains(core::traceValueText(QStringLiteral("Criando diretório"), folder)));
        QVERIFY(trace.contains(
            core::traceValueText(QStringLiteral("CopyFile"),
                                 itemFile + QStringLiteral(" - ") + QDir(folder).filePath("ata.txt"))));
    }

    // The path field starts empty, with a hint, and shows the path picked
    // exactly as it is (on this platform a path in capitals is another
    // file); the row stores what it always stored.
    void pathFieldStartsEmptyAndShowsThePathAsItIs() {
        // Uses code 12 on the item tab. The file name carries an accent and capitals.
        const QString code = QStringLiteral("12");
        const QString file = userFile(QStringLiteral("Orçamento Anual.txt"), "valores");
        DocumentsTab* t = tab(framework::documents::kWorkPlanItem, code);
        Recorder rec;
        QString atStart, hint, shown, painted;
        QFont::Capitalization shownAs = QFont::AllUppercase;
        // The hook drives the open dialog. It reads the field before any pick, queues the file for
        // the next open-file request with answerPath and clicks btLocalizar. It then reads the
        // field again, types the description in lower case and confirms.
        rec.onModal = [&](QDialog* d) {
            auto* dlg = qobject_cast<AttachDocumentDialog*>(d);
            if (!dlg) return;
            atStart = dlg->v_arquivo->text();
            hint = dlg->v_arquivo->placeholderText();
            rec.answerPath(file);
            QTest::mouseClick(dlg->btLocalizar, Qt::LeftButton);
            shown = dlg->v_arquivo->text();
            shownAs = dlg->v_arquivo->font().capitalization();
            dlg->descricao->setFocus();
            QTest::keyClicks(dlg->descricao, QStringLiteral("orcamento"));
            QTest::mouseClick(dlg->btConfirmar, Qt::LeftButton);
        };
        QVERIFY(t->attach());
        // The field is empty at the start, with a hint about choosing the file.
        QCOMPARE(atStart, QString());
        QVERIFY2(hint.contains(QStringLiteral("escolher o arquivo")), qPrintable(hint));
        // The path is shown with native separators and mixed case, as picked.
        QCOMPARE(shown, QDir::toNativeSeparators(file));
        QCOMPARE(shownAs, QFont::MixedCase);
        // Stored with DESCRICAO in capitals and CAMINHO as "12\" plus the file name, its case and
        // accent kept.
        QCOMPARE(scalar(QStringLiteral("SELECT DESCRICAO || '|' || CAMINHO FROM ARQ_DOCUMENTO "
                                       "WHERE ID_CODIGO = ? AND ID_TIPO = ?"),
                        {code.toInt(), 4}),
                 QStringLiteral("ORCAMENTO|12\\Orçamento Anual.txt"));
    }

    // A document that no program of the desktop opens says so with the
    // file's path (as a missing file does, and nothing is opened for it).
    void documentThatCannotBeOpenedIsTold() {
        // The .xyz file is attached to item 13 and then opened twice: once when no program takes
        // it, and once after it is removed.
        const QString code = QStringLiteral("13");
        DocumentsTab* t = tab(framework::documents::kWorkPlanItem, code);
        Recorder rec;
        QVERIFY(
            attach(t, rec, userFile(QStringLiteral("planilha.xyz"), "dados"), QStringLiteral("planilha")));
        const QString onDisk =
            QDir::toNativeSeparators(QDir(docs).filePath(QStringLiteral("13/planilha.xyz")));
        // The trace is cleared so the later search finds the line of this open.
        ts.installation().folder().clearTrace();

        // No program: the desktop layer reports that nothing opened it.
        rec.clear();
        // With cancelNext set, the open request is still recorded (openedPaths lists it,
        // maximised). The tab shows one ATENÇÃO box beginning with the no-program sentence and the
        // native path, and traces a line naming the file.
        rec.cancelNext();
        doubleClickRow(t, 0);
        QCOMPARE(openedPaths(rec),
                 QStringList{QDir::fromNativeSeparators(onDisk) + QStringLiteral(" [max]")});
        QCOMPARE(rec.messages().size(), 1);
        const QString told = rec.messageTexts().first();
        QVERIFY2(
            told.startsWith(QStringLiteral("Não foi possível abrir o documento: não há neste computador um "
                                           "programa para este tipo de arquivo.\n") +
                            onDisk + QLatin1Char('\n')),
            qPrintable(told));
        QCOMPARE(rec.messages().first().caption, QStringLiteral("ATENÇÃO"));
        const QStringList trace = traceTexts();
        QVERIFY(std::any_of(trace.begin(), trace.end(), [&](const QString& l) {
            return l.startsWith(QStringLiteral("Não foi possível abrir o documento")) && l.contains(onDisk);
        }));

        // The file is gone.
        QVERIFY(QFile::remove(onDisk));
        // With the file missing, no open request is made, and an error box gives the native path.
        rec.clear();
        doubleClickRow(t, 0);
        QVERIFY(openedPaths(rec).isEmpty());
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("O arquivo do documento não foi encontrado: ") + onDisk});
        QCOMPARE(rec.messages().first().icon, Icon::Error);
    }

    // A second file of the same name: the copy is refused and said so, the
    // row is added all the same and opens the earlier file.
    void sameNameKeepsTheEarlierFile() {
        // Two source files named relatorio.txt, in different subfolders, are both attached to item
        // 8.
        const QString code = QStringLiteral("8");
        const QString first = QDir(source).filePath(QStringLiteral("um/relatorio.txt"));
        const QString second = QDir(source).filePath(QStringLiteral("dois/relatorio.txt"));
        QVERIFY(writeFile(first, "primeiro"));
        QVERIFY(writeFile(second, "segundo"));
        DocumentsTab* t = tab(4, code);
        Recorder rec;
        // The first attach copies into docs/8. Requests and trace are then cleared so only the
        // second attach is inspected.
        QVERIFY(attach(t, rec, first, QStringLiteral("primeiro")));
        rec.requests.clear();
        ts.installation().folder().clearTrace();
        QVERIFY(attach(t, rec, second, QStringLiteral("segundo")));

        // The second copy's target already exists. The copy is refused with an ATENÇÃO information
        // box naming source and target, which also goes to the trace, and the success box follows.
        const QString target = QDir(docs).filePath(QStringLiteral("8/relatorio.txt"));
        const QString copyMessage = QStringLiteral("Não foi possível copiar o arquivo: ") + second +
                                    QStringLiteral(" para o destino ") + target;
        const QList<platform::dialogs::Request> boxes = rec.messages();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, copyMessage);
        QCOMPARE(boxes[0].caption, QStringLiteral("ATENÇÃO"));
        QCOMPARE(boxes[0].icon, Icon::Information);
        QCOMPARE(boxes[1].text, QStringLiteral("Arquivo anexado ao cadastro !!!!"));
        QVERIFY(traceTexts().contains(copyMessage));
        // The target keeps the first file's content.
        QCOMPARE(readAll(target), QByteArray("primeiro"));

        // There are two rows. The second is found by its description, since the list order is not
        // assumed, and opening it opens the one shared file.
        QCOMPARE(t->model()->rowCount(), 2);
        int secondRow = t->model()->row(0).descricao == QLatin1String("SEGUNDO") ? 0 : 1;
        rec.requests.clear();
        doubleClickRow(t, secondRow);
        QCOMPARE(openedPaths(rec), QStringList{target + QStringLiteral(" [max]")});
    }

    // A kind without an active row falls back to the first active kind, and
    // the row is stored under it (so the calling tab does not list it).
    void inactiveKindFallsBackToTheFirstActive_data() {
        // Kind 5 is made inactive for the test; kind 99 has no row at all.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("deactivate");
        QTest::newRow("inactive project kind") << 5 << true;
        QTest::newRow("unknown kind") << 99 << false;
    }
    void inactiveKindFallsBackToTheFirstActive() {
        QFETCH(int, kind);
        QFETCH(bool, deactivate);
        // Kind 5 is deactivated just for this attach and reactivated before any QVERIFY, so a
        // failure leaves it active.
        if (deactivate) exec(QStringLiteral("UPDATE TIPO_DOCUMENTO SET ATIVO = 'N' WHERE ID = ?"), {kind});
        // Codes 305 and 399 keep the two cases apart. For example, kind 5 attaches k5.txt to code
        // 305.
        const QString code = QStringLiteral("%1").arg(300 + kind);
        const QString file = userFile(QStringLiteral("k%1.txt").arg(kind), "k");
        DocumentsTab* t = tab(kind, code);
        Recorder rec;
        QString held;
        // The callback records the kind the dialog holds.
        const bool added = attach(t, rec, file, QStringLiteral("desvio"),
                                  [&](AttachDocumentDialog* d) { held = d->kind(); });
        if (deactivate) exec(QStringLiteral("UPDATE TIPO_DOCUMENTO SET ATIVO = 'S' WHERE ID = ?"), {kind});
        QVERIFY(added);
        // The row is stored as kind 1 with CAMINHO "code\name" and no subfolder, and the file
        // lands in docs/code. The calling tab lists kind 5 or 99 and so shows nothing.
        QCOMPARE(held, QStringLiteral("1"));
        QCOMPARE(
            scalar(QStringLiteral("SELECT ID_TIPO || '|' || CAMINHO FROM ARQ_DOCUMENTO WHERE ID_CODIGO = ?"),
                   {code.toInt()}),
            QStringLiteral("1|%1\\k%2.txt").arg(code).arg(kind));
        QVERIFY(QFile::exists(QDir(docs).filePath(QStringLiteral("%1/k%2.txt").arg(code).arg(kind))));
        QCOMPARE(t->model()->rowCount(), 0);
    }

    // Per kind: where the file goes, what caminho says, that opening finds
    // it (kinds 10 and 11 through their subfolder) and what deleting removes.
    void kinds_data() {
        // subfolder is where the file lies on disk under docs, prefix is what CAMINHO starts with,
        // and removesFile says whether deleting the row also deletes the file. Kinds 5 to 7 keep
        // their folder in CAMINHO.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("removesFile");
        QTest::newRow("1 entity") << 1 << ""
                                  << "" << false;
        QTest::newRow("2 area") << 2 << ""
                                << "" << false;
        QTest::newRow("3 person") << 3 << ""
                                  << "" << false;
        QTest::newRow("4 work-plan item") << 4 << ""
                                          << "" << true;
        QTest::newRow("5 project") << 5 << "PROJETOS/"
                                   << "PROJETOS\\" << true;
        QTest::newRow("6 agenda") << 6 << "AGENDA/"
                                  << "AGENDA\\" << true;
        QTest::newRow("7 agenda photos") << 7 << "AGENDAFOTOS/"
                                         << "AGENDAFOTOS\\" << true;
        // Kinds 10 and 11 store a bare CAMINHO. The placing rule adds PGA or PGA_REPRSENTANTE when
        // the file is looked up.
        QTest::newRow("10 activity") << 10 << "PGA/"
                                     << "" << true;
        QTest::newRow("11 activity person") << 11 << "PGA_REPRSENTANTE/"
                                            << "" << false;
    }
    // The code is 100 + kind. Kind 5 gives docs/PROJETOS/105/doc5.txt on disk with CAMINHO
    // PROJETOS\105\doc5.txt. Kind 10 gives docs/PGA/110/doc10.txt with CAMINHO 110\doc10.txt.
    void kinds() {
        QFETCH(int, kind);
        QFETCH(QString, subfolder);
        QFETCH(QString, prefix);
        QFETCH(bool, removesFile);
        const QString code = QString::number(100 + kind);
        const QString name = QStringLiteral("doc%1.txt").arg(kind);
        DocumentsTab* t = tab(kind, code);
        // The spies exist before the attach. selection is cleared once no row is selected yet, so
        // only the click's signals are counted.
        QSignalSpy selection(t, &DocumentsTab::selectionChanged);
        QSignalSpy deleted(t, &DocumentsTab::documentDeleted);
        Recorder rec;
        QVERIFY(attach(t, rec, userFile(name, "dados"), QStringLiteral("documento")));
        const QString onDisk = QDir(docs).filePath(subfolder + code + QLatin1Char('/') + name);
        QCOMPARE(readAll(onDisk), QByteArray("dados"));
        QCOMPARE(
            scalar(QStringLiteral("SELECT CAMINHO FROM ARQ_DOCUMENTO WHERE ID_CODIGO = ? AND ID_TIPO = ?"),
                   {code.toInt(), kind}),
            prefix + code + QLatin1Char('\\') + name);

        // A click selects; a double click opens the file, maximised.
        QCOMPARE(t->model()->rowCount(), 1);
        QVERIFY(!t->hasSelection());
        selection.clear();
        clickRow(t, 0);
        QVERIFY(t->hasSelection());
        QVERIFY(selection.count() > 0);
        rec.requests.clear();
        doubleClickRow(t, 0);
        QCOMPARE(openedPaths(rec), QStringList{onDisk + QStringLiteral(" [max]")});

        // Deleting: No keeps everything; Yes removes the row, and the file as the kind says.
        rec.requests.clear();
        // Answering No makes deleteSelected return false. The question box is the one box, the row
        // stays, and documentDeleted is not emitted.
        rec.answer(platform::dialogs::No);
        QVERIFY(!t->deleteSelected());
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Deseja excluir este documento ?")});
        QCOMPARE(rec.messages().first().icon, Icon::Question);
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = ?"), {code.toInt()}), QStringLiteral("1"));
        QVERIFY(deleted.isEmpty());

        rec.clear();
        // Answering Yes gives one documentDeleted and removes the row, and the file is kept or
        // removed as removesFile says.
        rec.answer(platform::dialogs::Yes);
        QVERIFY(t->deleteSelected());
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = ?"), {code.toInt()}), QStringLiteral("0"));
        QCOMPARE(QFile::exists(onDisk), !removesFile);
        // A kind whose deletion removes the file tells whether it did.
        const QStringList told = rec.messageTexts().mid(1);
        if (removesFile)
            QCOMPARE(told,
                     QStringList{QDir::toNativeSeparators(onDisk) + QStringLiteral("\nAnexo deletado!")});
        else
            QVERIFY(told.isEmpty());
        // The list empties, and the selection with it.
        QCOMPARE(t->model()->rowCount(), 0);
        QVERIFY(!t->hasSelection());
    }

    // A row whose path leads out of the documents folder is neither opened nor deleted from disk.
    void pathOutOfTheFolderIsRefused() {
        // A file just outside the documents folder is named by a row inserted directly with
        // CAMINHO ..\fora.dat.
        const QString outside = QDir(tmp.path()).filePath(QStringLiteral("fora.dat"));
        QVERIFY(writeFile(outside, "fora"));
        exec(QStringLiteral(
                 "INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, CAMINHO) "
                 "VALUES (?, 1, 500, 4, 'FORA', ?)"),
             {90500, QStringLiteral("..\\fora.dat")});
        DocumentsTab* t = tab(4, QStringLiteral("500"));
        QCOMPARE(t->model()->rowCount(), 1);
        Recorder rec;
        // Opening makes no request, and the refusal box quotes CAMINHO as stored.
        doubleClickRow(t, 0);
        QVERIFY(openedPaths(rec).isEmpty());
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Caminho do documento inválido: ..\\fora.dat")});
        // Yes deletes the row, yet the outside file keeps its content.
        rec.answer(platform::dialogs::Yes);
        QVERIFY(t->deleteSelected());
        QCOMPARE(documentCount(QStringLiteral("ID = 90500")), QStringLiteral("0"));
        QCOMPARE(readAll(outside), QByteArray("fora"));
    }

    // A document whose file is a link planted in the record's folder, a FIFO
    // or a device is neither opened, mailed nor deleted, and a FIFO picked
    // for attaching is not copied: each is refused in words, nothing hangs,
    // nothing outside the documents folder is read or touched. A record
    // folder that is a link out of the documents folder takes no file.
    void linksAndSpecialFilesAreRefused() {
        // segredo.txt lies outside docs. Folder 801 gets a symbolic link to it and a FIFO made
        // with mkfifo (mode 0600), and after the rows, a link to /dev/zero.
        const QString outside = QDir(tmp.path()).filePath(QStringLiteral("segredo.txt"));
        QVERIFY(writeFile(outside, "SEGREDO"));
        const QString folder801 = QDir(docs).filePath(QStringLiteral("801"));
        QVERIFY(QDir().mkpath(folder801));
        QVERIFY(QFile::link(outside, QDir(folder801).filePath(QStringLiteral("link.txt"))));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(QDir(folder801).filePath(QStringLiteral("canal"))).constData(), 0600),
            0);
        // Three rows of item 801 name the link, the FIFO and the device link.
        const QString insert = QStringLiteral(
            "INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, CAMINHO) "
            "VALUES (?, 1, 801, 4, ?, ?)");
        exec(insert, {90801, QStringLiteral("LINK"), QStringLiteral("801\\link.txt")});
        exec(insert, {90802, QStringLiteral("CANAL"), QStringLiteral("801\\canal")});
        exec(insert, {90803, QStringLiteral("DISPOSITIVO"), QStringLiteral("801\\zero")});
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QDir(folder801).filePath(QStringLiteral("zero"))));
        DocumentsTab* t = tab(4, QStringLiteral("801"));
        // All three are listed. rowOf finds a row by id, or returns -1 when it is absent, since
        // the order is not assumed.
        QCOMPARE(t->model()->rowCount(), 3);
        auto rowOf = [t](const QString& id) {
            for (int r = 0; r < t->model()->rowCount(); ++r)
                if (t->model()->row(r).id == id) return r;
            return -1;
        };
        Recorder rec;
        // Opening.
        for (const auto& [id, words] :
             {std::pair{QStringLiteral("90801"), QStringLiteral("link simbólico")},
              std::pair{QStringLiteral("90802"), QStringLiteral("não é um arquivo comum")},
              std::pair{QStringLiteral("90803"), QStringLiteral("link simbólico")}}) {
            // For each row there is no open request and a single box with the words expected. The
            // /dev/zero entry is refused as a link and the FIFO as not a plain file.
            rec.clear();
            doubleClickRow(t, rowOf(id));
            QVERIFY(openedPaths(rec).isEmpty());
            QCOMPARE(rec.messages().size(), 1);
            QVERIFY2(rec.messageTexts().first().contains(words), qPrintable(rec.messageTexts().first()));
        }
        // Mailing: ticking them is refused at once, and unticks them.
        {
            // Opens the e-mail screen of item 801. The hook ticks each attachment in turn and
            // calls checkAttachments, after which that document is no longer ticked.
            workplan::WorkPlanEmailScreen screen(session(), QStringLiteral("801"));
            QStringList told;
            rec.clear();
            rec.onModal = [&](QDialog* d) {
                auto* m = qobject_cast<workplan::WorkPlanEmailScreen*>(d);
                if (!m) return;
                auto* model = m->attachmentList()->model();
                for (int r = 0; r < model->rowCount(); ++r) {
                    model->setData(model->index(r, 0), Qt::Checked, Qt::CheckStateRole);
                    m->checkAttachments();
                    QVERIFY(!m->documents()[r].ticked);
                }
            };
            screen.runModal();
            rec.onModal = nullptr;
            // There is one box per refused attachment, three in all, each beginning with "O
            // arquivo do documento ".
            QCOMPARE(rec.messages().size(), 3);
            for (const QString& text : rec.messageTexts())
                QVERIFY2(text.startsWith(QStringLiteral("O arquivo do documento ")), qPrintable(text));
        }
        // Deleting: the rows go, the files they name are left, the outside file untouched.
        rec.clear();
        // Deleting the link row removes the row. The second box says the attachment was not
        // deleted and names the link, while the outside file and the link itself are untouched.
        clickRow(t, rowOf(QStringLiteral("90801")));
        rec.answer(platform::dialogs::Yes);
        QVERIFY(t->deleteSelected());
        QVERIFY(rec.messageTexts().value(1).contains(QStringLiteral("Favor verifique, anexo não deletado!")));
        QVERIFY(rec.messageTexts().value(1).contains(QStringLiteral("link simbólico")));
        QCOMPARE(readAll(outside), QByteArray("SEGREDO"));
        QVERIFY(QFileInfo(QDir(folder801).filePath(QStringLiteral("link.txt"))).isSymLink());

        // Attaching a FIFO: refused before any copy.
        const QString fifo = QDir(source).filePath(QStringLiteral("fila"));
        // A FIFO in the user's folder, attached on entity 803, is refused in words and no row is
        // made.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        rec.clear();
        DocumentsTab* t2 = tab(1, QStringLiteral("803"));
        QVERIFY(!attach(t2, rec, fifo, QStringLiteral("fila")));
        QVERIFY(rec.messageTexts().value(0).contains(QStringLiteral("não é um arquivo comum")));
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = 803")), QStringLiteral("0"));

        // A record folder planted as a link out of the documents folder takes nothing.
        const QString away = QDir(tmp.path()).filePath(QStringLiteral("longe"));
        // docs/804 is a link to a folder outside docs. Attaching to entity 804 is refused with the
        // out-of-folder message, the outside folder gets no file, and no row is made.
        QVERIFY(QDir().mkpath(away));
        QVERIFY(QFile::link(away, QDir(docs).filePath(QStringLiteral("804"))));
        rec.clear();
        DocumentsTab* t3 = tab(1, QStringLiteral("804"));
        QVERIFY(!attach(t3, rec, userFile(QStringLiteral("plano.txt"), "p"), QStringLiteral("plano")));
        QVERIFY(rec.messageTexts().value(0).startsWith(QStringLiteral("A pasta do cadastro está fora")));
        QVERIFY(QDir(away).entryList(QDir::Files).isEmpty());
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = 804")), QStringLiteral("0"));
    }

    // The database refuses the row: rolled back, the error report shown, the
    // dialog stays open with the focus on the description; the copied file stays.
    void refusedInsert() {
        // An exception and a BEFORE INSERT trigger make every insert into ARQ_DOCUMENTO fail. Both
        // are dropped right after attach, before any QVERIFY.
        exec(QStringLiteral("CREATE EXCEPTION E_TESTE_DOC 'documento recusado'"));
        exec(QStringLiteral(
            "CREATE TRIGGER TG_TESTE_DOC_INS FOR ARQ_DOCUMENTO ACTIVE BEFORE INSERT POSITION 9 "
            "AS BEGIN EXCEPTION E_TESTE_DOC; END"));
        const QString file = userFile(QStringLiteral("recusado.txt"), "r");
        DocumentsTab* t = tab(4, QStringLiteral("600"));
        Recorder rec;
        bool stayedOpen = false;
        QString focused;
        QStringList modalsWhileOpen;
        // Inside the callback, the dialog is still shown and the focus is on descricao. The error
        // report frmLogErro has already come up as a second modal, and no document id was given.
        const bool added = attach(t, rec, file, QStringLiteral("recusado"), [&](AttachDocumentDialog* d) {
            stayedOpen = d->isVisible();
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            modalsWhileOpen = rec.modals;
            QVERIFY(d->documentId().isEmpty());
        });
        exec(QStringLiteral("DROP TRIGGER TG_TESTE_DOC_INS"));
        exec(QStringLiteral("DROP EXCEPTION E_TESTE_DOC"));
        QVERIFY(!added);
        QVERIFY(stayedOpen);
        QCOMPARE(focused, QStringLiteral("descricao"));
        QCOMPARE(modalsWhileOpen,
                 (QStringList{QStringLiteral("frmAnexarDoc"), QStringLiteral("frmLogErro")}));
        // There is no success box and no row for 600, yet the copied file is left in docs/600.
        QVERIFY(!rec.messageTexts().contains(QStringLiteral("Arquivo anexado ao cadastro !!!!")));
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = 600")), QStringLiteral("0"));
        QVERIFY(QFile::exists(QDir(docs).filePath(QStringLiteral("600/recusado.txt"))));
    }

    // The database refuses the deletion: rolled back, the report built but
    // its window not shown; row and file stay, and the screen hears of it.
    void refusedDelete() {
        // The row is attached before the trigger exists, so only its deletion is refused.
        DocumentsTab* t = tab(4, QStringLiteral("601"));
        Recorder rec;
        QVERIFY(attach(t, rec, userFile(QStringLiteral("preso.txt"), "p"), QStringLiteral("preso")));
        exec(QStringLiteral("CREATE EXCEPTION E_TESTE_DOC 'documento preso'"));
        exec(QStringLiteral(
            "CREATE TRIGGER TG_TESTE_DOC_DEL FOR ARQ_DOCUMENTO ACTIVE BEFORE DELETE POSITION 9 "
            "AS BEGIN EXCEPTION E_TESTE_DOC; END"));
        // deleteFailed and documentDeleted are spied on. Modals and requests are then cleared so
        // only those of the deletion are seen.
        QSignalSpy failed(t, &DocumentsTab::deleteFailed);
        QSignalSpy deleted(t, &DocumentsTab::documentDeleted);
        clickRow(t, 0);
        rec.requests.clear();
        rec.modals.clear();
        rec.answer(platform::dialogs::Yes);
        const bool done = t->deleteSelected();
        exec(QStringLiteral("DROP TRIGGER TG_TESTE_DOC_DEL"));
        exec(QStringLiteral("DROP EXCEPTION E_TESTE_DOC"));
        // deleteSelected returns false and deleteFailed fires once. No modal was shown, the
        // generic error box appears, and the row and file remain.
        QVERIFY(!done);
        QCOMPARE(failed.count(), 1);
        QVERIFY(deleted.isEmpty());
        QVERIFY(rec.modals.isEmpty());
        QVERIFY(rec.messageTexts().contains(
            QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.\nContate com suporte.")));
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = 601")), QStringLiteral("1"));
        QVERIFY(QFile::exists(QDir(docs).filePath(QStringLiteral("601/preso.txt"))));
    }

    // The file of a document is already gone (or cannot be removed): the row
    // goes, and the box says the attachment was not deleted.
    void deletionThatCannotRemoveTheFile() {
        // The copied file is removed before the row is deleted.
        DocumentsTab* t = tab(4, QStringLiteral("602"));
        Recorder rec;
        QVERIFY(attach(t, rec, userFile(QStringLiteral("sumiu.txt"), "s"), QStringLiteral("sumiu")));
        const QString onDisk = QDir(docs).filePath(QStringLiteral("602/sumiu.txt"));
        QVERIFY(QFile::remove(onDisk));
        clickRow(t, 0);
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        QVERIFY(t->deleteSelected());
        // There are two boxes: the question, then the native path with the not-deleted notice. The
        // row is gone all the same.
        QCOMPARE(rec.messageTexts(),
                 (QStringList{QStringLiteral("Deseja excluir este documento ?"),
                              QDir::toNativeSeparators(onDisk) +
                                  QStringLiteral("\nFavor verifique, anexo não deletado!")}));
        QCOMPARE(documentCount(QStringLiteral("ID_CODIGO = 602")), QStringLiteral("0"));
    }

    void missingDocumentsFolder() {
        // With no documents folder set, attach stops before the dialog opens (no modal) and shows
        // an error box. The setting is restored before the checks.
        setDocumentsFolder(QString());
        DocumentsTab* t = tab(1, QStringLiteral("9"));
        Recorder rec;
        const bool added = t->attach();
        setDocumentsFolder(docs);
        QVERIFY(!added);
        QVERIFY(rec.modals.isEmpty());
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Não foi informado o caminho dos documentos.\r\nEntre no Menu / "
                                            "Configurações e infrome o diretório dos DOCUMENTOS.")});
        QCOMPARE(rec.messages().first().icon, Icon::Error);
    }
};

VELTRA_TEST_MAIN(TestDocuments)
#include "tst_documents.moc"
