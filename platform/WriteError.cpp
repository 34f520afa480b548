#include "platform/WriteError.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

QString writeError(QFileDevice& file)
{
    const int code = errno;
    const auto known = [&file] {
        return file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error")
            && !file.errorString().isEmpty();
    };
    if (!known() && file.isOpen())
        file.flush();
    if (known())
        return file.errorString();
    return code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : file.errorString();
}
