#pragma once
// What the company suites share: a logged-in session, the screen opened from
// the main window's menu and closed with "Voltar", the settings, pictures
// and the "Novo Código" window answered.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "CompanyDriver.h"
#include "core/AppInfo.h"
#include "core/LoginDialog.h"
#include "core/MainValues.h"
#include "core/TextUtils.h"
#include "framework/CompanyFields.h"
#include "framework/CompanyScreen.h"
#include "framework/NewCodeDialog.h"
#include "framework/RecordScreen.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using framework::CompanyScreen;
using framework::PictureFrame;
using framework::RecordScreen;
using platform::dialogs::Recorder;
using testing::TestSession;
using namespace testing::companies;

class CompanyFixture : public QObject {
protected:
    TestSession s;
    QTemporaryDir files;
    QString newCode_;  // the company the screen stored under a drawn code

    void setParam(const QString& key, const QString& value) {
        testing::exec(QStringLiteral("DELETE FROM TAB_PARAMETROS WHERE CHAVE = ?"), {key});
        if (!value.isNull())
            testing::exec(QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) "
                                         "VALUES (GEN_ID(GEN_TAB_PARAMETROS_ID, 1), ?, ?, ?)"),
                          {key, key, value});
    }

    // Opens the screen from the main window's menu (the settings are read then).
    CompanyScreen* openScreen() {
        shell::MainWindow& w = s.mainWindow();
        QAction* a = w.action(QStringLiteral("mnuCadEmpresas"));
        if (!a || !a->isEnabled()) return nullptr;
        QApplication::setActiveWindow(&w);
        a->trigger();
        auto* screen = qobject_cast<CompanyScreen*>(w.childScreen(QStringLiteral("TfrmCadastroEmpresa")));
        if (!screen) return nullptr;
        QCoreApplication::processEvents();
        screen->findChild<QLineEdit*>(QStringLiteral("codigo"))->setFocus();
        return screen;
    }

    void closeScreen(CompanyScreen* screen) {
        testing::clickButton(screen, "Voltar");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!s.mainWindow().childScreen(QStringLiteral("TfrmCadastroEmpresa")));
    }

    static QLineEdit* edit(CompanyScreen* c, const char* name) {
        return c->findChild<QLineEdit*>(QLatin1String(name));
    }

    static QString generatorValue() {
        return testing::scalar(QStringLiteral("SELECT GEN_ID(S_EMPRESAS, 0) FROM RDB$DATABASE"));
    }

    static int count(const QString& where, const QVariantList& params = {}) {
        return testing::scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS WHERE ") + where, params)
            .toInt();
    }

    QString bmpFile(const QString& name, const QColor& color, const QSize& size) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        const QString path = files.filePath(name);
        if (!img.save(path, "BMP")) return QString();
        return path;
    }

    // The "Novo Código" window: records its code and presses OK.
    static void answerNewCode(Recorder& rec, QStringList& codes) {
        rec.onModal = [&codes](QDialog* d) {
            if (auto* n = qobject_cast<framework::NewCodeDialog*>(d)) {
                codes << n->codeLabel()->text();
                QTest::mouseClick(n->okButton(), Qt::LeftButton);
            }
        };
    }

    // The session, checked numbers ready; false when the login failed.
    bool setUp(const QString& tag) {
        s.open(tag);
        return s.loggedIn() && files.isValid() && core::IsValidCnpj(kValidCnpj) &&
               core::IsValidCpf(kValidCpf);
    }
    // Each case starts with the settings absent.
    void beforeEach() {
        setParam(QStringLiteral("GER_EMPRESA"), QString());
        setParam(QStringLiteral("GER_EMPRESA_FANTASIA"), QString());
    }
    // A case that failed half-way leaves no screen behind for the next.
    void afterEach() {
        if (QWidget* open = s.mainWindow().childScreen(QStringLiteral("TfrmCadastroEmpresa"))) {
            open->parentWidget()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};
