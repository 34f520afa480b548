/*
 * Turns a failed write into the system's reason and commits a QSaveFile only after its buffer
 * reaches the file; both writers share writeError for their failure text.
 */
#include "platform/WriteError.h"

#include <QFileDevice>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

QString writeError(QFileDevice& file)
{
    // errno is read first, since the flush and the errorString calls below may change it.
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

bool commitWritten(QSaveFile& file, QString* reason)
{
    if (file.error() == QFileDevice::NoError && file.flush() && file.commit())
        return true;
    *reason = writeError(file);
    file.cancelWriting();
    return false;
}

bool writeWhole(QSaveFile& file, const QByteArray& bytes, QString* reason)
{
    // errno is cleared so that a value left by an earlier call is not reported as this failure's
    // reason.
    errno = 0;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return commitWritten(file, reason);
    *reason = writeError(file);
    file.cancelWriting();
    return false;
}
