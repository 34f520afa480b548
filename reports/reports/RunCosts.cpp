/*
 * Decides where one report run's costs come from. It reads the CostCompute setting through the
 * Read function when the run starts and again after every PageRows rows. When that value asks for
 * stored costs, it serves them from a StoredCostWindow or from a LookupService that is loaded once
 * through Load. refresh() is the step shared by start() and rowRead(). storedCost() uses the
 * window whenever one was given.
 */
#include "reports/reports/RunCosts.h"

#include "shared/Settings.h"

namespace Reports {

RunCosts::RunCosts(Read read, Load loadStored)
    : m_read(std::move(read)), m_load(std::move(loadStored)) { }

RunCosts::RunCosts(Read read, std::shared_ptr<StoredCostWindow> window)
    : m_read(std::move(read)), m_window(std::move(window))
{
}

bool RunCosts::usesStoredCosts(const QString& setting)
{
    // An empty value counts as asking for stored costs, the same as "1"; any other text, such as
    // "0", means the costs are computed.
    return setting.isEmpty() || setting == QLatin1String("1");
}

bool RunCosts::refresh(QString* error)
{
    m_rowsInPage = 0;
    m_setting = m_read ? m_read() : QString();
    if (!allRead(error))
        return false;
    // Nothing is loaded when costs are computed or a source already exists. A window reads on
    // demand, and a loaded table is kept for the rest of the run even if the setting changes
    // again.
    if (!usesStoredCosts() || m_stored || m_window)
        return true;
    // With no Load function nothing is loaded, and refresh returns false without touching *error.
    m_stored = m_load ? m_load(error) : nullptr;
    return m_stored != nullptr;
}

bool RunCosts::start(QString* error)
{
    return refresh(error);
}

bool RunCosts::allRead(QString* error) const
{
    if (m_window && m_window->failed()) {
        *error = m_window->lastError();
        return false;
    }
    return true;
}

bool RunCosts::rowRead(QString* error)
{
    if (!allRead(error))
        return false;
    // The count restarts at zero on each refresh, so with PageRows at 1000 the 1000th call after a
    // refresh reads the setting again.
    if (++m_rowsInPage < PageRows)
        return true;
    return refresh(error);
}

std::optional<QString> RunCosts::storedCost(QStringView dataId) const
{
    if (m_window)
        return m_window->cost(dataId);
    return m_stored ? m_stored->storedCost(dataId) : std::nullopt;
}

QString RunCosts::readSetting()
{
    return Settings::text(Setting::CostCompute);
}

RunCosts::Load RunCosts::storedCostsOf(const QString& connectionName)
{
    return [connectionName](QString* error) {
        return LookupService::load(connectionName, {LookupTable::CostCount}, error);
    };
}

std::optional<SideConnection> RunCosts::sideConnection(bool costShown, const Read& read, const QString& connection,
                                                       const ReadSnapshot* snapshot)
{
    if (!costShown || !usesStoredCosts(read ? read() : QString()))
        return std::nullopt;
    return std::optional<SideConnection>(std::in_place, connection, snapshot);
}

RunCosts RunCosts::forRun(Read read, const QString& connectionName, bool callsInIdOrder)
{
    if (callsInIdOrder)
        return RunCosts(std::move(read), std::make_shared<StoredCostWindow>(connectionName));
    return RunCosts(std::move(read), storedCostsOf(connectionName));
}

} // namespace Reports
