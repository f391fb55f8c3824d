#include "browse/zoommemory.h"

#include "platform/errors.h"
#include "platform/filestore.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<double, 17> Levels = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};

bool same(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

} // namespace

ZoomMemory::ZoomMemory(const QString &path)
    : m_path(path)
{
    load();
}

double ZoomMemory::factorFor(const QString &shop) const
{
    return m_factors.value(shop, 1.0);
}

void ZoomMemory::setFactor(const QString &shop, double factor)
{
    factor = std::clamp(factor, Levels.front(), Levels.back());
    if (same(factor, factorFor(shop)))
        return;
    const auto previous = m_factors;
    if (same(factor, 1.0))
        m_factors.remove(shop);
    else
        m_factors.insert(shop, factor);
    try {
        save();
    } catch (...) {
        m_factors = previous;
        throw;
    }
}

double ZoomMemory::stepped(double current, int steps)
{
    // The first level at or above the current factor; from between two levels, one step
    // up is that level and one step down the level below it.
    int index = 0;
    while (index + 1 < int(Levels.size()) && Levels[index] < current - 0.005)
        ++index;
    if (steps > 0 && !same(Levels[index], current) && Levels[index] > current)
        --steps;
    index = std::clamp(index + steps, 0, int(Levels.size()) - 1);
    return Levels[index];
}

void ZoomMemory::load()
{
    QFile file(m_path);
    // A missing or unreadable file means no shop was zoomed; it is only written on a change.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        const double factor = line.left(tab).toDouble(&ok);
        const QString shop = QString::fromUtf8(line.mid(tab + 1));
        if (ok && std::isfinite(factor) && !shop.isEmpty())
            m_factors.insert(shop, std::clamp(factor, Levels.front(), Levels.back()));
    }
}

void ZoomMemory::save() const
{
    QByteArray bytes;
    QStringList shops = m_factors.keys();
    shops.sort();
    for (const QString &shop : std::as_const(shops))
        bytes += QByteArray::number(m_factors.value(shop), 'g', 4) + '\t' + shop.toUtf8() + '\n';
    // A full disk keeps the old file.
    const QString error = FileStore::replace(m_path, bytes);
    if (!error.isEmpty())
        throw TendroError(QStringLiteral("无法保存缩放比例到“%1”：%2").arg(m_path, error));
}
