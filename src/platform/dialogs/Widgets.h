#pragma once
// Small pieces the windows share.

#include <QColor>
#include <QList>
#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace dlg {

// A title band across a window: white bold text on a coloured background.
QLabel* titleBand(QWidget* parent, const QString& text, const QColor& background, int pixelSize = 16);

// A push button with its object name.
QPushButton* button(QWidget* parent, const QString& name, const QString& text);

// A row of buttons at the bottom of a window, pushed to the right.
void addButtonRow(QBoxLayout* layout, const QList<QPushButton*>& buttons);

}  // namespace dlg
