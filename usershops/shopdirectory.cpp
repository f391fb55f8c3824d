#include "usershops/shopdirectory.h"

#include "platform/filestore.h"
#include "platform/paths.h"
#include "search/addresses.h"
#include "search/catalogue.h"

#include <QDir>
#include <QFile>

using namespace UserShops;

ShopDirectory::ShopDirectory(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
}

void ShopDirectory::load()
{
    m_file = ShopFile();
    m_slots.clear();
    m_locked = false;
    m_loadProblem.clear();
    // Never waits on a pipe left in place of the file.
    const FileStore::Contents file = FileStore::read(m_path);
    if (!file.exists)
        return;
    const QString shown = QDir::toNativeSeparators(m_path);
    if (!file.error.isEmpty()) {
        m_locked = true;
        m_loadProblem = QStringLiteral("无法读取网店文件 %1：%2。\n文件保持原样，本次只使用内置网店。")
                            .arg(shown, file.error);
        return;
    }
    const QByteArray &bytes = file.bytes;
    ShopFile parsed;
    ParseError error;
    QString reason;
    int line = 0;
    if (!parseShopFile(bytes, parsed, error)) {
        reason = error.reason;
        line = error.line;
    } else {
        for (int i = 0; i < parsed.shops.size() && reason.isEmpty(); ++i) {
            if (FindShop(parsed.shops.at(i).name) >= 0) {
                reason = QStringLiteral("网店名称“%1”与内置网店相同").arg(parsed.shops.at(i).name);
                line = parsed.shopLines.value(i);
            }
        }
    }
    if (!reason.isEmpty()) {
        m_locked = true;
        m_loadProblem = (line > 0 ? QStringLiteral("网店文件 %1 第 %2 行有误：%3。").arg(shown).arg(line).arg(reason)
                                  : QStringLiteral("网店文件 %1 有误：%2。").arg(shown, reason))
            + QStringLiteral("\n文件保持原样，不会被改写；本次只使用内置网店。");
        return;
    }
    m_file = parsed;
    rebuildFromFile();
}

void ShopDirectory::rebuildFromFile()
{
    m_slots.clear();
    for (const UserShop &shop : std::as_const(m_file.shops))
        m_slots << shop;
}

QString ShopDirectory::takeLoadProblem()
{
    return std::exchange(m_loadProblem, QString());
}

int ShopDirectory::builtInCount() const
{
    return int(ShopCatalogue.size());
}

int ShopDirectory::count() const
{
    return builtInCount() + int(m_slots.size());
}

bool ShopDirectory::isBuiltIn(int index) const
{
    return index >= 0 && index < builtInCount();
}

bool ShopDirectory::exists(int index) const
{
    return isBuiltIn(index) || userShop(index) != nullptr;
}

bool ShopDirectory::isPickable(int index) const
{
    return exists(index) && !isHidden(index);
}

const UserShop *ShopDirectory::userShop(int index) const
{
    const int slot = index - builtInCount();
    if (slot < 0 || slot >= m_slots.size() || !m_slots.at(slot))
        return nullptr;
    return &*m_slots.at(slot);
}

QString ShopDirectory::name(int index) const
{
    if (isBuiltIn(index))
        return ShopCatalogue.at(index).Name;
    const UserShop *shop = userShop(index);
    return shop ? shop->name : QString();
}

QString ShopDirectory::category(int index) const
{
    if (isBuiltIn(index))
        return ShopCatalogue.at(index).Category;
    const UserShop *shop = userShop(index);
    return shop ? shop->category : QString();
}

QString ShopDirectory::homeUrl(int index) const
{
    if (isBuiltIn(index))
        return ShopCatalogue.at(index).HomeUrl;
    const UserShop *shop = userShop(index);
    return shop ? shop->homeUrl : QString();
}

QString ShopDirectory::searchAddress(int index, const QString &keyword) const
{
    if (isBuiltIn(index))
        return SearchAddress(index, keyword);
    const UserShop *shop = userShop(index);
    return shop ? UserShops::searchAddress(*shop, keyword) : QString();
}

QString ShopDirectory::externalAddress(int index, const QString &keyword) const
{
    if (isBuiltIn(index))
        return ExternalAddress(index, keyword);
    // Today's system browsers send an unescaped keyword as UTF-8, which a GBK shop would
    // misread; the escaped address reaches every shop as it expects.
    return searchAddress(index, keyword);
}

int ShopDirectory::indexOf(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        if (exists(i) && this->name(i) == name)
            return i;
    }
    return -1;
}

QList<int> ShopDirectory::matchName(const QString &name) const
{
    QList<int> loose;
    for (int i = 0; i < count(); ++i) {
        if (!isPickable(i))
            continue;
        const QString candidate = this->name(i);
        if (candidate == name)
            return {i};
        if (candidate.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            loose << i;
    }
    return loose;
}

QList<int> ShopDirectory::userShopIndexes() const
{
    QList<int> indexes;
    for (int i = builtInCount(); i < count(); ++i) {
        if (exists(i))
            indexes << i;
    }
    return indexes;
}

QString ShopDirectory::checkShop(const UserShop &shop, int replacing) const
{
    if (const QString reason = UserShops::checkShop(shop); !reason.isEmpty())
        return reason;
    const int other = indexOf(shop.name);
    if (other >= 0 && other != replacing) {
        return isBuiltIn(other) ? QStringLiteral("已有同名的内置网店“%1”。").arg(shop.name)
                                : QStringLiteral("已有同名的网店“%1”。").arg(shop.name);
    }
    return {};
}

QString ShopDirectory::addShop(const UserShop &shop, int *index)
{
    if (const QString reason = checkShop(shop); !reason.isEmpty())
        return reason;
    m_slots << shop;
    if (index)
        *index = count() - 1;
    return commit();
}

QString ShopDirectory::replaceShop(int index, const UserShop &shop)
{
    if (!userShop(index))
        return QStringLiteral("这个网店已不存在。");
    if (const QString reason = checkShop(shop, index); !reason.isEmpty())
        return reason;
    m_slots[index - builtInCount()] = shop;
    return commit();
}

QString ShopDirectory::removeShop(int index)
{
    if (!userShop(index))
        return QStringLiteral("这个网店已不存在。");
    m_slots[index - builtInCount()].reset();
    return commit();
}

bool ShopDirectory::isHidden(int index) const
{
    return isBuiltIn(index) && m_file.hidden.contains(ShopCatalogue.at(index).Name);
}

QString ShopDirectory::setHidden(int index, bool hidden)
{
    if (!isBuiltIn(index) || isHidden(index) == hidden)
        return {};
    const QString &shopName = ShopCatalogue.at(index).Name;
    if (hidden)
        m_file.hidden << shopName;
    else
        m_file.hidden.removeAll(shopName);
    return commit();
}

QString ShopDirectory::showAllHidden()
{
    if (m_file.hidden.isEmpty())
        return {};
    m_file.hidden.clear();
    return commit();
}

QString ShopDirectory::saveSet(const ChoiceSet &set)
{
    if (set.name.trimmed().isEmpty())
        return QStringLiteral("请填写选择集的名称。");
    for (ChoiceSet &existing : m_file.sets) {
        if (existing.name == set.name) {
            existing = set;
            return commit();
        }
    }
    m_file.sets << set;
    return commit();
}

QString ShopDirectory::removeSet(const QString &name)
{
    m_file.sets.removeIf([&name](const ChoiceSet &set) { return set.name == name; });
    return commit();
}

QString ShopDirectory::setLastChoice(const ChoiceSet &choice)
{
    if (m_file.last == choice)
        return {};
    m_file.last = choice;
    m_file.last->name.clear();
    return commit();
}

QList<int> ShopDirectory::resolveShops(const ChoiceSet &set, QStringList *missing) const
{
    QList<int> indexes;
    for (const QString &shopName : set.items) {
        const int index = indexOf(shopName);
        if (index >= 0 && isPickable(index))
            indexes << index;
        else if (missing)
            *missing << shopName;
    }
    return indexes;
}

QString ShopDirectory::commit()
{
    m_file.shops.clear();
    m_file.shopLines.clear();
    for (const auto &slot : std::as_const(m_slots)) {
        if (slot)
            m_file.shops << *slot;
    }
    emit changed();
    if (m_locked) {
        return QStringLiteral("网店文件 %1 有误，为保护它的内容不会改写它：这项修改只在本次运行中有效。")
            .arg(QDir::toNativeSeparators(m_path));
    }
    return writeFileAtomically(m_path, formatShopFile(m_file));
}

ShopDirectory::ImportPlan ShopDirectory::planImport(const QList<UserShop> &shops) const
{
    ImportPlan plan;
    QStringList seen;
    for (const UserShop &shop : shops) {
        const int existing = indexOf(shop.name);
        QString reason = UserShops::checkShop(shop);
        if (reason.isEmpty() && isBuiltIn(existing))
            reason = QStringLiteral("与内置网店同名");
        if (reason.isEmpty() && seen.contains(shop.name))
            reason = QStringLiteral("在文件中重复");
        if (!reason.isEmpty()) {
            plan.refused << QStringLiteral("%1：%2").arg(shop.name, reason);
            continue;
        }
        seen << shop.name;
        (existing >= 0 ? plan.conflicting : plan.fresh) << shop;
    }
    return plan;
}

QString ShopDirectory::applyImport(const ImportPlan &plan, bool replace)
{
    for (const UserShop &shop : plan.fresh)
        m_slots << shop;
    if (replace) {
        for (const UserShop &shop : plan.conflicting) {
            const int index = indexOf(shop.name);
            if (userShop(index))
                m_slots[index - builtInCount()] = shop;
        }
    }
    return commit();
}

QString ShopDirectory::exportShops(const QList<int> &indexes, const QString &path) const
{
    ShopFile file;
    for (const int index : indexes) {
        if (const UserShop *shop = userShop(index))
            file.shops << *shop;
    }
    return writeFileAtomically(path, formatShopFile(file));
}

QString UserShopFilePath()
{
    return ExeDirectory() + QStringLiteral("myshops.ini");
}

QString writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString reason = FileStore::replace(path, bytes);
    if (!reason.isEmpty())
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason);
    return {};
}

bool readShopList(const QString &path, QList<UserShop> &shops, QString &problem)
{
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("无法读取文件 %1：%2").arg(shown, file.errorString());
        return false;
    }
    ShopFile parsed;
    ParseError error;
    if (!parseShopFile(file.readAll(), parsed, error)) {
        problem = QStringLiteral("文件 %1 第 %2 行有误：%3。").arg(shown).arg(error.line).arg(error.reason);
        return false;
    }
    shops = parsed.shops;
    return true;
}
