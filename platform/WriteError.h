#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;
class QSaveFile;

// The system's reason a write to a file failed ("No space left on device").
// A buffered QFile or QSaveFile whose write fails while emptying its buffer
// says only "Unknown error"; writing out what is left gives the reason.
QString writeError(QFileDevice& file);

// Commits an open QSaveFile only when all that was written reached the file:
// what is still buffered is written out first, since a QSaveFile commits a
// file whose last buffered bytes never reached the disk. On a failure the
// target stays as it was and *reason is the system's reason.
bool commitWritten(QSaveFile& file, QString* reason);

// Opens file, writes bytes as its whole content and commits it, as
// commitWritten does; false with the system's reason when a step fails.
bool writeWhole(QSaveFile& file, const QByteArray& bytes, QString* reason);
