#pragma once

#include <QByteArray>
#include <QStringList>

// The start page's built-in HTML: twelve lines.
QStringList StartPageLines();

// The start page file's bytes: every line in code page 936, each followed by CR LF.
QByteArray StartPageFileBytes();

// Writes the start page file; returns false when it cannot be written (the caller ignores
// that, the browser then shows whatever copy is there).
bool WriteStartPageFile(const QString &path);

// Where the program's maker lives on the web; configuration values of the build.
namespace MakerAddresses {
QString adPage();          // the ad page on the ad server
QString supportMail();
QString productHomePage();
QString consumerAssociation();
QString makerSite();
} // namespace MakerAddresses
