/*
 * Turns the wizard's answers into a SetupChoices record; each setter covers one page and leaves
 * the other fields alone. The connection and link setters check addresses with IsIP and return
 * false with nothing changed when the check fails. The link setters also empty the other link's
 * fields, so only one branch is ever filled. The list constants supply the serial page's entries.
 */
#include "dbsetup/WizardChoices.h"

#include "shared/DatabaseSettings.h"
#include "shared/PbxModels.h"
#include "shared/Settings.h"
#include "shared/WindowHelpers.h"

namespace DbSetup {

// Port numbers as texts, "1" to "14".
const QStringList CommPorts = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"};
const QStringList BaudRates = {"110", "300", "1200", "2400", "4800", "9600", "19200",
                               "38400", "57600", "115200", "230400", "460800", "921600"};
const QStringList Parities = {"N", "E", "O", "M", "S"};
const QStringList DataBitsList = {"5", "6", "7", "8"};
const QStringList StopBitsList = {"1", "1.5", "2"};

bool offersUpgrade(const QString& reportsVersion)
{
    // This is an exact text match, so a version text with any extra or missing part does not offer
    // the upgrade.
    return reportsVersion == UpgradableVersion;
}

bool installationOffersUpgrade()
{
    return offersUpgrade(Settings::text(Setting::ReportsVersion));
}

void setLocalServer(SetupChoices& choices, const QString& user, const QString& password)
{
    choices.DBIP = QStringLiteral("127.0.0.1");
    choices.AdminUser = user;
    choices.AdminPass = password;
}

bool setRemoteServer(SetupChoices& choices, const QString& address, const QString& user, const QString& password)
{
    // The check comes before any field is set, so a rejected address leaves the choices exactly as
    // they were.
    if (!IsIP(address))
        return false;
    choices.DBIP = address;
    choices.AdminUser = user;
    choices.AdminPass = password;
    return true;
}

bool setIpLink(SetupChoices& choices, const QString& address, const QString& port)
{
    if (!IsIP(address))
        return false;
    choices.CommMethod = 1;
    choices.SwitchIP = address;
    choices.SwitchPort = port;
    // The serial fields are emptied so the link that was not chosen carries only empty texts into
    // the settings.
    choices.SwitchComm.clear();
    choices.SwitchBaud.clear();
    choices.SwitchParity.clear();
    choices.SwitchBits.clear();
    choices.SwitchStop.clear();
    return true;
}

void setSerialLink(SetupChoices& choices, const QString& comm, const QString& baud, const QString& parity,
                   const QString& bits, const QString& stop)
{
    // There is no check here: the texts are the list entries, empty where none was chosen.
    choices.CommMethod = 2;
    choices.SwitchIP.clear();
    choices.SwitchPort.clear();
    choices.SwitchComm = comm;
    choices.SwitchBaud = baud;
    choices.SwitchParity = parity;
    choices.SwitchBits = bits;
    choices.SwitchStop = stop;
}

void setModel(SetupChoices& choices, int index)
{
    const QList<PbxModel>& models = PbxModels::all();
    // An index outside the list, for example -1 when no option is selected, falls back to the
    // custom mapping.
    const PbxModel& model = index >= 0 && index < models.size() ? models.at(index) : PbxModels::custom();
    choices.SystemCode = model.SystemCode;
    choices.SwitchMapping = model.SwitchMapping;
}

void setAccount(SetupChoices& choices, bool custom, const QString& user, const QString& password)
{
    if (custom) {
        choices.SQLUser = user;
        choices.SQLPass = password;
    } else {
        choices.SQLUser = DatabaseSettings::DefaultUser;
        // The default password is read from the settings, so it is set only once
        // writeSecretDefaults has run, as prepareSetup does before runHeadless calls this.
        choices.SQLPass = Settings::text(Setting::DefaultSQLPass);
    }
}

} // namespace DbSetup
