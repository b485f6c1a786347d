#pragma once
// Every message box, file, folder, colour and font chooser, and every request
// to open a file or address with the desktop's default program goes through
// this layer. A test installs a Handler that answers and records the requests,
// so that no test ever waits on a modal window.
//
// A test that runs a whole program from outside sets the environment variable
// VELTRA_DIALOG_RECORD to a file path: while no Handler is installed, every
// request of that process is then appended to the file as one JSON object per
// line ("kind", "text", "caption", "icon", "buttons", "answer"; a modal window
// as kind "modal" with its object name as "text") and answered as the
// Recorder's defaults below say. Unset, the real windows are shown. A window
// that only a person answers (the login, execForPerson) is recorded too, but
// never answered or closed by that recorder: the real window is shown and
// waits for the person, so that no setting of the environment opens the
// program without a login.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QMessageBox;
class QWidget;

namespace platform::dialogs {

enum class Icon { None, Information, Warning, Error, Question };

enum Button : int { NoButton = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
using Buttons = int;

enum class Kind { Message, OpenFile, SaveFile, Folder, Color, Font, OpenPath, OpenUrl, Modal };

struct Request {
    Kind kind = Kind::Message;
    QString text;     // message text; the path or address to open; a modal window's name
    QString caption;  // window caption
    Icon icon = Icon::None;
    Buttons buttons = Ok;
    int defaultButton = NoButton;
    QString directory;  // choosers: the folder to start in
    QString filter;     // file choosers: "Description|*.ext" as the program writes it
    QColor color;       // colour chooser: the current colour; font chooser: the font's colour
    QFont font;         // font chooser: the current font
    bool maximized = false;
};

struct Reply {
    int button = NoButton;  // message boxes: the button pressed
    bool accepted = false;  // choosers: confirmed (false means cancelled)
    QString path;           // file and folder choosers
    QColor color;           // colour chooser; font chooser: the chosen colour
    QFont font;             // font chooser
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual Reply handle(const Request& request) = 0;
    // A modal window of the program is being shown. The handler may work in it
    // (click its buttons, fill its fields); when it returns, a window still
    // open is closed as cancelled.
    virtual void modal(QDialog* dialog) { (void)dialog; }
};

// nullptr restores the real windows.
void setHandler(Handler* handler);
Handler* handler();
// What VELTRA_DIALOG_RECORD does, from code: the requests appended to the
// file at path while no Handler is installed; empty turns it off.
void recordToFile(const QString& path);

// Loads the toolkit's Brazilian Portuguese texts (standard dialogs, menus of
// text fields). False when the workstation lacks them.
bool installPortugueseTranslations();

// The application's title, the caption of boxes that name no caption of their own.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// The system's icon on every window and box of the program, in the sizes the
// desktop asks for: the resources ":/icons/veltranosium-<size>.png" the
// window programs carry.
void useProgramIcon();

// Message boxes. The result is the button pressed. An empty caption stands
// for the application's title.
int message(const QString& text, const QString& caption, Icon icon, Buttons buttons = Ok,
            int defaultButton = NoButton, QWidget* parent = nullptr);
void information(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
void warning(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
void error(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
// Yes/No with the question icon; true on Yes.
bool confirm(const QString& text, const QString& caption = QStringLiteral("Confirmação"),
             QWidget* parent = nullptr);
// The application's general display of an error that reached no handler.
void showException(const QString& message);

// Choosers. Empty path or nullopt when cancelled. Filters use the "Text|*.a;*.b|Text2|*.c" form.
QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter);
QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter);
QString folderName(QWidget* parent, const QString& caption, const QString& directory);
std::optional<QColor> color(QWidget* parent, const QColor& initial);
struct FontChoice {
    QFont font;
    QColor color;
};
std::optional<FontChoice> font(QWidget* parent, const QFont& initial, const QColor& initialColor);

// Desktop: open a file or an address with its default program. openPath is
// false when the file is missing or no program of the desktop takes its
// type (nothing is started then); both are false when the desktop's opener
// cannot be started.
bool openPath(const QString& path, bool maximized = false);
bool openUrl(const QString& url);

// Where boxes and choosers open. The window a box belongs to: the window
// of the widget named when it is on the screen, else the program's modal or
// active window, else the main window (none: the box opens in the middle of
// the screen). messageBox() builds the real box of a
// message request (owned by that window; the caller deletes it), with the
// buttons asked for, each carrying its Button in the property
// "veltraButtonId"; shown, it is centred on that window and inside the
// screen. message() shows it modally when no handler answers.
QWidget* ownerWindow(QWidget* asked);
QMessageBox* messageBox(const Request& request, QWidget* parent);

// Shows a modal window of the program and returns its result code.
int execModal(QDialog* dialog);
// Shows a modal window that only a person may answer (the login) and
// returns its result code. A Handler installed in the process (a test's)
// works in it as in any modal window; the recorder the environment asks for
// only records it, and the real window is shown.
int execForPerson(QDialog* dialog);

// A handler for tests: records every request, answers from a queue of replies
// and, when the queue is empty, with a default: a message box answers its
// default button (else OK, else Yes), a chooser is cancelled, an open succeeds.
class Recorder : public Handler {
public:
    Recorder();
    ~Recorder() override;

    QList<Request> requests;
    QStringList modals;
    QList<Reply> replies;  // answered in order
    std::function<void(QDialog*)> onModal;

    void answer(int button) { replies.append(Reply{button, true, {}, {}, {}}); }
    void answerPath(const QString& path) { replies.append(Reply{Ok, !path.isEmpty(), path, {}, {}}); }
    void answerColor(const QColor& c) { replies.append(Reply{Ok, c.isValid(), {}, c, {}}); }
    void answerFont(const QFont& f, const QColor& c) { replies.append(Reply{Ok, true, {}, c, f}); }
    void cancelNext() { replies.append(Reply{Cancel, false, {}, {}, {}}); }

    QList<Request> messages() const;
    QStringList messageTexts() const;
    void clear();

    Reply handle(const Request& request) override;
    void modal(QDialog* dialog) override;

private:
    Handler* previous_;
};

}  // namespace platform::dialogs
