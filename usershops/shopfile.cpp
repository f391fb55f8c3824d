#include "usershops/shopfile.h"

#include <QStringDecoder>

#include <functional>

namespace UserShops {

namespace {

enum class Section { None, Shop, Hidden, Set, Last };

bool needsQuotes(const QString &value)
{
    return value != value.trimmed() || value.startsWith(QLatin1Char('"'));
}

QString quoted(const QString &value)
{
    if (!needsQuotes(value))
        return value;
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A value as written after "=": bare (trimmed) or in double quotes with \" and \\.
bool unquote(const QString &raw, QString &value)
{
    if (!raw.startsWith(QLatin1Char('"'))) {
        value = raw;
        return true;
    }
    value.clear();
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            value += raw.at(++i);
        } else if (c == QLatin1Char('"')) {
            return i == raw.size() - 1;
        } else {
            value += c;
        }
    }
    return false;
}

class Parser {
public:
    Parser(ShopFile &file, ParseError &error)
        : m_file(file)
        , m_error(error)
    {
    }

    bool parse(const QString &text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            QString line = lines.at(i);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
                continue;
            if (!(trimmed.startsWith(QLatin1Char('[')) ? header(trimmed) : entry(trimmed)))
                return false;
        }
        return finishSection();
    }

private:
    bool fail(const QString &reason, int line = -1)
    {
        m_error.line = line < 0 ? m_line : line;
        m_error.reason = reason;
        return false;
    }

    bool header(const QString &line)
    {
        if (!line.endsWith(QLatin1Char(']')))
            return fail(QStringLiteral("段落名缺少“]”"));
        if (!finishSection())
            return false;
        const QString name = line.mid(1, line.size() - 2).trimmed();
        m_sectionLine = m_line;
        m_keys.clear();
        if (name == u"shop") {
            m_section = Section::Shop;
            m_shop = UserShop();
        } else if (name == u"hidden") {
            m_section = Section::Hidden;
        } else if (name == u"set" || name == u"last") {
            if (name == u"last" && m_file.last)
                return fail(QStringLiteral("[last] 段落只能有一个"));
            m_section = name == u"set" ? Section::Set : Section::Last;
            m_set = ChoiceSet();
        } else {
            return fail(QStringLiteral("不认识的段落“[%1]”").arg(name));
        }
        return true;
    }

    bool entry(const QString &line)
    {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            return fail(QStringLiteral("这一行既不是“名称 = 值”，也不是段落名"));
        const QString key = line.left(equals).trimmed();
        QString value;
        if (!unquote(line.mid(equals + 1).trimmed(), value))
            return fail(QStringLiteral("引号没有配对"));
        switch (m_section) {
        case Section::None:
            if (key == u"version")
                return value == u"1" ? true : fail(QStringLiteral("不支持的版本“%1”").arg(value));
            return fail(QStringLiteral("“%1”出现在任何段落之前").arg(key));
        case Section::Shop:
            return shopEntry(key, value);
        case Section::Hidden:
            if (key != u"shop")
                return unknownKey(key);
            m_file.hidden << value;
            return true;
        case Section::Set:
        case Section::Last:
            return setEntry(key, value);
        }
        return true;
    }

    bool unknownKey(const QString &key) { return fail(QStringLiteral("不认识的名称“%1”").arg(key)); }

    bool once(const QString &key)
    {
        if (m_keys.contains(key))
            return fail(QStringLiteral("“%1”在同一段落中出现了两次").arg(key));
        m_keys << key;
        return true;
    }

    bool shopEntry(const QString &key, const QString &value)
    {
        const std::pair<const char16_t *, QString UserShop::*> fields[] = {
            {u"name", &UserShop::name},         {u"category", &UserShop::category},
            {u"home", &UserShop::homeUrl},      {u"search", &UserShop::searchUrl},
            {u"source", &UserShop::source},     {u"checked", &UserShop::checked},
        };
        if (!once(key))
            return false;
        for (const auto &[name, member] : fields) {
            if (key == name) {
                m_shop.*member = value;
                return checkField(key, value);
            }
        }
        if (key == u"charset") {
            return parseCharset(value, m_shop.charset)
                ? true
                : fail(QStringLiteral("不认识的字符集“%1”（可用 UTF-8、GBK、GB18030）").arg(value));
        }
        return unknownKey(key);
    }

    bool checkField(const QString &key, const QString &value)
    {
        QString reason;
        if (key == u"name")
            reason = checkName(value);
        else if (key == u"category")
            reason = checkCategory(value);
        else if (key == u"home")
            reason = checkHomeAddress(value);
        else if (key == u"search")
            reason = checkSearchAddress(value);
        return reason.isEmpty() ? true : fail(reason);
    }

    bool setEntry(const QString &key, const QString &value)
    {
        if (key == u"name" && m_section == Section::Set) {
            if (!once(key))
                return false;
            if (value.trimmed().isEmpty())
                return fail(QStringLiteral("选择集的名称是空的"));
            m_set.name = value;
        } else if (key == u"mode") {
            if (!once(key))
                return false;
            if (value != u"shops" && value != u"music")
                return fail(QStringLiteral("mode 只能是 shops 或 music"));
            m_set.music = value == u"music";
        } else if (key == u"shop" || key == u"engine") {
            m_set.items << value;
        } else {
            return unknownKey(key);
        }
        return true;
    }

    bool finishSection()
    {
        if (m_section == Section::Shop) {
            for (const char16_t *key : {u"name", u"category", u"home", u"search"}) {
                if (!m_keys.contains(QString::fromUtf16(key)))
                    return fail(QStringLiteral("网店缺少“%1”").arg(QString::fromUtf16(key)), m_sectionLine);
            }
            for (const UserShop &other : std::as_const(m_file.shops)) {
                if (other.name == m_shop.name)
                    return fail(QStringLiteral("网店名称“%1”重复").arg(m_shop.name), m_sectionLine);
            }
            m_file.shops << m_shop;
            m_file.shopLines << m_sectionLine;
        } else if (m_section == Section::Set) {
            if (m_set.name.isEmpty())
                return fail(QStringLiteral("选择集缺少“name”"), m_sectionLine);
            for (const ChoiceSet &other : std::as_const(m_file.sets)) {
                if (other.name == m_set.name)
                    return fail(QStringLiteral("选择集名称“%1”重复").arg(m_set.name), m_sectionLine);
            }
            m_file.sets << m_set;
        } else if (m_section == Section::Last) {
            m_file.last = m_set;
        }
        m_section = Section::None;
        return true;
    }

    ShopFile &m_file;
    ParseError &m_error;
    int m_line = 0;
    int m_sectionLine = 0;
    Section m_section = Section::None;
    QStringList m_keys;
    UserShop m_shop;
    ChoiceSet m_set;
};

void writeSet(QString &text, const ChoiceSet &set, bool last)
{
    text += last ? QStringLiteral("[last]\n") : QStringLiteral("[set]\nname = %1\n").arg(quoted(set.name));
    text += QStringLiteral("mode = %1\n").arg(set.music ? u"music" : u"shops");
    for (const QString &item : set.items)
        text += QStringLiteral("%1 = %2\n").arg(set.music ? u"engine" : u"shop", quoted(item));
    text += QLatin1Char('\n');
}

} // namespace

bool parseShopFile(const QByteArray &text, ShopFile &file, ParseError &error)
{
    file = ShopFile();
    error = ParseError();
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A byte that is not UTF-8 is reported on its own line.
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString decoded = decoder.decode(lines.at(i));
        if (decoder.hasError()) {
            error.line = i + 1;
            error.reason = QStringLiteral("不是 UTF-8 文字");
            return false;
        }
        if (lines.at(i).contains('\0')) {
            error.line = i + 1;
            error.reason = QStringLiteral("含有空字符");
            return false;
        }
    }
    Parser parser(file, error);
    if (!parser.parse(QString::fromUtf8(bytes))) {
        file = ShopFile();
        return false;
    }
    return true;
}

QByteArray formatShopFile(const ShopFile &file)
{
    QString text = QStringLiteral("# Tendro 网店文件（UTF-8）。格式见 docs/usershops.md。\nversion = 1\n\n");
    for (const UserShop &shop : file.shops) {
        text += QStringLiteral("[shop]\nname = %1\ncategory = %2\nhome = %3\nsearch = %4\ncharset = %5\n")
                    .arg(quoted(shop.name), quoted(shop.category), shop.homeUrl, shop.searchUrl,
                         charsetName(shop.charset));
        if (!shop.source.isEmpty())
            text += QStringLiteral("source = %1\n").arg(quoted(shop.source));
        if (!shop.checked.isEmpty())
            text += QStringLiteral("checked = %1\n").arg(quoted(shop.checked));
        text += QLatin1Char('\n');
    }
    if (!file.hidden.isEmpty()) {
        text += QStringLiteral("[hidden]\n");
        for (const QString &name : file.hidden)
            text += QStringLiteral("shop = %1\n").arg(quoted(name));
        text += QLatin1Char('\n');
    }
    for (const ChoiceSet &set : file.sets)
        writeSet(text, set, false);
    if (file.last)
        writeSet(text, *file.last, true);
    return text.toUtf8();
}

} // namespace UserShops
