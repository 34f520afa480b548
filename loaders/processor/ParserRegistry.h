#pragma once

#include "loaders/processor/LineParser.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Processor {

// The PBX models the processor knows, by tblsite.SystemCode. Each model file
// registers itself once:
//
//   namespace {
//   const bool registered = ParserRegistry::add(
//       {"1", "Using MITEL3300", [] { return std::make_unique<Mitel3300Parser>(); }});
//   }
struct ParserModel {
    QString systemCode;  // "1"
    QString logLine;     // the debug-log line when a site of the model is parsed
    std::function<std::unique_ptr<LineParser>()> make;
};

namespace ParserRegistry {

// Adds a model; false when its code is taken already.
bool add(const ParserModel& model);

// The model of a SystemCode (compared exactly); nullptr for none.
const ParserModel* find(const QString& systemCode);

// Every registered model, by code.
QList<ParserModel> models();

} // namespace ParserRegistry

} // namespace Processor
