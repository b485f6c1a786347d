#include "core/MainValues.h"

#include "core/SessionUser.h"

namespace core {

namespace {
MainValues* g_values = nullptr;
}

MainValues::MainValues(QObject* parent) : QObject(parent) {}

QString MainValues::panel(int index) const {
    // An index outside 0..3 gives an empty string instead of failing.
    if (index < 0 || index >= int(panels_.size())) return QString();
    return panels_[size_t(index)];
}

void MainValues::setPanel(int index, const QString& text) {
    if (index < 0 || index >= int(panels_.size())) return;
    panels_[size_t(index)] = text;
    emit panelChanged(index, text);
}

void MainValues::clearPanels() {
    // Goes through setPanel so that each of the four panels emits panelChanged with empty text.
    for (int i = 0; i < int(panels_.size()); ++i) setPanel(i, QString());
}

void MainValues::setServerAddress(const QString& address) {
    serverAddress_ = address;
    emit serverAddressChanged(address);
}

MainValues& mainValues() {
    if (g_values) return *g_values;
    static MainValues standIn;
    return standIn;
}

void setMainValues(MainValues* values) {
    g_values = values;
}

SessionUser& sessionUser() {
    static SessionUser user;
    return user;
}

}  // namespace core
