#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 936 (GBK), the 8-bit character set of the program's texts, keywords and files.
// Every conversion between it, UTF-16 and UTF-8 goes through here.
namespace Cp936 {

// The code page 936 bytes of `text`. A character the code page cannot hold becomes its HTML
// numeric character reference "&#NNNNN;" (decimal code point), as browsers submit a form
// whose charset cannot hold it.
QByteArray encodeWithCharRefs(QStringView text);

// The GB18030 bytes of `text`: identical to code page 936 for every character that code page
// holds, and able to carry every other character as well, so files lose nothing.
QByteArray encodeLossless(QStringView text);

// Decodes code page 936 bytes (and GB18030 four-byte sequences) to UTF-16.
QString decode(QByteArrayView bytes);

// True when every character of `text` has a code page 936 encoding.
bool canEncode(QStringView text);

} // namespace Cp936
