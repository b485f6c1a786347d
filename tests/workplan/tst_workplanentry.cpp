// The work-plan entry screen, opened from the main window's menu and driven
// by clicks and keys; the rows it writes are read back from the database.

#include "EntryFixture.h"

using namespace entry;

// EntryFixture's open shows the entry screen from the main window; column reads one column of the
// stored item by id as text, empty for null, and addItem stores an item with known entity, areas,
// status, responsibles and texts.
class TestWorkPlanEntry : public EntryFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUp(QStringLiteral("workplanentry"))); }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    void cleanup() { QVERIFY(afterEach()); }

    // The screen as it opens: names, captions, idle buttons.
    void opensIdle() {
        // open returns null when the screen cannot be shown, so every test verifies it before use.
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("frmCadPlanoTrabalho"));
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("CADASTRO DO PLANO DE TRABALHO"));
        // barButton looks buttons up by object name, which differs from the caption: "Imprimir"
        // shows "Anexar" and "Pesquisar" shows "Deletar Doc.".
        QCOMPARE(testing::barButton(screen, "Imprimir")->text(), QStringLiteral("Anexar"));
        QCOMPARE(testing::barButton(screen, "Pesquisar")->text(), QStringLiteral("Deletar Doc."));
        QCOMPARE(testing::barButton(screen, "btEnviarEmail")->text(), QStringLiteral("Enviar E-mail"));
        // Every bar button, including Salvar, stays disabled until a code is typed.
        for (const char* b : {"Salvar", "Cancelar", "Excluir", "Imprimir", "Pesquisar", "btEnviarEmail"})
            QVERIFY2(!testing::barButton(screen, b)->isEnabled(), b);
        QCOMPARE(screen->characterCount()->text(), QStringLiteral("0"));
        QVERIFY(screen->notice()->isHidden());
        QVERIFY(screen->codeField()->hasFocus());
        QCOMPARE(screen->tabs()->tabText(1), QStringLiteral("  Providências / Observações  "));
        // Each keyed combo is found by object name, and a missing one fails with its name as the
        // message.
        for (const char* n : {"tipo_trabalho", "subtipo_trabalho", "subtipo_trabalho1", "status",
                              "responsavel1", "responsavel2", "responsavel3"})
            QVERIFY2(screen->findChild<framework::KeyedComboBox*>(QLatin1String(n)), n);
        // Without an entity no area is offered.
        QCOMPARE(screen->list(WorkPlanEntryScreen::Area1)->count(), 1);
        // F2 while "Salvar" is disabled saves nothing.
        const QString before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PLANO_TRABALHO"));
        QTest::keyClick(screen->codeField(), Qt::Key_F2);
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PLANO_TRABALHO")), before);
    }

    // A new item with every field filled by keys: all columns and both texts as RTF.
    void newItemStoresAllFields() {
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        // Row 101 of company 2 occupies that id, so the new item's code must skip it.
        testing::exec(QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA) VALUES (101, 2)"));
        // An empty code starts a new item: state New, with Salvar and Imprimir enabled.
        testing::typeCode(screen, QString());
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::New);
        QVERIFY(testing::barButton(screen, "Salvar")->isEnabled());
        QVERIFY(testing::barButton(screen, "Imprimir")->isEnabled());
        // chooseId selects the entry holding that id and fails if none does; the entity is chosen
        // first because changing it drops areas not its own, as loadsAnItem shows.
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Entity), kEntity));
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Area1), kArea1));
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Area2), kArea2));
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Status), kStatus));
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Responsible1), kResp1));
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Responsible2), kResp2));
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Responsible3), kResp3));
        screen->titleField()->setFocus();
        // The title field upper-cases what is typed.
        QTest::keyClicks(screen->titleField(), "reuniao anual");
        QCOMPARE(screen->titleField()->text(), QStringLiteral("REUNIAO ANUAL"));
        // typeDate takes day, month and year digits; the field and the stored column show them
        // with slashes.
        testing::typeDate(screen->startDate(), QStringLiteral("01022026"));
        testing::typeDate(screen->deadline(), QStringLiteral("15032026"));
        testing::typeDate(screen->endDate(), QStringLiteral("20032026"));
        // Provisions are on tab 1 and results on tab 2; switching tabs makes each editor visible
        // before it gets focus and keys.
        screen->tabs()->setCurrentIndex(1);
        screen->provisions()->setFocus();
        QTest::keyClicks(screen->provisions(), "negrito");
        // Select-all then the first formatting toolbar's bold button makes the stored RTF contain
        // a \b control.
        screen->provisions()->selectAll();
        QTest::mouseClick(
            screen->findChildren<platform::richtext::FormattingToolBar*>().first()->boldButton(),
            Qt::LeftButton);
        screen->tabs()->setCurrentIndex(2);
        screen->results()->setFocus();
        QTest::keyClicks(screen->results(), "feito");
        QVERIFY(screen->hasUnsavedEdits());
        // The Recorder captures message boxes from here on; a save that passes all checks shows
        // none.
        Recorder rec;
        QTest::keyClick(screen->results(), Qt::Key_F2);
        QVERIFY2(rec.messages().isEmpty(), qPrintable(rec.messageTexts().join(u'|')));
        // 101 belongs to another company: the next free code is 102.
        QCOMPARE(screen->codeField()->text(), QStringLiteral("102"));
        // After a first save the code field is locked and the edits count as saved.
        QVERIFY(!screen->codeField()->isEnabled());
        // "Excluir" stays disabled after a first save, until the item is loaded again.
        QVERIFY(!testing::barButton(screen, "Excluir")->isEnabled());
        QVERIFY(!screen->hasUnsavedEdits());
        const int id = 102;
        // The new row is written for company 1, unlike row 101's company 2.
        QCOMPARE(column(QStringLiteral("ID_EMPRESA"), id), QStringLiteral("1"));
        QCOMPARE(column(QStringLiteral("ID_TIPO"), id), QString::number(kEntity));
        QCOMPARE(column(QStringLiteral("ID_SUBITEM"), id), QString::number(kArea1));
        QCOMPARE(column(QStringLiteral("ID_SUBITEM2"), id), QString::number(kArea2));
        QCOMPARE(column(QStringLiteral("ID_STATUS"), id), QString::number(kStatus));
        QCOMPARE(column(QStringLiteral("ID_RESPONSAVEL1"), id), QString::number(kResp1));
        QCOMPARE(column(QStringLiteral("ID_RESPONSAVEL2"), id), QString::number(kResp2));
        QCOMPARE(column(QStringLiteral("ID_RESPONSAVEL3"), id), QString::number(kResp3));
        QCOMPARE(column(QStringLiteral("TITULO"), id), QStringLiteral("REUNIAO ANUAL"));
        QCOMPARE(column(QStringLiteral("DATA_INICIO"), id), QStringLiteral("01/02/2026"));
        QCOMPARE(column(QStringLiteral("PRAZO_CONCLUSAO"), id), QStringLiteral("15/03/2026"));
        QCOMPARE(column(QStringLiteral("DATA_TERMINO"), id), QStringLiteral("20/03/2026"));
        QCOMPARE(column(QStringLiteral("USUARIO"), id), TestSession::login());
        QCOMPARE(column(QStringLiteral("DELETADO"), id), QStringLiteral("N"));
        // PROVIDENCIA2 stores the provisions and OBSERVACAO the results, both as RTF;
        // storedToPlainText gives back the typed text.
        const QString prov = column(QStringLiteral("PROVIDENCIA2"), id);
        QVERIFY(platform::richtext::isRtf(prov));
        QVERIFY(prov.contains(QStringLiteral("\\b")));
        QCOMPARE(platform::richtext::storedToPlainText(prov).trimmed(), QStringLiteral("negrito"));
        const QString obs = column(QStringLiteral("OBSERVACAO"), id);
        QVERIFY(platform::richtext::isRtf(obs));
        QCOMPARE(platform::richtext::storedToPlainText(obs).trimmed(), QStringLiteral("feito"));
    }

    // Nothing chosen: nulls in every id, title and date column, RTF of the empty editors.
    void emptyItemStoresNulls() {
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        // After the save the code field shows the assigned id.
        const int id = screen->codeField()->text().toInt();
        QVERIFY(id > 0);
        // A single count checks every nullable column at once: it is 1 only if all of them are
        // null for this id.
        QCOMPARE(testing::scalar(
                     QStringLiteral(
                         "SELECT COUNT(*) FROM PLANO_TRABALHO WHERE ID = ? AND ID_TIPO IS NULL AND "
                         "ID_SUBITEM IS NULL AND ID_SUBITEM2 IS NULL AND ID_STATUS IS NULL AND TITULO IS "
                         "NULL AND ID_RESPONSAVEL1 IS NULL AND ID_RESPONSAVEL2 IS NULL AND "
                         "ID_RESPONSAVEL3 IS NULL AND DATA_INICIO IS NULL AND PRAZO_CONCLUSAO IS NULL "
                         "AND DATA_TERMINO IS NULL"),
                     {id}),
                 QStringLiteral("1"));
        // Even empty editors are stored as RTF rather than null.
        QVERIFY(platform::richtext::isRtf(column(QStringLiteral("PROVIDENCIA2"), id)));
        QVERIFY(platform::richtext::isRtf(column(QStringLiteral("OBSERVACAO"), id)));
    }

    // A stored item loads into every field; the counter counts its provisions.
    void loadsAnItem() {
        const int id = addItem(QStringLiteral("ITEM GRAVADO"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        // A found code loads as Loaded, locks the code field and enables Excluir, Imprimir and the
        // e-mail button, with the notice hidden.
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
        QVERIFY(!screen->codeField()->isEnabled());
        QVERIFY(testing::barButton(screen, "Excluir")->isEnabled());
        QVERIFY(testing::barButton(screen, "Imprimir")->isEnabled());
        QVERIFY(testing::barButton(screen, "btEnviarEmail")->isEnabled());
        QVERIFY(screen->notice()->isHidden());
        QCOMPARE(screen->titleField()->text(), QStringLiteral("ITEM GRAVADO"));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Entity)->heldId(), QString::number(kEntity));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Area1)->heldId(), QString::number(kArea1));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Area2)->heldId(), QString::number(kArea2));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Status)->heldId(), QString::number(kStatus));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Responsible3)->heldId(), QString::number(kResp3));
        QCOMPARE(screen->startDate()->text(), QStringLiteral("01/03/2026"));
        QCOMPARE(screen->deadline()->text(), QStringLiteral("30/04/2026"));
        // An empty date shows only its two separators.
        QCOMPARE(screen->endDate()->text(), QStringLiteral("//"));
        QCOMPARE(screen->provisions()->toPlainText(), QStringLiteral("PROVIDÊNCIA GRAVADA"));
        QCOMPARE(screen->results()->toPlainText(), QStringLiteral("resultado simples"));
        // The counter shows the provisions' length plus one; the same rule gives 3 for "ab" in
        // enterMakesNewLinesAndCounts.
        QCOMPARE(screen->characterCount()->text(),
                 QString::number(QStringLiteral("PROVIDÊNCIA GRAVADA").size() + 1));
        QVERIFY(!screen->hasUnsavedEdits());
        // "Enviar E-mail" opens the work-plan e-mail of the item modally.
        QString mailed;
        // anyBox's onModal hook sees each modal dialog; it reads the e-mail screen's record code,
        // and is cleared right after the click so later modals are not caught.
        anyBox->onModal = [&](QDialog* d) {
            if (auto* m = qobject_cast<workplan::WorkPlanEmailScreen*>(d)) mailed = m->recordCode();
        };
        QTest::mouseClick(testing::barButton(screen, "btEnviarEmail"), Qt::LeftButton);
        anyBox->onModal = nullptr;
        // Exactly one modal opens, the one named frmEnvioEmail, carrying this item's code.
        QCOMPARE(anyBox->modals, QStringList{QStringLiteral("frmEnvioEmail")});
        QCOMPARE(mailed, QString::number(id));
        QVERIFY(!screen->hasUnsavedEdits());
        // Choosing the other entity drops the areas that are not its own.
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Entity), kOtherEntity));
        QVERIFY(screen->list(WorkPlanEntryScreen::Area1)->heldId().isEmpty());
        QVERIFY(screen->heldId(WorkPlanEntryScreen::Area2).isEmpty());
        QVERIFY(screen->hasUnsavedEdits());
    }

    // Unknown, deletion-marked and other companies' codes are not loaded.
    void codeWithoutItem_data() {
        // Rows are built when the data function runs; addItem's second argument is the deletion
        // mark and the third the company.
        QTest::addColumn<int>("id");
        QTest::newRow("unknown") << 99999;
        QTest::newRow("marked") << addItem(QStringLiteral("APAGADO"), QStringLiteral("S"));
        QTest::newRow("other company") << addItem(QStringLiteral("DE OUTRA"), QStringLiteral("N"), 2);
    }
    void codeWithoutItem() {
        QFETCH(int, id);
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        Recorder rec;
        testing::typeCode(screen, QString::number(id));
        // Every case shows the same message, returns to Idle, empties the code and keeps focus on
        // it, with Salvar still disabled.
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Cadastro não encontrado ou deletado!")});
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Idle);
        QVERIFY(screen->codeField()->text().isEmpty());
        QVERIFY(screen->codeField()->hasFocus());
        QVERIFY(!testing::barButton(screen, "Salvar")->isEnabled());
    }

    // A changed title asks first; No leaves the row alone, Yes writes every column.
    void titleChangeAsks_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void titleChangeAsks() {
        QFETCH(bool, yes);
        // The stored title differs from the typed one, so Salvar asks before writing.
        const int id = addItem(QStringLiteral("TITULO ANTIGO"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        // typeInto replaces the field's text; the field upper-cases it, which is why the question
        // shows TITULO NOVO.
        testing::typeInto(screen->titleField(), QStringLiteral("titulo novo"));
        // The end date shows whether any other column was written: with No it stays null.
        testing::typeDate(screen->endDate(), QStringLiteral("05052026"));
        Recorder rec;
        rec.answer(yes ? platform::dialogs::Yes : platform::dialogs::No);
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        // The question gives old and new titles on separate CRLF lines and ends with a blank line
        // before asking.
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral(
                     "O Título está sendo alterado de: TITULO ANTIGO\r\nPara: TITULO NOVO\r\n\r\n"
                     "Deseja alterar este registro ?")});
        QCOMPARE(rec.messages().first().icon, platform::dialogs::Icon::Question);
        QCOMPARE(column(QStringLiteral("TITULO"), id),
                 yes ? QStringLiteral("TITULO NOVO") : QStringLiteral("TITULO ANTIGO"));
        QCOMPARE(column(QStringLiteral("DATA_TERMINO"), id), yes ? QStringLiteral("05/05/2026") : QString());
        // addItem rows carry USUARIO OUTRO; only a written save replaces it with the login.
        QCOMPARE(column(QStringLiteral("USUARIO"), id), yes ? TestSession::login() : QStringLiteral("OUTRO"));
        // After No the edits stay unsaved; after Yes they count as saved.
        QCOMPARE(screen->hasUnsavedEdits(), !yes);
        // An unchanged title asks nothing.
        rec.clear();
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        QCOMPARE(rec.messages().size(), yes ? 0 : 1);
    }

    // "Excluir" marks the item; it can no longer be loaded.
    void deletionMarks() {
        const int id = addItem(QStringLiteral("A APAGAR"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        Recorder rec;
        rec.answer(platform::dialogs::Yes);
        // F4 is the delete key; Yes sets DELETADO to S, returns to Idle and empties the fields.
        QTest::keyClick(screen->titleField(), Qt::Key_F4);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Deseja excluir este registro ?")});
        QCOMPARE(column(QStringLiteral("DELETADO"), id), QStringLiteral("S"));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Idle);
        QVERIFY(screen->titleField()->text().isEmpty());
        rec.clear();
        // The marked item is refused like an unknown code.
        testing::typeCode(screen, QString::number(id));
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Cadastro não encontrado ou deletado!")});
    }

    // Closing keeps the held ids for the next opening; Cancel clears them.
    void heldIdsOutliveTheScreen() {
        const int id = addItem(QStringLiteral("PARA REABRIR"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        // close must succeed; the choices made by loading the item are kept for the next opening.
        QVERIFY(close());
        screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->list(WorkPlanEntryScreen::Entity)->heldId(), QString::number(kEntity));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Area1)->heldId(), QString::number(kArea1));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Area2)->heldId(), QString::number(kArea2));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Status)->heldId(), QString::number(kStatus));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Responsible1)->heldId(), QString::number(kResp1));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Responsible2)->heldId(), QString::number(kResp2));
        QCOMPARE(screen->list(WorkPlanEntryScreen::Responsible3)->heldId(), QString::number(kResp3));
        // Only the choices return; title, texts and dates open empty.
        QVERIFY(screen->titleField()->text().isEmpty());
        QVERIFY(screen->provisions()->toPlainText().isEmpty());
        QCOMPARE(screen->startDate()->text(), QStringLiteral("//"));
        // A new item begun now keeps the preselection and writes it.
        testing::typeCode(screen, QString());
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        QCOMPARE(column(QStringLiteral("ID_RESPONSAVEL2"), screen->codeField()->text().toInt()),
                 QString::number(kResp2));
        // Cancel empties every held id, HeldCount of them.
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        for (int h = 0; h < WorkPlanEntryScreen::HeldCount; ++h)
            QVERIFY(screen->heldId(WorkPlanEntryScreen::Held(h)).isEmpty());
        // They live in the session's held state, nowhere else.
        QVERIFY(s.session().held.value(WorkPlanEntryScreen::kHeldKey, QStringLiteral("entidade")).isEmpty());
        QCOMPARE(screen->list(WorkPlanEntryScreen::Entity)->currentIndex(), 0);
    }

    // Enter makes a new line in the texts and moves nowhere; every key updates the counter.
    void enterMakesNewLinesAndCounts() {
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        screen->tabs()->setCurrentIndex(1);
        platform::richtext::RichEdit* p = screen->provisions();
        p->setFocus();
        QTest::keyClicks(p, "ab");
        // Two characters show 3: the counter is one more than the text length.
        QCOMPARE(screen->characterCount()->text(), QStringLiteral("3"));
        // Return inserts a newline that counts as a character and keeps focus: "ab\nc" has 4
        // characters and shows 5.
        QTest::keyClick(p, Qt::Key_Return);
        QTest::keyClicks(p, "c");
        QVERIFY(p->hasFocus());
        QCOMPARE(p->toPlainText(), QStringLiteral("ab\nc"));
        QCOMPARE(screen->characterCount()->text(), QStringLiteral("5"));
        // Backspace removes the c, so the count falls to 4.
        QTest::keyClick(p, Qt::Key_Backspace);
        QCOMPARE(screen->characterCount()->text(), QStringLiteral("4"));
        screen->tabs()->setCurrentIndex(2);
        screen->results()->setFocus();
        QTest::keyClicks(screen->results(), "x");
        // The keypad Enter also inserts a newline in the results and keeps focus there.
        QTest::keyClick(screen->results(), Qt::Key_Enter);
        QVERIFY(screen->results()->hasFocus());
        QCOMPARE(screen->results()->toPlainText(), QStringLiteral("x\n"));
        // Enter in the title stays there too.
        screen->tabs()->setCurrentIndex(0);
        screen->titleField()->setFocus();
        QTest::keyClick(screen->titleField(), Qt::Key_Return);
        QVERIFY(screen->titleField()->hasFocus());
    }

    // A text the database refuses: the row stays stored, that text and the next are not, the box says so.
    void failedTextStore() {
        // refuseProvisions makes the database refuse the provisions text; it is switched off right
        // after the save so no later check can leave it on.
        refuseProvisions(true);
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        screen->titleField()->setFocus();
        QTest::keyClicks(screen->titleField(), "com texto recusado");
        screen->tabs()->setCurrentIndex(1);
        screen->provisions()->setFocus();
        QTest::keyClicks(screen->provisions(), "RECUSADO");
        screen->tabs()->setCurrentIndex(2);
        screen->results()->setFocus();
        QTest::keyClicks(screen->results(), "resultado");
        Recorder rec;
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        refuseProvisions(false);
        // A single box reports the failure.
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro não pode ser processado.")});
        const int id = screen->codeField()->text().toInt();
        QVERIFY(id > 0);
        // The row itself is stored with its title, while the refused provisions and the results
        // stored after them stay null.
        QCOMPARE(column(QStringLiteral("TITULO"), id), QStringLiteral("COM TEXTO RECUSADO"));
        QCOMPARE(column(QStringLiteral("PROVIDENCIA2"), id), QString());
        QCOMPARE(column(QStringLiteral("OBSERVACAO"), id), QString());
    }

    // "Anexar" on an item not saved yet says it must be saved first.
    void attachNeedsASavedItem() {
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        Recorder rec;
        // F7 is the attach key, the button captioned "Anexar"; on a new, unsaved item it shows
        // only this message.
        QTest::keyClick(screen->titleField(), Qt::Key_F7);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral(
                     "Você precisa primeiro salvar este cadastro, para depois anexar documentos a ele!")});
    }

    // The calendar drop-down of a date field puts the chosen day into it.
    void calendarFillsTheDate() {
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        testing::typeDate(screen->deadline(), QStringLiteral("10062026"));
        // The named tool button opens the calendar as a popup, starting at the date already typed.
        QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("prazo_conclusao_calendario")),
                          Qt::LeftButton);
        auto* calendar = qobject_cast<QCalendarWidget*>(QApplication::activePopupWidget());
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate(2026, 6, 10));
        calendar->setSelectedDate(QDate(2026, 6, 12));
        // Return on the calendar's day view accepts the selected day, writes it into the field and
        // marks an edit.
        auto* days = calendar->findChild<QAbstractItemView*>();
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(screen->deadline()->text(), QStringLiteral("12/06/2026"));
        QVERIFY(screen->hasUnsavedEdits());
    }

    // Accented text typed into the formatted texts is stored as RTF that our
    // reader and LibreOffice read back with the same text.
    void accentedTextsReadBack() {
        // The text mixes lower- and upper-case accents, cedillas and a dash outside Latin-1, so
        // every non-ASCII character must go through RTF escapes.
        const QString typed =
            QStringLiteral("Reunião de diretoria: ações, orçamento e patrocínio — ÁÉÍÓÚ çãõ ü");
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        screen->tabs()->setCurrentIndex(1);
        screen->provisions()->setFocus();
        testing::typeText(screen->provisions(), typed);
        QTest::keyClick(screen->provisions(), Qt::Key_Return);
        testing::typeText(screen->provisions(), QStringLiteral("Segunda linha: pêssego"));
        screen->tabs()->setCurrentIndex(2);
        screen->results()->setFocus();
        testing::typeText(screen->results(), QStringLiteral("Conclusão: não há pendências"));
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        const int id = screen->codeField()->text().toInt();
        QVERIFY(id > 0);
        // The provisions hold two lines joined by \n after Return; the results hold one line.
        const QStringList expected{typed + QStringLiteral("\nSegunda linha: pêssego"),
                                   QStringLiteral("Conclusão: não há pendências")};
        const QStringList columns{QStringLiteral("PROVIDENCIA2"), QStringLiteral("OBSERVACAO")};
        for (int i = 0; i < 2; ++i) {
            const QString stored = column(columns[i], id);
            const QString& want = expected[i];
            QVERIFY(platform::richtext::isRtf(stored));
            // RTF travels as 7-bit text: every accent is an escape.
            for (QChar c : stored) QVERIFY2(c.unicode() < 0x80, qPrintable(stored));
            QCOMPARE(platform::richtext::storedToPlainText(stored).trimmed(), want);
            // Without soffice on the path the external read is skipped, unless
            // VELTRA_TEST_REQUIRE_TOOLS is set, which turns the absence into a failure.
            if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
                if (qEnvironmentVariableIsSet("VELTRA_TEST_REQUIRE_TOOLS"))
                    QFAIL("LibreOffice not installed");
                continue;
            }
            QString why;
            // libreOfficeText converts the stored RTF to text and fills why when it returns
            // nothing; CRLF is mapped to LF before comparing.
            const QString lo = libreOfficeText(stored, &why);
            QVERIFY2(!lo.isEmpty(), qPrintable(why));
            QCOMPARE(lo.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), want);
        }
        // Loaded again, the editors show the same text.
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        testing::typeCode(screen, QString::number(id));
        QCOMPARE(screen->provisions()->toPlainText(), typed + QStringLiteral("\nSegunda linha: pêssego"));
        QCOMPARE(screen->results()->toPlainText(), expected[1]);
    }

    // An area made inactive after the item was filed loads as none and is saved as null.
    void inactiveAreaLoadsAsNone() {
        const int id = addItem(QStringLiteral("AREA INATIVA"));
        // kArea2 is made inactive after the item was stored, and made active again right after the
        // save so later tests see it as before.
        testing::exec(QStringLiteral("UPDATE SUB_ITEM_TRABALHO SET ATIVO = 'N' WHERE ID = ?"), {kArea2});
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        // Read before saving: Area1 keeps kArea1, while Area2 shows no id and sits on its empty
        // first entry.
        const QString area1 = screen->list(WorkPlanEntryScreen::Area1)->heldId();
        const QString area2 = screen->list(WorkPlanEntryScreen::Area2)->heldId();
        const int area2Index = screen->list(WorkPlanEntryScreen::Area2)->currentIndex();
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        testing::exec(QStringLiteral("UPDATE SUB_ITEM_TRABALHO SET ATIVO = 'S' WHERE ID = ?"), {kArea2});
        QCOMPARE(area1, QString::number(kArea1));
        QVERIFY2(area2.isEmpty(), qPrintable(area2));
        QCOMPARE(area2Index, 0);
        // The save writes null for the inactive area and keeps the active one.
        QCOMPARE(column(QStringLiteral("ID_SUBITEM"), id), QString::number(kArea1));
        QCOMPARE(column(QStringLiteral("ID_SUBITEM2"), id), QString());
    }

    // Saves through the screen leave their audit rows (insert, an update of
    // the title and a formatted text, the deletion mark), with user and
    // time, and the audit screen lists them.
    void savesLeaveAuditRows() {
        // Two seconds back allows for clock resolution; no audit row of this item may be older
        // than started.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-2);
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        QVERIFY(testing::chooseId(screen->list(WorkPlanEntryScreen::Status), kStatus));
        screen->titleField()->setFocus();
        QTest::keyClicks(screen->titleField(), "auditado");
        screen->tabs()->setCurrentIndex(1);
        screen->provisions()->setFocus();
        testing::typeText(screen->provisions(), QStringLiteral("primeira versão"));
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        const int id = screen->codeField()->text().toInt();
        QVERIFY(id > 0);
        const QString user = TestSession::login();
        // Each audit row reads as operation, column, old value, new value and user joined by bars;
        // the insert leaves the old value empty.
        QStringList rows = auditRows(id);
        QVERIFY2(rows.contains(QStringLiteral("INCLUSÃO|TITULO||AUDITADO|") + user),
                 qPrintable(rows.join(u'\n')));
        // The status audit value is the id and the status name joined by " - ".
        QVERIFY(
            rows.contains(QStringLiteral("INCLUSÃO|ID_STATUS||%1 - EM ANDAMENTO|%2").arg(kStatus).arg(user)));
        QVERIFY(rows.contains(QStringLiteral("INCLUSÃO|PROVIDENCIA2||primeira versão|") + user));
        // inserted counts the insertion rows, so the rows of later saves are taken by position
        // after it.
        const int inserted = rows.size();

        // Load again, change the title (the question answered Yes) and the provisions.
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        testing::typeCode(screen, QString::number(id));
        testing::typeInto(screen->titleField(), QStringLiteral("auditado de novo"));
        screen->tabs()->setCurrentIndex(1);
        screen->provisions()->setFocus();
        // Ctrl+End puts the cursor at the end of the text, so the addition is appended.
        QTest::keyClick(screen->provisions(), Qt::Key_End, Qt::ControlModifier);
        testing::typeText(screen->provisions(), QStringLiteral(" e segunda"));
        {
            // The Recorder's scope limits the Yes answer to this save; exactly one question, the
            // title change, is shown.
            Recorder yes;
            yes.answer(platform::dialogs::Yes);
            QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
            QCOMPARE(yes.messages().size(), 1);
        }
        rows = auditRows(id);
        const QStringList updated = rows.mid(inserted);
        // The update writes exactly two rows, title and provisions; unchanged columns write none.
        QCOMPARE(updated.size(), 2);
        QVERIFY2(updated.contains(QStringLiteral("ALTERAÇÃO|TITULO|AUDITADO|AUDITADO DE NOVO|") + user),
                 qPrintable(updated.join(u'\n')));
        QVERIFY(updated.contains(
            QStringLiteral("ALTERAÇÃO|PROVIDENCIA2|primeira versão|primeira versão e segunda|") + user));

        // The deletion mark.
        testing::typeCode(screen, QString());
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        // The item is loaded afresh before Excluir so it is deleted in Loaded state.
        testing::typeCode(screen, QString::number(id));
        {
            Recorder yes;
            yes.answer(platform::dialogs::Yes);
            QTest::mouseClick(testing::barButton(screen, "Excluir"), Qt::LeftButton);
        }
        rows = auditRows(id);
        // The deletion writes exactly one row, DELETADO from N to S.
        QCOMPARE(rows.mid(inserted + 2), QStringList{QStringLiteral("EXCLUSÃO|DELETADO|N|S|") + user});
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AUD_PLANO_TRABALHO WHERE "
                                                "ID_PLANO_TRABALHO = ? AND DATA_ALTERACAO < ?"),
                                 {id, started}),
                 QStringLiteral("0"));

        // The audit screen: the item's three changes, newest first, with their fields.
        QVERIFY(close());
        // The audit screen opens through the main window's mnuAuditoria action; processEvents lets
        // it appear as a child screen.
        QAction* a = s.mainWindow().action(QStringLiteral("mnuAuditoria"));
        QVERIFY(a && a->isEnabled());
        a->trigger();
        QApplication::processEvents();
        auto* audit = qobject_cast<workplan::WorkPlanAuditScreen*>(
            s.mainWindow().childScreen(QStringLiteral("TfrmAudCadPlanoTrabalho")));
        QVERIFY(audit);
        testing::typeCode(audit->codeField(), QString::number(id));
        QCOMPARE(audit->titleField()->text(), QStringLiteral("AUDITADO DE NOVO"));
        // Three changes, newest first: row 0 is the deletion, then the update, then the insertion.
        QCOMPARE(audit->changeModel()->rowCount(), 3);
        testing::clickRow(audit->changeList(), 0, 0);
        QCOMPARE(audit->fieldModel()->rowCount(), 1);
        // In the field model, columns 1, 2 and 3 hold the old value, the new value and the user.
        QCOMPARE(audit->fieldModel()->text(0, 1), QStringLiteral("N"));
        QCOMPARE(audit->fieldModel()->text(0, 2), QStringLiteral("S"));
        QCOMPARE(audit->fieldModel()->text(0, 3), user);
        // Down selects the update with its two fields; the next Down selects the insertion, with
        // at least title, status and provisions.
        QTest::keyClick(audit->changeList(), Qt::Key_Down);
        QCOMPARE(audit->fieldModel()->rowCount(), 2);
        QStringList olds, news;
        for (int r = 0; r < 2; ++r) {
            olds << audit->fieldModel()->text(r, 1);
            news << audit->fieldModel()->text(r, 2);
        }
        QVERIFY(olds.contains(QStringLiteral("primeira versão")));
        QVERIFY(news.contains(QStringLiteral("AUDITADO DE NOVO")));
        QTest::keyClick(audit->changeList(), Qt::Key_Down);
        QVERIFY(audit->fieldModel()->rowCount() >= 3);
        QTest::mouseClick(audit->findChild<QPushButton*>(QStringLiteral("Voltar")), Qt::LeftButton);
        QApplication::processEvents();
    }

    // A save the database refuses writes no audit row and leaves the item as it was.
    void refusedSaveWritesNoAuditRow() {
        const int id = addItem(QStringLiteral("RECUSA"));
        // The trigger refuses only updates that set an end date on a row titled RECUSA; both
        // objects are dropped straight after the save, before any check that could fail and leave
        // them behind.
        testing::exec(QStringLiteral("CREATE EXCEPTION E_ITEM_RECUSADO 'Item recusado'"));
        testing::exec(
            QStringLiteral("CREATE TRIGGER TG_ITEM_RECUSADO FOR PLANO_TRABALHO BEFORE UPDATE AS BEGIN "
                           "IF (NEW.DATA_TERMINO IS NOT NULL AND NEW.TITULO = 'RECUSA') THEN EXCEPTION "
                           "E_ITEM_RECUSADO; END"));
        const QString before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AUD_PLANO_TRABALHO"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        testing::typeDate(screen->endDate(), QStringLiteral("05052026"));
        Recorder rec;
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        testing::exec(QStringLiteral("DROP TRIGGER TG_ITEM_RECUSADO"));
        testing::exec(QStringLiteral("DROP EXCEPTION E_ITEM_RECUSADO"));
        // Some message reports the refusal; no audit row is added, and the row keeps a null end
        // date and USUARIO OUTRO.
        QVERIFY(!rec.messages().isEmpty());
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AUD_PLANO_TRABALHO")), before);
        QCOMPARE(column(QStringLiteral("DATA_TERMINO"), id), QString());
        QCOMPARE(column(QStringLiteral("USUARIO"), id), QStringLiteral("OUTRO"));
    }

    // The query screen's call: straight in without edits; with edits only when the user agrees.
    void openItemAsksForUnsavedEdits() {
        const int first = addItem(QStringLiteral("PRIMEIRO"));
        const int second = addItem(QStringLiteral("SEGUNDO"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        Recorder rec;
        // As a list screen hands a record over: through the record screens' interface.
        framework::RecordOpener* opener = framework::recordOpenerOf(screen);
        QVERIFY(opener);
        QVERIFY(opener->openRecord(QString::number(first)));
        QVERIFY(rec.messages().isEmpty());
        QCOMPARE(screen->titleField()->text(), QStringLiteral("PRIMEIRO"));
        // Loaded and untouched: the next item comes without a question.
        QVERIFY(screen->openRecord(QString::number(second)));
        QVERIFY(rec.messages().isEmpty());
        QCOMPARE(screen->codeField()->text(), QString::number(second));
        // Edited: No keeps the edit.
        screen->titleField()->setFocus();
        QTest::keyClicks(screen->titleField(), "x");
        rec.answer(platform::dialogs::No);
        // With an edit pending, No makes openRecord return false and leaves the edited title and
        // the second code in place.
        QVERIFY(!screen->openRecord(QString::number(first)));
        QCOMPARE(rec.messages().size(), 1);
        // The question offers Yes and No, and its text asks whether to discard unsaved edits.
        QCOMPARE(rec.messages().first().buttons, platform::dialogs::Yes | platform::dialogs::No);
        QVERIFY(rec.messages().first().text.contains(
            QStringLiteral("Deseja descartar as alterações não salvas?")));
        QCOMPARE(screen->titleField()->text(), QStringLiteral("SEGUNDOX"));
        QCOMPARE(screen->codeField()->text(), QString::number(second));
        // Yes drops it and loads the item.
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        QVERIFY(screen->openRecord(QString::number(first)));
        QCOMPARE(screen->titleField()->text(), QStringLiteral("PRIMEIRO"));
        // Yes discards the edit without saving: the second item's stored title is still SEGUNDO.
        QCOMPARE(column(QStringLiteral("TITULO"), second), QStringLiteral("SEGUNDO"));
        // A marked item is refused as when typed.
        rec.clear();
        // A code with no loadable item is refused with the same message as a typed one.
        QVERIFY(!screen->openRecord(QStringLiteral("99998")));
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Cadastro não encontrado ou deletado!")});
    }
};

QTEST_MAIN(TestWorkPlanEntry)
#include "tst_workplanentry.moc"
