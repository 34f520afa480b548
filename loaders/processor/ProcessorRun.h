#pragma once

#include <QString>

namespace Loaders {
class ServiceStartup;
enum class RunResult;
} // namespace Loaders

namespace Processor {

// The files the processor writes in its own folder.
inline const QString ProcessorErrorLogName = QStringLiteral("orvane_processor_ERROR.LOG");
inline const QString ProcessorLogName = QStringLiteral("ORVANE_PROCESSOR_LOG.TXT");

// The processor's day: once it holds the run lock, every tblsite row, in ID
// order, whose SystemCode names a PBX model has its raw rows parsed by that
// model. A site whose run fails (a database failure) gets a line in
// orvane_processor_ERROR.LOG; the other sites still run. When anything
// failed, one line goes to ORVANE_PROCESSOR_LOG.TXT and the result is
// Failed. When another processor run holds the lock, nothing is touched.
// Its connections have the start-up's time-outs: a call the server does not
// answer within them ends the run (the sites after it wait for the next).
Loaders::RunResult runProcessor(Loaders::ServiceStartup& startup);

} // namespace Processor
