#pragma once
// What the document-archive suites share: a logged-in session, a documents
// folder and a folder of the user's files in a temporary folder, documents
// tabs on a host window, and the clicks that drive the tab and the dialog.

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

#include "core/DataAccess.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/AttachDocumentDialog.h"
#include "framework/DocumentMigration.h"
#include "framework/DocumentPlacing.h"
#include "framework/DocumentsTab.h"
#include "framework/KeyedComboBox.h"
#include "support/MailServer.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "support/Transactions.h"
#include "workplan/WorkPlanEmailScreen.h"

namespace docs {

using framework::AttachDocumentDialog;
using framework::DocumentsTab;
using platform::dialogs::Icon;
using platform::dialogs::Kind;
using platform::dialogs::Recorder;
using testing::exec;
using testing::scalar;

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(content) == content.size();
}

inline QString documentCount(const QString& where, const QVariantList& params = {}) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ARQ_DOCUMENTO WHERE ") + where, params);
}

}  // namespace docs

using namespace docs;

class DocumentsFixture : public QObject {
protected:
    testing::TestSession ts;
    QTemporaryDir tmp;
    QString docs;    // the documents folder
    QString source;  // where the user's files lie
    QWidget* host = nullptr;

    framework::Session& session() { return ts.session(); }

    void setDocumentsFolder(const QString& folder) {
        exec(QStringLiteral("UPDATE OR INSERT INTO TAB_PARAMETROS (ID, CHAVE, VALOR) VALUES (?, ?, ?) "
                            "MATCHING (CHAVE)"),
             {9001, QStringLiteral("GER_CAMINHO_ARQUIVO"), folder});
    }

    QString userFile(const QString& name, const QByteArray& content) {
        const QString path = QDir(source).filePath(name);
        if (!writeFile(path, content)) qWarning("could not write %s", qPrintable(path));
        return path;
    }

    // A tab of a kind on the host window, pointed at a record.
    DocumentsTab* tab(int kind, const QString& code) {
        auto* t = new DocumentsTab(session(), kind, host);
        host->layout()->addWidget(t);
        t->show();
        host->layout()->activate();
        QCoreApplication::processEvents();
        t->setRecord(code);
        return t;
    }

    // Fills the attach dialog as a user would: picks the file through the
    // browse button (when one is given), types the description and confirms.
    // `after` looks at the dialog once Confirmar has run.
    void fillOnModal(Recorder& rec, const QString& path, const QString& description,
                     std::function<void(AttachDocumentDialog*)> after = {}) {
        rec.onModal = [&rec, path, description, after](QDialog* d) {
            auto* dlg = qobject_cast<AttachDocumentDialog*>(d);
            if (!dlg) return;
            if (!path.isNull()) {
                rec.answerPath(path);
                QTest::mouseClick(dlg->btLocalizar, Qt::LeftButton);
            }
            testing::typeInto(dlg->descricao, description);
            QTest::mouseClick(dlg->btConfirmar, Qt::LeftButton);
            if (after) after(dlg);
        };
    }

    bool attach(DocumentsTab* t, Recorder& rec, const QString& path, const QString& description,
                std::function<void(AttachDocumentDialog*)> after = {}) {
        fillOnModal(rec, path, description, std::move(after));
        return t->attach();
    }

    void clickRow(DocumentsTab* t, int row) { testing::clickRow(t->view(), row); }
    void doubleClickRow(DocumentsTab* t, int row) { testing::doubleClickRow(t->view(), row); }

    QStringList traceTexts() {
        QStringList out;
        for (const QString& l : ts.installation().folder().traceLines()) out << testing::traceText(l);
        return out;
    }

    QStringList openedPaths(const Recorder& rec) {
        QStringList out;
        for (const auto& r : rec.requests)
            if (r.kind == Kind::OpenPath)
                out << r.text + (r.maximized ? QStringLiteral(" [max]") : QString());
        return out;
    }

    // After each case: an empty host, and no transaction left running.
    bool afterEach() {
        for (DocumentsTab* t : host->findChildren<DocumentsTab*>(Qt::FindDirectChildrenOnly)) delete t;
        return testing::activeTransactions(ts.dm()).isEmpty();
    }
    void tearDown() {
        delete host;
        ts.close();
    }

    // The session and the folders; false when something could not be made.
    bool setUp(const QString& tag) {
        if (!tmp.isValid()) return false;
        ts.open(tag);
        if (!ts.loggedIn()) return false;
        docs = QDir(tmp.path()).filePath(QStringLiteral("documentos"));
        source = QDir(tmp.path()).filePath(QStringLiteral("Origem Mista"));
        if (!QDir().mkpath(docs)) return false;
        if (!QDir().mkpath(source)) return false;
        setDocumentsFolder(docs);
        host = new QWidget;
        host->setObjectName(QStringLiteral("frmTesteDocumentos"));
        new QVBoxLayout(host);
        host->resize(900, 500);
        host->show();
        return true;
    }
};
