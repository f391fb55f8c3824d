#pragma once

#include "usershops/shopfile.h"
#include "usershops/usershop.h"

#include <QList>
#include <QObject>
#include <QString>

// Every shop the user can pick: the built-in catalogue, whose rows keep their indexes
// 0..ShopCatalogue.size()-1, followed by the user's own shops. A user shop keeps its index for
// the whole run, also when it is edited; a removed one leaves its index unused, so indexes
// held in SelectedShops never point at another shop. Also holds the hidden built-in shops and
// the remembered choices, and keeps all of it in one file of the program's home.
class ShopDirectory : public QObject {
    Q_OBJECT

public:
    // `path`: the shop file; nothing is read until load().
    explicit ShopDirectory(const QString &path, QObject *parent = nullptr);

    // Reads the file. A missing file is an empty one. A file that cannot be read or parsed is
    // kept as it stands and never written over during this run; loadProblem() tells why.
    void load();
    // The message about a damaged file, in Chinese with its line and reason; empty when the
    // file was fine. Handed out once: afterwards empty.
    QString takeLoadProblem();
    bool isFileLocked() const { return m_locked; }
    QString path() const { return m_path; }

    // --- the merged view
    int count() const;
    bool isBuiltIn(int index) const;
    // The index stands for a shop of this run (a removed user shop no longer does).
    bool exists(int index) const;
    // Shown in the shop tree and accepted on the command line: exists and is not hidden.
    bool isPickable(int index) const;
    QString name(int index) const;
    QString category(int index) const;
    QString homeUrl(int index) const;
    // The address of the shop's result page in a result tab, and in the system browser.
    QString searchAddress(int index, const QString &keyword) const;
    QString externalAddress(int index, const QString &keyword) const;
    // The index of the existing shop (hidden or not) named exactly `name`, or -1.
    int indexOf(const QString &name) const;
    // Pickable shops for a name given on the command line: the one named exactly so, else all
    // whose names differ from it only by surrounding spaces or letter case.
    QList<int> matchName(const QString &name) const;

    // --- the user's shops
    QList<int> userShopIndexes() const;
    const UserShops::UserShop *userShop(int index) const;
    // Checks a shop before it is added (`replacing` = -1) or replaces the one at `replacing`:
    // every field and the uniqueness of its name. Empty when acceptable.
    QString checkShop(const UserShops::UserShop &shop, int replacing = -1) const;
    // Each change below is written to the file at once. The return value is empty when the
    // change is kept, else the reason (the change then stays for this run only when the file
    // is damaged, and is refused otherwise).
    QString addShop(const UserShops::UserShop &shop, int *index = nullptr);
    QString replaceShop(int index, const UserShops::UserShop &shop);
    QString removeShop(int index);

    // --- hidden built-in shops, by row
    bool isHidden(int index) const;
    QString setHidden(int index, bool hidden);
    QString showAllHidden();

    // --- remembered choices
    const QList<UserShops::ChoiceSet> &sets() const { return m_file.sets; }
    // Keeps `set` under its name, replacing a set of the same name.
    QString saveSet(const UserShops::ChoiceSet &set);
    QString removeSet(const QString &name);
    std::optional<UserShops::ChoiceSet> lastChoice() const { return m_file.last; }
    QString setLastChoice(const UserShops::ChoiceSet &choice);
    // The pickable shops a shop set names, in the set's order; names of shops that no longer
    // exist or are hidden go to `missing`.
    QList<int> resolveShops(const UserShops::ChoiceSet &set, QStringList *missing = nullptr) const;

    // --- sharing
    // What importing `shops` would do: shops that can be added as they are, shops named like
    // one of the user's shops (replaced only when the user agrees), and shops refused, each
    // with its name and reason (a built-in name, a bad address).
    struct ImportPlan {
        QList<UserShops::UserShop> fresh;
        QList<UserShops::UserShop> conflicting;
        QStringList refused;
    };
    ImportPlan planImport(const QList<UserShops::UserShop> &shops) const;
    // Adds the fresh shops and, when `replace` is true, replaces the conflicting ones.
    QString applyImport(const ImportPlan &plan, bool replace);
    // Writes the user shops at `indexes` to `path` in the file format. Empty or the reason.
    QString exportShops(const QList<int> &indexes, const QString &path) const;

signals:
    // The shops, hidden rows or sets changed.
    void changed();

private:
    int builtInCount() const;
    QString commit();
    void rebuildFromFile();

    QString m_path;
    UserShops::ShopFile m_file;
    // Slot i holds user shop index builtInCount() + i; removed shops leave an empty slot.
    QList<std::optional<UserShops::UserShop>> m_slots;
    bool m_locked = false;
    QString m_loadProblem;
};

// The shop file in the program's home.
QString UserShopFilePath();

// Writes `bytes` to `path` so that the file holds either its old or its new content, never a
// part: flushed and synced and checked before it replaces the old file. Empty or the reason.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);

// Reads a shop file for import. False with a message (line and reason) when it cannot be read
// or parsed.
bool readShopList(const QString &path, QList<UserShops::UserShop> &shops, QString &problem);
