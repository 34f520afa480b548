#pragma once

#include <QByteArray>
#include <QString>

// The text of a file a person made (in an editor, a spreadsheet program or
// on Windows), its encoding decided once for the whole file:
//  - with the UTF-16LE byte-order mark, UTF-16LE;
//  - with the UTF-8 byte-order mark, or without a mark when every byte is
//    valid UTF-8, UTF-8 (the mark dropped);
//  - otherwise Windows-1252, every byte one character, as files saved in
//    the Windows code page are (accented Windows-1252 text is practically
//    never valid UTF-8).
// Pure ASCII reads the same either way. Never fails.
namespace TextDecoding {

QString decode(const QByteArray& bytes);

} // namespace TextDecoding
