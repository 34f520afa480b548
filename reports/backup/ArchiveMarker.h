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
// before it selects anything, so no call is archived twice or lost.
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
// without its marker is dropped. False, with why, when a marker cannot be read.
bool pending(QList<Pending>* archives, QString* error);

} // namespace ArchiveMarker

} // namespace Reports
