#include "shared/Rights.h"

#include <QList>
#include <QPair>

namespace {

// Each right beside its caption, in position order.
const QList<QPair<Right::Position, QString>>& table()
{
    static const QList<QPair<Right::Position, QString>> rights = {
        {Right::PresetReports, QStringLiteral("Main Menu > Preset Reports")},
        {Right::CustomReports, QStringLiteral("Main Menu > Custom Reports")},
        {Right::Archive, QStringLiteral("Main Menu > Archive")},
        {Right::Export, QStringLiteral("Main Menu > Export")},
        {Right::BackupRestore, QStringLiteral("Main Menu > Backup/Restore")},
        {Right::Options, QStringLiteral("Main Menu > Options")},
        {Right::PrintReport, QStringLiteral("Report View > Print Report")},
        {Right::Backup, QStringLiteral("Backup > Backup")},
        {Right::BackupCallData, QStringLiteral("Backup > Call Data")},
        {Right::BackupRawData, QStringLiteral("Backup > RAW Data")},
        {Right::BackupSystemOptions, QStringLiteral("Backup > System Options")},
        {Right::Restore, QStringLiteral("Restore > Restore")},
        {Right::RestoreCallData, QStringLiteral("Restore > Call Data")},
        {Right::RestoreRawData, QStringLiteral("Restore > RAW Data")},
        {Right::RestoreSystemOptions, QStringLiteral("Restore > System Options")},
        {Right::SiteData, QStringLiteral("Options > Site Data")},
        {Right::Users, QStringLiteral("Options > Users")},
        {Right::AddUser, QStringLiteral("Options > Add User")},
        {Right::EditUser, QStringLiteral("Options > Edit User")},
        {Right::DeleteUser, QStringLiteral("Options > Delete User")},
        {Right::Extensions, QStringLiteral("Options > Extensions")},
        {Right::GetFromData, QStringLiteral("Options > Get From Data")},
        {Right::AddExtension, QStringLiteral("Options > Add Extension")},
        {Right::EditExtension, QStringLiteral("Options > Edit Extension")},
        {Right::DeleteExtension, QStringLiteral("Options > Delete Extension")},
        {Right::SaveAndExit, QStringLiteral("Options > Save and Exit")},
        {Right::ScheduledReports, QStringLiteral("Options > Scheduled Reports")},
        {Right::CallCostMappings, QStringLiteral("Options > Call Cost Mappings")},
        {Right::CallCostings, QStringLiteral("Options > Call Costings")},
        {Right::CustomMappings, QStringLiteral("Options > Custom Mappings")},
        {Right::Folders, QStringLiteral("Options > Folders")},
        {Right::Groups, QStringLiteral("Options > Groups")},
        {Right::AddressBook, QStringLiteral("Options > Address Book")},
        {Right::ComputeCosts, QStringLiteral("Options > Compute Costs")},
        {Right::SystemSettings, QStringLiteral("Options > System Settings")},
        {Right::ReportDesign, QStringLiteral("Options > Report Design")},
        {Right::PresetDestination, QStringLiteral("Preset Reports > Destination")},
        {Right::CustomAddNew, QStringLiteral("Custom Reports > Add New")},
        {Right::CustomDelete, QStringLiteral("Custom Reports > Delete")},
        {Right::CustomSave, QStringLiteral("Custom Reports > Save")},
        {Right::CustomDestination, QStringLiteral("Custom Reports > Destination")},
        {Right::Permissions, QStringLiteral("Special > Permissions")},
    };
    return rights;
}

} // namespace

namespace RightsList {

const QStringList& captions()
{
    static const QStringList list = [] {
        QStringList captions;
        for (const auto& [right, caption] : table()) {
            Q_ASSERT(right == captions.size() + 1);
            captions.append(caption);
        }
        return captions;
    }();
    return list;
}

QString caption(Right::Position right)
{
    return right >= 1 && right <= Count ? captions().at(right - 1) : QString();
}

} // namespace RightsList
