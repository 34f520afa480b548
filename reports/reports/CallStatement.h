#pragma once

#include <QString>
#include <QVariantList>

namespace Reports {

// The statement that selects a report's calls from tblphonedata, with every
// outside value bound to a '?' in order, and the parts that tell CallRows
// how to read it in bounded memory.
struct CallStatement {
    QString sql;
    QVariantList binds;
    // A plain selection of calls (no grouping, no ordering): its condition
    // (without WHERE, empty for every call) reads in pages by ID.
    bool plain = false;
    QString condition;
    // A selection of calls in an order of its own, without grouping: what
    // follows its ORDER BY. Empty for plain and grouped statements.
    QString orderBy;

    // Sets plain and orderBy from the statement's ordering clause ("ORDER BY
    // ...", or empty) and whether it groups its rows (a row per group, read
    // as it is).
    void setReading(const QString& ordering, bool grouped);
};

} // namespace Reports
