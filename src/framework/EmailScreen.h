#pragma once
// The e-mail screens: a record sent as an HTML letter to the people the user
// types, with a free text, content options and archived documents as
// attachments, through the association's SMTP account (the SMTP_ parameters).
//
// EmailScreen is the whole mechanism; a screen of a record derives from it,
// gives its setup (name, subject, content options, document kind) and fills
// two hooks:
//
//   loadRecord()          reads the record (the code is recordCode());
//   writeLetter(letter)   appends the letter's lines and rich texts, reading
//                         the ticked options with optionTicked(i).
//
// Compose (at show, when the free text is left, when an option changes):
// the letter is built in the document `carta` (never shown), converted with
// RichTextToHtml into the HTML body (written to email.html in the program
// folder); the preview shows the page a browser shows for that HTML, built
// in the same pass, and changes only its lines that differ from the page
// shown before. Its plain text, without the labels' tags, is the alternative
// body. Labels with literal "<b>" tags come out bold; a record's data (field
// values, stored texts) is escaped, so a title holding "<B" shows as typed.
//
// Send: "Para" must hold at least one address, and every address of "Para"
// and "CC" the form name@domain. The ticked documents (none above
// 25,000,000 bytes) are copied into a folder of this send alone under
// ARQUIVOS_EMAIL, removed afterwards; two of the same file name both travel
// (the later as "name (2).ext"). The message (HTML with the plain
// alternative, read receipt, three attempts) goes out on a thread of its own
// while the screen shows the progress and can be neither closed nor sent
// again; each step is traced, the password never. A send that stops or
// fails (a document that cannot go, the server unreachable, a recipient or
// the size refused) says why in plain words, keeps the technical account in
// the trace log and leaves the screen as it was, to correct and send again;
// a message sent closes the screen. The password travels inside TLS (STARTTLS, or TLS from the start
// on port 465) unless the installation allows plain authentication
// ([SUPORTE] AUTENTICACAO_SEM_TLS=S of QUENTARO.INI, as for the error
// report). The developer's test address, put into "Para" where the setup asks
// for it when [DESENVOLVEDOR] USUARIO is set, is the error report's support
// recipient ([SUPORTE] DESTINATARIO).

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <atomic>
#include <map>
#include <memory>

#include "framework/Letter.h"
#include "platform/mail/Smtp.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTextDocument;
class QThread;
class QTreeView;

namespace platform::richtext {
class FormattingToolBar;
class RichEdit;
}  // namespace platform::richtext

namespace framework {

class RichTextPane;

struct Session;

// One content option: a check box of the options group.
struct EmailOption {
    QString caption;
    bool ticked = false;
};

struct EmailScreenSetup {
    QString name;  // the screen's object name
    QString subjectCaption = QStringLiteral("Título do E-Mail");
    QString subject;                  // what the subject starts with
    bool developerRecipient = false;  // [DESENVOLVEDOR] USUARIO set: the test address into "Para"
    QString optionsCaption;           // the options group's caption
    QList<EmailOption> options;       // none: no options group
    int documentKind = 0;             // ARQ_DOCUMENTO.ID_TIPO offered; 0: none
    bool freeText = true;             // the free text " Texto "; without it the group is not shown
    bool documentsTickable = true;    // the documents can be ticked; else only listed, none sent
    QString composingNotice;          // shown while the letter is composed ("ATUALIZANDO ....")
    bool senderNameSetting = false;   // the sender's name is SMTP_FROMNAME when set (else "MARDEVOLO")
};

// A document offered as an attachment.
struct EmailDocument {
    QString id;
    QString descricao;
    bool ticked = false;
};

class EmailScreen : public QDialog {
    Q_OBJECT
public:
    // A document above this size is not sent.
    static constexpr qint64 kMaxAttachmentBytes = 25000000;

    EmailScreen(Session& session, const QString& recordCode, EmailScreenSetup setup,
                QWidget* parent = nullptr);
    ~EmailScreen() override;

    QString recordCode() const { return code_; }
    bool optionTicked(int index) const;
    QCheckBox* optionBox(int index) const;
    int optionCount() const { return int(options_.size()); }

    QLineEdit* recipients() const { return para_; }
    QLineEdit* subject() const { return subject_; }
    QLineEdit* copies() const { return cc_; }
    QLineEdit* blindCopies() const { return cco_; }
    platform::richtext::RichEdit* freeText() const;
    platform::richtext::FormattingToolBar* freeTextBar() const;
    QTextDocument* letter() const { return carta_; }
    QTreeView* attachmentList() const { return attachments_; }
    QTextBrowser* preview() const { return preview_; }
    QLabel* composingNotice() const { return notice_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* backButton() const { return back_; }
    QFrame* panel() const { return panel_; }
    QString panelText() const;
    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressLabel() const { return progressLabel_; }

    // The bodies of the last composition.
    QString html() const { return html_; }
    QString plainText() const { return plain_; }
    // The documents offered, as ticked now.
    QList<EmailDocument> documents() const;
    bool sending() const { return thread_ != nullptr; }
    // Shows the screen modally. A send still running when the modal use
    // ends (a dialog handler that returns at once) is waited for with the
    // events going on, so that its outcome is told and traced.
    int runModal();

    // email.html in the program folder.
    static QString previewFile();
    // The staging folder beside the program.
    static QString stagingFolder();

public slots:
    void compose();
    // "Enviar E-mail".
    void sendMail();
    // The attachment check of a click on the list.
    void checkAttachments();
    void reject() override;

signals:
    // The send's outcome is known: sent, the screen closes next; not sent,
    // it stays as it was, to be corrected and sent again.
    void sendFinished(bool ok);

protected:
    virtual void loadRecord() {}
    virtual void writeLetter(Letter& letter) = 0;
    // The documents offered; by default those of the setup's kind for the
    // record, of the current company.
    virtual QList<EmailDocument> readDocuments();
    // The documents of the setup's kind of one record, of the current company.
    QList<EmailDocument> documentsOf(const QString& recordCode);
    // The message as built for sending (sender, recipients, bodies,
    // attachments): a screen adds what its letters carry besides (a meeting
    // invitation's calendar object).
    virtual void completeMessage(platform::mail::Message& message) { (void)message; }

    Session& session() const { return session_; }
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    class AttachmentModel;
    QWidget* buildTextGroup();
    QWidget* buildOptionsGroup();
    QWidget* buildAttachmentGroup();
    QWidget* buildBottomBar();
    void readSettings();
    // The file of a document row (placing rule); empty when it has none, or
    // when it may not travel (then why in *refusal).
    QString documentPath(const QString& id, QString* refusal = nullptr);
    // The recipients before anything is staged: "Para" not empty, every
    // address of "Para" and "CC" of the form name@domain, no line breaks.
    bool checkRecipients();
    // The panel hidden and the buttons enabled: the screen ready to send again.
    void endAttempt();
    // name, or "name (2).ext", "name (3).ext"... when taken (case ignored); noted in taken.
    static QString distinctName(const QString& name, QSet<QString>* taken);
    void showProgress(int percent);
    void finishSend();

    Session& session_;
    QString code_;
    EmailScreenSetup setup_;
    QString fromNameSetting_;  // SMTP_FROMNAME as read
    QLineEdit* para_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QLineEdit* cc_ = nullptr;
    QLineEdit* cco_ = nullptr;
    RichTextPane* textPane_ = nullptr;
    QTextDocument* carta_ = nullptr;
    QStringList previewKeys_;  // the line keys of the page shown in the preview
    QList<QCheckBox*> options_;
    // The record's stored texts, read at the first composition.
    Letter::ReadTexts readTexts_;
    QTreeView* attachments_ = nullptr;
    AttachmentModel* model_ = nullptr;
    QTextBrowser* preview_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* send_ = nullptr;
    QFrame* panel_ = nullptr;
    QLabel* panelCaption_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QString html_;
    QString plain_;
    bool shown_ = false;

    // Settings read at show.
    platform::mail::Server server_;
    QString portText_;
    QString documentsFolder_;
    // The running send.
    QThread* thread_ = nullptr;
    std::unique_ptr<QTemporaryDir> staging_;
    platform::mail::Result result_;
    std::atomic<int> lastPercent_{-1};
};

}  // namespace framework
