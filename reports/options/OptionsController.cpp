/*
 * Loads the options window's values, its database lists and the reply tables, checks the entered
 * boxes, and runs Save and Exit as a sequence of steps that each go on whatever the earlier ones
 * did. Each save step reports through record into one SaveReport, whose three lists (saved, not
 * saved, perhaps saved) message turns into the text shown to the user. Database work goes through
 * onSharedDatabase, and the extension list is rewritten inside one Transaction. Settings are
 * written in the order OptionsSettings::saveOrder gives, cut into three slices so that the reply
 * tables and the backup task are written between them.
 */
#include "reports/options/OptionsController.h"

#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "reports/common/BusinessHours.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/options/BackupTask.h"
#include "reports/options/ExtensionDirectory.h"
#include "reports/options/ReplyTables.h"
#include "reports/options/ReportColours.h"
#include "shared/AccessLog.h"
#include "shared/CipherKey.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/Settings.h"
#include "shared/TableRewrite.h"
#include "shared/Transaction.h"
#include "shared/WindowHelpers.h"

namespace Reports {

namespace {

// The Save steps, as the report names them.
const QString AccessLogStep = QStringLiteral("the access log entry \"System Settings Saved\"");
const QString ExtensionsStep = QStringLiteral("the extension list (tblextensions)");
const QString SettingsStep = QStringLiteral("the settings");
const QString SerialTableStep = QStringLiteral("the serial commands (COMM.DAT)");
const QString NetworkTableStep = QStringLiteral("the IP commands (IP.DAT)");
const QString BackupTaskStep = QStringLiteral("the automatic backup task");
const QString ColoursStep = QStringLiteral("the report colours");

// Writes one setting; false with *error when the registry refuses it.
bool writeValue(Setting setting, const QString& text, QString* error)
{
    // The status is the registry's own code; a refusal gives an error of the form "<setting name>
    // (registry error <status>)".
    const qint32 status = Settings::write(setting, text);
    if (status == Registry::Error::Success)
        return true;
    *error = QStringLiteral("%1 (registry error %2)").arg(Settings::name(setting)).arg(status);
    return false;
}

// A step not done is failed, or perhaps done where its answer was lost (unknown).
void record(SaveReport& report, const QString& step, bool done, const QString& error, bool unknown = false)
{
    // done wins over unknown, so a step that succeeded is listed as saved whatever the flag says.
    if (done)
        report.saved.append(step);
    else if (unknown)
        report.unknown.append({step, error});
    else
        report.failed.append({step, error});
}

// Writes these settings in order; every failure is kept.
void writeSettings(const QList<Setting>& settings, const OptionsValues& values, QStringList* failures)
{
    for (Setting value : settings) {
        const OptionsSetting* setting = OptionsSettings::find(value);
        // A setting with no OptionsSettings entry, or one whose written value is nullopt, is
        // skipped and not counted as a failure.
        const std::optional<QString> text = setting ? OptionsSettings::written(*setting, values) : std::nullopt;
        QString error;
        // A failure does not stop the loop: each later setting is still written.
        if (text && !writeValue(value, *text, &error))
            failures->append(error);
    }
}

} // namespace

QString SaveReport::message() const
{
    // The heading is always present; the sections follow in this order, each after a blank line,
    // and empty ones are left out. For one failed step the text is "Not all settings were saved.",
    // a blank line, "Not saved:" and "- the settings: <why>".
    QStringList lines{QStringLiteral("Not all settings were saved.")};
    if (!failed.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Not saved:"));
        for (const auto& [step, why] : failed)
            lines.append(QStringLiteral("- %1: %2").arg(step, why));
    }
    if (!unknown.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Perhaps saved:"));
        for (const auto& [step, why] : unknown)
            lines.append(QStringLiteral("- %1: %2").arg(step, why));
    }
    if (!saved.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Saved:"));
        for (const QString& step : saved)
            lines.append(QStringLiteral("- %1").arg(step));
    }
    return lines.join(QLatin1Char('\n'));
}

namespace OptionsController {

OptionsValues loadValues()
{
    OptionsValues values;
    for (Setting setting : OptionsSettings::loadOrder())
        OptionsSettings::show(*OptionsSettings::find(setting), Settings::text(setting), values);
    values.serialReplies = ReplyTables::readForBox(ReplyTables::path(ReplyTables::SerialFile));
    values.networkReplies = ReplyTables::readForBox(ReplyTables::path(ReplyTables::NetworkFile));
    for (Setting colour : ReportColours::settings())
        values.colours[colour] = ReportColours::shownColour(colour, Settings::text(colour));
    values.backup = BackupTask::exists();
    return values;
}

OptionsLists loadLists()
{
    OptionsLists lists;
    QString error;
    const bool opened = onSharedDatabase(
        [&lists](QString*) {
            // Opens every column of the table on the shared connection and hands each record to
            // row; a failed open is recorded under the list's name with the table and the reason,
            // and returns false without calling row.
            auto read = [&lists](const QString& table, const QString& listed,
                                 const std::function<void(const Recordset&)>& row) {
                Recordset rs(DbConnection);
                if (!rs.open(QStringLiteral("select * from ") + table)) {
                    lists.unread.add(listed, QStringLiteral("%1: %2").arg(table, rs.lastError()));
                    return false;
                }
                for (; !rs.eof(); rs.moveNext())
                    row(rs);
                return true;
            };
            int sites = 0;
            // The count is set only when tblsite was read, so an empty siteCount means the count
            // is unknown rather than zero.
            if (read(QStringLiteral("tblsite"), SiteCountListed, [&sites](const Recordset&) { ++sites; }))
                lists.siteCount = sites;
            // extensionsRead remembers whether the table was read; save leaves tblextensions
            // untouched when it was not, so an unread list cannot replace the stored one.
            lists.extensionsRead = read(QStringLiteral("tblextensions"), ExtensionsListed, [&lists](const Recordset& rs) {
                lists.extensions.append({rs.field(QStringLiteral("ExtensionNo")), rs.field(QStringLiteral("Name"))});
            });
            // The address book's result is not kept: a failure shows only in unread.
            read(QStringLiteral("tbladdressbook"), AddressBookListed, [&lists](const Recordset& rs) {
                lists.addressBook.append({rs.field(QStringLiteral("Name")), rs.field(QStringLiteral("Number"))});
            });
            // The work itself never reports failure; each table's problem is already in unread.
            return true;
        },
        &error);
    // A false here therefore comes from onSharedDatabase itself, and all three lists are marked
    // unread with its error.
    if (!opened) {
        for (const QString& listed : {SiteCountListed, ExtensionsListed, AddressBookListed})
            lists.unread.add(listed, error);
    }
    return lists;
}

std::optional<EntryProblem> checkEntries(const OptionsValues& values)
{
    const struct {
        Setting value;
        const char* box;
        const QString& example;
    } times[] = {{Setting::TimeOpen, "Open Time", BusinessHours::DefaultOpen},
                 {Setting::TimeClosed, "Closed Time", BusinessHours::DefaultClosed}};
    // Open Time is checked before Closed Time; for example an Open Time of "9.00" fails
    // isTimeOfDay, and the message quotes "9.00" and gives BusinessHours::DefaultOpen as the
    // example.
    for (const auto& time : times) {
        const QString text = values.text(time.value);
        if (!BusinessHours::isTimeOfDay(text))
            return EntryProblem{time.value,
                                QStringLiteral("The %1 \"%2\" is not a time of day: enter it as hh:mm, for example %3.")
                                    .arg(QLatin1String(time.box), text, time.example)};
    }
    const QString port = values.text(Setting::ListenPort);
    // The port is checked only while ListenFeed is ticked; otherwise any text passes.
    if (values.ticked(Setting::ListenFeed) && !IsPort(port))
        return EntryProblem{Setting::ListenPort, NotAPortMessage(QStringLiteral("Listen Port"), port)};
    const QString reports = values.text(Setting::ReportsLocation);
    // An empty folder passes; any other must already contain a "Reports" subfolder.
    if (!reports.isEmpty() && !DirExists(subFolder(reports, QStringLiteral("Reports"))))
        return EntryProblem{Setting::ReportsLocation,
                            QStringLiteral("The Custom Reports folder \"%1\" has no \"Reports\" subfolder, where the "
                                           "custom reports are kept. Choose a folder that holds one.")
                                .arg(reports)};
    return std::nullopt;
}

bool exitWithoutSaving(bool settingsChanged)
{
    // Nothing changed, so the window closes without asking.
    if (!settingsChanged)
        return true;
    return MessageBox::show(SettingsChangedQuestion, SettingsChangedTitle, MessageBox::Icon::Information,
                            MessageBox::Buttons::YesNo)
        == MessageBox::Result::Yes;
}

bool writeExtensions(const QString& connection, const QList<ListRow>& rows, QString* error, bool* outcomeUnknown)
{
    // Cleared first so a caller never sees a value left from an earlier call.
    if (outcomeUnknown)
        *outcomeUnknown = false;
    // Rolled back when the save does not commit.
    Transaction rewrite(connection);
    QString why;
    if (!rewrite.begin(&why)) {
        *error = why;
        return false;
    }
    // The table is emptied inside the transaction; with no rows the commit stores an empty table.
    bool done = emptyForRewrite(connection, QStringLiteral("tblextensions"), &why);
    if (done && !rows.isEmpty()) {
        PreparedStatement statement(connection);
        done = statement.prepare(QStringLiteral("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)"));
        // Stops at the first failed insert; the statement's error then replaces why.
        for (int i = 0; done && i < rows.size(); ++i)
            done = statement.execute({rows[i].text, rows[i].sub});
        if (!done)
            why = statement.lastError();
    }
    // commitSave runs only when the emptying and every insert succeeded; otherwise NotCommitted is
    // taken without calling it.
    const Database::CommitOutcome outcome = done
        ? Database::commitSave(rewrite, QStringLiteral("The extension list"),
                               QStringLiteral("Save again to be sure: a save stores the whole list, so the same list "
                                              "saved twice is stored once."),
                               &why)
        : Database::CommitOutcome::NotCommitted;
    *error = why;
    if (outcome == Database::CommitOutcome::Committed)
        return true;
    // A lost answer returns false with the flag set and without the too-long note below.
    if (outcome == Database::CommitOutcome::Unknown) {
        if (outcomeUnknown)
            *outcomeUnknown = true;
        return false;
    }
    // On a plain failure, the numbers wider than ExtensionDirectory::NumberWidth are named after
    // the error, for example " (numbers longer than <width> characters: <numbers>)".
    const QStringList tooLong = ExtensionDirectory::tooLongNumbers(rows);
    if (!tooLong.isEmpty())
        *error += QStringLiteral(" (numbers longer than %1 characters: %2)")
                      .arg(ExtensionDirectory::NumberWidth)
                      .arg(tooLong.join(QStringLiteral(", ")));
    return false;
}

SaveReport save(const QString& user, const OptionsValues& values, const QList<ListRow>& extensions,
                bool extensionsRead)
{
    SaveReport report;
    QString error;

    // The audit row goes first, on its own.
    bool logUnknown = false;
    // logUnknown lets record list the audit row as perhaps saved when its answer was lost; a
    // failure here does not stop the save.
    const bool logged = writeAccessLogRow(user, AccessLogEvent::SystemSettingsSaved, &error, &logUnknown);
    record(report, AccessLogStep, logged, error, logUnknown);

    if (extensionsRead) {
        // error is cleared before each step so an earlier step's text does not reach the next
        // record.
        error.clear();
        bool unknown = false;
        // unknown is captured by reference, so it holds writeExtensions's flag once
        // onSharedDatabase returns.
        const auto write = [&](QString* e) { return writeExtensions(DbConnection, extensions, e, &unknown); };
        const bool written = onSharedDatabase(write, &error);
        record(report, ExtensionsStep, written, error, unknown);
    } else {
        report.failed.append({ExtensionsStep, QStringLiteral("it could not be read when the window opened, so it "
                                                             "was left as it is")});
    }

    const QList<Setting>& order = OptionsSettings::saveOrder();
    // Each cut sits just after its setting: settings up to and including LocalIP are written
    // before the reply tables, and those up to and including TimeClosed before the backup task. A
    // setting missing from the order gives indexOf -1, so its cut is 0.
    const qsizetype tablesAt = order.indexOf(Setting::LocalIP) + 1;
    const qsizetype taskAt = order.indexOf(Setting::TimeClosed) + 1;
    QStringList settingFailures;
    writeSettings(order.mid(0, tablesAt), values, &settingFailures);

    error.clear();
    const bool serial = ReplyTables::write(ReplyTables::path(ReplyTables::SerialFile),
                                           values.serialReplies, &error);
    // record is called without unknown here, so a reply table that fails is listed as not saved.
    record(report, SerialTableStep, serial, error);
    error.clear();
    const bool network = ReplyTables::write(ReplyTables::path(ReplyTables::NetworkFile),
                                            values.networkReplies, &error);
    record(report, NetworkTableStep, network, error);

    // This middle slice runs from just after LocalIP up to and including TimeClosed.
    writeSettings(order.mid(tablesAt, taskAt - tablesAt), values, &settingFailures);

    error.clear();
    record(report, BackupTaskStep, BackupTask::apply(values.backup, &error), error);

    writeSettings(order.mid(taskAt), values, &settingFailures);
    // Failures from all three slices are gathered and recorded once, so the settings appear in the
    // report after the backup task; the message is ignored when none failed.
    record(report, SettingsStep, settingFailures.isEmpty(),
           QStringLiteral("these values could not be written: ") + settingFailures.join(QStringLiteral(", ")));

    QStringList colourFailures;
    for (Setting colour : ReportColours::settings()) {
        QString failure;
        if (!writeValue(colour, ReportColours::colourText(values.colours.value(colour)), &failure))
            colourFailures.append(failure);
    }
    // Each colour is tried even after one fails, and all their failures share one report entry.
    record(report, ColoursStep, colourFailures.isEmpty(),
           QStringLiteral("these values could not be written: ") + colourFailures.join(QStringLiteral(", ")));
    return report;
}

} // namespace OptionsController

} // namespace Reports
