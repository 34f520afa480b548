#include "platform/gui/PasswordBox.h"

#include <QLineEdit>

void showStarsForCharacters(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}
