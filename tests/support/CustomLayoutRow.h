#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>

#include <tuple>

// A custom layout's columns: each call field's start and finish column in
// the line, counted from 1.
using CustomLayoutRanges = QList<std::tuple<QString, int, int>>;

// The layout of the custom fixture's lines (fixtures/custom/calls.txt).
inline const CustomLayoutRanges CustomFixtureLayout{
    {"Date", 1, 11}, {"Time", 12, 17}, {"Duration", 18, 26}, {"Extension", 27, 31}, {"NumRings", 32, 35}, {"OrigNum", 1, 1}, {"DestNum", 36, 50}, {"Dialled", 36, 50}, {"Internal", 50, 51}, {"Error", 1, 1}, {"Supervision", 1, 1}, {"Speedcall", 1, 1}, {"Forward", 1, 1}, {"Trunk", 52, 56}, {"Account", 57, 61}};

// Adds the layout as a row of tblphonemapping on the shared connection;
// emptyColumn, when given, is saved empty as an unmapped box is.
inline ::testing::AssertionResult addCustomLayout(const QString& name, const CustomLayoutRanges& ranges,
                                                  const QString& emptyColumn = {})
{
    QStringList columns{"Mapping_Name"};
    QVariantList values{name};
    for (const auto& [field, start, finish] : ranges) {
        columns << field + "ST" << field + "FN";
        values << QString::number(start) << QString::number(finish);
    }
    if (!emptyColumn.isEmpty())
        values[columns.indexOf(emptyColumn)] = QString();
    Recordset sql(DbConnection);
    if (!sql.execute(QStringLiteral("INSERT INTO tblphonemapping (%1) VALUES (%2)")
                         .arg(columns.join(", "), QStringList(columns.size(), "?").join(", ")),
                     values))
        return ::testing::AssertionFailure() << sql.lastError().toStdString();
    return ::testing::AssertionSuccess();
}
