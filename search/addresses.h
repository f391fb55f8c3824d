#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Escapes the bytes of a keyword for an address query: space as "+", ASCII letters and digits
// as themselves, every other byte as "%XX" (upper-case hexadecimal).
QByteArray EncodeKeyword(QByteArrayView keyword);

// The keyword is the goods box text exactly as typed (never trimmed).

// Address of a shop's result page for the embedded browser of a result tab.
QString SearchAddress(int shop, const QString &keyword);

// Address of a shop's result page for the system browser. 'G' and 'W' rows carry the keyword
// as typed. Returned as text so the system browser receives the characters themselves.
QString ExternalAddress(int shop, const QString &keyword);

// Address of a music engine's result page; the keyword as typed.
QString MusicAddress(int engine, const QString &keyword);
