#pragma once

#include <QFile>
#include <QString>

// Files that hold call records, or log lines about them, are for their owner
// and the owner's group only (mode 0640), whatever the umask allows. The
// mode only ever narrows: bits a file lacks are never added, so a file an
// operator made 0600 stays 0600.
namespace RestrictedFile {

// Opens file in mode. A file it creates is 0640 from its first byte (less
// where the umask takes more away); an existing file loses any bits beyond
// 0640. Returns false, with file's error set, when the file cannot be opened;
// a mode that cannot be narrowed (a file someone else owns) leaves it open.
bool open(QFile& file, QIODevice::OpenMode mode);

// Narrows the mode of a file that came into place another way (a rename).
// As with open, a file whose mode cannot be changed is left as it is.
void narrow(const QString& path);

// Narrows an open file to its owner alone (mode 0600), for files that hold
// passwords or accounts. False when the mode cannot be changed.
bool makePrivate(QFileDevice& file);

// Opens a file for reading that the running user's own program wrote and that
// decides what the program does: a link in its place is not followed, and a
// file of another owner, one that the group or others may write, or one that
// is not a regular file is refused. False, with why, when it is not opened.
bool openOwnedForReading(QFile& file, QString* why);

} // namespace RestrictedFile
