#pragma once
// What the project suites share: a logged-in session with statuses,
// entities and areas, the project screens opened from the main window, and
// the keys and clicks that fill them.

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QtTest>

#include "core/DataAccess.h"
#include "framework/ChangeHistoryScreen.h"
#include "framework/KeyedComboBox.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/report/ReportOutput.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichText.h"
#include "projects/ProjectLetter.h"
#include "projects/ProjectRecordScreen.h"
#include "projects/ProjectSections.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

namespace project {

const QString kRecordKey = QStringLiteral("TfrmCadProjeto");
const QString kListKey = QStringLiteral("TfrmListaProjetos");

// Catalogue rows of the cases; the statuses sort as B-ANDAMENTO, A-CONCLUIDO... by description.
constexpr int kEntity = 700, kOtherEntity = 701, kArea = 710, kOtherArea = 711;
constexpr int kStatusRunning = 720;  // "EM ANDAMENTO": first alphabetically
constexpr int kStatusDone = 721;     // "FINALIZADO"
constexpr int kStatusOther = 722;    // "PARADO", of another company

}  // namespace project

using namespace project;
using testing::By;

class ProjectFixture : public QObject {
protected:
    using Recorder = platform::dialogs::Recorder;
    using ProjectRecordScreen = projects::ProjectRecordScreen;

    testing::TestSession s;
    std::unique_ptr<Recorder> anyBox;
    int nextProject = 3000;

    ProjectRecordScreen* open() { return testing::openScreen<ProjectRecordScreen>(s, kRecordKey); }
    bool close() { return testing::closeScreen(s, kRecordKey); }

    // A formatted section typed at its end, its tab shown.
    static void typeSection(ProjectRecordScreen* screen, int section, const QString& text) {
        screen->tabs()->setCurrentIndex(section);
        testing::typeAtEnd(screen->section(section)->editor(), text);
    }
    static void save(ProjectRecordScreen* screen) { QTest::keyClick(screen->titleField(), Qt::Key_F2); }

    static QString column(const QString& col, int id) {
        return testing::scalar(QStringLiteral("SELECT %1 FROM PROJETO WHERE ID = ?").arg(col), {id});
    }
    static QString plainSection(const QString& col, int id) {
        return platform::richtext::storedToPlainText(column(col, id)).trimmed();
    }
    // A project of the company with the given sections (plain texts stored as
    // RTF; empty: NULL); an invalid date or a status 0 is NULL.
    int addProject(const QString& title, const QDate& date, int status = kStatusRunning,
                   const QStringList& sectionTexts = {}, int company = 1) {
        const int id = nextProject++;
        QVariantList texts;
        for (int i = 0; i < 9; ++i) {
            const QString t = sectionTexts.value(i);
            if (t.isEmpty()) {
                texts << QVariant();
                continue;
            }
            QTextDocument doc;
            doc.setPlainText(t);
            texts << platform::richtext::toStored(&doc);
        }
        QVariantList p = {id,
                          company,
                          title,
                          date.isValid() ? QVariant(date) : QVariant(),
                          QStringLiteral("LOCAL DE ") + title,
                          status ? QVariant(status) : QVariant(),
                          kEntity,
                          kArea};
        p << texts;
        testing::exec(
            QStringLiteral("INSERT INTO PROJETO (ID, ID_EMPRESA, TITULO, DATA, LOCAL, ID_STATUS, "
                           "ID_ENTIDADE, ID_AREA, USUARIO, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'OUTRO', "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(projects::sectionColumns()),
            p);
        return id;
    }
    // The history rows of a project, oldest first: kind|field|old|new|user.
    static QStringList historyRows(int id) { return testing::historyRows(projects::projectHistory(), id); }
    // The letter stored under a REL_PROJETO id, written as the preview shows it into a PDF.
    static QString letterPdf(int id, const QString& path) {
        platform::report::Report r = projects::projectLetterReport();
        r.records.append(
            {{QStringLiteral("RELATORIO"),
              testing::scalar(QStringLiteral("SELECT RELATORIO FROM REL_PROJETO WHERE ID = ?"), {id})}});
        QString why;
        if (!platform::report::writePdf(r, path, &why)) return why;
        return QString();
    }

    void beforeEach() {
        anyBox = std::make_unique<Recorder>();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    bool afterEach() {
        const bool closed = close() && testing::closeScreen(s, kListKey);
        anyBox.reset();
        return closed;
    }

    // The session and the catalogue rows of the cases; false when the login failed.
    bool setUp(const QString& tag) {
        if (!s.openActive(tag)) return false;
        const QString cat =
            QStringLiteral("INSERT INTO %1 (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', ?)");
        testing::exec(cat.arg(QStringLiteral("TIPO_TRABALHO")), {kEntity, QStringLiteral("ENTIDADE A"), 1});
        testing::exec(cat.arg(QStringLiteral("TIPO_TRABALHO")),
                      {kOtherEntity, QStringLiteral("ENTIDADE B"), 1});
        const QString area = QStringLiteral(
            "INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, ID_TIPO_TRABALHO) VALUES (?, "
            "?, 'S', "
            "1, ?)");
        testing::exec(area, {kArea, QStringLiteral("ÁREA DE A"), kEntity});
        testing::exec(area, {kOtherArea, QStringLiteral("ÁREA DE B"), kOtherEntity});
        testing::exec(cat.arg(QStringLiteral("STATUS_PROJETO")),
                      {kStatusDone, QStringLiteral("FINALIZADO"), 1});
        testing::exec(cat.arg(QStringLiteral("STATUS_PROJETO")), {kStatusOther, QStringLiteral("PARADO"), 2});
        testing::exec(cat.arg(QStringLiteral("STATUS_PROJETO")),
                      {kStatusRunning, QStringLiteral("EM ANDAMENTO"), 1});
        testing::exec(QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, VALOR) VALUES (900, "
                                     "'GER_CAMINHO_ARQUIVO', ?)"),
                      {s.installation().folder().path()});
        testing::exec(QStringLiteral("SET GENERATOR GEN_PROJETO_ID TO 100"));
        return true;
    }
};
