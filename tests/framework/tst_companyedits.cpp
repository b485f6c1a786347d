// The company record's pictures, the failures of a save or a read, and the
// editing of a loaded company, through the main window's menu; checked in
// EMPRESAS and the boxes shown.

#include "CompanyFixture.h"

// Drives the company screen through the CompanyFixture helpers, with Qt Test running the slots in
// the order declared, each one between beforeEach and afterEach. A slot opens the screen with
// openScreen, moves through it with typed keys, Tab and clicks, and checks the result two ways:
// rows of EMPRESAS and EVENTOS_LOG through count and testing::scalar, and the boxes, file requests
// and modal windows logged by a Recorder. Database objects made for one slot (triggers, a renamed
// column) are removed inside that slot. The exception E_TESTE_EMPRESA is created in
// failedSaveIsReported and never dropped, and the trigger in failedPictureKeepsTheCompany raises
// it, so that slot needs to run after failedSaveIsReported.
class TestCompanyEdits : public CompanyFixture {
    Q_OBJECT

private slots:
    // If setUp fails, QVERIFY fails initTestCase and Qt Test runs none of the other slots.
    void initTestCase() { QVERIFY(setUp(QStringLiteral("companyedits"))); }
    void cleanupTestCase() { s.close(); }
    void cleanup() { afterEach(); }
    void init() { beforeEach(); }

    // A .BMP picture is taken, stored as bitmap data and shown again when the
    // company is loaded; another format is refused and empties the frame.
    void pictures() {
        // One extension is upper case and the other lower case, so both spellings are shown to
        // pass the extension check; the colours and sizes let each stored picture be told apart
        // when it is read back.
        const QString logo = bmpFile(QStringLiteral("logo.BMP"), Qt::red, QSize(30, 20));
        const QString sign = bmpFile(QStringLiteral("assinatura.bmp"), Qt::blue, QSize(40, 10));
        QVERIFY(!logo.isEmpty() && !sign.isEmpty());
        // No picture is written under "outra.png" anywhere in this slot, while this JPG is written
        // for real, so the JPG's refusal comes from its format and not from a missing file.
        const QString jpg = files.filePath(QStringLiteral("foto.jpg"));
        {
            QImage img(10, 10, QImage::Format_RGB32);
            img.fill(Qt::green);
            QVERIFY(img.save(jpg, "JPG"));
        }
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        auto* logoFrame = c->findChild<PictureFrame*>(QStringLiteral("logo_empresa"));
        auto* signFrame = c->findChild<PictureFrame*>(QStringLiteral("assinatura"));
        auto* tabs = c->findChild<QTabWidget*>();
        // The picture frames are on the second tab, which is reached by clicking the centre of
        // that tab's rectangle.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        QCOMPARE(tabs->currentIndex(), 1);

        // Cancelling the chooser changes nothing.
        QTest::mouseDClick(logoFrame, Qt::LeftButton);
        // No path has been queued yet, so the single OpenFile request gets no file and the frame
        // keeps the placeholder; comparing sizes with placeholderLogo shows that.
        QCOMPARE(rec.requests.size(), 1);
        QCOMPARE(rec.requests[0].kind, platform::dialogs::Kind::OpenFile);
        QCOMPARE(rec.requests[0].filter, QStringLiteral("Arquivos de Imagens BMP|*.bmp"));
        QVERIFY(logoFrame->hasImage());
        QCOMPARE(logoFrame->image().size(), framework::placeholderLogo().size());

        // answerPath sets the path that the next file request returns.
        rec.answerPath(jpg);
        QTest::mouseDClick(logoFrame, Qt::LeftButton);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("                Arquivo Inválido !!!\n\n"
                                            "Por favor informe o arquivo com extensão .BMP")});
        QVERIFY(!logoFrame->hasImage());
        rec.clear();

        // A .bmp name over something that is no picture is refused the same way.
        const QString fake = files.filePath(QStringLiteral("falso.bmp"));
        {
            // A text file under a .bmp name, so only the content can lead to its refusal.
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("isto nao e uma imagem");
        }
        // The real logo is loaded first so that the empty frame at the next check proves the
        // refusal removed a picture that was there.
        rec.answerPath(logo);
        QTest::mouseDClick(logoFrame, Qt::LeftButton);
        QVERIFY(logoFrame->hasImage());
        rec.answerPath(fake);
        QTest::mouseDClick(logoFrame, Qt::LeftButton);
        QCOMPARE(rec.messages().size(), 1);
        QVERIFY(!logoFrame->hasImage());
        rec.clear();
        // Both frames now hold the test files; their sizes (30x20 and 40x10) are not the
        // placeholder's.
        rec.answerPath(logo);
        QTest::mouseDClick(logoFrame, Qt::LeftButton);
        rec.answerPath(sign);
        QTest::mouseDClick(signFrame, Qt::LeftButton);
        QVERIFY(rec.messageTexts().isEmpty());
        QCOMPARE(logoFrame->image().size(), QSize(30, 20));
        QCOMPARE(signFrame->image().size(), QSize(40, 10));

        // Focus is moved from the second tab back to the code field before the company is filled
        // and saved.
        edit(c, "codigo")->setFocus();
        QVERIFY(fillAndLeave(company(QStringLiteral("iota"))));
        QCOMPARE(codes.size(), 1);
        const int code = codes[0].toInt();
        // "BM" is the first two bytes of every bitmap file, so "BMBM" means both columns hold
        // bitmap data.
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT SUBSTRING(LOGO_EMPRESA FROM 1 FOR 2) || "
                                    "SUBSTRING(ASSINATURA FROM 1 FOR 2) FROM EMPRESAS WHERE COD_EMPRESA = ?"),
                     {code}),
                 QStringLiteral("BMBM"));
        // A successful save clears the screen, the frames included.
        QVERIFY(!logoFrame->hasImage());

        // Loaded again, the pictures come back.
        type(QString::number(code));
        tab();
        QCOMPARE(logoFrame->image().size(), QSize(30, 20));
        // Pixel (5,5) lies inside both pictures, so their content is checked as well as their
        // size.
        QCOMPARE(QColor(logoFrame->image().pixel(5, 5)), QColor(Qt::red));
        QCOMPARE(signFrame->image().size(), QSize(40, 10));
        QCOMPARE(QColor(signFrame->image().pixel(5, 5)), QColor(Qt::blue));

        // A refused file empties the frame, which stores a null.
        rec.answerPath(files.filePath(QStringLiteral("outra.png")));
        QTest::mouseDClick(signFrame, Qt::LeftButton);
        QVERIFY(!signFrame->hasImage());
        // Saving the loaded company after the refusal stores a null signature and keeps the logo.
        testing::clickButton(c, "Salvar");
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = ? AND ASSINATURA IS NULL AND LOGO_EMPRESA IS NOT NULL"),
                       {code}),
                 1);
        closeScreen(c);
    }

    // A failed insert: rolled back, an event row, the error report; what was typed stays.
    void failedSaveIsReported() {
        // The trigger fires on insert and on update when the legal name is RECUSADA; the screen
        // upper-cases the typed "recusada", so the insert made by fillAndLeave fails.
        testing::exec(QStringLiteral("CREATE EXCEPTION E_TESTE_EMPRESA 'empresa recusada pelo teste'"));
        testing::exec(
            QStringLiteral("CREATE TRIGGER T_TESTE_EMPRESA FOR EMPRESAS BEFORE INSERT OR UPDATE AS BEGIN "
                           "IF (NEW.RAZAO_SOCIAL = 'RECUSADA') THEN EXCEPTION E_TESTE_EMPRESA; END"));
        const int before = count(QStringLiteral("1 = 1"));
        const int events = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG")).toInt();
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(fillAndLeave(company(QStringLiteral("recusada"))));
        // No code is shown because the insert failed.
        QVERIFY(codes.isEmpty());
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Error);
        QCOMPARE(count(QStringLiteral("1 = 1")), before);
        // The failure adds exactly one EVENTOS_LOG row, and EMPRESAS keeps its count, so the
        // insert was rolled back.
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG")).toInt(), events + 1);
        const QString content =
            testing::scalar(QStringLiteral("SELECT CONTEUDO FROM EVENTOS_LOG WHERE TELA = 'Cadastro "
                                           "Empresas' AND OPERACAO = 'ERRO AO SALVAR'"));
        QVERIFY2(content.contains(QStringLiteral("empresa recusada pelo teste")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral(" -  INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL")),
                 qPrintable(content));
        // The screen keeps what was typed; first tab, trade name focused.
        QCOMPARE(c->findChild<QTabWidget*>()->currentIndex(), 0);
        QCOMPARE(focusName(), QStringLiteral("nome_fantasia"));
        QCOMPARE(edit(c, "razao_social")->text(), QStringLiteral("RECUSADA"));
        QCOMPARE(edit(c, "cpf_responsavel")->text(), QStringLiteral("529.982.247-25"));
        QVERIFY(edit(c, "codigo")->text().isEmpty());
        QVERIFY(edit(c, "codigo")->isEnabled());
        closeScreen(c);
        // Only the trigger is dropped; the exception stays for failedPictureKeepsTheCompany.
        testing::exec(QStringLiteral("DROP TRIGGER T_TESTE_EMPRESA"));
    }

    // A picture that cannot be stored: the box, and the company row stays.
    void failedPictureKeepsTheCompany() {
        // The trigger covers updates only, and only when the sigla is FOTO and a logo is set. The
        // row is therefore stored without a logo and only the write of the picture fails.
        testing::exec(QStringLiteral(
            "CREATE TRIGGER T_TESTE_LOGO FOR EMPRESAS BEFORE UPDATE AS BEGIN "
            "IF (NEW.SIGLA = 'FOTO' AND NEW.LOGO_EMPRESA IS NOT NULL) THEN EXCEPTION E_TESTE_EMPRESA; END"));
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        // The placeholder is in the frame, so the save has a picture to write.
        QVERIFY(c->findChild<PictureFrame*>(QStringLiteral("logo_empresa"))->hasImage());
        QVERIFY(fillAndLeave(company(QStringLiteral("kapa"), QStringLiteral("foto"))));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro não pode ser processado.")});
        // The company row exists with a null logo: the failed picture did not undo the row.
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = ? AND RAZAO_SOCIAL = 'KAPA' AND LOGO_EMPRESA IS NULL"),
                       {codes[0].toInt()}),
                 1);
        QCOMPARE(c->findChild<QTabWidget*>()->currentIndex(), 0);
        QCOMPARE(focusName(), QStringLiteral("nome_fantasia"));
        // The screen holds the stored company: saving again updates it.
        QCOMPARE(edit(c, "codigo")->text(), codes[0]);
        QVERIFY(!edit(c, "codigo")->isEnabled());
        testing::exec(QStringLiteral("DROP TRIGGER T_TESTE_LOGO"));
        rec.clear();
        // With the trigger gone, Salvar updates the same row. The code list still has one entry,
        // so no second code was drawn.
        testing::clickButton(c, "Salvar");
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(codes.size(), 1);
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = ? AND LOGO_EMPRESA IS NOT NULL"), {codes[0].toInt()}),
                 1);
        closeScreen(c);
    }

    // Without a choice in the company search, the code stays as it was.
    void searchWithoutChoiceKeepsTheCode() {
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        type(QStringLiteral("77"));
        QCOMPARE(edit(c, "codigo")->text(), QStringLiteral("77"));
        // The Recorder makes no choice in the search, so the typed "77" must survive it.
        QTest::mouseClick(c->findChild<QToolButton*>(QStringLiteral("btPesquisa")), Qt::LeftButton);
        QCOMPARE(edit(c, "codigo")->text(), QStringLiteral("77"));
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        QVERIFY(rec.messageTexts().isEmpty());
        edit(c, "codigo")->clear();
        closeScreen(c);
    }

    // Going back to the legal name of a loaded company does not read it again
    // over what was typed; leaving the director's telephone saves, but not when
    // the user goes to a button, nor while "Salvar" is disabled.
    void editsOfALoadedCompany() {
        // USUARIO is 'OUTRO' so that any save by the screen shows as 'SESSAO'.
        testing::exec(
            QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, SIGLA, USUARIO) "
                           "VALUES (700, 'SETECENTOS', 'SETE', 'S7', 'OUTRO')"));
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        // Tab after the code loads company 700 and moves to the legal name; the second Tab reaches
        // the sigla.
        type(QStringLiteral("700"));
        tab();
        tab();
        type(QStringLiteral("novo"));
        tab();
        QCOMPARE(focusName(), QStringLiteral("nome_fantasia"));
        QTest::mouseClick(edit(c, "razao_social"), Qt::LeftButton);
        QCOMPARE(focusName(), QStringLiteral("razao_social"));
        // The sigla typed after the load is still there, so going back to the legal name did not
        // read the company again.
        QCOMPARE(edit(c, "sigla")->text(), QStringLiteral("NOVO"));

        // To "Cancelar" from the telephone: cancelled, not saved.
        edit(c, "telefone_responsavel")->setFocus();
        // Leaving the telephone for the Cancelar button does not save: the row keeps S7 and OUTRO.
        type(QStringLiteral("1234"));
        testing::clickButton(c, "Cancelar");
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT SIGLA || '|' || USUARIO FROM EMPRESAS WHERE COD_EMPRESA = 700")),
                 QStringLiteral("S7|OUTRO"));
        QCOMPARE(focusName(), QStringLiteral("codigo"));

        // A new company without its CNPJ: leaving the telephone saves, which
        // stores nothing and says what is missing.
        const int companies = count(QStringLiteral("1 = 1"));
        // Only the legal name is given, so the CNPJ is empty when the telephone is left.
        QVERIFY(
            walkTo(QStringLiteral("sigla"), {{QStringLiteral("razao_social"), QStringLiteral("lambda")}}));
        edit(c, "telefone_responsavel")->setFocus();
        QVERIFY(c->button(RecordScreen::Button::Salvar)->isEnabled());
        // Tab out of the telephone starts a save, which is refused for the missing CNPJ and sends
        // focus there, and nothing is inserted.
        tab();
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Digitação do CNPJ obrigatória")});
        QCOMPARE(focusName(), QStringLiteral("cnpj"));
        QCOMPARE(count(QStringLiteral("1 = 1")), companies);
        rec.clear();
        // Cancel clears the new company so that 700 can be typed into an empty code.
        testing::clickButton(c, "Cancelar");

        // Loaded, the telephone left by Tab saves.
        type(QStringLiteral("700"));
        tab();
        edit(c, "telefone_responsavel")->setFocus();
        type(QStringLiteral("5678"));
        // This Tab saves the loaded company: the telephone and USUARIO change, and the screen is
        // cleared back to the code.
        tab();
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(testing::scalar(QStringLiteral(
                     "SELECT TELEFONE_RESPONSAVEL || '|' || USUARIO FROM EMPRESAS WHERE COD_EMPRESA = 700")),
                 QStringLiteral("5678|SESSAO"));
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        closeScreen(c);
    }

    // The "Novo Código" window as the screens show it.
    void newCodeWindow() {
        // Built directly, the dialog shows its default code "000000" and the look the screens use.
        framework::NewCodeDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Novo Código"));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(d.codeLabel()->objectName(), QStringLiteral("codigo"));
        QCOMPARE(d.codeLabel()->text(), QStringLiteral("000000"));
        QCOMPARE(d.codeLabel()->font().pixelSize(), 53);
        QVERIFY(d.codeLabel()->font().bold());
        QVERIFY(d.codeLabel()->alignment() & Qt::AlignRight);
        QCOMPARE(d.findChild<QGroupBox*>()->title(), QStringLiteral("   Novo Código   "));
        Recorder rec;
        int result = -1;
        // onModal runs when a modal window is shown. Here it checks the code shown, clicks OK and
        // keeps the dialog's result for the check after showCode returns.
        rec.onModal = [&](QDialog* shown) {
            auto* n = qobject_cast<framework::NewCodeDialog*>(shown);
            QVERIFY(n);
            QCOMPARE(n->codeLabel()->text(), QStringLiteral("123"));
            QTest::mouseClick(n->okButton(), Qt::LeftButton);
            result = n->result();
        };
        // showCode shows the dialog modally; the Recorder logs it under the name VIS0001.
        framework::NewCodeDialog::showCode(QStringLiteral("123"));
        QCOMPARE(rec.modals, QStringList{QStringLiteral("VIS0001")});
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // The search leaves a loaded company as it is when nothing is chosen.
    void searchOnALoadedCompany() {
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        // The session's own company is in the database, so its code loads it.
        type(TestSession::companyCode());
        tab();
        QCOMPARE(edit(c, "razao_social")->text(), QStringLiteral("ASSOCIAÇÃO COMERCIAL E EMPRESARIAL"));
        // With nothing chosen, the loaded company stays: the code is unchanged and disabled, and
        // focus is on the legal name.
        QTest::mouseClick(c->findChild<QToolButton*>(QStringLiteral("btPesquisa")), Qt::LeftButton);
        QCOMPARE(edit(c, "codigo")->text(), TestSession::companyCode());
        QVERIFY(!edit(c, "codigo")->isEnabled());
        QCOMPARE(edit(c, "razao_social")->text(), QStringLiteral("ASSOCIAÇÃO COMERCIAL E EMPRESARIAL"));
        QCOMPARE(focusName(), QStringLiteral("razao_social"));
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        closeScreen(c);
    }

    // A company that cannot be read: the database's message and the screen's own; nothing loaded.
    void readFailure() {
        // Renaming SIGLA makes the screen's read of the company fail.
        testing::exec(QStringLiteral("ALTER TABLE EMPRESAS ALTER COLUMN SIGLA TO SIGLA_FORA"));
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        type(TestSession::companyCode());
        tab();
        // The column is renamed back before any check, so a failing check cannot leave EMPRESAS
        // changed for later slots.
        testing::exec(QStringLiteral("ALTER TABLE EMPRESAS ALTER COLUMN SIGLA_FORA TO SIGLA"));
        QCOMPARE(rec.messages().size(), 1);
        // The box holds the database's text, which names SIGLA, followed by a newline and the
        // screen's own line.
        const QString text = rec.messages()[0].text;
        QVERIFY2(text.endsWith(QStringLiteral("\nErro ao tentar ler a tabela de empresas")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("SIGLA")), qPrintable(text));
        QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Error);
        QVERIFY(edit(c, "razao_social")->text().isEmpty());
        QVERIFY(edit(c, "codigo")->isEnabled());
        closeScreen(c);
    }
};

// The moc include below is needed because this .cpp file declares a Q_OBJECT class.
VELTRA_TEST_MAIN(TestCompanyEdits)
#include "tst_companyedits.moc"
