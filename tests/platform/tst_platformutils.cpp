// INI files, protected secrets, password hashes, SQL scripts, version records,
// code pages, colour names and where windows appear.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

#include "platform/db/SqlScript.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"
#include "platform/text/Codepage.h"
#include "platform/version/VersionRecord.h"
#include "support/TestSupport.h"

namespace {
// Runs a function in a widget's show step.
class OnShow : public QObject {
public:
    // The filter is installed on w with no parent, so the caller's scope sets its life.
    // eventFilter runs f_ on every Show event of w, before w handles the event, and returns false
    // so the widget still gets the event.
    OnShow(QWidget* w, std::function<void()> f) : f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) f_();
        return false;
    }

private:
    std::function<void()> f_;
};
}  // namespace

class TestPlatformUtils : public QObject {
    Q_OBJECT
private slots:
    // Section and key names are matched without regard to case, so [veltranosium] and
    // [VELTRANOSIUM] form one section: BANCO is found in the first and SENHA in the second. Spaces
    // around values are trimmed, surrounding quotes are removed, and a key that is absent gives a
    // null QString.
    void iniMatchesSectionsAndKeysWithoutCase() {
        platform::ini::IniFile ini = platform::ini::IniFile::fromText(
            QStringLiteral("; comment\n[veltranosium]\nbanco = /dados/x.fdb \n"
                           "Ip_Servidor=10.0.0.1\n[Outra]\nBANCO=errado\n"
                           "[VELTRANOSIUM]\nsenha=\"a b\"\n"));
        QCOMPARE(ini.value(QStringLiteral("VELTRANOSIUM"), QStringLiteral("BANCO")),
                 QStringLiteral("/dados/x.fdb"));
        QCOMPARE(ini.value(QStringLiteral("VELTRANOSIUM"), QStringLiteral("IP_SERVIDOR")),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(ini.value(QStringLiteral("VELTRANOSIUM"), QStringLiteral("SENHA")), QStringLiteral("a b"));
        QCOMPARE(ini.value(QStringLiteral("VELTRANOSIUM"), QStringLiteral("USUARIO")), QString());
        QCOMPARE(ini.value(QStringLiteral("OUTRA"), QStringLiteral("banco")), QStringLiteral("errado"));
    }

    // The file holds a byte that is not valid UTF-8 and uses CRLF endings. The test expects that
    // byte to come back as "João".
    void iniReadsAnsiFilesAndKeepsLinesOnSave() {
        testing::ProgramFolder folder;
        QFile f(folder.file(QStringLiteral("a.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[S]\r\nNOME=Jo\xe3o\r\n; nota\r\n");
        f.close();
        platform::ini::IniFile ini = platform::ini::IniFile::load(f.fileName());
        QCOMPARE(ini.value(QStringLiteral("s"), QStringLiteral("nome")), QStringLiteral("João"));
        // Replacing NOME keeps its line and the comment after it in place. NOVO is appended to the
        // end of [S], and the new section [T] follows a blank line, all with CRLF endings.
        ini.setValue(QStringLiteral("S"), QStringLiteral("NOME"), QStringLiteral("Ana"));
        ini.setValue(QStringLiteral("S"), QStringLiteral("NOVO"), QStringLiteral("1"));
        ini.setValue(QStringLiteral("T"), QStringLiteral("K"), QStringLiteral("v"));
        QCOMPARE(ini.toText(), QStringLiteral("[S]\r\nNOME=Ana\r\n; nota\r\nNOVO=1\r\n\r\n[T]\r\nK=v\r\n"));
        // A missing file still gives an IniFile, but loaded() reports false.
        QVERIFY(!platform::ini::IniFile::load(folder.file(QStringLiteral("missing.ini"))).loaded());
    }

    void secretsProtectAndReveal() {
        testing::ProgramFolder folder;
        folder.createKey();
        auto key = platform::secrets::loadKey(folder.keyPath());
        QVERIFY(key);
        // The checks require that others can neither read nor write the key file and that the
        // group cannot write to it.
        QFile kf(folder.keyPath());
        // Nobody outside the program folder's group reads it (mode and group:
        // keyFileIsReadableByTheFolderGroup).
        QCOMPARE(
            kf.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup),
            QFileDevice::Permissions());
        // Protecting the same text twice gives two different values, so equal secrets cannot be
        // spotted by comparing stored values.
        const QString p1 = platform::secrets::protect(QStringLiteral("masterkey"), *key);
        const QString p2 = platform::secrets::protect(QStringLiteral("masterkey"), *key);
        QVERIFY(platform::secrets::isProtected(p1));
        QVERIFY(p1 != p2);  // a fresh nonce each time
        // The protected value must not contain the plain text.
        QVERIFY(!p1.contains(QStringLiteral("masterkey")));
        QCOMPARE(platform::secrets::reveal(p1, folder.keyPath()).value(), QStringLiteral("masterkey"));
        // A value that is not protected comes back from reveal unchanged, which lets plain values
        // stored earlier keep working.
        QCOMPARE(platform::secrets::reveal(QStringLiteral("legada"), folder.keyPath()).value(),
                 QStringLiteral("legada"));
        // Another installation's key, or a damaged value, does not open it.
        QVERIFY(platform::secrets::createKeyFile(folder.file(QStringLiteral("other.key"))));
        // A key created for a different file cannot open p1.
        QVERIFY(!platform::secrets::reveal(p1, folder.file(QStringLiteral("other.key"))));
        // Changing one character inside the ciphertext makes unprotect fail instead of returning
        // altered text.
        QString damaged = p1;
        damaged[20] =
            damaged[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');  // inside the ciphertext
        QVERIFY(!platform::secrets::unprotect(damaged, *key));
        // A missing key file makes reveal return no value.
        QVERIFY(!platform::secrets::reveal(p1, folder.file(QStringLiteral("absent.key"))));
        // Creating a key file where one already exists fails, so the existing key stays.
        QVERIFY(!platform::secrets::createKeyFile(folder.keyPath()));  // never overwritten
    }

    void passwordHashes() {
        const QString h = platform::secrets::hashPassword(QStringLiteral("segredo")).value();
        QVERIFY(platform::secrets::isPasswordHash(h));
        // The test requires the hash to fit in 128 characters.
        QVERIFY(h.size() <= 128);
        QVERIFY(platform::secrets::verifyPassword(h, QStringLiteral("segredo")));
        QVERIFY(!platform::secrets::verifyPassword(h, QStringLiteral("Segredo")));
        // Plain text held where a hash is expected is not accepted, even when it matches the
        // password.
        QVERIFY(!platform::secrets::verifyPassword(QStringLiteral("segredo"), QStringLiteral("segredo")));
        // A hash that cannot be made is no value at all, never an empty text to store.
        platform::secrets::setPasswordHashingFails(true);
        const std::optional<QString> failed = platform::secrets::hashPassword(QStringLiteral("segredo"));
        // Hashing is switched back on before any check, so a failing QVERIFY cannot leave it off
        // for later slots.
        platform::secrets::setPasswordHashingFails(false);
        QVERIFY(!failed.has_value());
        QVERIFY(platform::secrets::hashPassword(QStringLiteral("segredo")).has_value());
    }

    // Every user of the workstation opens the key file through the program folder's group; others cannot.
    void keyFileIsReadableByTheFolderGroup() {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // A folder of a group other than the creator's, as a shared program folder is.
        gid_t folderGroup = getegid();
        // Only as root can the folder be given to another group, "users" or else "nogroup".
        // Passing uid_t(-1) to chown leaves the owner unchanged. For other users, folderGroup
        // stays at the effective group.
        if (geteuid() == 0) {
            const group* g = getgrnam("users");
            if (!g) g = getgrnam("nogroup");
            QVERIFY(g);
            QCOMPARE(::chown(folder.constData(), uid_t(-1), g->gr_gid), 0);
            folderGroup = g->gr_gid;
        }
        const QString path = QDir(dir.path()).filePath(QStringLiteral("QUENTARO.KEY"));
        QString why;
        // why receives the reason for a failure, and QVERIFY2 prints it.
        QVERIFY2(platform::secrets::createKeyFile(path, &why), qPrintable(why));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Masking with 07777 also covers the setuid, setgid and sticky bits. The mode must be
        // exactly 0640: the owner reads and writes, the group reads, and others get nothing.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        // The key file takes the folder's group and not the creator's, so users of that group can
        // read it.
        QCOMPARE(st.st_gid, folderGroup);
        QVERIFY(platform::secrets::loadKey(path).has_value());
    }

    // A key that cannot be read says why, without its content.
    void unreadableKeyFileGivesTheReason() {
        // An empty content in a case means no file is written, so the "ausente" case checks a path
        // that does not exist.
        QTemporaryDir dir;
        struct Case {
            const char* name;
            QByteArray content;  // empty: no file
            const char* reason;
        } cases[] = {
            {"ausente", QByteArray(), "No such file"},
            {"curta", "0123456789abcdef\n", "não contém uma chave válida"},
            {"texto", "segredo-que-nao-e-chave\n", "não contém uma chave válida"},
        };
        for (const Case& c : cases) {
            const QString path = QDir(dir.path()).filePath(QLatin1String(c.name) + QStringLiteral(".key"));
            if (!c.content.isEmpty()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(c.content);
            }
            QString why;
            QVERIFY2(!platform::secrets::loadKey(path, &why), c.name);
            QVERIFY2(why.contains(QString::fromUtf8(c.reason)), qPrintable(why));
            // The reason never quotes the file's content, so a damaged key's text stays out of
            // messages.
            QVERIFY2(c.content.isEmpty() || !why.contains(QString::fromLatin1(c.content.trimmed())), c.name);
            // A protected value names the key file's problem; a plain one needs no key.
            why.clear();
            // With an unreadable key file, a value the code treats as protected cannot be
            // revealed, and why is filled with the key file's problem.
            QVERIFY(!platform::secrets::reveal(QStringLiteral("SB1:AAAA"), path, &why));
            QVERIFY(!why.isEmpty());
            why.clear();
            // A plain value is returned without using the key, and why stays empty.
            QCOMPARE(platform::secrets::reveal(QStringLiteral("legada"), path, &why).value(),
                     QStringLiteral("legada"));
            QVERIFY(why.isEmpty());
        }
    }

    // A box that names no caption carries the application's title; its own caption stays.
    void boxesCarryTheApplicationTitle() {
        // Every kind of box that gives no caption gets the application title. The only exceptions
        // are confirm, which uses "Confirmação", and a caption passed explicitly.
        const QString title = QStringLiteral("VELTRANOSIUM - MARDEVOLO");
        platform::dialogs::setApplicationTitle(title);
        platform::dialogs::Recorder rec;
        platform::dialogs::information(QStringLiteral("i"));
        platform::dialogs::warning(QStringLiteral("w"));
        platform::dialogs::error(QStringLiteral("e"));
        platform::dialogs::message(QStringLiteral("m"), QString(), platform::dialogs::Icon::Error,
                                   platform::dialogs::Ok);
        platform::dialogs::showException(QStringLiteral("x"));
        platform::dialogs::confirm(QStringLiteral("c"));
        platform::dialogs::information(QStringLiteral("p"), QStringLiteral("PRÓPRIO"));
        // The title is cleared again so later slots do not inherit it.
        platform::dialogs::setApplicationTitle(QString());
        const QStringList expected{
            title, title, title, title, title, QStringLiteral("Confirmação"), QStringLiteral("PRÓPRIO")};
        QStringList captions;
        for (const platform::dialogs::Request& r : rec.messages()) captions << r.caption;
        QCOMPARE(captions, expected);
    }

    // Only five statements come out. The "--" comment line and COMMIT produce none. Semicolons
    // inside quotes (including the doubled quote in 'it''s;') and inside block comments do not
    // split. The two SET TERM lines switch the terminator to ^ and back and are dropped
    // themselves. The last statement is kept even though no terminator follows it.
    void scriptsSplitIntoStatements() {
        const QString script = QStringLiteral(
            "-- comentario; nada\n"
            "CREATE TABLE A (X VARCHAR(10) DEFAULT 'a;b');\n"
            "/* bloco; */ INSERT INTO A VALUES ('it''s;');\n"
            "COMMIT;\n"
            "SET GENERATOR G TO 5;\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'y'; END^\n"
            "SET TERM ; ^\n"
            "SELECT 1 FROM RDB$DATABASE");
        const QStringList s = platform::db::splitScript(script);
        QCOMPARE(s.size(), 5);
        QCOMPARE(s[0], QStringLiteral("CREATE TABLE A (X VARCHAR(10) DEFAULT 'a;b')"));
        QCOMPARE(s[1], QStringLiteral("/* bloco; */ INSERT INTO A VALUES ('it''s;')"));
        QCOMPARE(s[2], QStringLiteral("SET GENERATOR G TO 5"));
        QCOMPARE(s[3], QStringLiteral("CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'y'; END"));
        QCOMPARE(s[4], QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    }

    // The program file carries its version where another program can read it.
    void versionRecordIsReadFromTheFile() {
        // The version is read both from the test program and from the program file, and both must
        // equal VELTRA_VERSION. toStringNoBuild keeps the first three dot-separated parts, so
        // "a.b.c.d" becomes "a.b.c".
        auto own = platform::version::readFromFile(QCoreApplication::applicationFilePath());
        QVERIFY(own);
        QCOMPARE(platform::version::toString(*own), QStringLiteral(VELTRA_VERSION));
        auto program = platform::version::readFromFile(QStringLiteral(VELTRA_PROGRAM_FILE));
        QVERIFY(program);
        QCOMPARE(platform::version::toString(*program), QStringLiteral(VELTRA_VERSION));
        QCOMPARE(platform::version::toStringNoBuild(*program),
                 QStringLiteral(VELTRA_VERSION).section(QLatin1Char('.'), 0, 2));
        testing::ProgramFolder folder;
        QFile f(folder.file(QStringLiteral("plain.bin")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file of 4096 'x' bytes holds no version record and gives no value; a missing file
        // gives no value either.
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!platform::version::readFromFile(f.fileName()));
        QVERIFY(!platform::version::readFromFile(folder.file(QStringLiteral("absent"))));
    }

    // decode and encode map between bytes and text in both directions. encodeChar returns -1 for a
    // character the code page has no byte for. decodeUtf8OrAnsi reads valid UTF-8 as UTF-8 and
    // reads anything else as code-page bytes, so both inputs give "ação".
    void windowsCodePage() {
        QCOMPARE(platform::text::decode(QByteArray("\x80\xe7\xe3\x93x\x94", 6)), QStringLiteral("€çã“x”"));
        QCOMPARE(platform::text::encode(QStringLiteral("ação €")), QByteArray("a\xe7\xe3o \x80"));
        QCOMPARE(platform::text::encodeChar(QChar(0x4E2D)), -1);
        QCOMPARE(platform::text::decodeUtf8OrAnsi(QByteArray("ação")), QStringLiteral("ação"));
        QCOMPARE(platform::text::decodeUtf8OrAnsi(QByteArray("a\xe7\xe3o")), QStringLiteral("ação"));
    }

    // Numeric values are stored blue first. For example, "$004080FF" gives red FF, green 80, blue
    // 40. The decimal 33023 is 0x80FF, so red is FF, green is 80 and blue is 00, and it is saved
    // as "$000080FF". A value equal to a named colour is saved under that name. Negative values,
    // values above 32 bits, unknown names and empty text give no colour.
    void colourNamesAndValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");  // invalid: not a colour
        QTest::addColumn<QString>("name");   // the name the colour is saved under
        QTest::newRow("standard name") << "clRed" << QColor(255, 0, 0) << "clRed";
        QTest::newRow("any letter case") << "CLNAVY" << QColor(0, 0, 128) << "clNavy";
        QTest::newRow("other named colour") << "clMoneyGreen" << QColor(0xC0, 0xDC, 0xC0) << "clMoneyGreen";
        QTest::newRow("value, blue first") << "$004080FF" << QColor(0xFF, 0x80, 0x40) << "$004080FF";
        QTest::newRow("decimal value") << "33023" << QColor(0xFF, 0x80, 0x00) << "$000080FF";
        QTest::newRow("hexadecimal value") << "0x00808040" << QColor(0x40, 0x80, 0x80) << "$00808040";
        QTest::newRow("value of a named colour") << "$000000FF" << QColor(255, 0, 0) << "clRed";
        QTest::newRow("empty") << "" << QColor() << "";
        QTest::newRow("unknown name") << "clNada" << QColor() << "";
        QTest::newRow("negative") << "-1" << QColor() << "";
        QTest::newRow("too large") << "$100000000" << QColor() << "";
    }

    // Each row is checked in both directions: the text gives the colour, the colour gives the
    // saved name, and that name parses back to the same RGB.
    void colourNamesAndValues() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QString, name);
        const std::optional<QColor> c = platform::text::stringToColor(text);
        QCOMPARE(c.has_value(), colour.isValid());
        // Rows without a colour end after the has_value check.
        if (!c) return;
        QCOMPARE(c->rgb(), colour.rgb());
        QCOMPARE(platform::text::colorToString(*c), name);
        QCOMPARE(platform::text::stringToColor(name)->rgb(), colour.rgb());
    }

    // The house constants must match these RGB values exactly, and the system colour name
    // clBtnFace must parse.
    void houseColoursAreTheToolkitValues() {
        QCOMPARE(platform::text::fromValue(platform::dialogs::kOrange), QColor(0xFF, 0x80, 0x00));
        QCOMPARE(platform::text::fromValue(platform::dialogs::kOrangeRed), QColor(0xFF, 0x80, 0x40));
        QCOMPARE(platform::text::fromValue(platform::dialogs::kDarkTeal), QColor(0x40, 0x80, 0x80));
        QVERIFY(platform::text::stringToColor(QStringLiteral("clBtnFace")).has_value());
    }

    // With no main window, or a main window that is hidden, a dialog is centred on the screen. A
    // shown main window is used as the centre. centreOver a child control uses that control's
    // top-level window. The main window is cleared at the end so the registered pointer does not
    // outlive the stack widget main.
    void windowsCentreOnTheScreenOrOverAnother() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        dialog.setFixedSize(200, 100);
        auto centreOf = [](const QWidget& w) { return w.frameGeometry().center(); };

        platform::dialogs::setMainWindow(nullptr);
        platform::dialogs::centreOnMainWindow(&dialog);
        QCOMPARE(centreOf(dialog), screen.center());

        QWidget main;
        main.setGeometry(screen.left() + 10, screen.top() + 20, 400, 300);
        platform::dialogs::setMainWindow(&main);
        platform::dialogs::centreOnMainWindow(&dialog);  // hidden: the screen's centre
        QCOMPARE(centreOf(dialog), screen.center());

        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        platform::dialogs::centreOnMainWindow(&dialog);
        QCOMPARE(centreOf(dialog), centreOf(main));

        QWidget child(&main);  // over a control: its window's centre
        child.setGeometry(0, 0, 10, 10);
        platform::dialogs::centreOver(&dialog, &child);
        QCOMPARE(centreOf(dialog), centreOf(main));
        platform::dialogs::setMainWindow(nullptr);
        QCOMPARE(platform::dialogs::mainWindow(), nullptr);
    }

    // A real message box opens centred on the window it belongs to (the
    // window of the control named, else the active window, never the
    // screen's corner a window manager would choose), inside the screen even
    // for a window at the screen's edge; its position is the program's own,
    // which a window manager keeps. Its buttons answer as asked.
    void messageBoxesOpenOverTheirWindow() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        auto centreOf = [](const QWidget& w) { return w.frameGeometry().center(); };
        platform::dialogs::Request r;
        r.text = QStringLiteral("Deseja excluir este registro ?");
        r.caption = QStringLiteral("Confirmação");
        r.icon = platform::dialogs::Icon::Question;
        r.buttons = platform::dialogs::Yes | platform::dialogs::No;
        r.defaultButton = platform::dialogs::Yes;

        QWidget active;
        active.setGeometry(screen.left() + 30, screen.top() + 40, 360, 260);
        active.show();
        QVERIFY(QTest::qWaitForWindowExposed(&active));
        // The active window is set again after other is shown, since showing other can make it the
        // active window.
        QApplication::setActiveWindow(&active);
        QWidget other;
        other.setGeometry(screen.right() - 300, screen.bottom() - 200, 420, 320);  // partly off the screen
        auto* control = new QLineEdit(&other);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&active);

        struct Case {
            const char* name;
            QWidget* asked;
            QWidget* over;
        };
        for (const Case& c : {Case{"sem janela: a ativa", nullptr, &active},
                              Case{"um controle: a sua janela", control, &other}}) {
            // messageBox returns the box without showing it. Its parent is the active window when
            // no widget is passed, and the control's own window when a control is passed.
            QPointer<QMessageBox> box = platform::dialogs::messageBox(r, c.asked);
            QCOMPARE(box->parentWidget(), c.over);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // The box must fit on the screen even over other, which hangs off the screen's corner.
            QVERIFY2(screen.contains(box->frameGeometry()), c.name);
            // WA_Moved shows that the program set the position itself, so a window manager keeps
            // it instead of choosing its own.
            QVERIFY2(box->testAttribute(Qt::WA_Moved), c.name);
            // Only the active window gets an exact centre check, because over other the box is
            // moved in to stay on the screen.
            if (c.over == &active) QCOMPARE(centreOf(*box), centreOf(active));
            QList<int> ids;
            // Buttons are identified by their veltraButtonId property and sorted, since their
            // order depends on the style's layout.
            for (QAbstractButton* b : box->buttons()) ids << b->property("veltraButtonId").toInt();
            std::sort(ids.begin(), ids.end());
            QCOMPARE(ids, (QList<int>{platform::dialogs::Yes, platform::dialogs::No}));
            QCOMPARE(box->defaultButton()->property("veltraButtonId").toInt(), int(platform::dialogs::Yes));
            delete box.data();
        }
        // A box of a window's show step, before that window is on the screen:
        // over the active window, not over where that window is not yet.
        QWidget showing;
        showing.setGeometry(screen.left(), screen.top(), 200, 150);
        // It starts as &showing, so the check fails if the filter never ran or if the box was
        // placed over showing.
        QWidget* ownerWhileShowing = &showing;
        // The box is built inside show(), before showing is on the screen, so its owner has to
        // fall back to the active window.
        OnShow watch(&showing, [&] {
            std::unique_ptr<QMessageBox> early(platform::dialogs::messageBox(r, &showing));
            ownerWhileShowing = early->parentWidget();
            early->setParent(nullptr);
        });
        QApplication::setActiveWindow(&active);
        showing.show();
        QCOMPARE(ownerWhileShowing, &active);
        showing.hide();

        // Over a window at the screen's edge the box is moved in, towards its window's centre.
        QPointer<QMessageBox> box = platform::dialogs::messageBox(r, control);
        // Over a window at the screen's edge, the box still overlaps that window after being moved
        // in.
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(box->frameGeometry().intersects(other.frameGeometry()));
        delete box.data();
    }

    // Keyboard preview: Enter presses a focused button; on every other control
    // it moves the focus to the next one, also on controls added later.
    void enterPressesButtonsAndMovesOnElsewhere_data() {
        // Enter on an edit, check box or combo box moves the focus to the next control in layout
        // order. On a button, it clicks the button and the focus stays there. From "depois", the
        // last control, the focus wraps round to "nome".
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("pressed");     // the button that reacts, or none
        QTest::addColumn<QString>("focusAfter");  // where the focus is then
        QTest::newRow("line edit") << "nome"
                                   << ""
                                   << "ativo";
        QTest::newRow("check box") << "ativo"
                                   << ""
                                   << "lista";
        QTest::newRow("combo box") << "lista"
                                   << ""
                                   << "ok";
        QTest::newRow("push button") << "ok"
                                     << "ok"
                                     << "ok";
        QTest::newRow("tool button") << "ferramenta"
                                     << "ferramenta"
                                     << "ferramenta";
        QTest::newRow("control added later") << "depois"
                                             << ""
                                             << "nome";
    }
    void enterPressesButtonsAndMovesOnElsewhere() {
        QFETCH(QString, focused);
        QFETCH(QString, pressed);
        QFETCH(QString, focusAfter);
        QDialog window;
        auto* lay = new QVBoxLayout(&window);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QLatin1String(name));
            lay->addWidget(w);
            return w;
        };
        add(new QLineEdit(&window), "nome");
        add(new QCheckBox(QStringLiteral("Ativo"), &window), "ativo");
        auto* combo = static_cast<QComboBox*>(add(new QComboBox(&window), "lista"));
        combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
        auto* ok = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("OK"), &window), "ok"));
        // Buttons in a QDialog are auto-default, so Enter in any field would press OK. Turning
        // that off lets only the filter decide what Enter does.
        ok->setAutoDefault(false);
        auto* tool = static_cast<QToolButton*>(add(new QToolButton(&window), "ferramenta"));
        tool->setFocusPolicy(Qt::StrongFocus);
        platform::dialogs::enterMovesFocus(&window);
        platform::dialogs::enterMovesFocus(&window);  // a second call changes nothing
        // Added after enterMovesFocus, to check that controls added later are covered too.
        add(new QLineEdit(&window), "depois");
        QStringList clicks;
        connect(ok, &QPushButton::clicked, &window, [&] { clicks << QStringLiteral("ok"); });
        connect(tool, &QToolButton::clicked, &window, [&] { clicks << QStringLiteral("ferramenta"); });
        window.show();
        QApplication::setActiveWindow(&window);
        // Key clicks only reach the focused control once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* from = window.findChild<QWidget*>(focused);
        from->setFocus();
        // QTRY_VERIFY waits, since focus changes can arrive through the event loop.
        QTRY_VERIFY(from->hasFocus());
        QTest::keyClick(from, Qt::Key_Return);
        QCOMPARE(clicks, pressed.isEmpty() ? QStringList() : QStringList{pressed});
        QTRY_COMPARE(QApplication::focusWidget(), window.findChild<QWidget*>(focusAfter));
        // The combo box stays on its first item, so Enter did not pick an entry from its list.
        QCOMPARE(combo->currentIndex(), 0);  // Enter chose nothing in the list
    }
};

VELTRA_TEST_MAIN(TestPlatformUtils)
#include "tst_platformutils.moc"
