#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// The switches of a preset report that the run reads: the eighteen [Data]
// column switches, then [Options] Cost and Hours. Each run has its own; a
// switch the definition does not hold as a truth value is False.
struct ReportDataFlags {
    bool Date = false;
    bool Time = false;
    bool Duration = false;
    bool Extension = false;
    bool Name = false;
    bool NumRings = false;
    bool OrigNum = false;
    bool DestNum = false;
    bool Internal = false;
    bool Error = false;
    bool Supervision = false;
    bool Speedcall = false;
    bool Forward = false;
    bool Trunk = false;
    bool Account = false;
    bool Area = false;
    bool Site = false;
    bool Sum = false;
    bool Cost = false;
    bool Hours = false;

    bool operator==(const ReportDataFlags&) const = default;
};

// One preset report definition (STD_<name>.ovt in Reports/Standard), read
// once when the user runs it. INI text: [Data] column switches, [Options]
// filters, title, summary, SQL tail and record limit.
//
//   QString error;
//   const auto definition = PresetDefinition::read(PresetDefinition::standardFolder(), "All Calls", &error);
struct PresetDefinition {
    QString name; // the report's name as listed
    QString path; // the file read

    ReportDataFlags flags;

    // The filters the preset reports window offers: an [Options] switch
    // equal to "True" (any case). A box the definition does not offer counts
    // as empty, a list as "ALL".
    bool offersDate = false;
    bool offersDuration = false;
    bool offersExtension = false;
    bool offersAccount = false;
    bool offersSite = false;
    bool offersGroup = false;
    bool offersTime = false;

    // [Options] Extension, Account, Site and Group as the query and the
    // title test them: the truth value, False when it does not read as one.
    bool extensionFilter = false;
    bool accountFilter = false;
    bool siteFilter = false;
    bool groupFilter = false;

    // [Data] DestNum and OrigNum as the query's extension tests take them:
    // True, or a value that does not read as a truth value.
    bool destNumTest = false;
    bool origNumTest = false;

    QString title; // [Options] Title: empty for no title block
    QString sum;   // [Options] Sum, read only when the [Data] Sum switch is on
    QString where; // [Options] Where
    int top = 0;   // [Options] Top: 0 for every record; negative takes none

    bool countsByNumber() const; // the "DestNumC" summary

    // Reports/Standard in the program folder.
    static QString standardFolder();
    // The report names of a folder: every *.ovt file, in file-name order,
    // without its first four and last four characters.
    static QStringList catalogue(const QString& folder);
    // The file of a report in folder: "STD_" name ".ovt", found without
    // regard to case; nothing when there is none.
    static std::optional<QString> fileOf(const QString& folder, const QString& name);
    // Reads the report's definition; nothing, with the reason, when its file
    // is missing or unreadable.
    static std::optional<PresetDefinition> read(const QString& folder, const QString& name, QString* error);
    // The same for a definition file named by its path.
    static std::optional<PresetDefinition> readFile(const QString& file, const QString& name, QString* error);
};

// The text-to-truth conversion the run applies to switches: "True" and
// "False" in any case, or a number (0 False, any other True); nothing for
// any other text, the empty one included.
std::optional<bool> truthValue(const QString& text);

} // namespace Reports
