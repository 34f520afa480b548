#pragma once

#include <QString>
#include <QStringList>

// The rights of the reports tool: each right's position in a rights string
// (counted from 1, a "1" there grants it) and, in RightsList::captions(),
// its caption in the rights lists. Windows and handlers ask by name:
//
//   if (!session.AccessRights.HasRight(Right::SiteData))
//       return;
//
// Adding a right is a name here (above End), its caption in the table of
// Rights.cpp, and the check in the window it governs; the table must list
// every right in order or the build fails.
namespace Right {
enum Position : int {
    PresetReports = 1,
    CustomReports,
    Archive,
    Export,
    BackupRestore,
    Options,
    PrintReport,
    Backup,
    BackupCallData,
    BackupRawData,
    BackupSystemOptions,
    Restore,
    RestoreCallData,
    RestoreRawData,
    RestoreSystemOptions,
    SiteData,
    Users,
    AddUser,
    EditUser,
    DeleteUser,
    Extensions,
    GetFromData,
    AddExtension,
    EditExtension,
    DeleteExtension,
    SaveAndExit,
    ScheduledReports,
    CallCostMappings,
    CallCostings,
    CustomMappings,
    Folders,
    Groups, // also the rights lists and the group chooser
    AddressBook,
    ComputeCosts,
    SystemSettings,
    ReportDesign,
    PresetDestination,
    CustomAddNew,
    CustomDelete,
    CustomSave,
    CustomDestination,
    Permissions, // stored and edited, governs no window

    End // one past the last right: a new right goes above
};
} // namespace Right

namespace RightsList {
// How many rights there are: the length of a full rights string.
inline constexpr int Count = Right::End - 1;
// The captions in position order: item n - 1 is the caption of position n.
const QStringList& captions();
// The caption of one right.
QString caption(Right::Position right);
} // namespace RightsList
