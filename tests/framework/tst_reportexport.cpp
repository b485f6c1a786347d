// The spreadsheet export of the report screens: the "  Excel" device, the
// export folder (DIR_ARQUIVOS, or QUENTARO in the user's documents folder),
// the no-data warning, the trace line, the two files and the boxes, and a
// folder that refuses the files leaving the earlier ones.
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "core/TraceLog.h"
#include "framework/ReportScreen.h"
#include "framework/SheetExport.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/sheet/LegacySheet.h"
#include "platform/sheet/Sheet.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/SheetReaders.h"
#include "support/TestSession.h"

using framework::ExportOutcome;
using platform::dialogs::Icon;

namespace {

// Warning text expected, word for word, as the only box when a sheet has no data to export.
const QString kNoData = QStringLiteral("ATENÇÃO : Não existem dados para serem exportados.");
// Caption expected on every failure box; the refused-folder case also expects it as the trace key
// of the error text.
const QString kErrorCaption = QStringLiteral("Erro ao salvar arquivo excel");

// A report screen of the agenda's kind that exports its rows.
class ExportReport : public framework::ReportScreen {
public:
    // Only when excel is set does the screen call addExcelDevice, so excelDevice can build one
    // screen with two devices and one with three.
    ExportReport(framework::Session& s, QWidget* parent, bool excel)
        : ReportScreen(s, QStringLiteral("frmRelExportacao"), QStringLiteral("IMPRESSÃO DE TESTE"), parent) {
        if (excel) addExcelDevice();
    }
    // The sheet that print exports when Excel is the chosen device; a test assigns it before the
    // screen is shown.
    platform::sheet::Sheet sheet;
    // printed records the device of every print, while outcomes grows only on Excel prints, so
    // Screen or Printer prints leave outcomes empty.
    QList<Device> printed;
    QList<ExportOutcome> outcomes;

protected:
    // Goes through the screen's own two-argument exportSheet, not framework::exportSheet with a
    // parent widget, and always names the file AGENDA.xls.
    void print() override {
        printed << device();
        if (device() == Device::Excel) outcomes << exportSheet(sheet, QStringLiteral("AGENDA.xls"));
    }
};

// Three columns and two rows: the first row's Pauta holds a CR LF line break and the second row's
// Pauta is empty. The read-back in exportWritesBothFiles expects the trimmed readers to drop that
// empty last cell.
platform::sheet::Sheet agenda() {
    platform::sheet::Sheet s;
    s.column(QStringLiteral("Data"))
        .column(QStringLiteral("Reunião / Evento"))
        .column(QStringLiteral("Pauta"));
    s.row({QDate(2024, 3, 5), QStringLiteral("Reunião de Diretoria"), QStringLiteral("Ação 1\r\nAção 2")});
    s.row({QDate(2024, 3, 12), QStringLiteral("Assembleia"), QString()});
    return s;
}

// A file that cannot be opened gives an empty array, so a missing file compares unequal to the
// earlier contents the tests wrote.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY here returns only from this helper, but its failure is still recorded against the
// running test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One success line for one path, with native separators; the information box joins the xls line
// and the xlsx line with a single '\n'.
QString created(const QString& path) {
    return QStringLiteral("Arquivo ") + QDir::toNativeSeparators(path) +
           QStringLiteral(", criado com sucesso!");
}

}  // namespace

class TestReportExport : public QObject {
    Q_OBJECT
    testing::TestSession s;
    // Temporary home set as HOME, so the documents folder and any QUENTARO folder resolve inside
    // it and nothing reaches the real home.
    QTemporaryDir home_;
    // Values read before the override, so cleanupTestCase can put the environment back.
    QByteArray savedHome_;
    QByteArray savedConfig_;

    // The DELETE runs first so that at most one DIR_ARQUIVOS row exists. An empty optional leaves
    // no row at all, which is the "no row" case of defaultFolder; the ID comes from the
    // GEN_TAB_PARAMETROS_ID generator.
    void setExportFolder(const std::optional<QString>& value) {
        testing::exec(QStringLiteral("DELETE FROM TAB_PARAMETROS WHERE CHAVE = 'DIR_ARQUIVOS'"));
        if (value)
            testing::exec(
                QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES "
                               "(GEN_ID(GEN_TAB_PARAMETROS_ID, 1), 'DIR_ARQUIVOS', 'DIR_ARQUIVOS', ?)"),
                {*value});
    }

    // Each stored trace line is passed through traceText, so tests can compare against
    // core::traceValueText of a key and a value.
    QStringList traced() {
        QStringList out;
        for (const QString& l : s.installation().folder().traceLines()) out << testing::traceText(l);
        return out;
    }

    // The recorded message boxes, in the order they were shown.
    QList<platform::dialogs::Request> boxes(const platform::dialogs::Recorder& rec) { return rec.messages(); }

private slots:
    void initTestCase() {
        // The user's documents folder lies in a home of the test's own.
        QVERIFY(home_.isValid());
        // Both variables are saved before either is overwritten, and the session opens only after
        // they point at the test home.
        savedHome_ = qgetenv("HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral(".config"))));
        s.open(QStringLiteral("reportexport"));
        QVERIFY(s.loggedIn());
    }
    void cleanupTestCase() {
        s.close();
        qputenv("HOME", savedHome_);
        // qgetenv gives an empty array both for an unset variable and for an empty one; in either
        // case the variable is unset rather than set to empty.
        if (savedConfig_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // "  Excel" is the third device, beside the other two in the group's
    // one row; a screen that does not add it keeps two.
    void excelDevice() {
        // Built without the Excel device: the "dispositivo" group holds exactly two radio buttons,
        // and hasExcelDevice reports false.
        ExportReport plain(s.session(), &s.mainWindow(), false);
        QCOMPARE(
            plain.findChild<QGroupBox*>(QStringLiteral("dispositivo"))->findChildren<QRadioButton*>().size(),
            2);
        QVERIFY(!plain.hasExcelDevice());

        // Receives the export that the print button triggers from inside the modal.
        QTemporaryDir out;
        setExportFolder(out.path());
        platform::dialogs::Recorder rec;
        QList<ExportReport::Device> printed;
        QList<ExportOutcome> outcomes;
        QStringList texts;
        QList<int> columns;
        // Runs while execModal shows the report. Its results are copied into outer locals and
        // checked after execModal returns; a failing check inside returns only from the lambda.
        rec.onModal = [&](QDialog* d) {
            // The static_cast relies on the modal dialog being the very report passed to
            // execModal.
            auto* r = static_cast<ExportReport*>(d);
            auto* group = r->findChild<QGroupBox*>(QStringLiteral("dispositivo"));
            auto* grid = qobject_cast<QGridLayout*>(group->layout());
            for (const char* name : {"dispositivoVideo", "dispositivoImpressora", "dispositivoExcel"}) {
                auto* b = group->findChild<QRadioButton*>(QLatin1String(name));
                QVERIFY2(b, name);
                texts << b->text();
                int row = -1, column = -1, rs = 0, cs = 0;
                // Every button must sit in row 0; their columns are collected so that, after the
                // modal, they can be checked to be 0, 1 and 2 in that order.
                grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
                QCOMPARE(row, 0);
                columns << column;
            }
            QCOMPARE(grid->columnCount(), 3);
            // Vídeo is the device checked by default.
            QVERIFY(r->findChild<QRadioButton*>(QStringLiteral("dispositivoVideo"))->isChecked());
            // Excel is selected and print is pressed once, so printed holds one Excel entry and
            // outcomes one Saved.
            testing::press(r, "dispositivoExcel");
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            // setDevice changes the choice without printing, so these round trips add nothing to
            // printed.
            r->setDevice(ExportReport::Device::Screen);
            QCOMPARE(r->device(), ExportReport::Device::Screen);
            r->setDevice(ExportReport::Device::Excel);
            QCOMPARE(r->device(), ExportReport::Device::Excel);
            printed = r->printed;
            outcomes = r->outcomes;
            // Back closes the modal, which lets execModal return.
            QTest::mouseClick(r->backButton(), Qt::LeftButton);
        };
        ExportReport report(s.session(), &s.mainWindow(), true);
        report.sheet = agenda();
        platform::dialogs::execModal(&report);
        QCOMPARE(texts, (QStringList{QStringLiteral("  Vídeo"), QStringLiteral("  Impressora"),
                                     QStringLiteral("  Excel")}));
        QCOMPARE(columns, (QList<int>{0, 1, 2}));
        QCOMPARE(printed, QList<ExportReport::Device>{ExportReport::Device::Excel});
        QCOMPARE(outcomes, QList<ExportOutcome>{ExportOutcome::Saved});
        // One export writes both files, .xls and .xlsx, into the DIR_ARQUIVOS folder.
        QVERIFY(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("AGENDA.xls"))));
        QVERIFY(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("AGENDA.xlsx"))));
    }

    // The export writes AGENDA.xls and AGENDA.xlsx into DIR_ARQUIVOS
    // (created when missing), traces "Salvando o arquivo" with each path and
    // names both files in one information box.
    void exportWritesBothFiles() {
        QTemporaryDir out;
        // Two levels that do not exist yet, so the export has to create the whole path.
        const QString folder = QDir(out.path()).filePath(QStringLiteral("exportacoes/agenda"));
        setExportFolder(folder);
        // The trace is cleared so the index checks below see only this export's lines.
        s.installation().folder().clearTrace();
        platform::dialogs::Recorder rec;
        QCOMPARE(framework::exportSheet(&s.mainWindow(), agenda(), QStringLiteral("AGENDA.xls")),
                 ExportOutcome::Saved);
        const QString xls = QDir(folder).filePath(QStringLiteral("AGENDA.xls"));
        const QString xlsx = QDir(folder).filePath(QStringLiteral("AGENDA.xlsx"));
        // The .xls must equal legacyBytes of the same sheet byte for byte; the .xlsx is only
        // checked for the PK signature of a zip archive.
        QCOMPARE(fileBytes(xls), platform::sheet::legacyBytes(agenda()));
        QVERIFY(fileBytes(xlsx).startsWith("PK"));
        QCOMPARE(boxes(rec).size(), 1);
        QCOMPARE(boxes(rec)[0].text, created(xls) + QLatin1Char('\n') + created(xlsx));
        QCOMPARE(boxes(rec)[0].icon, Icon::Information);
        const QStringList lines = traced();
        QVERIFY(lines.contains(core::traceValueText(QStringLiteral("DIR_ARQUIVOS"), folder)));
        // The xlsx saving line must come directly after the xls one, which fixes the order in
        // which the two files are written.
        const qsizetype saving = lines.indexOf(
            core::traceValueText(QStringLiteral("Salvando o arquivo"), QDir::toNativeSeparators(xls)));
        QVERIFY2(saving >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.indexOf(core::traceValueText(QStringLiteral("Salvando o arquivo"),
                                                    QDir::toNativeSeparators(xlsx))),
                 saving + 1);
        // What was written is what the readers read.
        if (!testing::pythonReadersInstalled()) return;
        QString why;
        const QJsonObject reading = testing::readSheet(QStringLiteral("xls"), xls, &why);
        QVERIFY2(!reading.isEmpty(), qPrintable(why));
        // Dates read back as dd/MM/yyyy, for example 2024-03-05 as 05/03/2024, and the second row
        // ends after Assembleia once trimmed.
        QCOMPARE(testing::trimmed(testing::xlsCells(reading)),
                 (testing::Cells{
                     {QStringLiteral("Data"), QStringLiteral("Reunião / Evento"), QStringLiteral("Pauta")},
                     {QStringLiteral("05/03/2024"), QStringLiteral("Reunião de Diretoria"),
                      QStringLiteral("Ação 1\r\nAção 2")},
                     {QStringLiteral("12/03/2024"), QStringLiteral("Assembleia")}}));
    }

    // A sheet whose first data row is empty: the warning, nothing written,
    // the earlier files as they were, no "Salvando o arquivo".
    void noDataLeavesTheEarlierFiles_data() {
        QTest::addColumn<platform::sheet::Sheet>("sheet");
        // "no row" keeps the headers with no rows; "first row empty" puts an all-empty row before
        // the two agenda rows, and the export must still refuse, since only the first data row is
        // looked at.
        platform::sheet::Sheet none = agenda();
        none.rows.clear();
        QTest::newRow("no row") << none;
        platform::sheet::Sheet blank = agenda();
        blank.rows.prepend({QVariant(), QString(), QDate()});
        QTest::newRow("first row empty") << blank;
    }
    void noDataLeavesTheEarlierFiles() {
        QFETCH(platform::sheet::Sheet, sheet);
        QTemporaryDir out;
        setExportFolder(out.path());
        // Files with recognisable contents written beforehand, so any overwrite or truncation
        // shows in the comparisons below.
        const QString xls = out.filePath(QStringLiteral("AGENDA.xls"));
        const QString xlsx = out.filePath(QStringLiteral("AGENDA.xlsx"));
        writeFile(xls, "planilha anterior");
        writeFile(xlsx, "pasta anterior");
        s.installation().folder().clearTrace();
        platform::dialogs::Recorder rec;
        QCOMPARE(framework::exportSheet(&s.mainWindow(), sheet, QStringLiteral("AGENDA.xls")),
                 ExportOutcome::NoData);
        QCOMPARE(rec.messageTexts(), QStringList{kNoData});
        QCOMPARE(boxes(rec)[0].icon, Icon::Warning);
        QCOMPARE(fileBytes(xls), QByteArray("planilha anterior"));
        QCOMPARE(fileBytes(xlsx), QByteArray("pasta anterior"));
        for (const QString& l : traced())
            QVERIFY2(!l.startsWith(QStringLiteral("Salvando o arquivo")), qPrintable(l));
    }

    // A folder that refuses the files: the error box of the design, the
    // earlier files as they were, no success box.
    void refusedFolderLeavesTheEarlierFiles() {
        QTemporaryDir out;
        setExportFolder(out.path());
        const QString xls = out.filePath(QStringLiteral("RELATORIO_PGA.xls"));
        const QString xlsx = out.filePath(QStringLiteral("RELATORIO_PGA.xlsx"));
        writeFile(xls, "planilha anterior");
        writeFile(xlsx, "pasta anterior");
        s.installation().folder().clearTrace();
        platform::dialogs::Recorder rec;
        ExportOutcome outcome;
        {
            // Writes are refused only inside this block, which ends before any check runs.
            testing::ReadOnlyFolder guard(out.path());
            QVERIFY(guard.refusesWrites());
            outcome = framework::exportSheet(&s.mainWindow(), agenda(), QStringLiteral("RELATORIO_PGA.xls"));
        }
        QCOMPARE(outcome, ExportOutcome::Failed);
        QCOMPARE(boxes(rec).size(), 1);
        const platform::dialogs::Request box = boxes(rec)[0];
        QCOMPARE(box.caption, kErrorCaption);
        QCOMPARE(box.icon, Icon::Error);
        QVERIFY2(box.text.startsWith(QStringLiteral("Não foi possível gravar o arquivo ") +
                                     QDir::toNativeSeparators(xls) + QStringLiteral(": ")),
                 qPrintable(box.text));
        QCOMPARE(fileBytes(xls), QByteArray("planilha anterior"));
        QCOMPARE(fileBytes(xlsx), QByteArray("pasta anterior"));
        // Exactly two entries, hidden files included, so no partial or temporary file is left
        // beside the earlier ones.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        const QStringList lines = traced();
        // The saving line for the xls is still traced before the failure, and the error is traced
        // with the caption as key and the box text as value.
        QVERIFY(lines.contains(
            core::traceValueText(QStringLiteral("Salvando o arquivo"), QDir::toNativeSeparators(xls))));
        QVERIFY(lines.contains(core::traceValueText(kErrorCaption, box.text)));
    }

    // An export folder that cannot be created: the error box, nothing written.
    void folderThatCannotBeCreated() {
        QTemporaryDir out;
        // Stored with native separators; the failure message must repeat the path exactly as
        // stored.
        const QString folder =
            QDir::toNativeSeparators(QDir(out.path()).filePath(QStringLiteral("novas/planilhas")));
        setExportFolder(folder);
        platform::dialogs::Recorder rec;
        ExportOutcome outcome;
        {
            // The parent is read-only, so creating novas/planilhas fails at its first level.
            testing::ReadOnlyFolder guard(out.path());
            QVERIFY(guard.refusesWrites());
            outcome = framework::exportSheet(&s.mainWindow(), agenda(), QStringLiteral("AGENDA.xls"));
        }
        QCOMPARE(outcome, ExportOutcome::Failed);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Não foi possível criar a pasta ") + folder});
        QCOMPARE(boxes(rec)[0].caption, kErrorCaption);
        QCOMPARE(boxes(rec)[0].icon, Icon::Error);
        // Not even the first level, novas, may be left behind.
        QVERIFY(QDir(out.path()).isEmpty());
    }

    // DIR_ARQUIVOS without a folder of this workstation: the folder QUENTARO
    // in the user's documents folder (the one user-dirs.dirs names, else
    // ~/Documents).
    void defaultFolder_data() {
        // Each row pairs a DIR_ARQUIVOS value with whether user-dirs.dirs exists. Every value
        // here, the drive letter and the relative name included, must fall back to QUENTARO in the
        // documents folder.
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<bool>("userDirs");
        QTest::newRow("no row") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << true;
        QTest::newRow("NULL") << std::optional<QString>(QStringLiteral("NULL")) << true;
        QTest::newRow("blanks") << std::optional<QString>(QStringLiteral("   ")) << false;
        QTest::newRow("drive letter") << std::optional<QString>(QStringLiteral("C:\\QUENTARO")) << true;
        QTest::newRow("relative") << std::optional<QString>(QStringLiteral("QUENTARO")) << false;
    }
    void defaultFolder() {
        QFETCH(std::optional<QString>, value);
        QFETCH(bool, userDirs);
        const QString config = home_.filePath(QStringLiteral(".config"));
        // Cleared on each row, so no row inherits a folder or a user-dirs.dirs file from an
        // earlier one.
        for (const QString& d :
             {QStringLiteral(".config"), QStringLiteral("Documents"), QStringLiteral("Documentos")})
            QDir(home_.filePath(d)).removeRecursively();
        QString documents = home_.filePath(QStringLiteral("Documents"));
        if (userDirs) {
            QVERIFY(QDir().mkpath(config));
            // With this file the documents folder is ~/Documentos; without it the test expects
            // ~/Documents.
            writeFile(QDir(config).filePath(QStringLiteral("user-dirs.dirs")),
                      "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
            documents = home_.filePath(QStringLiteral("Documentos"));
        }
        setExportFolder(value);
        const QString folder = QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("QUENTARO")));
        // The resolved folder comes back with native separators.
        QCOMPARE(framework::exportFolder(), folder);
        platform::dialogs::Recorder rec;
        QCOMPARE(framework::exportSheet(&s.mainWindow(), agenda(), QStringLiteral("AGENDA.xls")),
                 ExportOutcome::Saved);
        const QString xls = QDir(folder).filePath(QStringLiteral("AGENDA.xls"));
        QVERIFY(QFileInfo::exists(xls));
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("AGENDA.xlsx"))));
        // Only the first line of the box, the xls line, is checked.
        QVERIFY(rec.messageTexts().value(0).startsWith(created(xls) + QLatin1Char('\n')));
        // Nothing lands anywhere else in the home.
        QVERIFY(!QFileInfo::exists(home_.filePath(QStringLiteral("QUENTARO"))));
        // The other documents candidate must never have been created.
        QVERIFY(!QFileInfo::exists(
            home_.filePath(userDirs ? QStringLiteral("Documents") : QStringLiteral("Documentos"))));
    }

    // A folder path with the Windows separators of a shared setting is read
    // with this workstation's.
    void folderWithBackslashes() {
        QTemporaryDir out;
        // Example: a stored path of \tmp\x\PGA\, in Windows form with a trailing backslash, must
        // read back as the native /tmp/x/PGA, with no trailing separator.
        QString stored = QDir(out.path()).filePath(QStringLiteral("PGA"));
        stored.replace(QLatin1Char('/'), QLatin1Char('\\'));
        setExportFolder(stored + QLatin1Char('\\'));
        QCOMPARE(framework::exportFolder(),
                 QDir::toNativeSeparators(QDir(out.path()).filePath(QStringLiteral("PGA"))));
    }
};

// QTEST_MAIN supplies main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
