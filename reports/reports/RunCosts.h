#pragma once

#include "reports/reports/SideConnection.h"
#include "reports/reports/StoredCostWindow.h"
#include "reports/costing/LookupService.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace Reports {

// The cost source of one report run. CostCompute ("1" or empty: the costs
// Compute Costs stored; anything else: computed) is read when the run
// starts and again once every page of rows, not for every cell: each read
// looks at the registry files. A change during the run takes effect from
// the next page. The stored costs (one row per call) are loaded only when
// the setting first asks for them.
//
//   RunCosts costs(readCostCompute, loadStoredCosts);
//   if (!costs.start(&error)) fail(error);
//   context.costCompute = [&costs] { return costs.setting(); };
//   context.storedCost = [&costs](QStringView id) { return costs.storedCost(id); };
//   while (next row) { if (!costs.rowRead(&error)) fail(error); ... }
//   if (!costs.allRead(&error)) fail(error);
class RunCosts {
public:
    using Read = std::function<QString()>;
    using Load = std::function<std::shared_ptr<const LookupService>(QString* error)>;

    static constexpr qint64 PageRows = 1000;

    RunCosts(Read read, Load loadStored);
    // The stored costs read a window at a time as the calls come in ID order.
    RunCosts(Read read, std::shared_ptr<StoredCostWindow> window);

    // The setting at the start, and the stored costs when it uses them.
    bool start(QString* error);
    // Counts one row; the setting is read again after every PageRows rows.
    // False, with *error set, when a stored cost could not be read.
    bool rowRead(QString* error);
    // False, with *error set, when a stored cost the run asked for could
    // not be read (its cell showed none): asked once more after the last
    // row, whose cost no later row's rowRead() looks at.
    bool allRead(QString* error) const;

    const QString& setting() const { return m_setting; }
    bool usesStoredCosts() const { return usesStoredCosts(m_setting); }
    // Whether a CostCompute value asks for the stored costs.
    static bool usesStoredCosts(const QString& setting);
    // The first stored cost of the call; nothing when it has none.
    std::optional<QString> storedCost(QStringView dataId) const;

    // The CostCompute value in the registry, as the runs read it.
    static QString readSetting();
    // tblcostcount on that connection.
    static Load storedCostsOf(const QString& connectionName);
    // The connection a run reads its stored costs on beside its calls (see
    // SideConnection); none when the run shows no costs or computes them
    // from the start, which reads nothing there (stored costs asked for
    // later in the run are read on the run's own connection).
    static std::optional<SideConnection> sideConnection(bool costShown, const Read& read, const QString& connection,
                                                        const ReadSnapshot* snapshot);
    // The costs of a run on that connection: its stored costs a window at a
    // time when its calls come in ID order, otherwise loaded whole.
    static RunCosts forRun(Read read, const QString& connectionName, bool callsInIdOrder);

private:
    bool refresh(QString* error);

    Read m_read;
    Load m_load;
    QString m_setting;
    std::shared_ptr<const LookupService> m_stored;
    std::shared_ptr<StoredCostWindow> m_window;
    qint64 m_rowsInPage = 0;
};

} // namespace Reports
