#pragma once

#include <QString>

class ServiceStartup;

// The files the processor writes in its own folder.
inline const QString ProcessorErrorLogName = QStringLiteral("orvane_processor_ERROR.LOG");
inline const QString ProcessorLogName = QStringLiteral("ORVANE_PROCESSOR_LOG.TXT");

// The processor's day: every tblsite row, in ID order, whose SystemCode names
// a PBX model has its raw rows parsed by that model. A site whose run fails
// (a database failure) gets a line in orvane_processor_ERROR.LOG and sets
// ParseStatus "2"; the other sites still run. When any site failed, one line
// goes to ORVANE_PROCESSOR_LOG.TXT and the result is false.
bool runProcessor(ServiceStartup& startup);
