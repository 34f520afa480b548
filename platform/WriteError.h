#pragma once

#include <QString>

class QFileDevice;

// The system's reason a write to a file failed ("No space left on device").
// A buffered QFile or QSaveFile whose write fails while emptying its buffer
// says only "Unknown error"; writing out what is left gives the reason.
QString writeError(QFileDevice& file);
