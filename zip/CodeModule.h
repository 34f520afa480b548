#pragma once

#include <QString>

// One part of a stored Windows path, "\" being the only separator (Linux
// paths are split with QFileInfo). mode:
//   1 file name, 2 file name without extension, 3 extension, 4 folder,
//   5 drive, 6 name of the parent folder, 7 first folder, 8 parent folder
//   and file name, 9 drive and first folder, 10 the path itself.
// The empty text wherever a path or mode has no such part.
QString PathPart(const QString& path, int mode);
