#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Reports {

// A named fixed-column layout of raw lines: for each of the fifteen fields
// of layoutFields() the texts of its start and finish boxes.
struct FieldLayout {
    struct Positions {
        QString start;
        QString finish;
        bool operator==(const Positions&) const = default;
    };
    static constexpr int FieldCount = 15;

    QString name;
    std::array<Positions, FieldCount> fields;

    bool operator==(const FieldLayout&) const = default;
};

// The layouts table tblphonemapping and the sites that name its layouts, on a
// named open connection; every value is bound. Each call returns false (or
// nothing) with lastError() set when the database fails.
class FieldLayoutTable {
public:
    // The longest layout name the table holds.
    static constexpr int NameLength = 255;

    explicit FieldLayoutTable(const QString& connectionName);

    // Every stored layout's name, one per row, in name order.
    std::optional<QStringList> names();

    // The first row of that name; an empty optional inside when none is stored.
    std::optional<std::optional<FieldLayout>> read(const QString& name);

    // Whether a row of that name is stored.
    std::optional<bool> exists(const QString& name);

    // Adds a row; changes every row of storedName to the layout (its name
    // included) in one statement. date and user fill the Date and User columns.
    bool insert(const FieldLayout& layout, const QString& date, const QString& user);
    bool update(const QString& storedName, const FieldLayout& layout, const QString& date, const QString& user);

    // Removes every row of that name.
    bool remove(const QString& name);

    // The sites whose SwitchMapping names the layout, as "007 Name", in ID order.
    std::optional<QStringList> sitesNaming(const QString& name);

    QString lastError() const { return m_error; }

private:
    QString column(const QString& name) const;
    // The 33 columns in the order the table lists them, as statements write them.
    QStringList writtenColumns() const;
    static QVariantList values(const FieldLayout& layout, const QString& date, const QString& user);

    QString m_connection;
    QString m_error;
};

} // namespace Reports
