#pragma once

#include "shared/DatabaseSettings.h"

#include <QString>

#include <functional>

namespace Reports {

// The options window's "Compute Costs" job without a window: fills
// tblcostcount with the cost of every answered external call in one pass.
//
//  1. the tariffs (tblcosts with its Default row) into a LookupService;
//  2. one transaction: "DELETE FROM tblcostcount", then ID, Duration and
//     DestNum of the calls with Internal = 0 read in pages of their IDs (in
//     bounded memory), a call of "00:00:00" (unanswered) skipped;
//  3. each cost computed in memory (LookupService::ComputeCallCost, the
//     billing unit of billingUnit(BillingRule::ComputeCosts)) as FormatPence
//     text, and written with the others in bound multi-row inserts. Any
//     failure rolls it back, so the costs of the last good run stay, and the
//     result says what failed.
//
// A run holds the run lock ComputeCostsRunLock from start to end, so a
// second run, from another window or another computer, ends at once with
// ComputeCostsBusy and changes nothing.
//
// It runs on the calling thread and uses only its own connection, so a
// worker thread may run it while the window stays responsive:
//
//   // in the worker
//   const ComputeCostsResult result = computeCosts(settings, billing,
//       [&](int done, int total) { emit progress(done, total); });
//   // in the window
//   if (!result.ok) MessageBox::show(computeCostsFailedText(result), ...);

// The question asked before the run (Yes and No, information icon).
inline const QString ComputeCostsTitle = QStringLiteral("Call Costs");
inline const QString ComputeCostsQuestion = QStringLiteral(
    "Orvane will now compute call cost data and save it back to the database for use in reports. "
    "Depending on the amount of call data you have, this process may take several minutes. "
    "Are you sure you wish to compute call data?");

// The run lock every run holds, and why a run that finds it held ends.
inline const QString ComputeCostsRunLock = QStringLiteral("Orvane Compute Costs");
inline const QString ComputeCostsBusy = QStringLiteral(
    "Compute Costs is already running, started from another window or computer; this run has changed nothing. "
    "The stored costs will be that run's when it ends.");

struct ComputeCostsResult {
    bool ok = false;
    bool outcomeUnknown = false;    // the commit's answer was lost: the new costs may be stored
    int rows = 0;                   // tblcostcount rows written
    QString error;                  // what failed, one line; empty on success
    qint64 inMemoryNanoseconds = 0; // spent on the lookups, costs and texts
};

// The message of a run that failed: what failed, and that nothing changed,
// or, where the outcome is unknown, that the new costs may be stored.
QString computeCostsFailedText(const ComputeCostsResult& result);

// Progress of the writing: rows written so far of the rows to write. Called
// on the running thread, at the start and after every batch.
using ComputeCostsProgress = std::function<void(int done, int total)>;

// The run on a connection of its own, opened from settings and closed at
// the end. billing is the registry value Billing as read by the caller.
ComputeCostsResult computeCosts(const DatabaseSettings& settings, const QString& billing,
                                const ComputeCostsProgress& progress = {});

// The run on an open connection of that name (used from the thread that
// opened it).
ComputeCostsResult computeCostsOn(const QString& connectionName, const QString& billing,
                                  const ComputeCostsProgress& progress = {});

// Rows per INSERT statement.
inline constexpr int ComputeCostsBatchRows = 500;

// Asks the question before the run; true only when the answer is Yes.
bool askToComputeCosts();

} // namespace Reports
