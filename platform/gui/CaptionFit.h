#pragma once

class QLabel;
class QPushButton;

// For a control whose place is fixed by the window's design: when its
// one-line caption is wider than the room the control gives it, the font is
// made smaller, half a point at a time and not below 6 points, until the
// caption fits. A caption that fits keeps the font it has.
//
//   button->setFont(...);  fitCaption(button);
//   label->setText(status); fitCaption(label, 8.25);   // from 8.25 points again for each text
void fitCaption(QPushButton* button);
void fitCaption(QLabel* label, double points);
