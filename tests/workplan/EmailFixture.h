/*
 * Builds the shared setup for the work-plan e-mail cases on top of EmailDriver. setUp logs in,
 * calls folder().createKey(), inserts the catalogue rows every item points at, makes the documents
 * folder and inserts two items. addItem and addDocument add more rows, with item ids counted up
 * from nextItem. mailItem takes the path a user would: it opens the entry screen, types the item's
 * code, clicks the bar's e-mail button and runs the case's work on the e-mail screen, then closes
 * the entry screen. beforeEach must run before each case and afterEach after it, so each case
 * starts with a new Recorder and a rewritten INI and ends with both screens closed.
 */
#pragma once
// What the work-plan e-mail suites share: a logged-in session with an item
// of every field and its documents, and the e-mail screen opened from the
// entry screen's "Enviar E-mail" (the e-mail screens' driver does the rest).

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/ParameterStore.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichText.h"
#include "shell/MainWindow.h"
#include "support/EmailDriver.h"
#include "support/MailServer.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "workplan/WorkPlanEmailScreen.h"
#include "workplan/WorkPlanEntryScreen.h"
#include "workplan/WorkPlanQueryScreen.h"

namespace email {

using namespace testing::email;

// Keys the main window uses to find the entry and query screens; openEntry and closeScreen look
// screens up by them, and afterEach closes both.
const QString kEntryKey = QStringLiteral("TfrmCadPlanoTrabalho");
const QString kQueryKey = QStringLiteral("TfrmPlanoTrabalho");
// Ids of the catalogue rows setUp inserts. addItem points every item at kEntity, kArea1, kStatus
// and all three responsibles; only the second area is chosen per item.
constexpr int kEntity = 900, kArea1 = 910, kArea2 = 911, kStatus = 920, kResp1 = 930, kResp2 = 931,
              kResp3 = 932;

}  // namespace email

using namespace email;

class EmailFixture : public QObject, public testing::EmailDriver {
protected:
    using TestSession = testing::TestSession;
    using WorkPlanEmailScreen = workplan::WorkPlanEmailScreen;

    // The next id addItem hands out. Each call takes it and adds one, so setUp's two items get
    // 5000 and 5001, and ids never repeat within one fixture object.
    int nextItem = 5000;
    // Ids of setUp's two items; both stay 0 until setUp has run. itemTwoAreas has kArea2 as its
    // second area, and itemOneArea has ID_SUBITEM2 left NULL.
    int itemTwoAreas = 0;
    int itemOneArea = 0;

    // ---------------------------------------------------------------- data

    int addItem(const QString& title, int area2, const QString& deleted = QStringLiteral("N")) {
        // The first two calls, both in setUp, return 5000 and then 5001.
        const int id = nextItem++;
        // The provisions are built as a document of plain text followed by a bold " URGENTE", so
        // the stored rich text has a plain part and a formatted part.
        QTextDocument provisions;
        provisions.setPlainText(QStringLiteral("Ofício enviado à diretoria"));
        QTextCursor c(&provisions);
        c.movePosition(QTextCursor::End);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral(" URGENTE"), bold);
        // An area2 of 0 writes NULL into ID_SUBITEM2 instead of an id. Every item gets the same
        // fixed dates, DATA_TERMINO included, and the literal 'OUTRO' as USUARIO rather than the
        // session's login.
        testing::exec(
            QStringLiteral(
                "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, "
                "TITULO, ID_STATUS, ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, "
                "DATA_INICIO, PRAZO_CONCLUSAO, DATA_TERMINO, PROVIDENCIA2, OBSERVACAO, "
                "DELETADO, USUARIO) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'OUTRO')"),
            {id, kEntity, kArea1, area2 ? QVariant(area2) : QVariant(), title, kStatus, kResp1, kResp2,
             kResp3, QDate(2026, 3, 1), QDate(2026, 4, 30), QDate(2026, 5, 2),
             platform::richtext::toStored(&provisions), QStringLiteral("Acordo fechado"), deleted});
        return id;
    }
    // A document of kind 4 (work plan) of an item.
    int addDocument(int item, const QString& fileName, qint64 size, const QString& sub = QString(),
                    const QByteArray& content = QByteArray()) {
        // Kind 4 is fixed here, so callers pass only the item and the document's own fields; sub
        // and content default to empty.
        return EmailDriver::addDocument(4, item, fileName, size, sub, content);
    }

    // ---------------------------------------------------------------- driving

    workplan::WorkPlanEntryScreen* openEntry() {
        return testing::openScreen<workplan::WorkPlanEntryScreen>(s, kEntryKey);
    }
    bool closeScreen(const QString& key) { return testing::closeScreen(s, key); }
    // Loads the item in the entry screen, clicks its "Enviar E-mail" and
    // works in the e-mail screen while it is shown.
    bool mailItem(const QString& code, const std::function<void(WorkPlanEmailScreen*)>& work) {
        // Returns false at the first step that fails: the entry screen did not open, or the e-mail
        // button is missing or disabled after the code was typed.
        auto* entry = openEntry();
        if (!entry) return false;
        testing::typeCode(entry, code);
        QPushButton* mail = testing::barButton(entry, "btEnviarEmail");
        if (!mail || !mail->isEnabled()) return false;
        // The click is handed to inModal together with work, so the case's checks run on the
        // e-mail screen while it is open, with its boxes going to rec.
        const bool seen = testing::inModal<WorkPlanEmailScreen>(
            *rec, [mail] { QTest::mouseClick(mail, Qt::LeftButton); }, work);
        // The && means the entry screen is closed here only when the e-mail screen was seen;
        // otherwise it stays open, and afterEach closes it.
        return seen && closeScreen(kEntryKey);
    }
    // Matches the caption exactly. It returns the first matching box when several match and
    // nullptr when none does.
    static QCheckBox* box(WorkPlanEmailScreen* m, const QString& caption) {
        for (QCheckBox* b : m->findChildren<QCheckBox*>())
            if (b->text() == caption) return b;
        return nullptr;
    }
    // QString::split keeps empty parts, so an empty preview gives a list holding one empty string,
    // not an empty list.
    static QStringList previewLines(WorkPlanEmailScreen* m) {
        return m->preview()->toPlainText().split(QLatin1Char('\n'));
    }
    // Each case: boxes recorded, the installation's INI as the cases expect it;
    // the screens closed after it.
    void beforeEach() {
        // Replacing the recorder drops whatever the previous case recorded.
        rec = std::make_unique<Recorder>();
        writeIni();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    bool afterEach() {
        // The recorder is dropped before the screens close. Because && stops at the first false,
        // the query screen is not closed when closing the entry screen fails.
        rec.reset();
        return closeScreen(kEntryKey) && closeScreen(kQueryKey);
    }

    // The session, the catalogue rows and two items; false when the login failed.
    bool setUp(const QString& tag) {
        // A failed login returns before any row is written.
        if (!s.openActive(tag)) return false;
        folder().createKey();
        // One statement serves every catalogue table that has the same four columns. The areas
        // need their own statement because each one also names its entity.
        const QString cat =
            QStringLiteral("INSERT INTO %1 (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)");
        testing::exec(cat.arg(QStringLiteral("TIPO_TRABALHO")), {kEntity, QStringLiteral("ENTIDADE ÁGUA")});
        const QString area = QStringLiteral(
            "INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, ID_TIPO_TRABALHO) VALUES (?, "
            "?, 'S', 1, "
            "?)");
        testing::exec(area, {kArea1, QStringLiteral("AREA 1"), kEntity});
        testing::exec(area, {kArea2, QStringLiteral("AREA 2"), kEntity});
        testing::exec(cat.arg(QStringLiteral("STATUS_TRABALHO")), {kStatus, QStringLiteral("EM ANDAMENTO")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp1, QStringLiteral("ANA")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp2, QStringLiteral("BRUNO")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp3, QStringLiteral("CARLA")});
        // The folder is made before the items, so a failure here returns false with the catalogue
        // rows written but no item inserted.
        if (!makeDocumentsFolder()) return false;
        // The order fixes the ids: itemTwoAreas is 5000 and itemOneArea is 5001. Passing 0 leaves
        // the second item with no second area.
        itemTwoAreas = addItem(QStringLiteral("REUNIÃO ANUAL"), kArea2);
        itemOneArea = addItem(QStringLiteral("OFÍCIO"), 0);
        return true;
    }
};
