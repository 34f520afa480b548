#include "loaders/processor/ParserRegistry.h"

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
    return table().emplace(model.systemCode, model).second;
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
