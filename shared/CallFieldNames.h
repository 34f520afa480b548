#pragma once

#include <QString>
#include <QStringList>

// The names of the call fields as the tables and files of the suite spell them.

// The columns of a tblphonedata row in the order they are written. The
// importer's column map (CsvColumnMap.h) names its fifteen keys after them.
const QStringList& callColumns();

// The fifteen fields of a fixed-column layout in the order they are cut; a
// tblphonemapping row holds <field>ST and <field>FN for each.
const QStringList& layoutFields();

// A layout field's start and finish columns ("DateST", "DateFN").
QString layoutStartColumn(const QString& field);
QString layoutFinishColumn(const QString& field);
