#include "platform/TextDecoding.h"

#include "platform/Ansi.h"

#include <QStringDecoder>

namespace TextDecoding {

QString decode(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end of the file is an error, not
    // bytes kept back for a next call that never comes.
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return utf16(bytes.mid(2));
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(body);
    return utf8.hasError() ? Ansi::toUnicode(body) : text;
}

} // namespace TextDecoding
