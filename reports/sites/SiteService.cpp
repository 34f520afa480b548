/*
 * Holds the site window's logic apart from the window: converting between edit panel, stored row
 * and list texts, choosing a new site number, Save's checks, and the reads and writes on
 * DbConnection. add locks tblsite through LockedSave so reading the IDs and inserting happen
 * together, then commits through Database::commitSave. change and remove run one statement each
 * and ask Database::statementOutcomeUnknown whether a failure may have been applied anyway.
 * Failures come back as a SaveOutcome or a bool, with the text in *error.
 */
#include "reports/sites/SiteService.h"

#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"
#include "shared/ExternalCdrSystems.h"
#include "shared/PbxModels.h"
#include "shared/Recordset.h"
#include "shared/WindowHelpers.h"

#include <algorithm>

namespace Reports {

namespace SiteService {

namespace {

// Returns false so that callers can write "return setError(...)" in one step; a null error pointer
// drops the text.
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A box's text as stored: an empty box is an empty text, never NULL.
QString stored(const QString& text)
{
    // A null QString becomes a non-null empty one, so an untouched box is stored as empty text.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

QString systemCodeFor(const QString& mapping)
{
    const PbxModel* model = PbxModels::byMapping(mapping);
    // An unlisted mapping, such as a field layout's name, falls back to the custom model's code.
    return (model ? *model : PbxModels::custom()).SystemCode;
}

QString modelFor(const QString& systemCode)
{
    const PbxModel* model = PbxModels::byCode(systemCode);
    // A custom model's code gives an empty name, so panelFrom shows no model for it.
    return model && !model->Custom ? model->SwitchMapping : QString();
}

QString externalDatabaseFor(const QString& system)
{
    // An unknown name falls back to ExternalCdrSystem::None, so a code always comes back.
    return ExternalCdrSystems::code(ExternalCdrSystems::byName(system).value_or(ExternalCdrSystem::None));
}

std::optional<QString> systemFor(const QString& externalDatabase)
{
    const auto system = ExternalCdrSystems::byCode(externalDatabase);
    return system ? std::optional(ExternalCdrSystems::name(*system)) : std::nullopt;
}

std::optional<int> nextNumber(const QList<int>& ids)
{
    // Example: {} gives 1; {1, 4} gives 5; {-2} gives 1 through qMax; {3, 999} gives 1, the lowest
    // free number, because 999 is not below MaxSites.
    if (ids.isEmpty())
        return 1;
    const int highest = *std::max_element(ids.begin(), ids.end());
    if (highest < MaxSites)
        return qMax(highest, 0) + 1;
    // Reached only when the highest ID is at least MaxSites. The scan looks for gaps from 1 upward
    // and gives nothing when 1..999 are all taken.
    for (int number = 1; number <= MaxSites; ++number) {
        if (!ids.contains(number))
            return number;
    }
    return std::nullopt;
}

bool atLimit(int siteCount)
{
    return siteCount >= MaxSites;
}

QList<SiteCheck> checks(const SitePanel& panel)
{
    QList<SiteCheck> found;
    // Empty values only warn and the checks go on; an invalid one stops at once. Example: IP "abc"
    // gives BadAddressStop alone; an empty IP and empty port give two warnings, then NoMappingStop
    // if Mapping is empty.
    if (panel.SwitchIP.isEmpty()) {
        found.append(NoAddressWarning);
    } else if (!IsIP(panel.SwitchIP)) {
        found.append(BadAddressStop);
        return found;
    }
    if (panel.SwitchPort.isEmpty()) {
        found.append(NoPortWarning);
    } else if (!IsPort(panel.SwitchPort)) {
        found.append(BadPortStop);
        return found;
    }
    if (panel.Mapping.isEmpty())
        found.append(NoMappingStop);
    return found;
}

SiteRow rowFrom(const SitePanel& panel, int id, const QString& storedPassword)
{
    SiteRow row;
    row.ID = id;
    // Each text box is copied through PanelFields, so a box added to both structs needs a row
    // there to be saved and shown.
    for (const auto& [box, field] : PanelFields)
        row.*field = stored(panel.*box);
    row.SwitchMapping = stored(panel.Mapping);
    row.SystemCode = systemCodeFor(panel.Mapping);
    row.PTDatabase = externalDatabaseFor(panel.System);
    // add passes an empty storedPassword, so a new site with an empty box stores empty text.
    row.PTPass = panel.PTPass.isEmpty() ? storedPassword : panel.PTPass;
    return row;
}

SitePanel panelFrom(const SiteRow& row)
{
    SitePanel panel;
    for (const auto& [box, field] : PanelFields)
        panel.*box = row.*field;
    // SystemCode is used only when SwitchMapping is empty; for a custom or unknown code modelFor
    // gives an empty name.
    panel.Mapping = row.SwitchMapping.isEmpty() ? modelFor(row.SystemCode) : row.SwitchMapping;
    panel.System = systemFor(row.PTDatabase).value_or(QString());
    return panel;
}

QStringList listTexts(const SiteRow& row)
{
    // The order must match the list view's columns; any stored password, whatever its length,
    // shows as HiddenPassword.
    return {QString::number(row.ID), row.Name, row.Email, row.Addy1, row.Addy2,
            row.Addy3, row.Addy4, row.Postcode, row.Area, row.VM,
            row.SwitchIP, row.SwitchPort, row.SwitchMapping, row.SystemCode, row.PTDatabase,
            row.PTUser, row.PTPass.isEmpty() ? QString() : HiddenPassword, row.PTName};
}

bool load(SiteList* list, QString* error)
{
    SiteTable table(DbConnection);
    const std::optional<QList<SiteRow>> sites = table.readAll();
    if (!sites)
        return setError(error, QStringLiteral("The sites cannot be read: %1").arg(table.lastError()));
    // The sites are replaced before the layouts query runs, so if that query fails, list->sites is
    // already new while list->layouts keeps its old contents.
    list->sites = *sites;

    Recordset layouts(DbConnection);
    if (!layouts.open(QStringLiteral("SELECT Mapping_Name FROM tblphonemapping")))
        return setError(error, QStringLiteral("The field layouts cannot be read: %1").arg(layouts.lastError()));
    list->layouts.clear();
    for (; !layouts.eof(); layouts.moveNext())
        list->layouts.append(layouts.field(0));
    return true;
}

bool readSite(int id, SiteRow* row, QString* error)
{
    SiteTable table(DbConnection);
    const std::optional<SiteRow> found = table.read(id);
    if (found) {
        *row = *found;
        return true;
    }
    // An empty lastError tells a missing row apart from a read failure.
    if (!table.lastError().isEmpty())
        return setError(error, QStringLiteral("The site %1 cannot be read: %2").arg(id).arg(table.lastError()));
    return setError(error, QStringLiteral("The site %1 no longer exists.").arg(id));
}

SaveOutcome add(const SitePanel& panel, int* id, QString* error)
{
    // The numbers are read and the new one stored as one step: a second
    // site added at the same moment gets the number after this one.
    LockedSave save(DbConnection, QStringLiteral("tblsite"));
    QString why;
    // If the lock cannot be taken, nothing is read or written.
    if (!save.begin(&why)) {
        setError(error, QStringLiteral("The site cannot be added: %1").arg(why));
        return SaveOutcome::Failed;
    }
    SiteTable table(DbConnection);
    const std::optional<QList<int>> ids = table.ids();
    if (!ids) {
        setError(error, QStringLiteral("The sites cannot be read: %1").arg(table.lastError()));
        return SaveOutcome::Failed;
    }
    const std::optional<int> number = nextNumber(*ids);
    // AtLimit is returned without setting *error.
    if (atLimit(int(ids->size())) || !number)
        return SaveOutcome::AtLimit;
    // A new site starts with no stored password.
    if (!table.insert(rowFrom(panel, *number, QStringLiteral("")))) {
        setError(error, QStringLiteral("The site cannot be added: %1").arg(table.lastError()));
        return SaveOutcome::Failed;
    }
    // *id is set only when the commit is confirmed; on Unknown the site may exist, but its number
    // is not handed back.
    switch (Database::commitSave(save, QStringLiteral("The new site %1").arg(*number), Database::ListReadAgain, &why)) {
    case Database::CommitOutcome::Committed:
        *id = *number;
        return SaveOutcome::Saved;
    case Database::CommitOutcome::Unknown:
        setError(error, why);
        return SaveOutcome::Unknown;
    case Database::CommitOutcome::NotCommitted:
        break;
    }
    setError(error, QStringLiteral("The site cannot be added: %1").arg(why));
    return SaveOutcome::Failed;
}

SaveOutcome change(int id, const SitePanel& panel, QString* error)
{
    SiteTable table(DbConnection);
    const std::optional<QList<int>> ids = table.ids();
    if (!ids) {
        setError(error, QStringLiteral("The sites cannot be read: %1").arg(table.lastError()));
        return SaveOutcome::Failed;
    }
    // A change is refused as well when the table is already full, under the same atLimit rule as
    // add.
    if (atLimit(int(ids->size())))
        return SaveOutcome::AtLimit;
    SiteRow before;
    // The stored row is read to keep its password when the box is empty; readSite fills *error
    // itself.
    if (!readSite(id, &before, error))
        return SaveOutcome::Failed;
    if (!table.update(rowFrom(panel, id, before.PTPass))) {
        // One statement, committed on its own: its answer may be lost.
        if (const std::optional<QString> unknown =
                Database::statementOutcomeUnknown(DbConnection, QStringLiteral("The change of the site %1").arg(id),
                                                  Database::ListReadAgain, table.lastError())) {
            setError(error, *unknown);
            return SaveOutcome::Unknown;
        }
        setError(error, QStringLiteral("The site %1 cannot be changed: %2").arg(id).arg(table.lastError()));
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

bool remove(int id, QString* error)
{
    SiteTable table(DbConnection);
    // Success sets no error. On failure, statementOutcomeUnknown with Database::Deleted decides
    // whether the text says the site may be gone; otherwise it plainly could not be deleted.
    if (table.remove(id))
        return true;
    // One statement, committed on its own: its answer may be lost.
    if (const std::optional<QString> unknown =
            Database::statementOutcomeUnknown(DbConnection, QStringLiteral("The site %1").arg(id), SiteListReadAgain,
                                              table.lastError(), Database::Deleted))
        return setError(error, *unknown);
    return setError(error, QStringLiteral("The site %1 cannot be deleted: %2").arg(id).arg(table.lastError()));
}

QString restartCollector(const Services::Service& collector, qint64 stepLimitMs)
{
    QString error;
    const std::optional<Services::State> state = Services::status(collector, &error);
    // A status failure returns its error at once, and no stop or start is tried.
    if (!state)
        return error;
    if (*state == Services::State::NotInstalled)
        return QStringLiteral("The service %1 is not installed.").arg(collector.name);
    QStringList failures;
    // Start is tried even when stop failed, and each failure gets its own line in the result.
    if (!Services::stop(collector, stepLimitMs, &error))
        failures.append(error);
    if (!Services::start(collector, stepLimitMs, &error))
        failures.append(error);
    return failures.join(QLatin1Char('\n'));
}

} // namespace SiteService

} // namespace Reports
