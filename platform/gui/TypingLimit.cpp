#include "platform/gui/TypingLimit.h"

#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace TypingLimit {

namespace {

const char* const LimitProperty = "typingLimit";

} // namespace

void set(QLineEdit* box, int limit)
{
    box->setProperty(LimitProperty, limit);
    box->setMaxLength(limit);
    // Once emptied (a new entry, a cleared editor) the box takes the limit again.
    QObject::connect(box, &QLineEdit::textChanged, box, [box, limit](const QString& text) {
        if (text.isEmpty() && box->maxLength() != limit)
            box->setMaxLength(limit);
    });
}

void show(QLineEdit* box, const QString& value)
{
    const QVariant limit = box->property(LimitProperty);
    if (limit.isValid())
        box->setMaxLength(std::max(limit.toInt(), int(value.size())));
    box->setText(value);
}

} // namespace TypingLimit
