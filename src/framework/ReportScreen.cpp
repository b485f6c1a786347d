/*
 * Builds a framed report dialog with these parts: a title band, an options body that takes the
 * spare height, and an output-device group of radio buttons whose group ids stand for Device
 * values. Below those come the Imprimir and Voltar buttons, then a label showing the caption.
 * Imprimir first checks the period fields, if addPeriod created them, and only then calls print().
 * Voltar rejects the dialog. output() sends a report straight to the printer or to the preview,
 * depending on the device chosen. opened_ pairs each "Aberto" trace line with exactly one
 * "Fechado".
 */
#include "framework/ReportScreen.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/TraceLog.h"
#include "framework/PeriodFields.h"
#include "framework/Session.h"
#include "platform/dialogs/Widgets.h"
#include "platform/report/ReportOutput.h"
#include "platform/text/ColorNames.h"

namespace framework {

QLabel* reportLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // The buddy lets the label's mnemonic move the focus to the field it names.
    l->setBuddy(buddy);
    l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return l;
}

namespace {

// A device's radio button: its caption white and bold on the teal, its
// indicator drawn as on any window (a dark dot on white: the one chosen shows).
QRadioButton* deviceButton(const QString& caption, QWidget* parent) {
    auto* r = new QRadioButton(caption, parent);
    QPalette p = r->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    r->setPalette(p);
    QFont f = r->font();
    f.setBold(true);
    r->setFont(f);
    return r;
}
const QColor kTeal = platform::text::fromValue(0x808040);
const QColor kTitle = platform::text::fromValue(0x4080FF);
}  // namespace

ReportScreen::ReportScreen(Session& session, const QString& objectName, const QString& title, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(objectName);
    platform::dialogs::frameWindow(this, 6, kTeal, kTeal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    title_ = platform::dialogs::titleBand(this, title, kTitle, 16);
    title_->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(title_);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("opcoes"));
    layout->addWidget(body_, 1);

    auto* box = new QGroupBox(QStringLiteral("|  Dispositivo de Saída  |"), this);
    box->setObjectName(QStringLiteral("dispositivo"));
    box->setStyleSheet(QStringLiteral("QGroupBox { color: white; font-weight: bold; }"));
    auto* grid = new QGridLayout(box);
    deviceGrid_ = grid;
    device_ = new QButtonGroup(box);
    const QStringList items = {QStringLiteral("  Vídeo"), QStringLiteral("  Impressora")};
    // Group ids follow the captions: 0 for the video button and 1 for the printer button.
    for (int i = 0; i < items.size(); ++i) {
        auto* r = deviceButton(items[i], box);
        r->setObjectName(i == 0 ? QStringLiteral("dispositivoVideo")
                                : QStringLiteral("dispositivoImpressora"));
        device_->addButton(r, i);
        grid->addWidget(r, 0, i);
    }
    // The video device is the default choice.
    device_->button(0)->setChecked(true);
    layout->addWidget(box);

    print_ = platform::dialogs::button(this, QStringLiteral("Imprimir"), QStringLiteral("&Imprimir"));
    back_ = platform::dialogs::button(this, QStringLiteral("Voltar"), QStringLiteral("&Voltar"));
    platform::dialogs::addButtonRow(layout, {print_, back_});
    connect(print_, &QPushButton::clicked, this, [this] {
        // A date left by the mouse or a shortcut is checked now.
        if (period_ && !period_->check()) return;
        print();
    });
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);

    tela_ = new QLabel(this);
    tela_->setObjectName(QStringLiteral("tela"));
    tela_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    layout->addWidget(tela_);

    platform::dialogs::enterMovesFocus(this);
}

ReportScreen::Device ReportScreen::device() const {
    // Ids 1 and 2 read as Printer and Excel, and anything else, including -1 when nothing is
    // checked, reads as Screen. setDevice and addExcelDevice use int(Device), so the enum's values
    // must match these ids.
    switch (device_->checkedId()) {
        case 1:
            return Device::Printer;
        case 2:
            return Device::Excel;
        default:
            return Device::Screen;
    }
}

void ReportScreen::setDevice(Device d) {
    // Asking for a device whose button does not exist (Excel before addExcelDevice) leaves the
    // current choice unchanged.
    if (QAbstractButton* b = device_->button(int(d))) b->setChecked(true);
}

void ReportScreen::addExcelDevice() {
    // Calling it twice adds a single Excel button.
    if (hasExcelDevice()) return;
    auto* r = deviceButton(QStringLiteral("  Excel"), deviceGrid_->parentWidget());
    r->setObjectName(QStringLiteral("dispositivoExcel"));
    device_->addButton(r, int(Device::Excel));
    deviceGrid_->addWidget(r, 0, int(Device::Excel));
}

PeriodFields* ReportScreen::addPeriod(QGridLayout* grid, int row, const QString& missingStart) {
    // A screen has at most one period; the Imprimir handler checks only this one.
    Q_ASSERT(!period_);
    period_ = new PeriodFields(grid, row, missingStart);
    return period_;
}

bool ReportScreen::hasExcelDevice() const {
    return device_->button(int(Device::Excel)) != nullptr;
}

bool ReportScreen::output(const platform::report::Report& report) {
    if (device() == Device::Printer) return platform::report::printDirect(report, this);
    // A preview counts as output when its result is not negative.
    return platform::report::preview(report, this) >= 0;
}

ExportOutcome ReportScreen::exportSheet(const platform::sheet::Sheet& sheet, const QString& fileName) {
    return framework::exportSheet(this, sheet, fileName);
}

void ReportScreen::keyPressEvent(QKeyEvent* e) {
    // An unmodified Escape is swallowed, so QDialog's usual Escape-to-reject never closes the
    // report; only Voltar does.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void ReportScreen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // done() clears opened_, so a dialog shown again re-reads its caption and writes a new
    // "Aberto" line.
    if (opened_) return;
    opened_ = true;
    core::useDayFirstDates();
    // The window's caption where the screen gives one; the component name
    // stays at hand for support.
    tela_->setText(windowTitle().isEmpty() ? objectName() : windowTitle());
    tela_->setToolTip(objectName());
    platform::dialogs::centreOnMainWindow(this);
    core::WriteTrace(QStringLiteral("Aberto ") + objectName());
}

void ReportScreen::done(int result) {
    // The "Fechado" line is written only after an "Aberto", even if done() runs again.
    if (opened_) {
        opened_ = false;
        core::WriteTrace(QStringLiteral("Fechado ") + objectName());
    }
    QDialog::done(result);
}

}  // namespace framework
