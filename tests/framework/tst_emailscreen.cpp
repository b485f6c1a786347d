// The shared e-mail screen through a minimal screen of its own: what a
// setup changes in it (no free text, documents listed but not tickable, a
// notice while the letter is composed), and the letter it composes.

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QTreeView>
#include <QtTest>

#include "framework/EmailScreen.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using platform::dialogs::Recorder;

namespace {

// A screen of a record of code 900: a line and a labelled value.
class MinimalEmailScreen : public framework::EmailScreen {
public:
    MinimalEmailScreen(framework::Session& s, framework::EmailScreenSetup setup)
        : framework::EmailScreen(s, QStringLiteral("900"), std::move(setup)) {}
    bool noticeShownWhileComposing = false;
    int compositions = 0;

protected:
    void writeLetter(framework::Letter& letter) override {
        ++compositions;
        noticeShownWhileComposing = composingNotice()->isVisible();
        letter.line(QStringLiteral("CARTA DE TESTE"));
        letter.field(QStringLiteral("<b>VALOR:</b> "), QStringLiteral("1 < 2"));
    }
};

framework::EmailScreenSetup setupOf(bool plain) {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmEmailTeste");
    s.subject = QStringLiteral("Teste");
    s.documentKind = 6;
    if (!plain) {
        s.freeText = false;
        s.documentsTickable = false;
        s.composingNotice = QStringLiteral("ATUALIZANDO ....");
    }
    return s;
}

}  // namespace

class TestEmailScreen : public QObject {
    Q_OBJECT

    testing::TestSession s;

private slots:
    void initTestCase() {
        s.open(QStringLiteral("emailscreen"));
        QVERIFY(s.loggedIn());
        testing::exec(
            QStringLiteral("INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, "
                           "CAMINHO) VALUES (9001, 1, 900, 6, 'PAUTA', 'AGENDA\\900\\pauta.pdf')"));
    }
    void cleanupTestCase() { s.close(); }

    // As the setup says: the free text shown or not, the documents tickable
    // or only listed, the notice over the preview while the letter is written.
    void setupOptions_data() {
        QTest::addColumn<bool>("plain");
        QTest::newRow("default") << true;
        QTest::newRow("day reminder's setup") << false;
    }
    void setupOptions() {
        QFETCH(bool, plain);
        Recorder rec;
        MinimalEmailScreen screen(s.session(), setupOf(plain));
        bool checked = false;
        rec.onModal = [&](QDialog*) {
            checked = true;
            QCOMPARE(screen.findChild<QGroupBox*>(QStringLiteral("grpTexto"))->isVisible(), plain);
            QTreeView* list = screen.attachmentList();
            QCOMPARE(list->model()->rowCount(), 1);
            const QModelIndex first = list->model()->index(0, 0);
            QCOMPARE(bool(list->model()->flags(first) & Qt::ItemIsUserCheckable), plain);
            QCOMPARE(first.data(Qt::CheckStateRole).isValid(), plain);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(first).topLeft() + QPoint(8, 4));
            list->model()->setData(first, Qt::Checked, Qt::CheckStateRole);
            QCOMPARE(screen.documents().first().ticked, plain);
            QCOMPARE(screen.noticeShownWhileComposing, !plain);
            QVERIFY(screen.composingNotice()->isHidden());
            if (!plain) QCOMPARE(screen.composingNotice()->text(), QStringLiteral("ATUALIZANDO ...."));
            // The letter: its own markup as markup, the value as text.
            QVERIFY(screen.html().contains(QStringLiteral("<b>VALOR:</b> 1 &lt; 2")));
            QCOMPARE(screen.plainText(), QStringLiteral("CARTA DE TESTE\nVALOR: 1 < 2"));
        };
        screen.runModal();
        QVERIFY(checked);
        QVERIFY(screen.compositions >= 1);
    }
};

VELTRA_TEST_MAIN(TestEmailScreen)
#include "tst_emailscreen.moc"
