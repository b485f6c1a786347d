// Saving on the work-plan entry when something is wrong: dates that are no
// dates, a text the database refuses, a text larger than the editor now
// accepts, a documents folder not set; and how the screen lays out and
// orders what it offers.

#include <QTextBlock>

#include "EntryFixture.h"

using namespace entry;

class TestWorkPlanSave : public EntryFixture {
    Q_OBJECT

    int itemCount() { return testing::scalar(QStringLiteral("SELECT COUNT(*) FROM PLANO_TRABALHO")).toInt(); }

    static void typeProvisions(WorkPlanEntryScreen* screen, const QString& text) {
        screen->tabs()->setCurrentIndex(1);
        testing::typeAtEnd(screen->provisions(), text);
        screen->tabs()->setCurrentIndex(0);
    }

private slots:
    void initTestCase() { QVERIFY(setUp(QStringLiteral("workplansave"))); }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    void cleanup() { QVERIFY(afterEach()); }

    // An impossible or half-typed date stops the save with "Data inválida!"
    // for that field, once, whether the save came from F2 or from a click on
    // "Salvar": nothing written, no error report, the cursor in the date.
    void datesThatAreNoDates_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("31/02 by F2") << "data_inicio"
                                     << "31022026" << true;
        QTest::newRow("31/02 by click") << "data_inicio"
                                        << "31022026" << false;
        QTest::newRow("month 13 by F2") << "prazo_conclusao"
                                        << "10132026" << true;
        QTest::newRow("half-typed by F2") << "data_termino"
                                          << "1206" << true;
        QTest::newRow("half-typed by click") << "data_termino"
                                             << "1206" << false;
        QTest::newRow("day only by click") << "prazo_conclusao"
                                           << "05" << false;
    }
    void datesThatAreNoDates() {
        QFETCH(QString, field);
        QFETCH(QString, digits);
        QFETCH(bool, byKey);
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString());
        screen->titleField()->setFocus();
        QTest::keyClicks(screen->titleField(), "com data errada");
        auto* date = screen->findChild<QLineEdit*>(field);
        QVERIFY(date);
        testing::typeDate(date, digits);
        const int before = itemCount();
        Recorder rec;
        if (byKey)
            QTest::keyClick(date, Qt::Key_F2);
        else
            QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data inválida!")});
        QVERIFY(rec.modals.isEmpty());
        QCOMPARE(itemCount(), before);
        QVERIFY(screen->codeField()->text().isEmpty());
        QCOMPARE(screen->tabs()->currentIndex(), 0);
        QTRY_VERIFY(date->hasFocus());
        // Mended, the same save goes through.
        testing::typeDate(date, QStringLiteral("12062026"));
        rec.clear();
        QTest::keyClick(date, Qt::Key_F2);
        QVERIFY(rec.messages().isEmpty());
        QCOMPARE(itemCount(), before + 1);
    }

    // A text the database refuses: the edits still count as unsaved (opening
    // another item from the query list asks first), and the history records
    // only what was stored — the title, not the refused text.
    void refusedTextStaysUnsavedAndUnaudited() {
        const int id = addItem(QStringLiteral("ITEM DO TEXTO"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        testing::typeInto(screen->titleField(), QStringLiteral("titulo novo"));
        typeProvisions(screen, QStringLiteral(" RECUSADO"));
        refuseProvisions(true);
        Recorder rec;
        rec.answer(platform::dialogs::Yes);  // the title question
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        refuseProvisions(false);
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("Registro não pode ser processado."));
        QCOMPARE(column(QStringLiteral("TITULO"), id), QStringLiteral("TITULO NOVO"));
        QVERIFY(!column(QStringLiteral("PROVIDENCIA2"), id).contains(QStringLiteral("RECUSADO")));
        const QStringList rows = auditRows(id);
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first().startsWith(QStringLiteral("ALTERAÇÃO|TITULO|ITEM DO TEXTO|TITULO NOVO|")),
                 qPrintable(rows.join(u'\n')));
        QVERIFY(screen->hasUnsavedEdits());

        // The query list's double click on another item asks before dropping the text.
        const int other = addItem(QStringLiteral("OUTRO ITEM"));
        rec.clear();
        rec.answer(platform::dialogs::No);
        QVERIFY(!screen->openRecord(QString::number(other)));
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(rec.messages().first().icon, platform::dialogs::Icon::Question);
        QCOMPARE(screen->codeField()->text(), QString::number(id));
        QVERIFY(screen->provisions()->toPlainText().contains(QStringLiteral("RECUSADO")));

        // Stored at last: the text's row joins the same kind of change, and the
        // rows of one save share one change number.
        screen->provisions()->clear();
        typeProvisions(screen, QStringLiteral("aceito"));
        testing::typeInto(screen->titleField(), QStringLiteral("titulo final"));
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        QVERIFY(!screen->hasUnsavedEdits());
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_ALTERACAO) FROM AUD_PLANO_TRABALHO "
                                                "WHERE ID_PLANO_TRABALHO = ?"),
                                 {id}),
                 QStringLiteral("2"));
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AUD_PLANO_TRABALHO WHERE "
                                                "ID_PLANO_TRABALHO = ? AND CAMPO = 'PROVIDENCIA2'"),
                                 {id}),
                 QStringLiteral("1"));
    }

    // Another workstation saved the item since it was loaded here: the save
    // asks before anything (not the title question, which would name a
    // change this user never made); "Sim" reloads the other's item, "Não"
    // writes this screen's item over it.
    void itemChangedElsewhereSinceLoaded() {
        const int id = addItem(QStringLiteral("TITULO INICIAL"));
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET TITULO = 'TITULO DELA', OBSERVACAO = 'dela' "
                                     "WHERE ID = ?"),
                      {id});
        typeProvisions(screen, QStringLiteral(" minha parte"));
        Recorder rec;
        rec.answer(platform::dialogs::Yes);
        QTest::keyClick(screen->provisions(), Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), QStringList{framework::RecordCycleScreen::changedElsewhereQuestion()});
        QCOMPARE(screen->titleField()->text(), QStringLiteral("TITULO DELA"));
        QCOMPARE(screen->results()->toPlainText(), QStringLiteral("dela"));
        QVERIFY(!screen->provisions()->toPlainText().contains(QStringLiteral("minha parte")));
        QVERIFY(!screen->hasUnsavedEdits());
        QVERIFY(auditRows(id).isEmpty());
        // Over the other's: the title question names what the overwrite changes.
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET TITULO = 'OUTRO TITULO' WHERE ID = ?"), {id});
        typeProvisions(screen, QStringLiteral(" por cima"));
        rec.clear();
        rec.answer(platform::dialogs::No);
        rec.answer(platform::dialogs::Yes);
        QTest::keyClick(screen->provisions(), Qt::Key_F2);
        QCOMPARE(rec.messageTexts().size(), 2);
        QVERIFY(rec.messageTexts().last().startsWith(
            QStringLiteral("O Título está sendo alterado de: OUTRO TITULO")));
        QCOMPARE(column(QStringLiteral("TITULO"), id), QStringLiteral("TITULO DELA"));
        QVERIFY(platform::richtext::storedToPlainText(column(QStringLiteral("PROVIDENCIA2"), id))
                    .contains(QStringLiteral("por cima")));
    }

    // A provisions text above the editor's limits, stored before there were
    // any, opens whole with its length on the counter; a save that leaves it
    // alone writes it back as it was read, and the history has only the title.
    void textAboveTheLimitsOpensAndIsKeptAsStored() {
        const int id = addItem(QStringLiteral("ITEM DO TEXTO GRANDE"));
        QString big = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
            "\\viewkind4\\uc1\\pard\\f0\\fs20 in\\'edcio\\par\r\n");
        for (int i = 0; i < platform::richtext::RichEdit::kMaxParagraphs; ++i)
            big += QLatin1String("\\par\r\n");
        big += QStringLiteral("fim\\par\r\n}\r\n");
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET PROVIDENCIA2 = ? WHERE ID = ?"), {big, id});

        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        testing::typeCode(screen, QString::number(id));
        const QTextDocument* doc = screen->provisions()->document();
        QCOMPARE(doc->blockCount(), 100'002);
        QCOMPARE(doc->firstBlock().text(), QStringLiteral("início"));
        QCOMPARE(doc->lastBlock().text(), QStringLiteral("fim"));
        QCOMPARE(screen->characterCount()->text(), QStringLiteral("100011"));
        QVERIFY(!screen->hasUnsavedEdits());

        testing::typeInto(screen->titleField(), QStringLiteral("outro titulo"));
        Recorder rec;
        rec.answer(platform::dialogs::Yes);  // the title question
        QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(column(QStringLiteral("TITULO"), id), QStringLiteral("OUTRO TITULO"));
        QCOMPARE(column(QStringLiteral("PROVIDENCIA2"), id), big);
        const QStringList rows = auditRows(id);
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first().startsWith(QStringLiteral("ALTERAÇÃO|TITULO|")), qPrintable(rows.join(u'\n')));
    }

    // Without a documents folder (an emptied parameter, stored as "NULL") the
    // screen says so when it opens, not again at each item the query list
    // opens in it (each Cancel runs the show step again).
    void missingFolderToldOncePerOpening() {
        const QString folder = testing::scalar(
            QStringLiteral("SELECT VALOR FROM TAB_PARAMETROS WHERE CHAVE = 'GER_CAMINHO_ARQUIVO'"));
        testing::exec(
            QStringLiteral("UPDATE TAB_PARAMETROS SET VALOR = 'NULL' WHERE CHAVE = 'GER_CAMINHO_ARQUIVO'"));
        const int a = addItem(QStringLiteral("PRIMEIRO"));
        const int b = addItem(QStringLiteral("SEGUNDO"));
        Recorder rec;
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        QVERIFY(screen->openRecord(QString::number(a)));
        QVERIFY(screen->openRecord(QString::number(b)));
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        testing::exec(
            QStringLiteral("UPDATE TAB_PARAMETROS SET VALOR = ? WHERE CHAVE = 'GER_CAMINHO_ARQUIVO'"),
            {folder});
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Não foi informado o caminho dos documentos.\r\nEntre no Menu / "
                                            "Configurações e infrome o diretório dos DOCUMENTOS.")});
    }

    // Each label sits beside its field, and a date's calendar button right
    // after the date, not at the far side of the window.
    void fieldsBesideTheirLabels() {
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        QWidget* page = screen->tabs()->widget(0);
        QTRY_VERIFY(page->width() > 600);
        int labels = 0;
        for (QLabel* l : page->findChildren<QLabel*>()) {
            QWidget* field = l->buddy();
            if (!field || !l->isVisible()) continue;
            ++labels;
            const QRect lr(l->mapTo(page, QPoint(0, 0)), l->size());
            const QRect fr(field->mapTo(page, QPoint(0, 0)), field->size());
            QVERIFY2(fr.left() - lr.right() <= 24, qPrintable(l->text()));
            QVERIFY2(fr.left() > lr.right(), qPrintable(l->text()));
            QVERIFY2(qAbs(fr.center().y() - lr.center().y()) <= fr.height() / 2, qPrintable(l->text()));
        }
        QCOMPARE(labels, 12);
        for (QLineEdit* d : {screen->startDate(), screen->deadline(), screen->endDate()}) {
            auto* b = screen->findChild<QToolButton*>(d->objectName() + QStringLiteral("_calendario"));
            QVERIFY(b);
            const int gap =
                b->mapTo(page, QPoint(0, 0)).x() - (d->mapTo(page, QPoint(0, 0)).x() + d->width());
            QVERIFY2(gap >= 0 && gap <= 12, qPrintable(QString::number(gap)));
        }
    }

    // The choice lists offer descriptions alone, in the order a Brazilian
    // reader expects; each entry's stored form keeps description and id.
    void choiceListsShowDescriptionsInOrder() {
        const QString insert = QStringLiteral(
            "INSERT INTO RESPONSAVEL (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)");
        testing::exec(insert, {940, QStringLiteral("JOSÉ")});
        testing::exec(insert, {941, QStringLiteral("ÁLVARO")});
        testing::exec(insert, {942, QStringLiteral("JOÃO")});
        testing::exec(insert, {943, QStringLiteral("ZÉLIA")});
        WorkPlanEntryScreen* screen = open();
        QVERIFY(screen);
        framework::KeyedComboBox* list = screen->list(WorkPlanEntryScreen::Responsible1);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
        QCOMPARE(shown, (QStringList{QStringLiteral(" "), QStringLiteral("ÁLVARO"), QStringLiteral("ANA"),
                                     QStringLiteral("BRUNO"), QStringLiteral("CARLA"), QStringLiteral("JOÃO"),
                                     QStringLiteral("JOSÉ"), QStringLiteral("ZÉLIA")}));
        QCOMPARE(list->entry(1).size(), 203);
        QCOMPARE(list->entry(1).left(6), QStringLiteral("ÁLVARO"));
        QCOMPARE(list->entry(1).right(3), QStringLiteral("941"));
        QCOMPARE(list->idAt(5), QStringLiteral("942"));
        testing::exec(QStringLiteral("DELETE FROM RESPONSAVEL WHERE ID BETWEEN 940 AND 943"));
    }
};

VELTRA_TEST_MAIN(TestWorkPlanSave)
#include "tst_workplansave.moc"
