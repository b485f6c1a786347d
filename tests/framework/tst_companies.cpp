// The company record through the main window's menu: settings, codes drawn or
// typed and the checks made while moving through the fields, checked in
// EMPRESAS and EVENTOS_LOG; the company then chosen at the login.

#include "CompanyFixture.h"

class TestCompanies : public CompanyFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUp(QStringLiteral("companies"))); }
    void cleanupTestCase() { s.close(); }
    void cleanup() { afterEach(); }
    void init() { beforeEach(); }

    // The menu opens the screen; what it shows when it opens.
    void opensFromTheMenu() {
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QCOMPARE(c->objectName(), QStringLiteral("frmCadastroEmpresa"));
        QCOMPARE(c->titleLabel()->text(), QStringLiteral("Cadastro da Empresa"));
        QCOMPARE(s.session().values->panel(1), QStringLiteral("frmCadastroEmpresa"));
        auto* uf = c->findChild<QComboBox*>(QStringLiteral("uf"));
        QCOMPARE(uf->count(), 27);
        QCOMPARE(uf->currentText(), QStringLiteral("RS"));
        QCOMPARE(c->findChild<QTabWidget*>()->currentIndex(), 0);
        QVERIFY(c->findChild<PictureFrame*>(QStringLiteral("logo_empresa"))->hasImage());
        QVERIFY(!c->findChild<PictureFrame*>(QStringLiteral("assinatura"))->hasImage());
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        QVERIFY(!c->button(RecordScreen::Button::Salvar)->isEnabled());
        QVERIFY(!c->button(RecordScreen::Button::Excluir)->isEnabled());
        QVERIFY(c->button(RecordScreen::Button::Voltar)->isEnabled());
        // The code and the area codes take digits only; the texts their letter case.
        QTest::keyClicks(focused(), QStringLiteral("1a2,-3"));
        QCOMPARE(edit(c, "codigo")->text(), QStringLiteral("123"));
        edit(c, "codigo")->clear();
        QVERIFY(rec.messages().isEmpty());
        // The menu brings the open screen to the front instead of a second one.
        s.mainWindow().action(QStringLiteral("mnuCadEmpresas"))->trigger();
        QCOMPARE(s.mainWindow().childScreen(QStringLiteral("TfrmCadastroEmpresa")), c);
        closeScreen(c);
        QCOMPARE(s.session().values->panel(1), QStringLiteral("PRI0001"));
    }

    // No settings: the code is drawn, the trade name proposed; every column
    // as typed (digits of the masks, letter case, apostrophes out, nulls).
    void newCompanyWithGeneratedCode() {
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(c->generatedCodes());
        QVERIFY(c->proposesTradeName());
        const int before = generatorValue().toInt();
        // Through the code and the legal name to the trade name, which is proposed.
        QVERIFY(walkTo(QStringLiteral("sigla"),
                       {{QStringLiteral("razao_social"), QStringLiteral("d'avila comercio")}}));
        QCOMPARE(edit(c, "razao_social")->text(), QStringLiteral("D'AVILA COMERCIO"));
        type(QStringLiteral("dav"));
        tab();
        QCOMPARE(focusName(), QStringLiteral("cnpj"));
        QCOMPARE(edit(c, "nome_fantasia")->text(), QStringLiteral("D'AVILA COMERCIO"));
        Values v = company(QString());
        v.removeFirst();
        v.removeFirst();
        QVERIFY(walkTo(QStringLiteral("data_cadastro"), v));
        const QString today = core::now().date().toString(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(edit(c, "data_cadastro")->text(), today);
        tab();
        tab();  // a blank cancellation date passes on to the second tab
        QCOMPARE(c->findChild<QTabWidget*>()->currentIndex(), 1);
        QCOMPARE(focusName(), QStringLiteral("nome_responsavel"));
        QVERIFY(c->button(RecordScreen::Button::Salvar)->isEnabled());
        QVERIFY(fillAndLeave(v));
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(codes.size(), 1);
        const QString code = codes[0];
        QCOMPARE(code, QString::number(before + 1));
        newCode_ = code;
        QCOMPARE(rec.modals, QStringList{QStringLiteral("VIS0001")});

        const QString row = QStringLiteral(
            "SELECT RAZAO_SOCIAL || '|' || NOME_FANTASIA || '|' || SIGLA || '|' || CNPJ || '|' || CEP || '|' "
            "|| "
            "ENDERECO || '|' || CIDADE || '|' || UF || '|' || DDD_FONE1 || '|' || TELEFONE1 || '|' || EMAIL "
            "|| "
            "'|' || NOME_RESPONSAVEL || '|' || CPF_RESPONSAVEL || '|' || TELEFONE_RESPONSAVEL || '|' || "
            "USUARIO "
            "FROM EMPRESAS WHERE COD_EMPRESA = ?");
        QCOMPARE(testing::scalar(row, {code.toInt()}),
                 QStringLiteral("DAVILA COMERCIO|DAVILA COMERCIO|DAV|11222333000181|90010000|RUA DA PRAIA 10|"
                                "PORTO ALEGRE|RS|51|3222-1000|contato@alfa.com.br|JOAO DA SILVA|52998224725|"
                                "99999-0000|SESSAO"));
        QCOMPARE(count(QStringLiteral(
                           "COD_EMPRESA = ? AND DATA_CADASTRO = CURRENT_DATE AND "
                           "DATA_DESLIGAMENTO IS NULL AND BAIRRO IS NULL AND INSCR_ESTADUAL IS NULL AND "
                           "DDD_FONE2 IS NULL AND EMAIL_RESPONSAVEL IS NULL AND "
                           "DATA_ALTERACAO IS NOT NULL AND ASSINATURA IS NULL"),
                       {code.toInt()}),
                 1);
        // The placeholder logo was stored as a bitmap.
        QCOMPARE(testing::scalar(QStringLiteral("SELECT SUBSTRING(LOGO_EMPRESA FROM 1 FOR 2) FROM EMPRESAS "
                                                "WHERE COD_EMPRESA = ?"),
                                 {code.toInt()}),
                 QStringLiteral("BM"));
        // The screen is clear again.
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        QVERIFY(edit(c, "codigo")->isEnabled());
        QVERIFY(edit(c, "codigo")->text().isEmpty());
        QVERIFY(edit(c, "razao_social")->text().isEmpty());
        QVERIFY(!c->findChild<PictureFrame*>(QStringLiteral("logo_empresa"))->hasImage());
        QVERIFY(!c->button(RecordScreen::Button::Salvar)->isEnabled());
        closeScreen(c);

        // The login lists it by trade name.
        core::LoginDialog login(s.access());
        login.FormShow();
        QVERIFY(login.empresa->findText(QStringLiteral("DAVILA COMERCIO")) >= 0);
    }

    // A value of the generator already used by a row is passed over.
    void usedGeneratorValueIsSkipped() {
        const int next = generatorValue().toInt() + 1;
        testing::exec(QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL) VALUES (?, 'A MAO')"),
                      {next});
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(fillAndLeave(company(QStringLiteral("gama"))));
        QCOMPARE(codes, QStringList{QString::number(next + 1)});
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = ? AND RAZAO_SOCIAL = 'GAMA'"), {next + 1}), 1);
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = ? AND RAZAO_SOCIAL = 'A MAO'"), {next}), 1);
        closeScreen(c);
    }

    // With drawn codes, a typed code of a company loads it; saving updates it;
    // an unknown code is refused at loading.
    void typedExistingCodeLoadsAndUpdates() {
        testing::exec(QStringLiteral(
            "INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CPF_RESPONSAVEL, CEP, UF, "
            "DATA_CADASTRO, DATA_DESLIGAMENTO, USUARIO) VALUES (500, 'EMPRESA QUINHENTOS', 'QUINHENTOS', "
            "'11222333000181', '52998224725', '90010000', NULL, '2020-03-15', NULL, 'OUTRO')"));
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        type(QStringLiteral("499"));
        tab();
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Nenhum registro encontrado para este Código Empresa !!!")});
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        QVERIFY(edit(c, "codigo")->text().isEmpty());
        rec.clear();

        type(QStringLiteral("500"));
        tab();
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(focusName(), QStringLiteral("razao_social"));
        QCOMPARE(edit(c, "razao_social")->text(), QStringLiteral("EMPRESA QUINHENTOS"));
        QCOMPARE(edit(c, "cnpj")->text(), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(edit(c, "cpf_responsavel")->text(), QStringLiteral("529.982.247-25"));
        QCOMPARE(edit(c, "cep")->text(), QStringLiteral("90010-000"));
        QCOMPARE(edit(c, "data_cadastro")->text(), QStringLiteral("15/03/2020"));
        QCOMPARE(c->findChild<QComboBox*>(QStringLiteral("uf"))->currentText(), QStringLiteral("RS"));
        QVERIFY(!edit(c, "codigo")->isEnabled());
        QVERIFY(c->button(RecordScreen::Button::Salvar)->isEnabled());
        QVERIFY(c->button(RecordScreen::Button::Cancelar)->isEnabled());
        QVERIFY(!c->button(RecordScreen::Button::Excluir)->isEnabled());
        // F4 does nothing: companies are not deleted.
        QTest::keyClick(focused(), Qt::Key_F4);
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = 500")), 1);

        tab();
        type(QStringLiteral("q5"));
        QTest::keyClick(focused(), Qt::Key_F2);
        QVERIFY(codes.isEmpty());
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT SIGLA || '|' || RAZAO_SOCIAL || '|' || CNPJ || '|' || UF || "
                                    "'|' || USUARIO || '|' || DATA_CADASTRO FROM EMPRESAS "
                                    "WHERE COD_EMPRESA = 500")),
                 QStringLiteral("Q5|EMPRESA QUINHENTOS|11222333000181|RS|SESSAO|2020-03-15"));
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = 500 AND DATA_ALTERACAO IS NOT NULL")), 1);
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        closeScreen(c);
    }

    // With drawn codes, a code no company has at the time of saving (the
    // company went while the screen showed it) is dropped with the two-line
    // warning, and the company is stored under a drawn code.
    void vanishedCodeGetsADrawnOne() {
        testing::exec(
            QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA) VALUES (600, "
                           "'SEISCENTOS', 'SEIS')"));
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        type(QStringLiteral("600"));
        tab();
        QCOMPARE(edit(c, "razao_social")->text(), QStringLiteral("SEISCENTOS"));
        testing::exec(QStringLiteral("DELETE FROM EMPRESAS WHERE COD_EMPRESA = 600"));
        const int next = generatorValue().toInt() + 1;
        testing::clickButton(c, "Salvar");
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("O sistema está configurado para Gerar o Código da Empresa !\n\n"
                                            "              O código informado será desprezado !")});
        QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Warning);
        QCOMPARE(codes, QStringList{QString::number(next)});
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = ? AND RAZAO_SOCIAL = 'SEISCENTOS'"), {next}), 1);
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = 600")), 0);
        closeScreen(c);
    }

    // GER_EMPRESA "N": a save without a code is refused; a typed new code is the company's.
    void typedCodes() {
        setParam(QStringLiteral("GER_EMPRESA"), QStringLiteral("N"));
        setParam(QStringLiteral("GER_EMPRESA_FANTASIA"), QStringLiteral("N"));
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(!c->generatedCodes());
        QVERIFY(!c->proposesTradeName());
        const QString gen = generatorValue();
        const int companies = count(QStringLiteral("1 = 1"));
        Values v = company(QStringLiteral("delta"));
        QVERIFY(walkTo(QStringLiteral("nome_fantasia"), v));
        v.append({QStringLiteral("nome_fantasia"), QStringLiteral("delta fantasia")});
        // Not proposed: the trade name stays empty and is required.
        QVERIFY(edit(c, "nome_fantasia")->text().isEmpty());
        QVERIFY(fillAndLeave(v));
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Você deve informar o Código da Empresa !")});
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        QCOMPARE(count(QStringLiteral("1 = 1")), companies);
        QVERIFY(codes.isEmpty());
        rec.clear();

        // A code no company has is a new company under that code.
        type(QStringLiteral("4321"));
        tab();
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(edit(c, "codigo")->text(), QStringLiteral("4321"));
        QVERIFY(fillAndLeave(v));
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(codes, QStringList{QStringLiteral("4321")});
        QCOMPARE(count(QStringLiteral("COD_EMPRESA = 4321 AND RAZAO_SOCIAL = 'DELTA' AND "
                                      "NOME_FANTASIA = 'DELTA FANTASIA'")),
                 1);
        QCOMPARE(generatorValue(), gen);
        closeScreen(c);
    }

    void cnpjChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("vazio") << QString() << QStringLiteral("Digitação do CNPJ obrigatória");
        QTest::newRow("13 dígitos") << QStringLiteral("1122233300018")
                                    << QStringLiteral("Digite 14 dígitos para CNPJ");
        QTest::newRow("dígito errado")
            << QStringLiteral("11222333000182") << QStringLiteral("C N P J   Inválido !");
        QTest::newRow("primeiro dígito errado")
            << QStringLiteral("11222333000171") << QStringLiteral("C N P J   Inválido !");
        QTest::newRow("válido") << kValidCnpj << QString();
    }
    // Entering "Inscrição Estadual" checks the CNPJ; a refusal goes back to it.
    void cnpjChecks() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(
            walkTo(QStringLiteral("cnpj"), {{QStringLiteral("razao_social"), QStringLiteral("epsilon")}}));
        if (!typed.isEmpty()) type(typed);
        tab();
        if (refusal.isEmpty()) {
            QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
            QCOMPARE(focusName(), QStringLiteral("inscr_estadual"));
        } else {
            QCOMPARE(rec.messageTexts(), QStringList{refusal});
            QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Error);
            QCOMPARE(focusName(), QStringLiteral("cnpj"));
        }
        closeScreen(c);
    }

    void cpfChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("vazio") << QString() << QStringLiteral("Digite 11 dígitos para CPF !!!");
        QTest::newRow("10 dígitos") << QStringLiteral("5299822472")
                                    << QStringLiteral("Digite 11 dígitos para CPF !!!");
        QTest::newRow("dígito errado")
            << QStringLiteral("52998224726") << QStringLiteral("C P F   Inválido !");
        QTest::newRow("válido") << kValidCpf << QString();
    }
    // Entering the director's e-mail checks the CPF; a refusal goes back to it.
    void cpfChecks() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(walkTo(QStringLiteral("cpf_responsavel"),
                       {{QStringLiteral("razao_social"), QStringLiteral("zeta")},
                        {QStringLiteral("cnpj"), kValidCnpj}}));
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        if (!typed.isEmpty()) type(typed);
        tab();
        if (refusal.isEmpty()) {
            QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
            QCOMPARE(focusName(), QStringLiteral("email_responsavel"));
        } else {
            QCOMPARE(rec.messageTexts(), QStringList{refusal});
            QCOMPARE(focusName(), QStringLiteral("cpf_responsavel"));
        }
        closeScreen(c);
    }

    // The order of the field checks: legal name, trade name.
    void namesAreRequired() {
        setParam(QStringLiteral("GER_EMPRESA_FANTASIA"), QStringLiteral("N"));
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        tab();  // code -> legal name
        tab();  // -> sigla
        tab();  // -> trade name, legal name empty
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Razão Social não pode ficar em branco !!!")});
        QCOMPARE(focusName(), QStringLiteral("razao_social"));
        QVERIFY(c->button(RecordScreen::Button::Cancelar)->isEnabled());
        rec.clear();
        type(QStringLiteral("eta"));
        tab();
        tab();  // trade name, not proposed
        QCOMPARE(focusName(), QStringLiteral("nome_fantasia"));
        tab();  // C N P J with an empty trade name
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Nome Fantasia não pode ficar em branco !!!")});
        QCOMPARE(focusName(), QStringLiteral("nome_fantasia"));
        // Cancel clears the screen.
        testing::clickButton(c, "Cancelar");
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        QVERIFY(edit(c, "razao_social")->text().isEmpty());
        QVERIFY(!c->button(RecordScreen::Button::Cancelar)->isEnabled());
        closeScreen(c);
    }

    // Dates: today's date proposed, an invalid one refused and cleared, a blank cancellation date passes.
    void dates() {
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(
            walkTo(QStringLiteral("data_cadastro"), {{QStringLiteral("razao_social"), QStringLiteral("teta")},
                                                     {QStringLiteral("cnpj"), kValidCnpj}}));
        const QString today = core::now().date().toString(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(edit(c, "data_cadastro")->text(), today);
        QVERIFY(c->button(RecordScreen::Button::Salvar)->isEnabled());
        type(QStringLiteral("31022024"));
        tab();
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
        QCOMPARE(focusName(), QStringLiteral("data_cadastro"));
        // Back in the blank field, today's date is proposed again.
        QCOMPARE(edit(c, "data_cadastro")->text(), today);
        rec.clear();
        type(QStringLiteral("29022024"));
        tab();
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QVERIFY(c->button(RecordScreen::Button::Salvar)->isEnabled());
        QCOMPARE(focusName(), QStringLiteral("data_desligamento"));
        type(QStringLiteral("99999999"));
        tab();
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
        QCOMPARE(focusName(), QStringLiteral("data_desligamento"));
        QCOMPARE(edit(c, "data_desligamento")->displayText(), core::emptyDateMask());
        QCOMPARE(c->findChild<QTabWidget*>()->currentIndex(), 0);
        rec.clear();
        // F2 in a field holding an invalid date: refused before anything is stored.
        const int companies = count(QStringLiteral("1 = 1"));
        type(QStringLiteral("32132030"));
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
        QCOMPARE(count(QStringLiteral("1 = 1")), companies);
        QCOMPARE(focusName(), QStringLiteral("data_desligamento"));
        rec.clear();
        type(QStringLiteral("01012030"));
        tab();
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(c->findChild<QTabWidget*>()->currentIndex(), 1);
        QCOMPARE(focusName(), QStringLiteral("nome_responsavel"));
        closeScreen(c);
    }

    // A new company can be saved as soon as it is begun, without passing
    // "Data de Cadastro" first (which shows today's date from the start);
    // what the fields check on the way is checked at the save.
    void newCompanySavedBeforePassingEveryField() {
        Recorder rec;
        QStringList codes;
        answerNewCode(rec, codes);
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        QVERIFY(!c->button(RecordScreen::Button::Salvar)->isEnabled());
        tab();  // an empty code: a new company
        QCOMPARE(focusName(), QStringLiteral("razao_social"));
        QVERIFY(c->button(RecordScreen::Button::Salvar)->isEnabled());
        QVERIFY(c->button(RecordScreen::Button::Cancelar)->isEnabled());
        const QString today = core::now().date().toString(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(edit(c, "data_cadastro")->text(), today);
        const int companies = count(QStringLiteral("1 = 1"));
        // Nothing typed: the legal name is asked for.
        testing::clickButton(c, "Salvar");
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("Razão Social não pode ficar em branco !!!")});
        QCOMPARE(focusName(), QStringLiteral("razao_social"));
        rec.clear();
        type(QStringLiteral("kappa servicos"));
        // The trade name is proposed at the save as on the way; the CNPJ is still missing.
        testing::clickButton(c, "Salvar");
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Digitação do CNPJ obrigatória")});
        QCOMPARE(focusName(), QStringLiteral("cnpj"));
        QCOMPARE(edit(c, "nome_fantasia")->text(), QStringLiteral("KAPPA SERVICOS"));
        QCOMPARE(count(QStringLiteral("1 = 1")), companies);
        rec.clear();
        type(QStringLiteral("11222333000182"));
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("C N P J   Inválido !")});
        rec.clear();
        type(kValidCnpj);
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(codes.size(), 1);
        QCOMPARE(
            count(QStringLiteral("COD_EMPRESA = ? AND RAZAO_SOCIAL = 'KAPPA SERVICOS' AND NOME_FANTASIA = "
                                 "'KAPPA SERVICOS' AND CNPJ = ? AND DATA_CADASTRO = CURRENT_DATE"),
                  {codes[0].toInt(), kValidCnpj}),
            1);
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        closeScreen(c);
    }

    // Leaving "Data de Cancelamento" goes on to "Diretor" only when the user
    // goes on (Tab, Enter); a click elsewhere or Shift+Tab goes where the user went.
    void leavingTheCancellationDate() {
        Recorder rec;
        CompanyScreen* c = openScreen();
        QVERIFY(c);
        auto* tabs = c->findChild<QTabWidget*>();
        const Values v = {{QStringLiteral("razao_social"), QStringLiteral("lambda")},
                          {QStringLiteral("cnpj"), kValidCnpj}};
        QVERIFY(walkTo(QStringLiteral("data_desligamento"), v));
        QTest::mouseClick(edit(c, "email"), Qt::LeftButton);
        QCOMPARE(focusName(), QStringLiteral("email"));
        QCOMPARE(tabs->currentIndex(), 0);
        tab();
        tab();
        QCOMPARE(focusName(), QStringLiteral("data_desligamento"));
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("data_cadastro"));
        QCOMPARE(tabs->currentIndex(), 0);
        tab();
        // A click on the code (the code of a new company, to type it).
        QTest::mouseClick(edit(c, "codigo"), Qt::LeftButton);
        QCOMPARE(focusName(), QStringLiteral("codigo"));
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(rec.messageTexts().isEmpty());
        // Enter goes on, as Tab does.
        QTest::mouseClick(edit(c, "data_desligamento"), Qt::LeftButton);
        QCOMPARE(focusName(), QStringLiteral("data_desligamento"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(focusName(), QStringLiteral("nome_responsavel"));
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        closeScreen(c);
    }

    // Logging in for the company the screen stored: the login finds it by
    // its trade name and the main window shows that name (runs last).
    void loginReadsTheStoredCompany() {
        QVERIFY(!newCode_.isEmpty());
        Recorder rec;
        core::LoginDialog login(s.access());
        login.FormShow();
        const int index = login.empresa->findText(QStringLiteral("DAVILA COMERCIO"));
        QVERIFY(index >= 0);
        login.EditLogin->setText(TestSession::login());
        login.EditSenha->setText(TestSession::password());
        login.empresa->setCurrentIndex(index);
        QTest::mouseClick(login.btConfirmar, Qt::LeftButton);
        QCOMPARE(rec.messageTexts().join(QLatin1Char('|')), QString());
        QCOMPARE(s.session().user().company, newCode_);
        QCOMPARE(s.session().values->panel(2), QStringLiteral("DAVILA COMERCIO"));
    }
};

VELTRA_TEST_MAIN(TestCompanies)
#include "tst_companies.moc"
