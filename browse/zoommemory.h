#pragma once

#include <QHash>
#include <QString>

// The zoom factor the user chose for each shop, kept across runs in a file of its own: one
// line per shop, the factor, a tab and the shop's name, in UTF-8.
class ZoomMemory {
public:
    explicit ZoomMemory(const QString &path);

    // 1.0 for a shop never zoomed.
    double factorFor(const QString &shop) const;
    // Remembers the factor and writes the file at once. Throws TendroError when the file
    // cannot be written; the old file stays as it was.
    void setFactor(const QString &shop, double factor);

    // The factor `steps` zoom levels above (positive) or below (negative) `current`, within
    // the levels browsers offer (25 % to 500 %).
    static double stepped(double current, int steps);

private:
    void load();
    void save() const;

    QString m_path;
    QHash<QString, double> m_factors;
};
