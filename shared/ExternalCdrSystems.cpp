/*
 * A fixed table pairs each external call-record system with its stored code and its listed name.
 * The lookups scan that table in order, so its order is both the order names() gives and the order
 * in which the first match wins. byCode and byName give nothing for unknown text, while code and
 * name expect a system the table holds.
 */
#include "shared/ExternalCdrSystems.h"

#include <algorithm>

namespace ExternalCdrSystems {

const QList<ExternalCdrEntry>& all()
{
    static const QList<ExternalCdrEntry> systems = {
        {ExternalCdrSystem::None, QStringLiteral("0"), QStringLiteral("None")},
        {ExternalCdrSystem::Asterisk, QStringLiteral("1"), QStringLiteral("Asterisk")},
        {ExternalCdrSystem::FreePbx, QStringLiteral("2"), QStringLiteral("FreePBX")},
    };
    return systems;
}

namespace {

// Precondition: system has a row in all(), since the find_if result is dereferenced unchecked.
const ExternalCdrEntry& entry(ExternalCdrSystem system)
{
    const auto& systems = all();
    return *std::find_if(systems.begin(), systems.end(),
                         [system](const ExternalCdrEntry& e) { return e.System == system; });
}

template <typename Matches>
std::optional<ExternalCdrSystem> find(Matches matches)
{
    for (const ExternalCdrEntry& e : all()) {
        if (matches(e))
            return e.System;
    }
    return std::nullopt;
}

} // namespace

std::optional<ExternalCdrSystem> byCode(const QString& code)
{
    // Example: byCode("0") gives None, while byCode("00") gives nothing.
    return find([&code](const ExternalCdrEntry& e) { return e.Code == code; });
}

std::optional<ExternalCdrSystem> byName(const QString& name)
{
    return find([&name](const ExternalCdrEntry& e) { return e.Name == name; });
}

QString code(ExternalCdrSystem system)
{
    return entry(system).Code;
}

QString name(ExternalCdrSystem system)
{
    return entry(system).Name;
}

QStringList names()
{
    QStringList list;
    for (const ExternalCdrEntry& e : all())
        list.append(e.Name);
    return list;
}

bool isNone(const QString& code)
{
    return code == ExternalCdrSystems::code(ExternalCdrSystem::None);
}

} // namespace ExternalCdrSystems
