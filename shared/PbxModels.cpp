/*
 * A fixed table of PBX models drives every lookup here; each model holds a stored system code, a
 * wizard name, a switch mapping name and flags. Each function scans the table in order. The custom
 * entry is kept apart: byMapping and listedMappings skip it and custom() finds it, while byCode
 * and codes include it.
 */
#include "shared/PbxModels.h"

namespace PbxModels {

const QList<PbxModel>& all()
{
    static const QList<PbxModel> models = {
        {.SystemCode = QStringLiteral("1"),
         .WizardName = QStringLiteral("Mitel Networks 3300ICP"),
         .SwitchMapping = QStringLiteral("Mitel 3300"),
         .ParserLogLine = QStringLiteral("Using MITEL3300")},
        {.SystemCode = QStringLiteral("2"),
         .WizardName = QStringLiteral("Samsung OfficeServ 7200"),
         .SwitchMapping = QStringLiteral("Samsung OfficeServ 7200"),
         .ParserLogLine = QStringLiteral("Using SAMSUNG")},
        {.SystemCode = QStringLiteral("3"),
         .WizardName = QStringLiteral("Avaya V7"),
         .SwitchMapping = QStringLiteral("Avaya V7"),
         .ParserLogLine = QStringLiteral("Using AVAYA")},
        {.SystemCode = QStringLiteral("4"),
         .WizardName = QStringLiteral("Mitel Networks 5000"),
         .SwitchMapping = QStringLiteral("Mitel 5000"),
         .ParserLogLine = QStringLiteral("Using MITEL5000"),
         .FramedLink = true,
         .ExtensionInOrigNum = true},
        {.SystemCode = QStringLiteral("C"),
         .WizardName = QStringLiteral("Custom Mapping"),
         .SwitchMapping = QStringLiteral("Custom"),
         .ParserLogLine = QStringLiteral("Using CUSTOM"),
         .Custom = true},
    };
    return models;
}

// Exact comparison: "c" does not find "C", and an unknown code gives null.
const PbxModel* byCode(const QString& systemCode)
{
    for (const PbxModel& model : all()) {
        if (model.SystemCode == systemCode)
            return &model;
    }
    return nullptr;
}

// Because the custom row is skipped, a mapping text of "Custom" gives null here.
const PbxModel* byMapping(const QString& mapping, Qt::CaseSensitivity cs)
{
    for (const PbxModel& model : all()) {
        if (!model.Custom && model.SwitchMapping.compare(mapping, cs) == 0)
            return &model;
    }
    return nullptr;
}

const PbxModel& custom()
{
    for (const PbxModel& model : all()) {
        if (model.Custom)
            return model;
    }
    // Reached only if the table held no custom row.
    Q_UNREACHABLE();
}

QStringList listedMappings()
{
    QStringList mappings;
    for (const PbxModel& model : all()) {
        if (!model.Custom)
            mappings.append(model.SwitchMapping);
    }
    return mappings;
}

QString codes(const QString& separator, const QString& last)
{
    QStringList list;
    for (const PbxModel& model : all())
        list.append(model.SystemCode);
    // With separator ", " and last " or ", the result is "1, 2, 3, 4 or C"; a one-code table would
    // give just that code.
    const QString tail = list.takeLast();
    return list.isEmpty() ? tail : list.join(separator) + last + tail;
}

} // namespace PbxModels
