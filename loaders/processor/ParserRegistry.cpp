/*
 * Holds the parser models in one table keyed by SystemCode: add stores a model, find returns a
 * pointer into the table, and models copies them all in key order. The table is a function-local
 * static, so it exists before any other file's start-up registration reaches it.
 */
#include "loaders/processor/ParserRegistry.h"

#include "shared/PbxModels.h"

#include <QDebug>

#include <map>

namespace Processor {

namespace ParserRegistry {

namespace {
// Filled while the program starts, by the model files' own registrations.
std::map<QString, ParserModel>& table()
{
    static std::map<QString, ParserModel> models;
    return models;
}
} // namespace

bool add(const ParserModel& model)
{
    // emplace leaves an existing entry untouched, so the first registration of a code wins.
    return table().emplace(model.systemCode, model).second;
}

bool add(const QString& systemCode, std::function<std::unique_ptr<LineParser>()> make)
{
    const PbxModel* model = PbxModels::byCode(systemCode);
    if (!model) {
        qCritical().noquote() << "A parser is registered for" << systemCode << "which names no PBX model.";
        return false;
    }
    return add({model->SystemCode, model->ParserLogLine, std::move(make)});
}

const ParserModel* find(const QString& systemCode)
{
    const auto found = table().find(systemCode);
    return found == table().end() ? nullptr : &found->second;
}

QList<ParserModel> models()
{
    QList<ParserModel> all;
    for (const auto& [code, model] : table())
        all.append(model);
    return all;
}

} // namespace ParserRegistry

} // namespace Processor
