#pragma once

#include "dbsetup/SetupChoices.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace DbSetup {

// How the wizard's answers become SetupChoices, without windows: the pages
// and the command line both fill the record through these.

// The reports tool's version that leads to the upgrade page, exactly, and
// the version the upgrade page then shows.
inline const QString UpgradableVersion = QStringLiteral("1.8.0");
inline const QString UpgradableVersionShown = QStringLiteral("1.8");
// The installed reports tool's version (its registry Version) is exactly the upgradable one.
bool offersUpgrade(const QString& reportsVersion);
bool installationOffersUpgrade(); // the same, read from the settings

// The entries of the serial link's lists, in order.
extern const QStringList CommPorts;
extern const QStringList BaudRates;
extern const QStringList Parities;
extern const QStringList DataBitsList;
extern const QStringList StopBitsList;

// The connection page. A local server is always "127.0.0.1"; a remote
// address must pass IsIP, else nothing is set and false is returned.
void setLocalServer(SetupChoices& choices, const QString& user, const QString& password);
bool setRemoteServer(SetupChoices& choices, const QString& address, const QString& user, const QString& password);

// The link page: an IP link (the address must pass IsIP; the port is taken
// as typed) or a serial link (the list texts, empty where none was chosen).
// The fields of the other link are emptied.
bool setIpLink(SetupChoices& choices, const QString& address, const QString& port);
void setSerialLink(SetupChoices& choices, const QString& comm, const QString& baud, const QString& parity,
                   const QString& bits, const QString& stop);

// The model page: the model of the option at index (in the order of
// PbxModels::all(); any other index the custom mapping).
void setModel(SetupChoices& choices, int index);

// The account page: the default account ("ORVUSER" with the setting
// DefaultSQLPass) unless the custom one is chosen, which is taken as typed.
void setAccount(SetupChoices& choices, bool custom, const QString& user, const QString& password);

} // namespace DbSetup
