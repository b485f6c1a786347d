/*
 * Builds the shared setup for the work-plan entry cases. setUp logs in and writes the catalogue
 * rows, the file-path parameter and the start value of the item generator. addItem inserts
 * ready-made items with ids counted up from nextItem. Cases open and close the screen with open
 * and close, read stored values back with column and auditRows, and can make updates fail with
 * refuseProvisions. beforeEach and afterEach frame each case: a new Recorder before it, and
 * afterwards the screen closed, the session's held ids under the screen's key cleared and the
 * recorder dropped. libreOfficeText checks stored RTF by running soffice on it.
 */
#pragma once
// What the work-plan entry suites share: a logged-in session with catalogue
// rows, the entry screen opened from the menu and closed with "Voltar", and
// the keys and clicks that fill it (support/ScreenDriver.h).

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/TextUtils.h"
#include "framework/KeyedComboBox.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichText.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "workplan/AuditTrail.h"
#include "workplan/WorkPlanAuditScreen.h"
#include "workplan/WorkPlanEmailScreen.h"
#include "workplan/WorkPlanEntryScreen.h"

namespace entry {

// The main window's key for the entry screen; both open and close use it.
const QString kKey = QStringLiteral("TfrmCadPlanoTrabalho");

// Catalogue rows of the cases.
constexpr int kEntity = 900, kOtherEntity = 901, kArea1 = 910, kArea2 = 911, kOtherArea = 912;
// addItem fills all three responsible fields, so every item it inserts has ANA, BRUNO and CARLA.
constexpr int kStatus = 920, kResp1 = 930, kResp2 = 931, kResp3 = 932;

}  // namespace entry

using namespace entry;

class EntryFixture : public QObject {
protected:
    using Recorder = platform::dialogs::Recorder;
    using TestSession = testing::TestSession;
    using WorkPlanEntryScreen = workplan::WorkPlanEntryScreen;

    // The session of every case. setUp opens it, and the main window, the installation and the
    // held ids are all reached through it.
    TestSession s;
    // Exists only during a case: beforeEach creates it and afterEach resets it.
    std::unique_ptr<Recorder> anyBox;
    // The next id for addItem, taken and then raised by one on each call, so ids start at 5000 and
    // stay well above the generator's range set in setUp.
    int nextItem = 5000;

    WorkPlanEntryScreen* open() { return testing::openScreen<WorkPlanEntryScreen>(s, kKey); }
    bool close() { return testing::closeScreen(s, kKey); }
    // col is pasted into the SQL text and only id is bound, so col must be a bare column name.
    QString column(const QString& col, int id) {
        return testing::scalar(QStringLiteral("SELECT %1 FROM PLANO_TRABALHO WHERE ID = ?").arg(col), {id});
    }
    int addItem(const QString& title, const QString& deleted = QStringLiteral("N"), int company = 1) {
        // Items are written with DATA_TERMINO NULL and plain, unformatted provisions. company
        // defaults to 1, the company of the catalogue rows, and deleted defaults to "N".
        const int id = nextItem++;
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("PROVIDÊNCIA GRAVADA"));
        testing::exec(
            QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, "
                           "TITULO, ID_STATUS, ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, "
                           "DATA_INICIO, PRAZO_CONCLUSAO, DATA_TERMINO, PROVIDENCIA2, OBSERVACAO, "
                           "DELETADO, USUARIO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, "
                           "'OUTRO')"),
            {id, company, kEntity, kArea1, kArea2, title, kStatus, kResp1, kResp2, kResp3, QDate(2026, 3, 1),
             QDate(2026, 4, 30), platform::richtext::toStored(&doc), QStringLiteral("resultado simples"),
             deleted});
        return id;
    }

    // LibreOffice's reading of an RTF text, as plain UTF-8 text; empty with why when it cannot.
    static QString libreOfficeText(const QString& rtf, QString* why) {
        // Everything lives in a temporary folder that is removed when dir goes out of scope. That
        // includes the LibreOffice profile passed through -env:UserInstallation, so the run uses a
        // profile of its own.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("texto.rtf"));
        QFile f(path);
        // A file that cannot be opened returns empty without setting why.
        if (!f.open(QIODevice::WriteOnly)) return QString();
        // toLatin1 turns any character outside Latin-1 into a question mark before the text
        // reaches LibreOffice.
        f.write(rtf.toLatin1());
        f.close();
        QProcess p;
        p.start(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("perfil")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                 QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), path});
        // A timeout after 120 s only records why; the output file is still tried afterwards.
        if (!p.waitForFinished(120000)) *why = QStringLiteral("soffice did not finish");
        // --convert-to names the output after the input with a .txt suffix inside --outdir, hence
        // texto.txt.
        QFile out(dir.filePath(QStringLiteral("texto.txt")));
        if (!out.open(QIODevice::ReadOnly)) {
            *why += QString::fromUtf8(p.readAllStandardError());
            return QString();
        }
        QString text = QString::fromUtf8(out.readAll());
        // A leading byte-order mark is removed, so callers get only the converted text.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    // The audit rows of an item, oldest first: kind|field|old|new|user.
    static QStringList auditRows(int id) { return testing::historyRows(workplan::workPlanHistory(), id); }

    // A trigger that makes the database refuse a provisions text holding RECUSADO (on), or none (off).
    static void refuseProvisions(bool on) {
        // The exception must exist before the trigger that raises it, and on the way back the
        // trigger is dropped before the exception. Calling off expects an earlier on.
        if (on) {
            testing::exec(QStringLiteral("CREATE EXCEPTION E_TEXTO_RECUSADO 'Texto recusado'"));
            // The trigger fires BEFORE UPDATE only, so inserting a new item is never refused.
            // CONTAINING ignores case, so lower-case text is refused too.
            testing::exec(
                QStringLiteral("CREATE TRIGGER TG_TEXTO_RECUSADO FOR PLANO_TRABALHO BEFORE UPDATE AS BEGIN "
                               "IF (NEW.PROVIDENCIA2 CONTAINING 'RECUSADO') THEN EXCEPTION "
                               "E_TEXTO_RECUSADO; END"));
        } else {
            testing::exec(QStringLiteral("DROP TRIGGER TG_TEXTO_RECUSADO"));
            testing::exec(QStringLiteral("DROP EXCEPTION E_TEXTO_RECUSADO"));
        }
    }

    // Each case: every box answered; the screen closed and the held ids cleared after it.
    void beforeEach() {
        // A new recorder for each case.
        anyBox = std::make_unique<Recorder>();
        // Makes the main window the active window before the case opens any screen from it.
        QApplication::setActiveWindow(&s.mainWindow());
    }
    bool afterEach() {
        // The close result is kept and returned last, so the held ids are cleared and the recorder
        // dropped even when closing fails.
        const bool closed = close();
        // Clears the ids the screen held under its key in the session, so they do not carry into
        // the next case.
        s.session().held.clear(WorkPlanEntryScreen::kHeldKey);
        anyBox.reset();
        return closed;
    }

    // The session and the catalogue rows of the cases; false when the login failed.
    bool setUp(const QString& tag) {
        if (!s.openActive(tag)) return false;
        const QString cat =
            QStringLiteral("INSERT INTO %1 (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)");
        // kArea1 and kArea2 belong to kEntity, while kOtherArea belongs to kOtherEntity, so each
        // entity has its own areas.
        testing::exec(cat.arg(QStringLiteral("TIPO_TRABALHO")), {kEntity, QStringLiteral("ENTIDADE A")});
        testing::exec(cat.arg(QStringLiteral("TIPO_TRABALHO")), {kOtherEntity, QStringLiteral("ENTIDADE B")});
        const QString area = QStringLiteral(
            "INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, ID_TIPO_TRABALHO) VALUES (?, "
            "?, 'S', 1, ?)");
        testing::exec(area, {kArea1, QStringLiteral("AREA UM"), kEntity});
        testing::exec(area, {kArea2, QStringLiteral("AREA DOIS"), kEntity});
        testing::exec(area, {kOtherArea, QStringLiteral("AREA DE B"), kOtherEntity});
        testing::exec(cat.arg(QStringLiteral("STATUS_TRABALHO")), {kStatus, QStringLiteral("EM ANDAMENTO")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp1, QStringLiteral("ANA")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp2, QStringLiteral("BRUNO")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp3, QStringLiteral("CARLA")});
        // Id 900 is fixed, so the parameter row can be written only once per database.
        testing::exec(QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, VALOR) VALUES (900, "
                                     "'GER_CAMINHO_ARQUIVO', ?)"),
                      {s.installation().folder().path()});
        // The generator's next value is 101, which keeps ids drawn from it far below the 5000 and
        // up that addItem uses.
        testing::exec(QStringLiteral("SET GENERATOR S_PLANO_TRABALHO TO 100"));
        return true;
    }
};
