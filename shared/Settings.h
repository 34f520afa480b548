#pragma once

#include <QString>

#include <span>

// Every value the suite keeps in the registry, defined once: where it lives,
// its name, its type, what a new installation writes and the text taken for
// an empty value. Code reads and writes a value by its name here:
//
//   if (Settings::isOn(Setting::DebugLogging))
//       ...
//   if (Settings::write(Setting::FeedOn, true) != 0)
//       warn(Settings::notWritten(Setting::FeedOn));
//
// Adding a setting is a name here and its row in the table of Settings.cpp;
// a value a new installation writes from its choices also takes a case in
// the wizard's RegistryDefaults.
enum class Setting {
    // Written by a new installation, in this order (RegistryDefaults).
    FeedOn,
    SwitchIP,
    SwitchPort,
    SystemCode,
    CommMethod,
    SwitchComm,
    SwitchBaud,
    SwitchParity,
    SwitchBits,
    SwitchStop,
    LostCalls,
    V1Reports,
    Providers,
    ReportTitleColour,   // rptTC
    ReportHeadingColour, // rptTHC
    ReportDetailColour,  // rptTDC
    ReportBorderColour,  // rptTBC
    Lang,
    SMTPAuth,
    SMTPEmail,
    SMTPPass,
    SMTPPort,
    SMTPServer,
    SMTPSSL,
    SMTPUser,
    ProxyIP,
    ProxyPort,
    UseProxy,
    CostCompute,
    DebugLogging,
    Importer,
    SQLUser,
    SQLPass,
    Billing,
    CollectDB,
    DBIP,
    ReportsLocation,
    DocsLocation,
    Set,
    CollectorVersion,
    MonitorVersion,
    ProcessorVersion,
    ReportsVersion,
    UpdatesVersion,
    MITINT,
    // Written by the installation once the daily tasks exist.
    DBType,
    // Copied from the installation's default settings file.
    DefaultSQLPass,
    Default3PTPass,
    DefaultAdminPass,
    CipherKey,
    // Written by the programs and the options window.
    ImporterVersion,
    SwitchMapping,
    SwitchDevice,
    LocalIP,
    IPCommands,
    CmdCon,
    ListenFeed,
    ListenPort,
    ListenPeers,
    MonitorBar,
    Currency,
    AreaCode,
    ReportAlign,
    TimeOpen,
    TimeClosed,
    TextEditor,
    PendingArchives, // Archive\Pending
    // The preset reports' cover and ending (Form3).
    CCover,
    CTitle,
    CTitleText,
    CLogo,
    CArt,
    CDate,
    CTime,
    BBacking,
    BGen,
    BNote,
    // The web addresses of the about window and the update check.
    UpdateURL,
    NoUpdates,
    WebsiteURL,
    GroupPageURL,
    DonationURL,
    ProfilePageURL,
    MicroblogURL,
    // Read by the daily programs only.
    AnswerLimit,

    Count
};

struct SettingDefinition {
    enum class Type {
        Text,
        Flag,   // "1" on, "0" off; each reader keeps its rule for other texts
        Number, // a whole number kept as text
        Code,   // one of a few fixed codes ("S"/"M", "L"/"C"/"R", 1033 ...)
        Colour, // "RRRGGGBBB"
        Secret, // a password or key: never logged or shown
    };
    enum class Installed {
        No,          // a new installation writes nothing
        Text,        // a new installation writes installedText
        FromChoices, // a new installation writes what its choices give
    };
    Setting setting;
    const char* subKey; // "" the product key itself, else "Collector" and so on
    const char* name;
    Type type;
    Installed installed;
    const char* installedText; // Installed::Text: the text written
    const char* whenEmpty;     // the text taken for an empty or missing value; "" none
};

namespace Settings {

// Every definition, in the order of Setting.
std::span<const SettingDefinition> all();
const SettingDefinition& definition(Setting setting);
// The definition of a value of the product key by its name ("" sub key: the
// product key itself), compared in any letter case as the registry does.
const SettingDefinition* find(const QString& name, const QString& subKey = {});

QString name(Setting setting);
// The value's key below HKLM: the product key or one of its sub keys.
QString keyPath(Setting setting);

// The stored text; "" when it is missing or cannot be read.
QString text(Setting setting);
// Whether the settings hold the value at all, empty or not.
bool isStored(Setting setting);
// The stored text, or the definition's whenEmpty text when it is empty.
QString textOrDefault(Setting setting);
// The three ways a flag is read; each reader keeps the one it was built
// with (see the rows of Settings.cpp for values read more than one way).
// Whether the stored text is exactly "1" / exactly "0" / neither "0" nor empty.
bool isOn(Setting setting);
bool isOff(Setting setting);
bool isNonZero(Setting setting);

// Writes the text (a flag as "1"/"0"); 0 when written, else the registry's
// error status.
qint32 write(Setting setting, const QString& value);
qint32 write(Setting setting, bool on);
// The text that names a value which could not be written.
QString notWritten(Setting setting);

} // namespace Settings
