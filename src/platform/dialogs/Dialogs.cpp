/*
 * Each request is built as a Request and passed to active(). An installed Handler (g_handler)
 * wins, else the file recorder that VELTRA_DIALOG_RECORD or recordToFile set up, else the real Qt
 * widget is shown. Handlers answer with a Reply, while modal windows go through Handler::modal,
 * after which execModal closes any still open as rejected. A Recorder installs itself on
 * construction and puts back the handler it replaced on destruction, so recorders nest. g_title
 * supplies the caption of boxes that name none.
 */
#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/Widgets.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "platform/dialogs/DesktopOpen.h"

namespace platform::dialogs {

namespace {

// The handler installed by setHandler or a Recorder; it takes precedence over the file recorder.
Handler* g_handler = nullptr;
QString g_title;

// "Text|*.a;*.b|Other|*.c" into the toolkit's "Text (*.a *.b);;Other (*.c)".
QString toQtFilter(const QString& filter) {
    if (filter.isEmpty()) return QString();
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes description and patterns in pairs, so a trailing description without patterns is
    // dropped; for example "A|*.x|B" gives "A (*.x)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        // Icon::None and any other value show no icon.
        default:
            return QMessageBox::NoIcon;
    }
}

// What a handler answers when it is given no reply: a message box its
// default button (else OK, else Yes), a chooser is cancelled, an open succeeds.
Reply defaultReply(const Request& request) {
    Reply rep;
    switch (request.kind) {
        case Kind::Message:
            // The default button counts only when it is one of the buttons shown. For example,
            // Yes|No with default No answers No, and Yes|No with no default answers Yes.
            if (request.defaultButton && (request.buttons & request.defaultButton))
                rep.button = request.defaultButton;
            else if (request.buttons & Ok)
                rep.button = Ok;
            else if (request.buttons & Yes)
                rep.button = Yes;
            else
                rep.button = request.buttons;
            // A message reply is accepted whichever button it carries.
            rep.accepted = true;
            break;
        case Kind::OpenPath:
        case Kind::OpenUrl:
            rep.accepted = true;
            break;
        // File, folder, colour and font choosers are cancelled; a modal window is answered through
        // Handler::modal, not here.
        default:
            rep.accepted = false;
            break;
    }
    return rep;
}

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Message:
            return "message";
        case Kind::OpenFile:
            return "openFile";
        case Kind::SaveFile:
            return "saveFile";
        case Kind::Folder:
            return "folder";
        case Kind::Color:
            return "color";
        case Kind::Font:
            return "font";
        case Kind::OpenPath:
            return "openPath";
        case Kind::OpenUrl:
            return "openUrl";
        case Kind::Modal:
            return "modal";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

const char* iconName(Icon i) {
    switch (i) {
        case Icon::Information:
            return "information";
        case Icon::Warning:
            return "warning";
        case Icon::Error:
            return "error";
        case Icon::Question:
            return "question";
        case Icon::None:
            break;
    }
    return "none";
}

// Set by VELTRA_DIALOG_RECORD (a file path): every request of the process is
// appended to that file as one JSON object per line and answered as
// defaultReply() says; a modal window is recorded by name and closed as
// cancelled. Lets a test drive the whole program from outside the process.
class FileRecorder : public Handler {
public:
    explicit FileRecorder(const QString& path) : path_(path) {}

    // The recorded answer is the default reply's button, which is NoButton for every kind but
    // Message.
    Reply handle(const Request& r) override {
        const Reply rep = defaultReply(r);
        QJsonObject o{{QStringLiteral("kind"), QLatin1String(kindName(r.kind))},
                      {QStringLiteral("text"), r.text},
                      {QStringLiteral("caption"), r.caption},
                      {QStringLiteral("icon"), QLatin1String(iconName(r.icon))},
                      {QStringLiteral("buttons"), r.buttons},
                      {QStringLiteral("answer"), rep.button}};
        append(o);
        return rep;
    }
    // Only records the window and does not work in it, so under execModal it ends rejected and
    // under execForPerson it waits for the person.
    void modal(QDialog* dialog) override {
        append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("modal")},
                           {QStringLiteral("text"), dialog->objectName()},
                           {QStringLiteral("caption"), dialog->windowTitle()}});
    }

private:
    // Opens, writes and closes the file for every line, so each record is written out before the
    // request returns. A file that cannot be opened drops the record without notice.
    void append(const QJsonObject& o) {
        QFile f(path_);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    }
    QString path_;
};

// The recorder the environment asks for (or recordToFile), once known.
std::unique_ptr<FileRecorder>& fileRecorder() {
    // Read from the environment once, at the first call; recordToFile later replaces the object
    // this returns a reference to.
    static std::unique_ptr<FileRecorder> recorder = [] {
        const QString path = qEnvironmentVariable("VELTRA_DIALOG_RECORD");
        return path.isEmpty() ? nullptr : std::make_unique<FileRecorder>(path);
    }();
    return recorder;
}

// The handler in force: the installed one, else the recorder the
// environment asks for, else none (the real windows).
Handler* active() {
    if (g_handler) return g_handler;
    return fileRecorder().get();
}

// With no handler the reply is empty and not accepted, which is why callers check active() first
// and show the real window instead.
Reply dispatch(const Request& r) {
    if (Handler* h = active()) return h->handle(r);
    return Reply{};
}

// The id of a box's button (Button) as a property of the button.
constexpr char kButtonId[] = "veltraButtonId";

// A message box that opens centred on the window it belongs to, inside the
// screen; a window manager would otherwise put it where it puts new windows
// (a corner of the screen).
class PlacedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override {
        // The box has its final size once its own show step has run.
        QMessageBox::showEvent(e);
        centreOver(this, parentWidget());
    }
};

// Shows the box modally and maps the clicked button back to its Button through kButtonId. The
// QPointer covers the box being deleted while exec runs (its owner window being destroyed, for
// one), in which case pressed stays NoButton.
int realMessage(const Request& r, QWidget* parent) {
    QPointer<QMessageBox> box = messageBox(r, parent);
    box->exec();
    int pressed = NoButton;
    if (box) {
        if (QAbstractButton* b = box->clickedButton()) pressed = b->property(kButtonId).toInt();
        delete box.data();
    }
    // For example, Yes|No closed by the window's close control gives No, and Ok alone gives Ok.
    if (pressed != NoButton) return pressed;
    // Closed without a button: the cancelling one, else No, else OK.
    if (r.buttons & Cancel) return Cancel;
    if (r.buttons & No) return No;
    return Ok;
}

}  // namespace

QWidget* ownerWindow(QWidget* asked) {
    // A window on the screen: one still being shown has no place yet (a box
    // of its show step would be centred on where it is not).
    const auto onScreen = [](QWidget* w) { return w && w->isVisible() && w->testAttribute(Qt::WA_Mapped); };
    if (asked && onScreen(asked->window())) return asked->window();
    // Tried in this order, each only when on the screen; onScreen rejects a null candidate.
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow(), mainWindow()})
        if (onScreen(w)) return w;
    return nullptr;
}

QMessageBox* messageBox(const Request& r, QWidget* parent) {
    auto* box =
        new PlacedMessageBox(qtIcon(r.icon), r.caption, r.text, QMessageBox::NoButton, ownerWindow(parent));
    struct Def {
        int id;
        const char* text;
        QMessageBox::ButtonRole role;
    };
    static const Def defs[] = {{Yes, "&Sim", QMessageBox::YesRole},
                               {No, "&Não", QMessageBox::NoRole},
                               {Ok, "OK", QMessageBox::AcceptRole},
                               {Cancel, "Cancelar", QMessageBox::RejectRole}};
    for (const Def& d : defs) {
        if (!(r.buttons & d.id)) continue;
        QPushButton* b = box->addButton(QString::fromUtf8(d.text), d.role);
        // realMessage reads this property to know which Button was clicked.
        b->setProperty(kButtonId, d.id);
        // A defaultButton naming a button that is not shown sets no default.
        if (r.defaultButton == d.id) box->setDefaultButton(b);
    }
    return box;
}

void setHandler(Handler* handler) {
    g_handler = handler;
}
void recordToFile(const QString& path) {
    // Replaces the recorder the environment set up, or removes it when the path is empty; it is
    // used only while no handler is installed.
    fileRecorder() = path.isEmpty() ? nullptr : std::make_unique<FileRecorder>(path);
}
Handler* handler() {
    return active();
}
bool installPortugueseTranslations() {
    // Parented to the application, which owns it once it is installed; deleted here when the
    // translations cannot be loaded.
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    // Also makes Brazilian Portuguese the default locale for number and date formatting.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return true;
}

void setApplicationTitle(const QString& title) {
    g_title = title;
}
void useProgramIcon() {
    QIcon icon;
    // The icon picks the closest of these sizes for each place it is drawn.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/veltranosium-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

QString applicationTitle() {
    return g_title;
}

int message(const QString& text, const QString& caption, Icon icon, Buttons buttons, int defaultButton,
            QWidget* parent) {
    Request r;
    r.kind = Kind::Message;
    r.text = text;
    // A box that names no caption of its own carries the application's title.
    r.caption = caption.isEmpty() ? g_title : caption;
    r.icon = icon;
    // No buttons asked for means OK alone.
    r.buttons = buttons ? buttons : Ok;
    r.defaultButton = defaultButton;
    // A handler's answer is its reply's button, whatever its accepted flag says.
    if (Handler* h = active()) return h->handle(r).button;
    return realMessage(r, parent);
}

void information(const QString& text, const QString& caption, QWidget* parent) {
    message(text, caption, Icon::Information, Ok, Ok, parent);
}

void warning(const QString& text, const QString& caption, QWidget* parent) {
    message(text, caption, Icon::Warning, Ok, Ok, parent);
}

void error(const QString& text, const QString& caption, QWidget* parent) {
    message(text, caption, Icon::Error, Ok, Ok, parent);
}

bool confirm(const QString& text, const QString& caption, QWidget* parent) {
    return message(text, caption, Icon::Question, Yes | No, Yes, parent) == Yes;
}

void showException(const QString& msg) {
    // Without a title set, the Qt application name is the caption.
    message(msg, g_title.isEmpty() ? QCoreApplication::applicationName() : g_title, Icon::Error, Ok, Ok,
            nullptr);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter) {
    // Fields in Request order: kind, text, caption, icon, buttons, defaultButton, directory,
    // filter, color, font, maximized.
    Request r{Kind::OpenFile, {}, caption, Icon::None, Ok, NoButton, directory, filter, {}, {}, false};
    if (active()) {
        Reply rep = dispatch(r);
        // A handler's reply counts only when accepted; otherwise its path is ignored.
        return rep.accepted ? rep.path : QString();
    }
    // The program's "Text|*.a" filters are converted to Qt's syntax only for the real dialog; a
    // handler sees them as written.
    return QFileDialog::getOpenFileName(ownerWindow(parent), caption, directory, toQtFilter(filter));
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter) {
    Request r{Kind::SaveFile, {}, caption, Icon::None, Ok, NoButton, directory, filter, {}, {}, false};
    if (active()) {
        Reply rep = dispatch(r);
        return rep.accepted ? rep.path : QString();
    }
    return QFileDialog::getSaveFileName(ownerWindow(parent), caption, directory, toQtFilter(filter));
}

QString folderName(QWidget* parent, const QString& caption, const QString& directory) {
    Request r{Kind::Folder, {}, caption, Icon::None, Ok, NoButton, directory, {}, {}, {}, false};
    if (active()) {
        Reply rep = dispatch(r);
        return rep.accepted ? rep.path : QString();
    }
    return QFileDialog::getExistingDirectory(ownerWindow(parent), caption, directory);
}

std::optional<QColor> color(QWidget* parent, const QColor& initial) {
    Request r{Kind::Color, {}, {}, Icon::None, Ok, NoButton, {}, {}, initial, {}, false};
    if (active()) {
        Reply rep = dispatch(r);
        // An accepted reply with an invalid colour is treated as cancelled, just as the real
        // dialog returns an invalid colour on cancel.
        if (!rep.accepted || !rep.color.isValid()) return std::nullopt;
        return rep.color;
    }
    QColor c = QColorDialog::getColor(initial, ownerWindow(parent));
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::optional<FontChoice> font(QWidget* parent, const QFont& initial, const QColor& initialColor) {
    Request r{Kind::Font, {}, {}, Icon::None, Ok, NoButton, {}, {}, initialColor, initial, false};
    if (active()) {
        Reply rep = dispatch(r);
        if (!rep.accepted) return std::nullopt;
        // A reply without a valid colour keeps the initial colour.
        return FontChoice{rep.font, rep.color.isValid() ? rep.color : initialColor};
    }
    // The font dialog chooses the colour too, as word processors' do.
    QDialog d(ownerWindow(parent));
    d.setWindowTitle(QStringLiteral("Fonte"));
    auto* lay = new QVBoxLayout(&d);
    auto* fonts = new QFontDialog(initial, &d);
    // Embedded as a plain widget without its own buttons, so the surrounding dialog's OK/Cancel
    // and colour row decide the result.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    lay->addWidget(fonts);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Cor:"), &d));
    auto* colors = new QComboBox(&d);
    static const struct {
        const char* name;
        QRgb rgb;
    } kColors[] = {{"Preto", 0x000000},         {"Marrom", 0x800000},       {"Verde", 0x008000},
                   {"Oliva", 0x808000},         {"Azul-marinho", 0x000080}, {"Roxo", 0x800080},
                   {"Azul-petróleo", 0x008080}, {"Cinza", 0x808080},        {"Prata", 0xC0C0C0},
                   {"Vermelho", 0xFF0000},      {"Verde-limão", 0x00FF00},  {"Amarelo", 0xFFFF00},
                   {"Azul", 0x0000FF},          {"Fúcsia", 0xFF00FF},       {"Azul-piscina", 0x00FFFF},
                   {"Branco", 0xFFFFFF}};
    for (const auto& c : kColors) {
        QPixmap swatch(16, 12);
        swatch.fill(QColor::fromRgb(c.rgb));
        colors->addItem(QIcon(swatch), QString::fromUtf8(c.name), QColor::fromRgb(c.rgb));
        // rgb() carries an alpha byte, and masking it off compares only the colour; for example,
        // opaque red 0xFFFF0000 becomes 0xFF0000 and selects Vermelho.
        if ((initialColor.rgb() & 0xFFFFFF) == c.rgb) colors->setCurrentIndex(colors->count() - 1);
    }
    // A non-black initial colour that matched no entry leaves index 0 (Preto) selected, so it is
    // added as Personalizada and selected; black needs no extra entry.
    if ((initialColor.rgb() & 0xFFFFFF) != 0 && colors->currentIndex() == 0) {
        QPixmap swatch(16, 12);
        swatch.fill(initialColor);
        colors->addItem(QIcon(swatch), QStringLiteral("Personalizada"), initialColor);
        colors->setCurrentIndex(colors->count() - 1);
    }
    row->addWidget(colors, 1);
    lay->addLayout(row);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    lay->addWidget(box);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // The colour is the item data of the chosen entry.
    return FontChoice{fonts->currentFont(), colors->currentData().value<QColor>()};
}

bool openPath(const QString& path, bool maximized) {
    Request r{Kind::OpenPath, path, {}, Icon::None, Ok, NoButton, {}, {}, {}, {}, maximized};
    // Under a handler nothing is opened, and the reply's accepted flag is the result.
    if (active()) return dispatch(r).accepted;
    // A missing file gives false before any desktop check, so nothing is started.
    if (!QFileInfo::exists(path)) return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener starts nothing, and says nothing, for a file no program takes.
    if (desktopProgramsFor(path).isEmpty()) return false;
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openUrl(const QString& url) {
    Request r{Kind::OpenUrl, url, {}, Icon::None, Ok, NoButton, {}, {}, {}, {}, false};
    if (active()) return dispatch(r).accepted;
    return QDesktopServices::openUrl(QUrl(url));
}

int execModal(QDialog* dialog) {
    Handler* h = active();
    if (!h) return dialog->exec();
    // Under a handler the window is shown non-modally, so the handler can work in it without
    // blocking in exec. Its result is set to Rejected first, so a window that the handler leaves
    // open, or hides without accepting, reads as rejected.
    dialog->setModal(false);
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    h->modal(dialog);
    // Closing it with reject emits rejected, as a person's cancel would.
    if (dialog->isVisible()) dialog->reject();
    return dialog->result();
}

int execForPerson(QDialog* dialog) {
    // Only g_handler takes over the window; the file recorder alone never answers it.
    if (g_handler) return execModal(dialog);
    if (Handler* recorder = active()) {
        // Recorded once it is up; answered by nobody but the person.
        QPointer<QDialog> shown(dialog);
        // Posted with zero delay, the call runs once exec has started the window's event loop; the
        // QPointer skips it if the dialog is gone by then.
        QTimer::singleShot(0, dialog, [recorder, shown] {
            if (shown) recorder->modal(shown);
        });
    }
    return dialog->exec();
}

// ------------------------------------------------------------------ Recorder

Recorder::Recorder() : previous_(g_handler) {
    // Becomes the handler in force, while previous_ keeps the one it replaced.
    g_handler = this;
}

Recorder::~Recorder() {
    // Restores only when still in force, so a handler set later by setHandler is not undone.
    if (g_handler == this) g_handler = previous_;
}

Reply Recorder::handle(const Request& request) {
    requests.append(request);
    // Queued replies are used in order, whatever kind of request they meet.
    if (!replies.isEmpty()) return replies.takeFirst();
    return defaultReply(request);
}

// Records the window's object name; onModal, when set, can work in the window before execModal
// closes it.
void Recorder::modal(QDialog* dialog) {
    modals.append(dialog->objectName());
    if (onModal) onModal(dialog);
}

// Only Message requests, in the order they were made.
QList<Request> Recorder::messages() const {
    QList<Request> out;
    for (const Request& r : requests)
        if (r.kind == Kind::Message) out.append(r);
    return out;
}

QStringList Recorder::messageTexts() const {
    QStringList out;
    for (const Request& r : requests)
        if (r.kind == Kind::Message) out.append(r.text);
    return out;
}

// Also drops any queued replies not yet used.
void Recorder::clear() {
    requests.clear();
    modals.clear();
    replies.clear();
}

}  // namespace platform::dialogs
