/*
 * Implements the layout editor. It holds the field table, checks the boxes before a save and moves
 * the markers between red, yellow and green. Each database handler runs one lambda through
 * onSharedDatabase; the lambda reports a table's error through the error pointer, and the handler
 * turns a failure into a Result. The handlers change the editor's state only after the database
 * step succeeds, or, for a save, also when the commit's answer is lost. save checks with
 * saveFault, trims the boxes with storedForm, and then looks up the name, updates or inserts,
 * writes the access log and commits inside one LockedSave. Sample browsing keeps the id of the
 * last line shown, and the next step starts from it.
 */
#include "reports/sites/FieldLayoutEditor.h"

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/sites/SampleLines.h"
#include "shared/AccessLog.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"

namespace Reports {

namespace {

// In the order of layoutFields().
const std::array<FieldLayoutEditor::Field, FieldLayoutEditor::FieldCount> Fields{{
    {QStringLiteral("Date"), 45},
    {QStringLiteral("Time"), 45},
    {QStringLiteral("Duration"), 45},
    {QStringLiteral("Extension"), 4},
    {QStringLiteral("Number of Rings"), 45},
    {QStringLiteral("Original Number"), 45},
    {QStringLiteral("Destination Number"), 45},
    {QStringLiteral("Dialled Number"), 45},
    {QStringLiteral("Internal"), 1},
    {QStringLiteral("Error"), 1},
    {QStringLiteral("Supervision"), 1},
    {QStringLiteral("Speedcall"), 1},
    {QStringLiteral("Forward"), 1},
    {QStringLiteral("Trunk"), 10},
    {QStringLiteral("Account"), 5},
}};

// The highest position a box takes: far past any PBX line.
constexpr int LargestPosition = 99999;

// A filled box as a position from 1; nothing when it holds anything else.
std::optional<int> position(const QString& text)
{
    // Examples: " 12 " gives 12, while "0", "+5", "1.5" and "123456" give nothing. The limit of
    // five characters keeps toInt within range before the bound check.
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = digits.toInt();
    return value >= 1 && value <= LargestPosition ? std::optional<int>(value) : std::nullopt;
}

// The layout as it is stored: the boxes without blanks around them.
FieldLayout storedForm(const FieldLayout& layout)
{
    // Only the boxes are trimmed; the name is kept as typed.
    FieldLayout stored = layout;
    for (FieldLayout::Positions& positions : stored.fields) {
        positions.start = positions.start.trimmed();
        positions.finish = positions.finish.trimmed();
    }
    return stored;
}

// The handler's sentence goes on the first line and the database's error text on the next.
FieldLayoutEditor::Result failed(const QString& what, const QString& error)
{
    return {false, what + QLatin1Char('\n') + error};
}

} // namespace

const FieldLayoutEditor::Field& FieldLayoutEditor::field(int k)
{
    // std::array::at throws for any k outside 1 to FieldCount.
    return Fields.at(k - 1);
}

void FieldLayoutEditor::startNewLayout()
{
    // An empty stored name makes editingLayout false, so the next save stores a new row.
    m_storedName.clear();
    resetFields();
    // The name is cleared here because resetFields leaves it alone.
    m_layout.name.clear();
}

void FieldLayoutEditor::showLayout(const QString& storedName, const std::optional<FieldLayout>& layout)
{
    // m_storedName is recorded even when no row came back, and then the boxes stay empty.
    resetFields();
    m_storedName = storedName;
    if (!layout)
        return;
    m_layout = *layout;
    // A field with only one box filled stays red.
    for (int k = 1; k <= FieldCount; ++k) {
        if (!start(k).isEmpty() && !finish(k).isEmpty())
            m_markers[k - 1] = Marker::Mapped;
    }
}

void FieldLayoutEditor::chooseField(int k)
{
    // A number out of range leaves the markers and the chosen field unchanged.
    if (k < 1 || k > FieldCount)
        return;
    resetFieldHighlights();
    m_markers[k - 1] = Marker::Chosen;
    m_selectedField = k;
}

void FieldLayoutEditor::resetFieldHighlights()
{
    for (Marker& marker : m_markers) {
        if (marker != Marker::Mapped)
            marker = Marker::NotMapped;
    }
}

void FieldLayoutEditor::resetFields()
{
    for (FieldLayout::Positions& positions : m_layout.fields)
        positions = {};
    // The chosen field is kept; only the boxes and markers are reset.
    m_markers.fill(Marker::NotMapped);
}

void FieldLayoutEditor::mapSelection(int selectionStart, int selectionLength)
{
    // m_selectedField starts at 0, so nothing is mapped until a field has been chosen.
    if (selectionLength <= 0 || selectionStart < 0 || m_selectedField < 1 || m_selectedField > FieldCount)
        return;
    const int k = m_selectedField;
    // For example, Extension has a limit of 4, so a selection of 5 characters clears both of its
    // boxes.
    if (selectionLength > field(k).limit) {
        setStart(k, {});
        setFinish(k, {});
        m_markers[k - 1] = Marker::NotMapped;
        return;
    }
    // For a selection starting at 10 with length 4, the start is "11" and the finish "15", one
    // past position 14, the last selected character.
    setStart(k, QString::number(selectionStart + 1));
    setFinish(k, QString::number(selectionStart + 1 + selectionLength));
    m_markers[k - 1] = Marker::Mapped;
}

// The name is checked first, then the fields in order; the message names the first faulty field.
QString FieldLayoutEditor::saveFault() const
{
    if (m_layout.name.size() > FieldLayoutTable::NameLength)
        return QStringLiteral("The mapping name is too long: a name holds at most %1 characters.")
            .arg(FieldLayoutTable::NameLength);
    for (int k = 1; k <= FieldCount; ++k) {
        const std::optional<int> from = position(start(k));
        const std::optional<int> to = position(finish(k));
        // An empty box is allowed, and so is a finish equal to its start. For example, start "5"
        // with finish "3" is refused, while start "5" with an empty finish is accepted.
        const bool usable = (start(k).isEmpty() || from) && (finish(k).isEmpty() || to) && (!from || !to || *to >= *from);
        if (!usable) {
            return QStringLiteral("The positions of the field \"%1\" cannot be used: a position is a whole number "
                                  "from 1, and the finish must not come before the start. Nothing was saved.")
                .arg(field(k).caption);
        }
    }
    return {};
}

// Only start boxes are checked, so a field with a finish but no start also counts.
bool FieldLayoutEditor::missingStart() const
{
    for (const FieldLayout::Positions& positions : m_layout.fields) {
        if (positions.start.isEmpty())
            return true;
    }
    return false;
}

FieldLayoutEditor::Result FieldLayoutEditor::listItems(QStringList* items) const
{
    std::optional<QStringList> names;
    QString error;
    // On failure *items is left untouched and the table's error text comes back in the message.
    const bool done = onSharedDatabase(
        [&names](QString* error) {
            FieldLayoutTable table(DbConnection);
            names = table.names();
            if (!names)
                *error = table.lastError();
            return names.has_value();
        },
        &error);
    if (!done)
        return failed(QStringLiteral("The stored layouts cannot be listed."), error);
    *items = QStringList{CreateNew} + *names;
    return {true, {}};
}

FieldLayoutEditor::Result FieldLayoutEditor::siteItems(QStringList* items) const
{
    std::optional<QStringList> sites;
    QString error;
    const bool done = onSharedDatabase(
        [&sites](QString* error) {
            SampleLines lines(DbConnection);
            sites = lines.sites();
            if (!sites)
                *error = lines.lastError();
            return sites.has_value();
        },
        &error);
    if (!done)
        return failed(QStringLiteral("The sites cannot be listed."), error);
    *items = *sites;
    return {true, {}};
}

// An empty item returns the default Result: not done and with no message, a quiet refusal.
FieldLayoutEditor::Result FieldLayoutEditor::select(const QString& item)
{
    if (item.isEmpty())
        return {};
    if (item == CreateNew) {
        startNewLayout();
        return {true, {}};
    }
    // The outer optional says whether the read worked, and the inner one whether a row was found.
    // An item no longer stored is therefore shown with empty boxes.
    std::optional<std::optional<FieldLayout>> layout;
    QString error;
    const bool done = onSharedDatabase(
        [&](QString* error) {
            FieldLayoutTable table(DbConnection);
            layout = table.read(item);
            if (!layout)
                *error = table.lastError();
            return layout.has_value();
        },
        &error);
    if (!done)
        return failed(QStringLiteral("The layout \"%1\" cannot be read.").arg(item), error);
    showLayout(item, *layout);
    return {true, {}};
}

FieldLayoutEditor::Result FieldLayoutEditor::save(const QString& user, bool* added)
{
    // *added is cleared first, so every return leaves it defined.
    if (added)
        *added = false;
    if (m_layout.name.isEmpty())
        return {};
    const QString fault = saveFault();
    if (!fault.isEmpty())
        return {false, fault};

    const FieldLayout stored = storedForm(m_layout);
    // A layout not yet stored, or given a new name, becomes a row of its own.
    const bool newLayout = m_storedName != stored.name;
    // The date is taken once, before the transaction.
    const QString date = Ansi::shortDate(Clock::now().date());
    QString refusal;
    bool inserted = false;
    bool unknown = false; // the commit's answer was lost
    QString error;
    const bool done = onSharedDatabase(
        [&](QString* error) {
            // The look-up of the name and the write are one step: of two
            // users storing a new layout of one name at once, the later one
            // is told the name is stored already.
            LockedSave save(DbConnection, QStringLiteral("tblphonemapping"));
            if (!save.begin(error))
                return false;
            FieldLayoutTable table(DbConnection);
            // If the existence check fails there is no write and the error is set here. A new name
            // that is already stored gets the refusal text with no write. An existing name that is
            // not new is updated in place. Any name not found is inserted; a renamed layout is
            // therefore written as a new row, and the row under the old name stays.
            const std::optional<bool> exists = table.exists(stored.name);
            bool written = false;
            if (!exists) {
                *error = table.lastError();
            } else if (newLayout && *exists) {
                refusal = QStringLiteral("A layout named \"%1\" is stored already. Give this layout another name, "
                                         "or select \"%1\" in the list to change it. Nothing was saved.")
                              .arg(stored.name);
            } else if (*exists) {
                // Here m_storedName equals stored.name, so the update changes the row of that
                // name.
                written = table.update(m_storedName, stored, date, user);
            } else {
                // A new layout; or a stored one deleted meanwhile, stored again rather than lost.
                written = inserted = table.insert(stored, date, user);
            }
            if (!written) {
                // When the look-up failed the error is already set, and after a refusal the error
                // stays empty, so the refusal text is what gets reported.
                if (exists && refusal.isEmpty())
                    *error = table.lastError();
                return false;
            }
            // If the log row cannot be written, the commit is not reached.
            if (!WriteAccessLog(user, AccessLogEvent::SavedCustomMappings, error))
                return false;
            // Each commit outcome is mapped to the lambda's answer; Unknown also raises the flag
            // that is checked after the call.
            switch (save.commit(error)) {
            case Database::CommitOutcome::Committed:
                return true;
            case Database::CommitOutcome::NotCommitted:
                return false;
            case Database::CommitOutcome::Unknown:
                unknown = true;
                return false;
            }
            return false;
        },
        &error);
    // A refusal is reported before any other outcome.
    if (!refusal.isEmpty())
        return {false, refusal};
    if (unknown) {
        // Taken as perhaps stored: a second save changes it if it is there
        // and stores it if it is not, once either way.
        m_layout = stored;
        m_storedName = stored.name;
        return {false,
                Database::unknownOutcomeText(QStringLiteral("The layout \"%1\"").arg(stored.name),
                                             QStringLiteral("The list shows the layouts as the database holds them "
                                                            "now; save it again to be sure: it is then stored once."),
                                             error),
                true};
    }
    if (!done)
        return failed(QStringLiteral("The layout \"%1\" was not saved.").arg(stored.name), error);
    // After a successful save the boxes hold their trimmed form and the stored name follows the
    // new name, so later saves update this row.
    m_layout = stored;
    m_storedName = stored.name;
    if (added)
        *added = inserted;
    return {true, {}};
}

FieldLayoutEditor::Result FieldLayoutEditor::remove(const QString& name)
{
    // An empty name or the CreateNew item is a quiet refusal.
    if (name.isEmpty() || name == CreateNew)
        return {};
    QStringList sites;
    std::optional<QString> unknown; // the words for a deletion whose answer was lost
    QString error;
    const bool done = onSharedDatabase(
        [&](QString* error) {
            FieldLayoutTable table(DbConnection);
            // The sites are checked first. If any site uses the layout, the lambda returns true
            // without deleting anything, and the refusal is built after the call.
            const std::optional<QStringList> naming = table.sitesNaming(name);
            if (!naming) {
                *error = table.lastError();
                return false;
            }
            sites = *naming;
            if (!sites.isEmpty())
                return true;
            if (table.remove(name))
                return true;
            *error = table.lastError();
            // One statement, committed on its own: its answer may be lost.
            unknown = Database::statementOutcomeUnknown(
                DbConnection, QStringLiteral("The deletion of the layout \"%1\"").arg(name), Database::ListReadAgain,
                table.lastError());
            return false;
        },
        &error);
    // The checks run in order: a lost answer, then a failure, then a refusal because sites use the
    // layout.
    if (unknown)
        return {false, *unknown, true};
    if (!done)
        return failed(QStringLiteral("The layout \"%1\" was not deleted.").arg(name), error);
    if (!sites.isEmpty()) {
        return {false, QStringLiteral("The layout \"%1\" cannot be deleted while these sites use it: %2. "
                                      "Give them another layout first.")
                           .arg(name, sites.join(QLatin1String(", ")))};
    }
    return {true, {}};
}

FieldLayoutEditor::Result FieldLayoutEditor::firstSample(const QString& site)
{
    // Without a site the user is told to pick one, and nothing is read.
    if (site.isEmpty())
        return {false, NoSiteChosen};
    // Reading forward from id 0 gives the site's first line.
    return showSample(site, true, 0);
}

FieldLayoutEditor::Result FieldLayoutEditor::nextSample(const QString& site)
{
    // Browsing steps forward or back from the id of the last line shown.
    return showSample(site, true, m_sampleId);
}

FieldLayoutEditor::Result FieldLayoutEditor::previousSample(const QString& site)
{
    return showSample(site, false, m_sampleId);
}

FieldLayoutEditor::Result FieldLayoutEditor::showSample(const QString& site, bool forward, qint64 from)
{
    std::optional<std::optional<SampleLines::Line>> line;
    QString error;
    const bool done = onSharedDatabase(
        [&](QString* error) {
            SampleLines lines(DbConnection);
            line = forward ? lines.next(site, from) : lines.previous(site, from);
            if (!line)
                *error = lines.lastError();
            return line.has_value();
        },
        &error);
    if (!done)
        return failed(QStringLiteral("The raw lines of site %1 cannot be read.").arg(site), error);
    // When no line is found the text changes but m_sampleId keeps the last real line's id, so
    // stepping again starts from that line.
    if (*line) {
        m_sampleLine = (*line)->text;
        m_sampleId = (*line)->id;
    } else {
        m_sampleLine = NoDataAvailable;
    }
    return {true, {}};
}

} // namespace Reports
