// The work-plan e-mail, opened by the "Enviar E-mail" buttons of the entry
// and query screens and driven by clicks and keys: the letter, its preview
// and its plain text, and the content boxes.

#include <QScreen>

#include "EmailFixture.h"

using namespace email;

class TestWorkPlanEmail : public EmailFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUp(QStringLiteral("workplanemail"))); }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    void cleanup() { QVERIFY(afterEach()); }

    // The screen as it opens from the entry screen: its fields, the content
    // boxes with the first six ticked, the documents of the item and a
    // letter ready to be sent.
    void opensComposed() {
        const int doc = addDocument(itemTwoAreas, QStringLiteral("ata.txt"), 10);
        bool checked = false;
        QVERIFY(mailItem(QString::number(itemTwoAreas), [&](WorkPlanEmailScreen* m) {
            checked = true;
            QCOMPARE(m->objectName(), QStringLiteral("frmEnvioEmail"));
            QCOMPARE(m->windowTitle(), QStringLiteral("Envio de E-mail"));
            QVERIFY(m->windowState() & Qt::WindowMaximized);
            QCOMPARE(m->findChild<QLabel*>(QStringLiteral("titulo"))->text(),
                     QStringLiteral("Envio de E-Mail"));
            QCOMPARE(m->findChild<QLabel*>(QStringLiteral("lblPara"))->text(),
                     QStringLiteral("Para:   (separar com vírgula os emails)"));
            QCOMPARE(m->findChild<QLabel*>(QStringLiteral("lblTitulo"))->text(),
                     QStringLiteral("Título do E-Mail"));
            QCOMPARE(m->subject()->text(), QStringLiteral("Mardevolo OPLEM / DURVENT"));
            QVERIFY(m->recipients()->text().isEmpty());
            QVERIFY(m->blindCopies()->isHidden());
            QCOMPARE(m->findChild<QGroupBox*>(QStringLiteral("grpConteudo"))->title(),
                     QStringLiteral("  Conteúdo do E-Mail "));
            const QStringList captions = {QStringLiteral("Entidade / Instituição"),
                                          QStringLiteral("Área / Departamento"),
                                          QStringLiteral("Assunto / Atividade"),
                                          QStringLiteral("Status"),
                                          QStringLiteral("Providência"),
                                          QStringLiteral("Resultado"),
                                          QStringLiteral("Responsavel 1"),
                                          QStringLiteral("Responsavel 2"),
                                          QStringLiteral("Responsavel 3"),
                                          QStringLiteral("Data Cadastro"),
                                          QStringLiteral("Prazo Conclusão"),
                                          QStringLiteral("Data Término")};
            QCOMPARE(m->optionCount(), 12);
            for (int i = 0; i < 12; ++i) {
                QCOMPARE(m->optionBox(i)->text(), captions[i]);
                QCOMPARE(m->optionBox(i)->isChecked(), i < 6);
            }
            QTreeView* list = m->attachmentList();
            QCOMPARE(list->objectName(), QStringLiteral("ListView1"));
            QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
            QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Arquivo"));
            QCOMPARE(list->columnWidth(0), 60);
            QCOMPARE(list->columnWidth(1), 400);
            QCOMPARE(m->documents().size(), 1);
            QCOMPARE(m->documents().first().id, QString::number(doc));
            QCOMPARE(m->documents().first().descricao, QStringLiteral("DOC ata.txt"));
            QVERIFY(!m->documents().first().ticked);
            QVERIFY(m->panel()->isHidden());
            QVERIFY(m->sendButton()->isEnabled());
            QCOMPARE(m->sendButton()->text(), QStringLiteral("Enviar E-mail"));
            QCOMPARE(m->backButton()->text(), QStringLiteral("Voltar"));
            // email.html in the program folder holds the letter shown.
            QFile html(folder().file(QStringLiteral("email.html")));
            QVERIFY(html.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(html.readAll()), m->html());
            QVERIFY(m->html().contains(QStringLiteral("<b>STATUS:</b> EM ANDAMENTO")));
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("<b>")));
            // The screen fills the screen's available area; the preview takes the largest share.
            QCOMPARE(m->size(), m->screen()->availableGeometry().size());
            QVERIFY(m->preview()->height() > m->height() / 4);
            QVERIFY(m->freeText()->height() > 60);
            // "Voltar" closes without sending.
            QTest::mouseClick(m->backButton(), Qt::LeftButton);
            QVERIFY(!m->isVisible());
        }));
        QVERIFY(checked);
        QCOMPARE(rec->modals, QStringList{QStringLiteral("frmEnvioEmail")});
        QVERIFY(rec->messages().isEmpty());
    }

    // With the default boxes the letter holds, after the date line, the
    // entity, the areas, the subject, the status, the last change, the
    // provisions and the results, in this order; no responsible person, no
    // date. One area shows alone; two are joined by " - ".
    void defaultLetter_data() {
        QTest::addColumn<bool>("twoAreas");
        QTest::newRow("two areas") << true;
        QTest::newRow("one area") << false;
    }
    void defaultLetter() {
        QFETCH(bool, twoAreas);
        const int item = twoAreas ? itemTwoAreas : itemOneArea;
        const QString changed = testing::scalar(
            QStringLiteral("SELECT LPAD(EXTRACT(DAY FROM DATA_ALTERACAO), 2, '0') || '/' || "
                           "LPAD(EXTRACT(MONTH FROM DATA_ALTERACAO), 2, '0') || '/' || EXTRACT(YEAR FROM "
                           "DATA_ALTERACAO) FROM PLANO_TRABALHO WHERE ID = ?"),
            {item});
        QCOMPARE(changed.size(), 10);
        const QString title = twoAreas ? QStringLiteral("REUNIÃO ANUAL") : QStringLiteral("OFÍCIO");
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            // The preview starts with the converter's leading break; a line of
            // one blank and the empty free text show as empty lines.
            const QStringList expected = {
                QString(),
                QStringLiteral("MARDEVOLO OPLEM / DURVENT"),
                QString(),
                QString(),
                QString(),
                QStringLiteral("MARDEVOLO - DATA: ") +
                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                QStringLiteral("ENTIDADE / INSTITUIÇÃO: ENTIDADE ÁGUA"),
                twoAreas ? QStringLiteral("ÁREA / DEPARTAMENTO: AREA 1 - AREA 2")
                         : QStringLiteral("ÁREA / DEPARTAMENTO: AREA 1"),
                QStringLiteral("ASSUNTO / ATIVIDADE: %1 - %2").arg(item).arg(title),
                QStringLiteral("STATUS: EM ANDAMENTO"),
                QStringLiteral("ATUALIZADO EM: ") + changed,
                QStringLiteral("PROVIDÊNCIAS / OBSERVAÇÕES: "),
                QStringLiteral("Ofício enviado à diretoria URGENTE"),
                QStringLiteral("RESULTADO: "),
                QStringLiteral("Acordo fechado"),
            };
            QStringList lines = previewLines(m);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            QCOMPARE(lines, expected);
            // The labels come out bold, the provisions keep their formatting.
            QVERIFY(m->html().contains(QStringLiteral("<b>ENTIDADE / INSTITUIÇÃO:</b> ENTIDADE ÁGUA")));
            QVERIFY(m->html().contains(QStringLiteral("<b> URGENTE")));
            // The plain alternative is the letter's text.
            QVERIFY(m->plainText().contains(QStringLiteral("Ofício enviado à diretoria URGENTE")));
            QVERIFY(!m->plainText().contains(QStringLiteral("RESPONSÁVEL")));
        }));
    }

    // Item data is text, never markup: a title, a description or a stored
    // text holding "<B" or "&" shows as typed and leaves the rest of the
    // letter as it is; the labels alone are bold. The plain-text part holds
    // the letter's text without tags, the formatted texts as plain text.
    void itemDataIsNotMarkup() {
        const int item = addItem(QStringLiteral("A <B CONTRA & B"), 0);
        QTextDocument odd;
        odd.setPlainText(QStringLiteral("x < y <i>sempre</i> & z"));
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET PROVIDENCIA2 = ? WHERE ID = ?"),
                      {platform::richtext::toStored(&odd), item});
        testing::exec(QStringLiteral("UPDATE STATUS_TRABALHO SET DESCRICAO = 'EM <U>ANÁLISE' WHERE ID = ?"),
                      {kStatus});
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            const QString html = m->html();
            QVERIFY2(html.contains(
                         QStringLiteral("<b>ASSUNTO / ATIVIDADE:</b> %1 - A &lt;B CONTRA &amp; B").arg(item)),
                     qPrintable(html));
            QVERIFY(html.contains(QStringLiteral("<b>STATUS:</b> EM &lt;U&gt;ANÁLISE")));
            QVERIFY(html.contains(QStringLiteral("x &lt; y &lt;i&gt;sempre&lt;/i&gt; &amp; z")));
            // What a reader sees: the data as typed, and the label after it still a plain bold label.
            const QStringList lines = previewLines(m);
            QVERIFY(lines.contains(QStringLiteral("ASSUNTO / ATIVIDADE: %1 - A <B CONTRA & B").arg(item)));
            QVERIFY(lines.contains(QStringLiteral("STATUS: EM <U>ANÁLISE")));
            QVERIFY(lines.contains(QStringLiteral("x < y <i>sempre</i> & z")));
            QTextDocument shown;
            shown.setHtml(html);
            for (QTextBlock b = shown.begin(); b.isValid(); b = b.next()) {
                if (!b.text().startsWith(QStringLiteral("ATUALIZADO EM:"))) continue;
                // Only the label is bold.
                QTextCursor last(b);
                last.movePosition(QTextCursor::EndOfBlock);
                QVERIFY(last.charFormat().fontWeight() < QFont::DemiBold);
                QVERIFY(!last.charFormat().fontUnderline());
            }
            // The plain part: no tags of the letter, the data as it is.
            const QString plain = m->plainText();
            QVERIFY2(!plain.contains(QStringLiteral("<b>")), qPrintable(plain));
            QVERIFY(plain.contains(QStringLiteral("STATUS: EM <U>ANÁLISE")));
            QVERIFY(plain.contains(QStringLiteral("ASSUNTO / ATIVIDADE: %1 - A <B CONTRA & B").arg(item)));
            QVERIFY(plain.contains(QStringLiteral("PROVIDÊNCIAS / OBSERVAÇÕES: \nx < y <i>sempre</i> & z")));
            QVERIFY(!plain.contains(QStringLiteral("&lt;")));
        }));
        testing::exec(QStringLiteral("UPDATE STATUS_TRABALHO SET DESCRICAO = 'EM ANDAMENTO' WHERE ID = ?"),
                      {kStatus});
    }

    // The boxes recompose at once: without "Providência" its label and text
    // go; with every box unticked "ATUALIZADO EM" stays; the other boxes
    // bring their lines.
    void boxesRecompose() {
        QVERIFY(mailItem(QString::number(itemTwoAreas), [&](WorkPlanEmailScreen* m) {
            testing::click(box(m, QStringLiteral("Providência")));
            QString text = m->preview()->toPlainText();
            QVERIFY(!text.contains(QStringLiteral("PROVIDÊNCIAS")));
            QVERIFY(!text.contains(QStringLiteral("Ofício enviado")));
            QVERIFY(text.contains(QStringLiteral("RESULTADO: ")));
            QFile html(folder().file(QStringLiteral("email.html")));
            QVERIFY(html.open(QIODevice::ReadOnly));
            QVERIFY(!QString::fromUtf8(html.readAll()).contains(QStringLiteral("PROVID")));

            for (int i = 0; i < m->optionCount(); ++i)
                if (m->optionBox(i)->isChecked()) testing::click(m->optionBox(i));
            QStringList lines = previewLines(m);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            QCOMPARE(lines.size(), 7);
            QVERIFY(lines.last().startsWith(QStringLiteral("ATUALIZADO EM: ")));

            for (const char* caption : {"Responsavel 1", "Responsavel 2", "Responsavel 3", "Data Cadastro",
                                        "Prazo Conclusão", "Data Término"})
                testing::click(box(m, QString::fromUtf8(caption)));
            lines = previewLines(m);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            QCOMPARE(lines.mid(7),
                     (QStringList{
                         QStringLiteral("RESPONSÁVEL 1: ANA"), QStringLiteral("RESPONSÁVEL 2: BRUNO"),
                         QStringLiteral("RESPONSÁVEL 3: CARLA"), QStringLiteral("DATA DE INÍCIO: 01/03/2026"),
                         QStringLiteral("PRAZO DE CONCLUSÃO: 30/04/2026"),
                         QStringLiteral("DATA DE TÉRMINO: 02/05/2026")}));
            // The preview, changed line by line, is the page of the letter as it now stands.
            QCOMPARE(m->preview()->toPlainText(), core::RichTextToHtmlPage(m->letter()).page->toPlainText());
            QVERIFY(m->sendButton()->isEnabled());
        }));
    }

    // Leaving the free text refreshes the preview; its formatting goes along.
    void leavingTheTextRecomposes() {
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            platform::richtext::RichEdit* t = m->freeText();
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::keyClicks(t, "Prezados, ");
            QTest::mouseClick(m->freeTextBar()->boldButton(), Qt::LeftButton);
            t->setFocus();
            QTest::keyClicks(t, "atencao");
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("Prezados")));
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            QCOMPARE(previewLines(m).value(3), QStringLiteral("Prezados, atencao"));
            QVERIFY(m->html().contains(QStringLiteral("<b>atencao")));
            // The paragraph's alignment goes along too.
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::mouseClick(m->freeTextBar()->alignCenterButton(), Qt::LeftButton);
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            const QString html = m->html();
            const int text = html.indexOf(QStringLiteral("Prezados"));
            QVERIFY2(html.lastIndexOf(QStringLiteral("<center>"), text) >
                         html.lastIndexOf(QStringLiteral("<br>"), text),
                     qPrintable(html));
            QVERIFY(html.indexOf(QStringLiteral("</center>"), text) >
                    html.indexOf(QStringLiteral("atencao")));
            // In the preview the word typed bold is bold, its line centred.
            const QTextCursor shown = m->preview()->document()->find(QStringLiteral("atencao"));
            QVERIFY(!shown.isNull());
            QVERIFY(shown.charFormat().fontWeight() >= QFont::Bold);
            QVERIFY(shown.blockFormat().alignment() & Qt::AlignHCenter);
            // Markup typed into the text passes into the HTML; the preview
            // reads that HTML as it stands, and goes back when it is gone.
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(t, " <p>novo</p>");
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            QVERIFY(m->html().contains(QStringLiteral("atencao <p>novo</p>")));
            QVERIFY(m->preview()->toPlainText().contains(QStringLiteral("novo")));
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("<p>")));
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < 12; ++i) QTest::keyClick(t, Qt::Key_Backspace);
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("novo")));
            QCOMPARE(m->preview()->toPlainText(), core::RichTextToHtmlPage(m->letter()).page->toPlainText());
        }));
    }

    // An item deleted after the list was read can still be mailed; a code
    // without an item gives the labels with empty values and no documents.
    void deletedAndMissingItems() {
        const int deleted = addItem(QStringLiteral("APAGADO"), 0, QStringLiteral("S"));
        rec->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<WorkPlanEmailScreen*>(d);
            QVERIFY(m);
            QVERIFY(m->preview()->toPlainText().contains(QStringLiteral("%1 - APAGADO").arg(deleted)));
        };
        WorkPlanEmailScreen::run(s.session(), QString::number(deleted), &s.mainWindow());
        // A new item: the entry screen's empty code.
        auto* entry = openEntry();
        QVERIFY(entry);
        QTest::mouseClick(entry->codeField(), Qt::LeftButton);
        QTest::keyClick(entry->codeField(), Qt::Key_Tab);
        QVERIFY(testing::barButton(entry, "btEnviarEmail")->isEnabled());
        bool seen = false;
        rec->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<WorkPlanEmailScreen*>(d);
            QVERIFY(m);
            seen = true;
            QVERIFY(m->recordCode().isEmpty());
            QVERIFY(m->documents().isEmpty());
            const QString text = m->preview()->toPlainText();
            QVERIFY(text.contains(QStringLiteral("STATUS: \n")));
            QVERIFY(text.contains(QStringLiteral("ATUALIZADO EM: \n")));
            QVERIFY(m->sendButton()->isEnabled());
        };
        QTest::mouseClick(testing::barButton(entry, "btEnviarEmail"), Qt::LeftButton);
        rec->onModal = nullptr;
        QVERIFY(seen);
    }

    // The query screen: "Imprimir" is not available yet; "Enviar E-mail"
    // opens the e-mail of the selected item, and does nothing without one.
    void opensFromTheQueryScreen() {
        QAction* a = s.mainWindow().action(QStringLiteral("btPlanoTrabalho"));
        QVERIFY(a && a->isEnabled());
        a->trigger();
        auto* q = qobject_cast<workplan::WorkPlanQueryScreen*>(s.mainWindow().childScreen(kQueryKey));
        QVERIFY(q);
        QApplication::processEvents();
        QVERIFY(testing::barButton(q, "btImprimir")->isEnabled());
        QVERIFY(testing::barButton(q, "btEnviarEmail")->isEnabled());
        q->list()->clearSelection();
        QTest::mouseClick(testing::barButton(q, "btEnviarEmail"), Qt::LeftButton);
        QVERIFY(rec->modals.isEmpty());
        const int item = addItem(QStringLiteral("EM ABERTO"), 0);
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET DATA_TERMINO = NULL WHERE ID = ?"), {item});
        QTest::mouseClick(testing::barButton(q, "btAtualizar"), Qt::LeftButton);
        const int row = q->model()->rowOf(QString::number(item));
        QVERIFY(row >= 0);
        testing::clickRow(q->list(), row, workplan::WorkPlanQueryModel::Assunto);
        QString code;
        rec->onModal = [&](QDialog* d) {
            if (auto* m = qobject_cast<WorkPlanEmailScreen*>(d)) code = m->recordCode();
        };
        QTest::mouseClick(testing::barButton(q, "btEnviarEmail"), Qt::LeftButton);
        rec->onModal = nullptr;
        QCOMPARE(rec->modals, QStringList{QStringLiteral("frmEnvioEmail")});
        QCOMPARE(code, QString::number(item));
    }

    // The developer switch puts the installation's developer address into "Para".
    void developerRecipient() {
        writeIni(true, QStringLiteral("MARCOS"));
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            QCOMPARE(m->recipients()->text(), QStringLiteral("dev@fornecedor.com.br"));
        }));
    }
};

VELTRA_TEST_MAIN(TestWorkPlanEmail)
#include "tst_workplanemail.moc"
