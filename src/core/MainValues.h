#pragma once
// The values the main window shows and shares with every screen: the four
// status-bar panels (what they show; who is logged in is the session's
// user, core/SessionUser.h), the background colour, the dialect name and the
// client identification. The main window holds the one instance and shows
// the panels. Without a main window (tools, tests of single units) a
// process-wide instance stands in.

#include <QObject>
#include <QString>
#include <array>

namespace core {

class MainValues : public QObject {
    Q_OBJECT
public:
    explicit MainValues(QObject* parent = nullptr);

    // Status-bar panels: 0 login name, 1 current screen, 2 company trade name, 3 hint.
    QString panel(int index) const;
    void setPanel(int index, const QString& text);
    void clearPanels();

    QString serverAddress() const { return serverAddress_; }
    void setServerAddress(const QString& address);

    QString caption;  // the main window's caption
    QString tela_color = QStringLiteral("clBtnFace");
    QString banco = QStringLiteral("FIREBIRD");
    QString ident_cliente;

signals:
    void panelChanged(int index, const QString& text);
    void serverAddressChanged(const QString& address);

private:
    std::array<QString, 4> panels_;
    QString serverAddress_;
};

MainValues& mainValues();
// The main window registers its values; nullptr restores the stand-in.
void setMainValues(MainValues* values);

}  // namespace core
