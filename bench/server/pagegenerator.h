#pragma once

#include <QByteArray>
#include <QString>

// Result pages like a shop's search answer: a header, filters, a long product list with
// inline CSS, a shared script and a page script, and a few product pictures. Each page is
// made from a seed, so every run of a benchmark serves the same bytes.
namespace PageGenerator {

// The result page for `keyword` on `shopName`'s host. Every picture, script and the load
// beacon are addressed relative to the page's own host.
QByteArray resultPage(const QString &shopName, const QString &keyword, quint32 seed);

// The shop's shared script ("/js/common.js").
QByteArray commonScript(quint32 seed);

// A product picture as JPEG (PNG where no JPEG writer is installed), and the shop logo as PNG.
QByteArray productPicture(quint32 seed, int index, QByteArray *contentType);
QByteArray logo(quint32 seed);

// How many pictures a page asks for, "/img/p0.jpg" to "/img/p<n-1>.jpg".
constexpr int PicturesPerPage = 8;

} // namespace PageGenerator
