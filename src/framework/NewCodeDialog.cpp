/*
 * Builds the borderless window that shows a new record code: a teal group box holding the code in
 * large white bold digits, and below it a centred OK button that accepts the dialog. showCode
 * makes the dialog on the stack, sets the code and runs it modally through the dialog layer.
 * showEvent centres it once its size is known.
 */
#include "framework/NewCodeDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace framework {

NewCodeDialog::NewCodeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VIS0001"));
    setWindowTitle(QStringLiteral("Novo Código"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const QColor teal = platform::text::fromValue(platform::dialogs::kDarkTeal);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("   Novo Código   "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setAutoFillBackground(true);
    // The group box fills its own background, so the teal Window colour set here is painted behind
    // the white caption and digits.
    QPalette p = group->palette();
    p.setColor(QPalette::Window, teal);
    p.setColor(QPalette::WindowText, Qt::white);
    group->setPalette(p);
    auto* inner = new QVBoxLayout(group);

    codigo_ = new QLabel(QStringLiteral("000000"), group);
    codigo_->setObjectName(QStringLiteral("codigo"));
    codigo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(53);
    f.setBold(true);
    codigo_->setFont(f);
    QPalette lp = codigo_->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    codigo_->setPalette(lp);
    // The width of ten zeros in this font keeps a code longer than the six-digit placeholder from
    // being clipped.
    codigo_->setMinimumWidth(codigo_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    inner->addWidget(codigo_);
    layout->addWidget(group);

    ok_ = platform::dialogs::button(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok_);
    row->addStretch(1);
    layout->addLayout(row);
}

void NewCodeDialog::setCode(const QString& code) {
    codigo_->setText(code);
}

void NewCodeDialog::showEvent(QShowEvent* e) {
    // The base event runs first so the window has its final size when it is centred.
    QDialog::showEvent(e);
    platform::dialogs::centreOnScreen(this);
}

void NewCodeDialog::showCode(const QString& code, QWidget* parent) {
    NewCodeDialog dialog(parent);
    dialog.setCode(code);
    platform::dialogs::execModal(&dialog);
}

}  // namespace framework
