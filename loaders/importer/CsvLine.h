#pragma once

#include "loaders/importer/CsvColumns.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Importer {

// One line of an inbox file read by the column map: every blank and every
// comma separates two fields (two in a row make an empty field), fields are
// numbered from 1, and each call field is taken from its column or gets its
// default, then shaped by the field's rule.
struct CsvLine {
    enum class Kind {
        Blank,
        Call,
        Rejected
    };

    Kind kind = Kind::Blank;
    // The fifteen tblphonedata values in CsvColumns key order (a Call): texts,
    // and the five flags as integers within the 16-bit range.
    QVariantList values;
    // The line as split, blanks turned into commas: what tblbaddata keeps of a
    // rejected line.
    QString splitText;
    // Why a line was rejected, for the log.
    QString why;

    // A line of the file without its line end. A line of nothing but blanks
    // is Blank; a line that cannot give a call (a missing field, a flag that
    // is not a 16-bit number, a value too long for its column, or the default
    // date, time and duration together, which carry no call) is Rejected.
    static CsvLine read(const QString& line, const CsvColumns& columns);

    // The lines of an inbox file's bytes (Windows-1252) without their line
    // ends. As the collector frames records, a line ends at an LF, at a CR LF
    // or at a lone CR, and a NUL carries nothing and is dropped. A last line
    // without its line end is a line too.
    static QStringList lines(const QByteArray& bytes);

    // The length of the bytes up to and including their last line end (0
    // when they hold none): the whole lines of a file still being written.
    static qsizetype wholeLinesLength(const QByteArray& bytes);
};

} // namespace Importer
