#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Collector {

// Prompt and reply pairs with which the collector answers a PBX that prompts
// on its SMDR link: COMM.DAT for the serial link, IP.DAT for the site sockets.
//
// File format (Windows-1252 text): fields read in pairs, prompt then reply,
// normally "prompt,reply" on one line. A field ends at a comma or a line end;
// blanks before it are skipped, and so are blanks at the end of an unquoted
// field (a prompt that ends in a blank is written in quotes). A field that
// begins with a double quote runs to the next double quote, line ends and
// commas included; text after the closing quote up to the next comma or line
// end is ignored. Blank lines between fields are skipped. A line with a
// single field takes its reply from the next field in the file, and a prompt
// left without a reply at the end of the file gets an empty reply.
class ReplyTable {
public:
    struct Entry {
        QString prompt;
        QString reply;
        bool operator==(const Entry&) const = default;
    };

    static inline const QString kSerialFile = QStringLiteral("COMM.DAT");
    static inline const QString kNetworkFile = QStringLiteral("IP.DAT");

    ReplyTable() = default;

    // The table of a file's contents.
    static ReplyTable parse(const QByteArray& contents);

    // The table of the file fileName in folder; empty when the file is
    // missing or cannot be read.
    static ReplyTable load(const QString& folder, const QString& fileName);

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<Entry> m_entries;
};

// The reply of the first entry whose prompt equals the whole chunk exactly
// (case and length included), or empty text when none does. An empty reply
// means the chunk is not a prompt and is stored.
QString LookupReply(const ReplyTable& table, const QString& chunk);

// What IPCommands sends once on the first chunk after start that is not a
// prompt: "RETURN" sends CR LF, "ESCAPE" the character with code 34 (the
// double quote), any other text nothing.
QString ipCommandText(const QString& ipCommands);

} // namespace Collector
