#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Text files a person makes, in the encodings editors and spreadsheet
// programs save: each file one value a line, as bytes, and the texts the
// values must be read as. Every import of such files reads them alike.
struct PersonMadeFile {
    const char* why;
    QByteArray mark; // what the file opens with
    QList<QByteArray> values;
    QStringList texts;
};

inline const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

inline const QList<PersonMadeFile> PersonMadeFiles = {
    {"ASCII", {}, {"Reception", "Smith"}, {QStringLiteral("Reception"), QStringLiteral("Smith")}},
    {"Windows-1252 with accents and the euro",
     {},
     {"Zo\xEB K\xFChn", "Caf\xE9 \x80"},
     {QStringLiteral("Zo\u00EB K\u00FChn"), QStringLiteral("Caf\u00E9 \u20AC")}},
    {"UTF-8 with the byte-order mark",
     Utf8Mark,
     {"Zo\xC3\xAB K\xC3\xBChn", "Caf\xC3\xA9 \xE2\x82\xAC"},
     {QStringLiteral("Zo\u00EB K\u00FChn"), QStringLiteral("Caf\u00E9 \u20AC")}},
    {"UTF-8 without the mark",
     {},
     {"Zo\xC3\xAB K\xC3\xBChn", "Caf\xC3\xA9 \xE2\x82\xAC"},
     {QStringLiteral("Zo\u00EB K\u00FChn"), QStringLiteral("Caf\u00E9 \u20AC")}},
    // One byte that is not UTF-8 makes the whole file Windows-1252.
    {"UTF-8 and one Windows-1252 line",
     {},
     {"Zo\xC3\xAB K\xC3\xBChn", "Caf\xE9"},
     {QStringLiteral("Zo\u00C3\u00AB K\u00C3\u00BChn"), QStringLiteral("Caf\u00E9")}},
};

// The file's bytes: its mark, then line(i, value) and CR LF for each value.
inline QByteArray bytesOf(const PersonMadeFile& file,
                          const std::function<QByteArray(int, const QByteArray&)>& line)
{
    QByteArray bytes = file.mark;
    for (int i = 0; i < file.values.size(); ++i)
        bytes += line(i, file.values.at(i)) + "\r\n";
    return bytes;
}
