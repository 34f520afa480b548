#pragma once

#include "loaders/processor/LineParser.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Processor {

// The parsers of the PBX models (shared/PbxModels.h), by tblsite.SystemCode.
// Each model file registers its parser once under its model's code:
//
//   namespace {
//   const bool registered = ParserRegistry::add(QStringLiteral("1"), [] { return std::make_unique<Mitel3300Parser>(); });
//   }
struct ParserModel {
    QString systemCode; // "1"
    QString logLine;    // the debug-log line when a site of the model is parsed
    std::function<std::unique_ptr<LineParser>()> make;
};

namespace ParserRegistry {

// Adds a model; false when its code is taken already.
bool add(const ParserModel& model);

// Adds the parser of the PBX model with that code, logged with the model's
// line; false when no model has the code or its parser is added already.
bool add(const QString& systemCode, std::function<std::unique_ptr<LineParser>()> make);

// The model of a SystemCode (compared exactly); nullptr for none.
const ParserModel* find(const QString& systemCode);

// Every registered model, by code.
QList<ParserModel> models();

} // namespace ParserRegistry

} // namespace Processor
