/*
 * Pairs each Right::Position with its caption in a compile-time table and checks during the build
 * that entry i holds position i + 1. The captions become a QStringList once, on first use.
 * caption() reads a position's entry from that list and gives empty text for anything outside 1 to
 * Count.
 */
#include "shared/Rights.h"

#include <array>

namespace {

// Each right beside its caption, in position order.
struct RightCaption {
    Right::Position right;
    const char* caption;
};

// The table is sized by Count. An extra row does not compile, and a missing one leaves a
// zero-filled entry whose position 0 fails the order check below.
constexpr std::array<RightCaption, RightsList::Count> Table = {{
    {Right::PresetReports, "Main Menu > Preset Reports"},
    {Right::CustomReports, "Main Menu > Custom Reports"},
    {Right::Archive, "Main Menu > Archive"},
    {Right::Export, "Main Menu > Export"},
    {Right::BackupRestore, "Main Menu > Backup/Restore"},
    {Right::Options, "Main Menu > Options"},
    {Right::PrintReport, "Report View > Print Report"},
    {Right::Backup, "Backup > Backup"},
    {Right::BackupCallData, "Backup > Call Data"},
    {Right::BackupRawData, "Backup > RAW Data"},
    {Right::BackupSystemOptions, "Backup > System Options"},
    {Right::Restore, "Restore > Restore"},
    {Right::RestoreCallData, "Restore > Call Data"},
    {Right::RestoreRawData, "Restore > RAW Data"},
    {Right::RestoreSystemOptions, "Restore > System Options"},
    {Right::SiteData, "Options > Site Data"},
    {Right::Users, "Options > Users"},
    {Right::AddUser, "Options > Add User"},
    {Right::EditUser, "Options > Edit User"},
    {Right::DeleteUser, "Options > Delete User"},
    {Right::Extensions, "Options > Extensions"},
    {Right::GetFromData, "Options > Get From Data"},
    {Right::AddExtension, "Options > Add Extension"},
    {Right::EditExtension, "Options > Edit Extension"},
    {Right::DeleteExtension, "Options > Delete Extension"},
    {Right::SaveAndExit, "Options > Save and Exit"},
    {Right::ScheduledReports, "Options > Scheduled Reports"},
    {Right::CallCostMappings, "Options > Call Cost Mappings"},
    {Right::CallCostings, "Options > Call Costings"},
    {Right::CustomMappings, "Options > Custom Mappings"},
    {Right::Folders, "Options > Folders"},
    {Right::Groups, "Options > Groups"},
    {Right::AddressBook, "Options > Address Book"},
    {Right::ComputeCosts, "Options > Compute Costs"},
    {Right::SystemSettings, "Options > System Settings"},
    {Right::ReportDesign, "Options > Report Design"},
    {Right::PresetDestination, "Preset Reports > Destination"},
    {Right::CustomAddNew, "Custom Reports > Add New"},
    {Right::CustomDelete, "Custom Reports > Delete"},
    {Right::CustomSave, "Custom Reports > Save"},
    {Right::CustomDestination, "Custom Reports > Destination"},
    {Right::Permissions, "Special > Permissions"},
}};

constexpr bool inPositionOrder()
{
    for (std::size_t i = 0; i < Table.size(); ++i) {
        // Example: entry 0 must be PresetReports (1) and entry 2 must be Archive (3). Any swap or
        // gap stops the build.
        if (Table[i].right != int(i) + 1)
            return false;
    }
    return true;
}
static_assert(inPositionOrder(), "the rights table lists every right in its order");

} // namespace

namespace RightsList {

const QStringList& captions()
{
    // Built once, on the first call, and then shared by every later call.
    static const QStringList list = [] {
        QStringList captions;
        // Item n - 1 holds position n's caption only because of the order check.
        for (const RightCaption& right : Table)
            captions.append(QString::fromUtf8(right.caption));
        return captions;
    }();
    return list;
}

QString caption(Right::Position right)
{
    // Example: caption(Right::Archive) is item 2, "Main Menu > Archive". Position 0 or Right::End
    // gives empty text.
    return right >= 1 && right <= Count ? captions().at(right - 1) : QString();
}

} // namespace RightsList
