#pragma once

#include "reports/sites/FieldLayoutTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Reports {

// The custom mappings window's layout editor without the window: the layout
// being edited, its fifteen fields with their markers, the chosen field, the
// sample line and the rules of mapping, saving and deleting. Field numbers k
// run from 1 to 15 in the order of layoutFields(). Database work opens the
// shared connection for the call and closes it again.
class FieldLayoutEditor {
public:
    static constexpr int FieldCount = FieldLayout::FieldCount;

    // The list item that starts a new layout.
    static inline const QString CreateNew = QStringLiteral("<Create New>");
    // What the sample line shows when there is no line to show.
    static inline const QString NoDataAvailable = QStringLiteral("NO DATA AVAILABLE!");
    static inline const QString NoSiteChosen =
        QStringLiteral("Please select a Site to collect from. If you are using the Listener only, select Site 001");
    static inline const QString IncompleteTitle = QStringLiteral("Value Mappings");
    static inline const QString Incomplete =
        QStringLiteral("You have not enetered all values to be mapped. This will result in errors with your data reports.");

    // The state a field's marker shows: red, yellow, green.
    enum class Marker {
        NotMapped,
        Chosen,
        Mapped
    };

    struct Field {
        QString caption; // the label's text without its colon ("Number of Rings")
        int limit;       // the most characters a mapping of it may take
    };
    static const Field& field(int k);

    // The layout's name and the texts of its boxes, as typed.
    QString name() const { return m_layout.name; }
    void setName(const QString& name) { m_layout.name = name; }
    QString start(int k) const { return m_layout.fields.at(k - 1).start; }
    QString finish(int k) const { return m_layout.fields.at(k - 1).finish; }
    void setStart(int k, const QString& text) { m_layout.fields.at(k - 1).start = text; }
    void setFinish(int k, const QString& text) { m_layout.fields.at(k - 1).finish = text; }
    const FieldLayout& layout() const { return m_layout; }

    Marker marker(int k) const { return m_markers.at(k - 1); }
    int selectedField() const { return m_selectedField; }
    // The stored layout that a save changes; empty while the layout is new.
    QString storedName() const { return m_storedName; }
    bool editingLayout() const { return !m_storedName.isEmpty(); }

    // "<Create New>": a new, empty layout; the sample line and the chosen
    // field stay.
    void startNewLayout();
    // A stored layout into the editor (nothing: the boxes stay empty and the
    // name as it is); a field with both boxes filled is marked mapped.
    void showLayout(const QString& storedName, const std::optional<FieldLayout>& layout);

    // A click on field k's label: every marker but the mapped ones turns red,
    // then k's yellow.
    void chooseField(int k);
    // Every marker that is not green turns red.
    void resetFieldHighlights();
    // Empties every box and turns every marker red.
    void resetFields();

    // "Map To Field": the selection (start counted from 0, length) of the
    // sample line into the chosen field's boxes: the start position from 1 and
    // the position just past the selection, so the processor cuts exactly
    // the selected text. A selection longer than the field's limit empties
    // both boxes and marks the field not mapped. Nothing happens without a
    // selection or a chosen field.
    void mapSelection(int selectionStart, int selectionLength);

    // The line shown for mapping, as the processor cuts it.
    QString sampleLine() const { return m_sampleLine; }

    // Why the layout cannot be saved as it is (a box that is not a whole number
    // from 1, a finish before its start, a name too long), naming the field;
    // empty when it can.
    QString saveFault() const;
    // True when a start box is empty (the save then warns first).
    bool missingStart() const;

    // What a database handler gives the window.
    struct Result {
        bool done = false;
        QString message;             // for the user when not done; empty for a quiet refusal
        bool outcomeUnknown = false; // the answer to a save or deletion was lost: it may be done
    };

    // The list: CreateNew, then every stored layout's name.
    Result listItems(QStringList* items) const;
    // The site chooser's items.
    Result siteItems(QStringList* items) const;
    // "Select" on a list item: a new layout or the stored one.
    Result select(const QString& item);
    // Saves the layout with its audit row, in one transaction: a new layout
    // (or one given a new name) as a new row unless the name is stored
    // already, a stored one by changing its row. *added is set when a new row
    // was stored. An empty name is a quiet refusal.
    Result save(const QString& user, bool* added = nullptr);
    // Deletes the stored layout of that name unless a site names it.
    Result remove(const QString& name);
    // "Get Data", ">" and "<" on the site's raw lines.
    Result firstSample(const QString& site);
    Result nextSample(const QString& site);
    Result previousSample(const QString& site);

private:
    Result showSample(const QString& site, bool forward, qint64 from);

    FieldLayout m_layout;
    std::array<Marker, FieldCount> m_markers{};
    int m_selectedField = 0;
    QString m_storedName;
    QString m_sampleLine;
    qint64 m_sampleId = 0;
};

} // namespace Reports
