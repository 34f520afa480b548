#pragma once

#include "platform/Services.h"
#include "shared/SiteTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace Reports {

// What the site window's edit panel holds, box by box.
struct SitePanel {
    QString Name;  // Text1
    QString Email; // Text2
    QString Addy1; // Text3 .. Text6
    QString Addy2;
    QString Addy3;
    QString Addy4;
    QString Postcode;   // Text7
    QString VM;         // Text13
    QString Area;       // Text14
    QString SwitchIP;   // Text8
    QString SwitchPort; // Text9
    QString Mapping;    // Combo1: a model name or a layout's name
    QString System;     // Combo2: an ExternalCdrSystems name
    QString PTUser;     // Text10
    QString PTPass;     // Text11: empty keeps the stored password
    QString PTName;     // Text12

    bool operator==(const SitePanel&) const = default;
};

// The panel's text boxes and the stored site fields they hold, one row a
// field: Save stores each as typed and the load shows each as stored. The
// two lists (Mapping, System) and the password box (PTPass) are stored and
// shown by hand in rowFrom and panelFrom.
inline constexpr std::pair<QString SitePanel::*, QString SiteRow::*> PanelFields[] = {
    {&SitePanel::Name, &SiteRow::Name},
    {&SitePanel::Email, &SiteRow::Email},
    {&SitePanel::Addy1, &SiteRow::Addy1},
    {&SitePanel::Addy2, &SiteRow::Addy2},
    {&SitePanel::Addy3, &SiteRow::Addy3},
    {&SitePanel::Addy4, &SiteRow::Addy4},
    {&SitePanel::Postcode, &SiteRow::Postcode},
    {&SitePanel::VM, &SiteRow::VM},
    {&SitePanel::Area, &SiteRow::Area},
    {&SitePanel::SwitchIP, &SiteRow::SwitchIP},
    {&SitePanel::SwitchPort, &SiteRow::SwitchPort},
    {&SitePanel::PTUser, &SiteRow::PTUser},
    {&SitePanel::PTName, &SiteRow::PTName},
};

// One message of Save's checks: a warning lets the save go on, a stop ends it.
struct SiteCheck {
    bool stops = false;
    QString title;
    QString text;

    bool operator==(const SiteCheck&) const = default;
};

// What the site window reads when it loads.
struct SiteList {
    QList<SiteRow> sites; // in ID order
    QStringList layouts;  // Mapping_Name of every field layout, as read
};

// The sites of the site window without the window: the list, the checks of
// Save, the next site number, saving and deleting, and the collector's
// restart. The database functions work on the open shared connection
// (DbConnection); the caller opens and closes it around them.
namespace SiteService {

inline constexpr int MaxSites = 999;
// How long the restart waits for each of the collector's stop and start.
inline constexpr qint64 RestartStepLimitMs = 60000;
// A stored password in the list.
inline const QString HiddenPassword = QStringLiteral("********");

inline const QString TooManySitesText = QStringLiteral(
    "Orvane only supports a maximum of 999 remote PBX units. If you wish to add more you will need to create a "
    "new Orvane server. This site WILL NOT be saved!");
inline const SiteCheck NoAddressWarning{
    false, QStringLiteral("Orvane"),
    QStringLiteral("You have not entered an IP address for collection, Comm collection will only be available")};
inline const SiteCheck BadAddressStop{true, QStringLiteral("IP Error"),
                                      QStringLiteral("The PBX IP address you have entered is invalid!")};
inline const SiteCheck NoPortWarning{
    false, QStringLiteral("Orvane"),
    QStringLiteral("You have not entered a port for collection, Comm collection will only be available")};
// A port that is not a whole number from 1 to 65535.
inline const SiteCheck BadPortStop{true, QStringLiteral("Incorrect Port"),
                                   QStringLiteral("The PBX port number you have entered is invalid!")};
inline const SiteCheck NoMappingStop{
    true, QStringLiteral("No Mapping"),
    QStringLiteral("Choose the PBX model or the field layout of this site under \"Mappings:\".")};

// SystemCode for the model list's text: the code of a listed model
// (PbxModels, compared exactly), the custom layout's "C" for anything else.
QString systemCodeFor(const QString& mapping);

// The model name that the stored SystemCode of a listed model names; empty
// for any other code (the custom layout's included).
QString modelFor(const QString& systemCode);

// 3PTDatabase for the external-database list's text (ExternalCdrSystems):
// the code of a listed name, None's "0" for anything else.
QString externalDatabaseFor(const QString& system);
// The list's text for a stored 3PTDatabase; nothing for another value.
std::optional<QString> systemFor(const QString& externalDatabase);

// The number a new site gets: the highest stored ID plus one (1 for none);
// past the limit the lowest free number; nothing when every number is taken.
std::optional<int> nextNumber(const QList<int>& ids);

// True when a table of that many sites takes no more and changes none.
bool atLimit(int siteCount);

// Save's checks of the panel, in order, ending at the first stop.
QList<SiteCheck> checks(const SitePanel& panel);

// The row Save stores for the panel. An empty password box keeps
// storedPassword.
SiteRow rowFrom(const SitePanel& panel, int id, const QString& storedPassword);
// The panel for a stored row: the password box stays empty; a row without a
// SwitchMapping (as the setup leaves the first site) shows the model that its
// SystemCode names.
SitePanel panelFrom(const SiteRow& row);
// The list row of a site: its 18 columns as text, a stored password shown
// as HiddenPassword.
QStringList listTexts(const SiteRow& row);

// Reads the sites and the field layouts' names.
bool load(SiteList* list, QString* error);

// The stored row of a site; false when it cannot be read or is gone.
bool readSite(int id, SiteRow* row, QString* error);

enum class SaveOutcome {
    Saved,
    AtLimit,
    Failed,
    Unknown // the commit's answer was lost: the site may be stored
};

// Adds the panel as a new site under the next number (*id).
SaveOutcome add(const SitePanel& panel, int* id, QString* error);
// Changes the site with that ID to the panel.
SaveOutcome change(int id, const SitePanel& panel, QString* error);
// Deletes the site with that ID; the others keep their numbers. Where the
// answer was lost, *error says the site may have been deleted.
bool remove(int id, QString* error);
// What a site delete whose answer was lost tells the user to do.
inline const QString SiteListReadAgain =
    QStringLiteral("The list is read again from the database: it shows whether the site is still there.");

// Stops the collector's service, then starts it, each within the limit.
// Empty when both went well; otherwise what failed, a line each.
QString restartCollector(const Services::Service& collector, qint64 stepLimitMs = RestartStepLimitMs);

} // namespace SiteService

} // namespace Reports
