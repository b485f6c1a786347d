#include "Widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace dlg {

QLabel* titleBand(QWidget* parent, const QString& text, const QColor& background, int pixelSize) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("titulo"));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(
        QStringLiteral("background: %1; color: white; font-weight: bold; font-size: %2px; padding: 6px;")
            .arg(background.name())
            .arg(pixelSize));
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

void addButtonRow(QBoxLayout* layout, const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) row->addWidget(b);
    layout->addLayout(row);
}

}  // namespace dlg
