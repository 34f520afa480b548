#pragma once

#include <QList>
#include <QString>

namespace Reports {

// An archive file whose calls are not yet deleted from tblphonedata. The
// marker lies beside the file ("Jan06.ovf.pending"), names the file and the
// IDs of the calls it holds, and is registered in the settings so that the
// next archive run finds it wherever its file is. It is written before the
// archive file is put in place and removed once the deletion has committed:
// a run killed in between leaves it, and the next run completes the deletion
// before it selects anything, so no call is archived twice or lost. The next
// run deletes only calls that the file holds as they are; a marker that does
// not match its file stops it and stays until the user removes it.
namespace ArchiveMarker {

// The marker of an archive file.
QString markerPath(const QString& archivePath);

// Writes the marker of archivePath holding ids, and registers it.
bool write(const QString& archivePath, const QList<qint64>& ids, QString* error);

// Removes the marker of archivePath and its registration.
void remove(const QString& archivePath);

// A registered archive file, with the calls its marker names.
struct Pending {
    QString archivePath;
    QList<qint64> ids;
};

// The registered archive files whose markers are still there. A registration
// without its marker is dropped. A marker is opened without following a link
// and must be the running user's, writable by nobody else. False, with
// refusal's text, when a marker is refused or cannot be read.
bool pending(QList<Pending>* archives, QString* error);

// Why the marker of archivePath stops a run: names the marker and the file,
// says that nothing was removed and that the marker stays until removed.
QString refusal(const QString& archivePath, const QString& why);

} // namespace ArchiveMarker

} // namespace Reports
