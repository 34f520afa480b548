#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One PBX model of the suite: the code that tblsite.SystemCode and the
// setting SystemCode hold, the names the setup wizard and the sites window
// show, and what the suite does differently for it.
struct PbxModel {
    QString SystemCode;              // "1"
    QString WizardName;              // the wizard's model page: "Mitel Networks 3300ICP"
    QString SwitchMapping;           // the sites window's model list and tblsite.SwitchMapping: "Mitel 3300"
    QString ParserLogLine;           // the processor's debug-log line for a site of the model
    bool FramedLink = false;         // the PBX frames its records: the setting MITINT is "1"
    bool ExtensionInOrigNum = false; // the preset reports find an extension in OrigNum
    bool Custom = false;             // the user's own field layout: the sites window lists layouts instead

    bool operator==(const PbxModel&) const = default;
};

// The models, each defined once here. Adding a model is a row below and a
// parser file in loaders/processor/ registered under the row's code.
//
//   const PbxModel* model = PbxModels::byCode(site.SystemCode);
//   if (model && model->FramedLink) ...
namespace PbxModels {

// Every model in the order the wizard offers them; the custom layout last.
const QList<PbxModel>& all();

// The model of a code (compared exactly); nullptr for none.
const PbxModel* byCode(const QString& systemCode);

// The listed model (not the custom layout) whose SwitchMapping is the text,
// compared as cs says; nullptr for none.
const PbxModel* byMapping(const QString& mapping, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The custom layout's row.
const PbxModel& custom();

// The SwitchMapping of every listed model, in order: the head of the sites
// window's model list.
QStringList listedMappings();

// The codes in order, joined: codes(", ", " or ") gives "1, 2, 3, 4 or C".
QString codes(const QString& separator, const QString& last);

} // namespace PbxModels
