/*
 * Turns a line edit into a password box with a fixed mask character.
 */
#include "platform/gui/PasswordBox.h"

#include <QLineEdit>

void showStarsFor(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    // 42 is "*".
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42 }"));
}
