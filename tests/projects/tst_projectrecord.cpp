// The project record, opened from the main window's menu and driven by clicks
// and keys: what it writes, refuses and prints, read back from the database,
// the stored letter and its PDF.

#include <QLabel>
#include <QTextBlock>
#include <QToolButton>

#include "ProjectFixture.h"
#include "framework/DocumentsTab.h"

// Drives the project record screen as a user would, by opening it, typing codes and text, clicking
// bar buttons and pressing keys, and checks each result against what the database, the stored
// letter row and its PDF then hold. Each test opens the screen through the fixture's open(). A
// Recorder created before the action captures messages and modal dialogs. Results are read back
// with testing::scalar and the fixture's column, historyRows and plainSection helpers. Tests that
// need a database refusal create an exception and a BEFORE UPDATE trigger, save, and drop both
// right after the save so that later tests meet the plain schema.
class TestProjectRecord : public ProjectFixture {
    Q_OBJECT

private slots:
    // Runs once before every test; if setUp fails here, QtTest skips the remaining tests instead
    // of running them on a half-built fixture.
    void initTestCase() { QVERIFY(setUp(QStringLiteral("projectrecord"))); }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    // afterEach's result is verified, so a test that leaves the fixture in a state it rejects
    // fails at cleanup even when its own checks passed.
    void cleanup() { QVERIFY(afterEach()); }

    // The screen as it opens: names, captions, the nine tabs, idle buttons.
    void opensIdle() {
        // open() may return null; the QVERIFY stops the test before the pointer is used.
        ProjectRecordScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("frmCadProjeto"));
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("CADASTRO DE PROJETO"));
        // Ten tabs: the nine text sections checked in the loop below, then the attached-documents
        // tab at index 9.
        QCOMPARE(screen->tabs()->count(), 10);
        const QStringList tabs = {"OBJETIVOS",   "EXECUÇÃO/OPERACIONAIS", "FINANCEIRO",
                                  "PATROCÍNIOS", "OPERACIONAL/APOIO",     "COMUNICAÇÃO",
                                  "SUPRIMENTOS", "CONTRAPARTIDAS",        "RESULTADOS"};
        const QStringList editors = {"objetivos",   "execucao",       "financeiro",
                                     "patrocinios", "operacional",    "comunicacao",
                                     "suprimentos", "contrapartidas", "resultados"};
        // Index i pairs each tab caption with the object name of the editor in section(i), so the
        // tab order and the section order must match.
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(screen->tabs()->tabText(i), tabs[i]);
            QCOMPARE(screen->section(i)->editor()->objectName(), editors[i]);
        }
        QCOMPARE(screen->tabs()->tabText(9), QStringLiteral("DOCUMENTOS ANEXADOS"));
        QCOMPARE(screen->attachButton()->text(), QStringLiteral("Anexar"));
        QCOMPARE(screen->deleteDocumentButton()->text(), QStringLiteral("Deletar Doc"));
        // All five buttons must be shown yet disabled when the screen opens; the failing button's
        // text is printed to tell which one broke.
        for (QPushButton* b : {screen->attachButton(), screen->deleteDocumentButton(), screen->emailButton(),
                               screen->printButton(), testing::barButton(screen, "Salvar")})
            QVERIFY2(b->isVisible() && !b->isEnabled(), qPrintable(b->text()));
        // Focus starts in the code field. As the later tests show, a typed code loads a project
        // and an empty code starts a new one.
        QVERIFY(screen->codeField()->hasFocus());
        // Every status of every company, in Brazilian order, after the blank entry.
        QCOMPARE(screen->statusList()->count(), 4);
        // Four entries in all: the blank entry at 0 and three statuses, with EM ANDAMENTO at 1 and
        // PARADO at 3.
        QCOMPARE(screen->statusList()->itemText(1), QStringLiteral("EM ANDAMENTO"));
        QCOMPARE(screen->statusList()->itemText(3), QStringLiteral("PARADO"));
        // With no project loaded, the area list holds a single entry; it grows only once an entity
        // is chosen.
        QCOMPARE(screen->areaList()->count(), 1);
    }

    // A description left blank is refused before anything is written.
    void blankDescriptionRefused() {
        ProjectRecordScreen* screen = open();
        // An empty code puts the screen in New state, so the save below attempts an insert with no
        // description.
        testing::typeCode(screen, QString());
        // The row count is read as text before the save and compared as text after it, which
        // proves that no insert happened.
        const QString before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO"));
        // The Recorder must exist before save() so that it captures the refusal message.
        Recorder rec;
        save(screen);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("A descrição do projeto deve ser informado!")});
        // After the refusal, the cursor is placed in the description field.
        QVERIFY(screen->titleField()->hasFocus());
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO")), before);
    }

    // A new project takes the next generator value that no company uses, shown
    // after the save; blank date, place, status, entity and area are NULL.
    void newProjectCodeAndNulls() {
        // ID 101 is taken by company 2's row, so the new company-1 project must skip it and
        // receive 102. IDs are unique across companies even though the screen hides other
        // companies' rows.
        testing::exec(
            QStringLiteral("INSERT INTO PROJETO (ID, ID_EMPRESA, TITULO) VALUES (101, 2, 'DE OUTRA')"));
        ProjectRecordScreen* screen = open();
        testing::typeCode(screen, QString());
        // New state enables attach, e-mail and print before the first save;
        // emailNeedsASavedProject covers what e-mail then does.
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::New);
        for (QPushButton* b : {screen->attachButton(), screen->emailButton(), screen->printButton()})
            QVERIFY(b->isEnabled());
        testing::typeInto(screen->titleField(), QStringLiteral("feira do comércio"));
        Recorder rec;
        save(screen);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        // The assigned ID appears in the code field only after the save, and the field is then
        // locked.
        QCOMPARE(screen->codeField()->text(), QStringLiteral("102"));
        QVERIFY(!screen->codeField()->isEnabled());
        // Text is stored upper-cased with its accents kept: 'feira do comércio' becomes 'FEIRA DO
        // COMÉRCIO'.
        QCOMPARE(column(QStringLiteral("TITULO"), 102), QStringLiteral("FEIRA DO COMÉRCIO"));
        // The company and the user come from the session, not from any field on the screen.
        QCOMPARE(column(QStringLiteral("ID_EMPRESA"), 102), QStringLiteral("1"));
        QCOMPARE(column(QStringLiteral("USUARIO"), 102), testing::TestSession::login());
        // One query checks that each blank optional field was written as NULL rather than as an
        // empty string or zero.
        QCOMPARE(
            testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO WHERE ID = 102 AND DATA IS NULL AND "
                                           "LOCAL IS NULL AND ID_STATUS IS NULL AND ID_ENTIDADE IS NULL AND "
                                           "ID_AREA IS NULL")),
            QStringLiteral("1"));
        // The change timestamp is filled on insert; only its presence is checked, because its
        // value depends on the clock.
        QVERIFY(!column(QStringLiteral("DATA_ALTERACAO"), 102).isEmpty());
        // The history: the insert's non-empty fields.
        const QStringList rows = historyRows(102);
        // History rows read as operation|column|old|new|SESSAO; for an insert, the old value is
        // empty.
        QVERIFY2(rows.contains(QStringLiteral("INCLUSÃO|TITULO||FEIRA DO COMÉRCIO|SESSAO")),
                 qPrintable(rows.join('\n')));
    }

    // The lists' rules: the blank status selects the first status in
    // alphabetical order; an entity change keeps the area only when it
    // belongs to the new entity; clearing the entity forgets the area.
    void choiceListRules() {
        // The project starts on kStatusDone, which is not the first status alphabetically, so the
        // reset to kStatusRunning is visible.
        const int id = addProject(QStringLiteral("LISTAS"), QDate(2026, 5, 1), kStatusDone);
        ProjectRecordScreen* screen = open();
        testing::typeCode(screen, QString::number(id));
        QCOMPARE(screen->statusList()->heldId(), QString::number(kStatusDone));
        QCOMPARE(screen->areaList()->heldId(), QString::number(kArea));
        // Choosing the blank entry does not clear the status: the first status alphabetically,
        // here EM ANDAMENTO, is selected instead.
        QVERIFY(testing::chooseId(screen->statusList(), QString(), By::DropDown));
        QCOMPARE(screen->statusList()->heldId(), QString::number(kStatusRunning));
        QCOMPARE(screen->statusList()->currentText(), QStringLiteral("EM ANDAMENTO"));
        // Each choice moves focus onward: from status to entity, from entity to area, and from
        // area to date.
        QTRY_VERIFY(screen->entityList()->hasFocus());

        QVERIFY(testing::chooseId(screen->entityList(), kEntity,
                                  By::DropDown));  // the same entity: the area stays
        QCOMPARE(screen->areaList()->heldId(), QString::number(kArea));
        QTRY_VERIFY(screen->areaList()->hasFocus());
        // kArea does not belong to kOtherEntity, so it is dropped. The area list then reloads with
        // that entity's areas, which here means the blank entry plus one.
        QVERIFY(testing::chooseId(screen->entityList(), kOtherEntity, By::DropDown));
        QCOMPARE(screen->areaList()->heldId(), QString());
        QCOMPARE(screen->areaList()->count(), 2);
        QVERIFY(testing::chooseId(screen->areaList(), kOtherArea, By::DropDown));
        QTRY_VERIFY(screen->dateField()->hasFocus());
        // Clearing the entity shrinks the area list back to its single entry and forgets
        // kOtherArea.
        QVERIFY(testing::chooseId(screen->entityList(), QString(), By::DropDown));
        QCOMPARE(screen->areaList()->count(), 1);
        Recorder rec;
        save(screen);
        // The save writes the reset status and NULL for both the cleared entity and the cleared
        // area.
        QCOMPARE(column(QStringLiteral("ID_STATUS"), id), QString::number(kStatusRunning));
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT COUNT(*) FROM PROJETO WHERE ID = ? AND ID_ENTIDADE IS NULL "
                                    "AND ID_AREA IS NULL"),
                     {id}),
                 QStringLiteral("1"));
    }

    // An unknown code is refused and emptied; another company's project is unknown here.
    void unknownCode() {
        // The trailing 2 is the company. The project exists, but company 1's screen must treat its
        // code as unknown.
        const int other =
            addProject(QStringLiteral("DA OUTRA EMPRESA"), QDate(2026, 1, 1), kStatusRunning, {}, 2);
        ProjectRecordScreen* screen = open();
        // A code never used and another company's code both give the same message, an emptied code
        // field and a field still open for typing.
        for (const QString& code : {QStringLiteral("99999"), QString::number(other)}) {
            Recorder rec;
            testing::typeCode(screen, code);
            QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Cadastro não encontrado!")});
            QVERIFY(screen->codeField()->text().isEmpty());
            QVERIFY(screen->codeField()->isEnabled());
        }
    }

    // Enter moves through the header as on every screen: the code (a new
    // project), the description, the date, the place, then the first
    // section, where it is a line break again.
    void enterMovesThroughTheHeader() {
        ProjectRecordScreen* screen = open();
        QVERIFY(screen);
        QLineEdit* code = screen->codeField();
        // QTRY_VERIFY keeps running the event loop, so focus moves made by queued events are still
        // seen.
        QTRY_VERIFY(code->hasFocus());
        // Return on an empty code starts a new project and jumps to the description.
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY(screen->titleField()->hasFocus());
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::New);
        testing::typeText(screen->titleField(), QStringLiteral("mostra de inovação"));
        QTest::keyClick(screen->titleField(), Qt::Key_Return);
        QTRY_VERIFY(screen->dateField()->hasFocus());
        // The date is typed as bare digits in ddMMyyyy order: 14082026 becomes 14 August 2026,
        // which is checked after the save.
        QTest::keyClicks(screen->dateField(), QStringLiteral("14082026"));
        QTest::keyClick(screen->dateField(), Qt::Key_Return);
        QTRY_VERIFY(screen->placeField()->hasFocus());
        testing::typeText(screen->placeField(), QStringLiteral("centro de eventos"));
        QTest::keyClick(screen->placeField(), Qt::Key_Return);
        // Return in the place field leaves the header and lands in the first section's editor on
        // tab 0.
        platform::richtext::RichEdit* first = screen->section(0)->editor();
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(screen->tabs()->currentIndex(), 0);
        testing::typeText(first, QStringLiteral("primeira linha"));
        // Inside a section editor, Return inserts a line break instead of moving focus, so both
        // lines land in OBJETIVOS.
        QTest::keyClick(first, Qt::Key_Return);
        testing::typeText(first, QStringLiteral("segunda linha"));
        QVERIFY(first->hasFocus());
        Recorder rec;
        save(screen);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        const int id = screen->codeField()->text().toInt();
        QCOMPARE(column(QStringLiteral("TITULO"), id), QStringLiteral("MOSTRA DE INOVAÇÃO"));
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO WHERE ID = ? AND DATA = ?"),
                                 {id, QDate(2026, 8, 14)}),
                 QStringLiteral("1"));
        QCOMPARE(column(QStringLiteral("LOCAL"), id), QStringLiteral("CENTRO DE EVENTOS"));
        // The stored section, read back as plain text, shows the Return as one newline.
        QCOMPARE(plainSection(QStringLiteral("OBJETIVOS"), id),
                 QStringLiteral("primeira linha\nsegunda linha"));
    }

    // An impossible date is said as the field is left, and again at every
    // save that meets it afterwards ("Salvar" clicked, F2): nothing written,
    // the cursor back in the date. Mended, the project saves.
    void impossibleDateSaidAtEverySave() {
        ProjectRecordScreen* screen = open();
        // New project: a refused save must insert nothing and leave the code field empty.
        testing::typeCode(screen, QString());
        testing::typeInto(screen->titleField(), QStringLiteral("data errada"));
        QLineEdit* date = screen->dateField();
        const QString before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO"));
        const QStringList invalid{QStringLiteral("Data inválida!")};
        Recorder rec;
        date->setFocus();
        // The cursor is placed at 0 so the digits fill the date from its start.
        date->setCursorPosition(0);
        // 31/02/2026 does not exist. Leaving the field with Return raises 'Data inválida!', and
        // the cursor is kept in the date.
        QTest::keyClicks(date, QStringLiteral("31022026"));
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(rec.messageTexts(), invalid);
        QTRY_VERIFY(date->hasFocus());
        // The list is cleared between attempts, so the bar button and F2 must each produce their
        // own date message.
        rec.clear();
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        QCOMPARE(rec.messageTexts(), invalid);
        QTRY_VERIFY(date->hasFocus());
        rec.clear();
        QTest::keyClick(date, Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), invalid);
        QTRY_VERIFY(date->hasFocus());
        // After three refusals there is still no new row and no code has been assigned.
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO")), before);
        QVERIFY(screen->codeField()->text().isEmpty());
        rec.clear();
        // typeDate replaces the bad value; 28/02/2026 is valid, so the next save inserts the
        // project.
        testing::typeDate(date, QStringLiteral("28022026"));
        save(screen);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO WHERE ID = ? AND DATA = ?"),
                                 {screen->codeField()->text().toInt(), QDate(2026, 2, 28)}),
                 QStringLiteral("1"));
    }

    // The description and the place take what their columns take: typed in
    // full, they are stored whole and printed whole in the letter.
    void longDescriptionKeptWhole() {
        ProjectRecordScreen* screen = open();
        // The limits match the column widths the description and the place are stored in.
        QCOMPARE(screen->titleField()->maxLength(), 4000);
        QCOMPARE(screen->placeField()->maxLength(), 500);
        testing::typeCode(screen, QString());
        const QString title =
            QStringLiteral("programa de capacitação das associações do interior ").repeated(5);
        const QString place = QStringLiteral("auditório da federação, sala de reuniões ").repeated(6);
        QVERIFY(title.trimmed().size() > 250 && place.trimmed().size() > 240);
        testing::typeInto(screen->titleField(), title.trimmed());
        testing::typeInto(screen->placeField(), place.trimmed());
        Recorder rec;
        save(screen);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        const int id = screen->codeField()->text().toInt();
        // Stored whole and upper-cased, compared against the trimmed input.
        QCOMPARE(column(QStringLiteral("TITULO"), id), title.trimmed().toUpper());
        QCOMPARE(column(QStringLiteral("LOCAL"), id), place.trimmed().toUpper());
        // printLetter returns the ID of the REL_PROJETO row it writes; that row's RELATORIO is
        // loaded into a document to read the printed text.
        const int letter = screen->printLetter();
        QTextDocument doc;
        platform::richtext::loadStored(
            testing::scalar(QStringLiteral("SELECT RELATORIO FROM REL_PROJETO WHERE ID = ?"), {letter}),
            &doc);
        const QString text = doc.toPlainText();
        QVERIFY2(text.contains(title.trimmed().toUpper()), qPrintable(text));
        // In the letter, the place follows the date after ' - ', as in 'Data: 03/07/2026 - LOCAL
        // DE SEM TEXTOS'.
        QVERIFY2(text.contains(QStringLiteral(" - ") + place.trimmed().toUpper()), qPrintable(text));
    }

    // Accented, bold and coloured section text survives the save, a reload
    // and the letter (its stored form and its PDF, where the bold run uses a
    // bold font). Enter is a line break in a section.
    void formattedSectionsSurvive() {
        REQUIRE_POPPLER();
        const int id = addProject(QStringLiteral("FORMATOS"), QDate(2026, 6, 10), kStatusRunning);
        ProjectRecordScreen* screen = open();
        testing::typeCode(screen, QString::number(id));
        // Section 2 is FINANCEIRO, the third tab.
        typeSection(screen, 2, QStringLiteral("Orçamento aprovado"));
        platform::richtext::RichEdit* e = screen->section(2)->editor();
        QTest::keyClick(e, Qt::Key_Return);
        testing::typeText(e, QStringLiteral("ação"));
        QVERIFY(e->hasFocus());
        QTextCursor c = e->textCursor();
        c.setPosition(0);
        // Positions 0 to 9 cover the nine characters of 'Orçamento', with ç counted as one, so
        // only that word becomes bold and coloured.
        c.setPosition(9, QTextCursor::KeepAnchor);  // "Orçamento"
        e->setTextCursor(c);
        QTest::mouseClick(screen->section(2)->toolBar()->boldButton(), Qt::LeftButton);
        Recorder rec;
        // Sets the colour the recorded colour dialog answers with, so clicking the colour button
        // applies (0, 0, 200) without a real dialog.
        rec.answerColor(QColor(0, 0, 200));
        QTest::mouseClick(screen->section(2)->toolBar()->colorButton(), Qt::LeftButton);
        save(screen);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        // The plain text confirms that the line break and the accents were stored; the formatting
        // is checked after a reload.
        QCOMPARE(plainSection(QStringLiteral("FINANCEIRO"), id), QStringLiteral("Orçamento aprovado\nação"));

        testing::exec(QStringLiteral("UPDATE PROJETO SET USUARIO = USUARIO WHERE ID = ?"), {id});
        // Cancel drops the screen's copy. The next typeCode reloads the project from the database,
        // so the checks below see stored formatting, not the editor's.
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        testing::typeCode(screen, QString::number(id));
        QTextDocument* doc = screen->section(2)->editor()->document();
        QCOMPARE(doc->toPlainText(), QStringLiteral("Orçamento aprovado\nação"));
        // The first fragment of the first block is 'Orçamento', the run made bold and blue.
        const QTextCharFormat f = doc->firstBlock().begin().fragment().charFormat();
        // Weight is compared as at least DemiBold rather than exactly Bold, so any bold weight
        // passes.
        QVERIFY(f.fontWeight() >= QFont::DemiBold);
        QCOMPARE(f.foreground().color(), QColor(0, 0, 200));

        rec.clear();
        const int letter = screen->printLetter();
        QVERIFY(letter > 0);
        // printLetter also opens the preview screen frmVisualizacao as a modal, which the Recorder
        // logs.
        QVERIFY(rec.modals.contains(QStringLiteral("frmVisualizacao")));
        QTextDocument stored;
        platform::richtext::loadStored(
            testing::scalar(QStringLiteral("SELECT RELATORIO FROM REL_PROJETO WHERE ID = ?"), {letter}),
            &stored);
        const QString text = stored.toPlainText();
        // Only sections with text are printed, each numbered by its place among the nine.
        // FINANCEIRO is third, so it prints as '3) FINANCEIRO:', and the empty OBJETIVOS gets no
        // '1)' heading.
        QVERIFY2(text.contains(QStringLiteral("3) FINANCEIRO:\nOrçamento aprovado\nação")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("1) OBJETIVOS")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("carta.pdf"));
        // letterPdf returns an empty string on success; otherwise it returns an error text, which
        // QCOMPARE then shows.
        QCOMPARE(letterPdf(letter, pdf), QString());
        const QString pages = testing::pdfPages(pdf).join(u'\n');
        QVERIFY2(pages.contains(QStringLiteral("Orçamento aprovado")), qPrintable(pages));
        QVERIFY2(pages.contains(QStringLiteral("Projeto Nº: %1").arg(id)), qPrintable(pages));
        // A font name containing Bold in the PDF shows that the bold run kept its weight through
        // rendering.
        QVERIFY(testing::pdfFonts(pdf).join(u'\n').contains(QStringLiteral("Bold")));
    }

    // A section the database refuses: the error, that very tab forward with
    // the cursor in its editor; the sections before it saved, the ones after
    // it not; no success message, the edits still unsaved.
    void refusedSectionBringsItsTab() {
        // The exception and the trigger make the database refuse any update whose PATROCINIOS
        // contains RECUSADO, which is the text typed into section 3.
        testing::exec(QStringLiteral("CREATE EXCEPTION E_SECAO_RECUSADA 'Seção recusada'"));
        testing::exec(QStringLiteral(
            "CREATE TRIGGER TG_SECAO_RECUSADA FOR PROJETO BEFORE UPDATE AS BEGIN "
            "IF (NEW.PATROCINIOS CONTAINING 'RECUSADO') THEN EXCEPTION E_SECAO_RECUSADA; END"));
        const int id = addProject(QStringLiteral("RECUSA"), QDate(2026, 6, 1));
        ProjectRecordScreen* screen = open();
        testing::typeCode(screen, QString::number(id));
        // Sections 0, 3 and 4 are edited, so there is one section before, one at and one after the
        // refused section.
        typeSection(screen, 0, QStringLiteral("objetivo novo"));
        typeSection(screen, 3, QStringLiteral("RECUSADO"));
        typeSection(screen, 4, QStringLiteral("apoio novo"));
        // Tab 0 is shown before saving, so the later switch to tab 3 proves that the screen
        // brought the refused section forward.
        screen->tabs()->setCurrentIndex(0);
        Recorder rec;
        save(screen);
        // The trigger and the exception are dropped before any assertion, so a failing check
        // cannot leave them behind for later tests.
        testing::exec(QStringLiteral("DROP TRIGGER TG_SECAO_RECUSADA"));
        testing::exec(QStringLiteral("DROP EXCEPTION E_SECAO_RECUSADA"));
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro não pode ser processado.")});
        QCOMPARE(screen->tabs()->currentIndex(), 3);
        QVERIFY(screen->section(3)->editor()->hasFocus());
        // Sections are written one after another: OBJETIVOS went through before PATROCINIOS was
        // refused, and OPERACIONAL was never attempted.
        QCOMPARE(plainSection(QStringLiteral("OBJETIVOS"), id), QStringLiteral("objetivo novo"));
        QVERIFY(plainSection(QStringLiteral("PATROCINIOS"), id).isEmpty());
        QVERIFY(plainSection(QStringLiteral("OPERACIONAL"), id).isEmpty());
        // The failed save leaves the screen marked as having unsaved edits.
        QVERIFY(screen->hasUnsavedEdits());
        // The history has the saved section only.
        const QStringList rows = historyRows(id);
        QCOMPARE(rows.filter(QStringLiteral("|PATROCINIOS|")).size(), 0);
        QCOMPARE(rows.filter(QStringLiteral("|OBJETIVOS||objetivo novo|")).size(), 1);
    }

    // A save changing two sections lists both, old and new as plain text,
    // under one change; the history screen shows them; a save the database
    // refuses leaves no history row; a deletion leaves the last values.
    void changeHistory() {
        // The list gives the first two sections starting texts, which the history must show as old
        // values.
        const int id = addProject(QStringLiteral("HISTORICO"), QDate(2026, 2, 2), kStatusRunning,
                                  {QStringLiteral("objetivo antigo"), QStringLiteral("execução antiga")});
        ProjectRecordScreen* screen = open();
        testing::typeCode(screen, QString::number(id));
        QVERIFY(screen->historyButton()->isEnabled());
        // The typed text lands after the existing text, so the new values are the old ones with '
        // e novo' and ' e nova' appended.
        typeSection(screen, 0, QStringLiteral(" e novo"));
        typeSection(screen, 1, QStringLiteral(" e nova"));
        Recorder rec;
        save(screen);
        QStringList rows = historyRows(id);
        // Both rows carry their old and new values as plain text, expected with EXECUCAO first.
        QCOMPARE(rows,
                 (QStringList{
                     QStringLiteral("ALTERAÇÃO|EXECUCAO|execução antiga|execução antiga e nova|SESSAO"),
                     QStringLiteral("ALTERAÇÃO|OBJETIVOS|objetivo antigo|objetivo antigo e novo|SESSAO")}));
        // Both section rows share one ID_ALTERACAO: one save counts as one change.
        QCOMPARE(
            testing::scalar(
                QStringLiteral("SELECT COUNT(DISTINCT ID_ALTERACAO) FROM AUD_PROJETO WHERE ID_PROJETO = ?"),
                {id}),
            QStringLiteral("1"));

        QTest::mouseClick(screen->historyButton(), Qt::LeftButton);
        // The history button opens TfrmAudCadProjeto as a child of the main window; looking it up
        // by name and casting it checks its type.
        auto* history = qobject_cast<framework::ChangeHistoryScreen*>(
            s.mainWindow().childScreen(QStringLiteral("TfrmAudCadProjeto")));
        QVERIFY(history);
        // The history header shows the project's description.
        QCOMPARE(history->titleField()->text(), QStringLiteral("HISTORICO"));
        QCOMPARE(history->changeModel()->rowCount(), 1);
        history->changeList()->selectRow(0);
        // Field rows show the tab captions, such as EXECUÇÃO/OPERACIONAIS, not the column names.
        QCOMPARE(history->fieldModel()->text(0, 0), QStringLiteral("OBJETIVOS"));
        QCOMPARE(history->fieldModel()->text(1, 0), QStringLiteral("EXECUÇÃO/OPERACIONAIS"));
        // Closed, it waits minimised for the next look; this suite has no more use for it.
        history->close();
        QVERIFY(history->parentWidget()->isMinimized());
        // Deleting the minimised parent removes the history window. The record screen is then
        // opened again by kRecordKey, and events are processed so that it is settled before the
        // next steps.
        delete history->parentWidget();
        s.session().openChildScreen(kRecordKey);
        QApplication::processEvents();

        // A row the database refuses: rolled back, the error report, no history row.
        testing::exec(QStringLiteral("CREATE EXCEPTION E_PROJETO_RECUSADO 'Projeto recusado'"));
        // This trigger refuses any update that sets LOCAL to PROIBIDO; the typed 'proibido'
        // becomes exactly that once upper-cased.
        testing::exec(
            QStringLiteral("CREATE TRIGGER TG_PROJETO_RECUSADO FOR PROJETO BEFORE UPDATE AS BEGIN "
                           "IF (NEW.LOCAL = 'PROIBIDO') THEN EXCEPTION E_PROJETO_RECUSADO; END"));
        testing::typeInto(screen->placeField(), QStringLiteral("proibido"));
        rec.clear();
        save(screen);
        testing::exec(QStringLiteral("DROP TRIGGER TG_PROJETO_RECUSADO"));
        testing::exec(QStringLiteral("DROP EXCEPTION E_PROJETO_RECUSADO"));
        // Refused by the trigger, the save shows the error-log dialog frmLogErro instead of a
        // message box.
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
        // Still only the two rows from the earlier save: the rolled-back update adds none, and
        // LOCAL keeps the fixture's value.
        QCOMPARE(historyRows(id).size(), 2);
        QCOMPARE(column(QStringLiteral("LOCAL"), id), QStringLiteral("LOCAL DE HISTORICO"));
        // After the error, the cursor returns to the place field.
        QTRY_VERIFY(screen->placeField()->hasFocus());

        // Deleted: the last values stay in the history.
        testing::typeInto(screen->placeField(), QStringLiteral("sede"));
        rec.clear();
        // Saving 'sede' first makes SEDE the last LOCAL value, which the deletion must record.
        save(screen);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        rec.clear();
        // The Recorder answers Yes to the delete confirmation that the Excluir click raises.
        rec.answer(platform::dialogs::Yes);
        QTest::mouseClick(testing::barButton(screen, "Excluir"), Qt::LeftButton);
        QCOMPARE(rec.messageTexts().value(0), QStringLiteral("Deseja excluir este registro ?"));
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PROJETO WHERE ID = ?"), {id}),
                 QStringLiteral("0"));
        rows = historyRows(id);
        // Deletion rows hold the last stored values as old values, with an empty new value.
        QVERIFY2(rows.contains(QStringLiteral("EXCLUSÃO|TITULO|HISTORICO||SESSAO")),
                 qPrintable(rows.join('\n')));
        QVERIFY(rows.contains(QStringLiteral("EXCLUSÃO|LOCAL|SEDE||SESSAO")));
        // After the deletion, the screen returns to Idle.
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Idle);
    }

    // The letter: a project without section texts prints its lines alone
    // (with its status, entity and area); printing twice writes two rows.
    void letterWithoutSections() {
        // kStatusOther prints as PARADO in the letter below.
        const int id = addProject(QStringLiteral("SEM TEXTOS"), QDate(2026, 7, 3), kStatusOther);
        ProjectRecordScreen* screen = open();
        testing::typeCode(screen, QString::number(id));
        // The count is read first, then one letter is printed through printLetter and one through
        // the button. The result is two new rows, with nothing reused.
        const QString before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM REL_PROJETO"));
        Recorder rec;
        const int first = screen->printLetter();
        QTest::mouseClick(screen->printButton(), Qt::LeftButton);
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM REL_PROJETO")),
                 QString::number(before.toInt() + 2));
        // Each letter row stores the login of the user who printed it.
        QCOMPARE(testing::scalar(QStringLiteral("SELECT USUARIO FROM REL_PROJETO WHERE ID = ?"), {first}),
                 testing::TestSession::login());
        QTextDocument doc;
        platform::richtext::loadStored(
            testing::scalar(QStringLiteral("SELECT RELATORIO FROM REL_PROJETO WHERE ID = ?"), {first}), &doc);
        const QStringList lines = doc.toPlainText().split(u'\n');
        // The first seven lines form the header: number, description, entity, area, status, date
        // with place, and the last-change date. That date is today for a project created by this
        // test.
        QCOMPARE(
            lines.mid(0, 7),
            (QStringList{QStringLiteral("Projeto Nº: %1").arg(id), QStringLiteral("SEM TEXTOS"),
                         QStringLiteral("Entidade/Instituição: ENTIDADE A"),
                         QStringLiteral("Área/Departamento: ÁREA DE A"), QStringLiteral("Status: PARADO"),
                         QStringLiteral("Data: 03/07/2026 - LOCAL DE SEM TEXTOS"),
                         QStringLiteral("Última Alteração: ") +
                             QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}));
        // Eight lines in all: the seven header lines plus one more, which the next test shows to
        // be a single-space line, and no section.
        QCOMPARE(lines.size(), 8);
        // The first line, the project number, is bold.
        QVERIFY(doc.firstBlock().begin().fragment().charFormat().fontWeight() >= QFont::DemiBold);
    }

    // A section an editor saved empty, or holding only spaces, prints neither
    // its heading nor its text; the section after it prints both.
    void letterLeavesOutEmptySections() {
        const int id = addProject(QStringLiteral("SECOES VAZIAS"), QDate(2026, 7, 4), kStatusOther);
        QTextDocument empty;
        QTextDocument spaces;
        spaces.setPlainText(QStringLiteral("   \n \t \n"));
        QTextDocument text;
        text.setPlainText(QStringLiteral("TEXTO DO TERCEIRO"));
        const QList<projects::Section>& all = projects::sections();
        // Writes the first three section columns directly in stored rich-text form: an empty
        // document, one holding only spaces, tabs and newlines, and one with text.
        testing::exec(QStringLiteral("UPDATE PROJETO SET %1 = ?, %2 = ?, %3 = ? WHERE ID = ?")
                          .arg(all[0].column, all[1].column, all[2].column),
                      {platform::richtext::toStored(&empty), platform::richtext::toStored(&spaces),
                       platform::richtext::toStored(&text), id});
        ProjectRecordScreen* screen = open();
        testing::typeCode(screen, QString::number(id));
        Recorder rec;
        const int row = screen->printLetter();
        QTextDocument doc;
        platform::richtext::loadStored(
            testing::scalar(QStringLiteral("SELECT RELATORIO FROM REL_PROJETO WHERE ID = ?"), {row}), &doc);
        const QStringList lines = doc.toPlainText().split(u'\n');
        // After the seven header lines come a single-space line, the third section's heading and
        // text, and a closing single-space line; the first two sections add nothing.
        QCOMPARE(lines.mid(7), (QStringList{QStringLiteral(" "), all[2].heading,
                                            QStringLiteral("TEXTO DO TERCEIRO"), QStringLiteral(" ")}));
        // The heading after the left-out sections is still bold, its text not.
        const QTextBlock heading = doc.findBlockByNumber(8);
        // Block 8 is the line after the first single-space line, the third section's heading in
        // the list above.
        QVERIFY(heading.begin().fragment().charFormat().fontWeight() >= QFont::DemiBold);
        QVERIFY(heading.next().begin().fragment().charFormat().fontWeight() < QFont::DemiBold);
    }

    // "Enviar E-mail" on a project not saved yet says so and opens nothing.
    void emailNeedsASavedProject() {
        ProjectRecordScreen* screen = open();
        // With an empty code the screen is in New state, so the project has no ID yet.
        testing::typeCode(screen, QString());
        Recorder rec;
        QTest::mouseClick(screen->emailButton(), Qt::LeftButton);
        QCOMPARE(rec.messageTexts().size(), 1);
        // Only the opening words of the message are compared.
        QVERIFY(rec.messageTexts().first().startsWith(QStringLiteral("Salve o projeto")));
        // No modal was opened, so no mail screen appeared.
        QVERIFY(rec.modals.isEmpty());
    }
};

VELTRA_TEST_MAIN(TestProjectRecord)
#include "tst_projectrecord.moc"
