#include "shared/PbxModels.h"

namespace PbxModels {

const QList<PbxModel>& all()
{
    static const QList<PbxModel> models = {
        {QStringLiteral("1"), QStringLiteral("Mitel Networks 3300ICP"), QStringLiteral("Mitel 3300"),
         QStringLiteral("Using MITEL3300")},
        {QStringLiteral("2"), QStringLiteral("Samsung OfficeServ 7200"), QStringLiteral("Samsung OfficeServ 7200"),
         QStringLiteral("Using SAMSUNG")},
        {QStringLiteral("3"), QStringLiteral("Avaya V7"), QStringLiteral("Avaya V7"), QStringLiteral("Using AVAYA")},
        {QStringLiteral("4"), QStringLiteral("Mitel Networks 5000"), QStringLiteral("Mitel 5000"),
         QStringLiteral("Using MITEL5000"), /*FramedLink*/ true, /*ExtensionInOrigNum*/ true},
        {QStringLiteral("C"), QStringLiteral("Custom Mapping"), QStringLiteral("Custom"), QStringLiteral("Using CUSTOM"),
         false, false, /*Custom*/ true},
    };
    return models;
}

const PbxModel* byCode(const QString& systemCode)
{
    for (const PbxModel& model : all()) {
        if (model.SystemCode == systemCode)
            return &model;
    }
    return nullptr;
}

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
    const QString tail = list.takeLast();
    return list.isEmpty() ? tail : list.join(separator) + last + tail;
}

} // namespace PbxModels
