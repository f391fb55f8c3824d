#include "app/settingsfile.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/filestore.h"

#include <QDir>

#include <limits>
#include <optional>

// The file is handled as bytes throughout: only the names and values the program asks for are
// ever interpreted, so whatever else a user or another program put into the file (other
// sections, comments, text in any encoding, even binary junk) is kept byte for byte.

namespace {

struct Line {
    qsizetype begin = 0; // first byte
    qsizetype end = 0;   // one past the last byte before the line break
    qsizetype next = 0;  // start of the following line
};

// Where a section and a key stand in the file. Of a section or key that occurs twice, the
// first occurrence counts, as with the classic INI services.
struct Location {
    bool sectionFound = false;
    qsizetype insertAt = 0;        // after the section's last non-blank line
    bool keyFound = false;
    qsizetype valueBegin = 0;      // right after the key's '='
    qsizetype valueEnd = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only ASCII letters fold: the other bytes may be halves of code page 936 characters.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

Line lineAt(QByteArrayView bytes, qsizetype begin)
{
    const qsizetype lf = bytes.indexOf('\n', begin);
    Line line;
    line.begin = begin;
    line.next = lf < 0 ? bytes.size() : lf + 1;
    line.end = lf < 0 ? bytes.size() : lf;
    if (line.end > begin && bytes[line.end - 1] == '\r')
        --line.end;
    return line;
}

// The name of a section header line, or nothing when the line is no header.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    line = trimmed(line);
    if (line.isEmpty() || line.front() != '[')
        return std::nullopt;
    line = line.sliced(1);
    const qsizetype close = line.indexOf(']');
    return trimmed(close < 0 ? line : line.first(close));
}

Location locate(QByteArrayView bytes, QByteArrayView section, QByteArrayView key)
{
    Location found;
    bool inSection = false;
    for (qsizetype at = 0; at < bytes.size();) {
        const Line line = lineAt(bytes, at);
        at = line.next;
        const QByteArrayView text = bytes.sliced(line.begin, line.end - line.begin);
        if (const auto name = sectionName(text)) {
            if (inSection)
                break;
            inSection = sameName(*name, section);
            if (inSection) {
                found.sectionFound = true;
                found.insertAt = line.next;
            }
            continue;
        }
        if (!inSection || trimmed(text).isEmpty())
            continue;
        found.insertAt = line.next;
        if (trimmed(text).front() == ';')
            continue;
        const qsizetype equals = text.indexOf('=');
        if (equals >= 0 && sameName(trimmed(text.first(equals)), key)) {
            found.keyFound = true;
            found.valueBegin = line.begin + equals + 1;
            found.valueEnd = line.end;
            break;
        }
    }
    return found;
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 16;
}

// Decimal with an optional sign, or hexadecimal behind "$", "0x" or "0X"; nothing else, and
// nothing outside the 32-bit range.
std::optional<int> parseInteger(QByteArrayView text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith('$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.startsWith("0x") || text.startsWith("0X")) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 value = 0;
    for (const char c : text) {
        const int digit = digitValue(c);
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

QByteArray bytesOf(const QString &name)
{
    return Cp936::encodeLossless(name);
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

FileStore::Contents readAllBytes(const QString &path)
{
    return FileStore::read(path);
}

QByteArray lineBreakOf(QByteArrayView bytes)
{
    const qsizetype lf = bytes.indexOf('\n');
    const bool bareLf = lf == 0 || (lf > 0 && bytes[lf - 1] != '\r');
    return bareLf ? QByteArray("\n") : QByteArray("\r\n");
}

QByteArray withValue(QByteArray bytes, const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    const Location found = locate(bytes, section, key);
    if (found.keyFound)
        return bytes.replace(found.valueBegin, found.valueEnd - found.valueBegin, value);

    const QByteArray lineBreak = lineBreakOf(bytes);
    const QByteArray entry = key + '=' + value + lineBreak;
    const qsizetype at = found.sectionFound ? found.insertAt : bytes.size();
    QByteArray insertion;
    // A lone CR at the very end already ends the last line for a reader; it only wants its
    // LF, as a full break after it would leave the CR inside that line's value.
    if (at == bytes.size() && !bytes.isEmpty() && !bytes.endsWith('\n'))
        insertion += bytes.endsWith('\r') ? QByteArray("\n") : lineBreak;
    if (!found.sectionFound)
        insertion += '[' + section + ']' + lineBreak;
    insertion += entry;
    return bytes.insert(at, insertion);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QString error = FileStore::replace(path, bytes);
    if (!error.isEmpty())
        throw TendroError(QStringLiteral("无法写入设置文件 %1：%2").arg(nativePath(path), error));
}

} // namespace

SettingsFile::SettingsFile(const QString &path)
    : m_path(path)
{
}

int SettingsFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // A file that cannot be read holds no values the program can use: the defaults apply, as
    // for a missing one.
    const QByteArray bytes = readAllBytes(m_path).bytes;
    const Location found = locate(bytes, bytesOf(section), bytesOf(key));
    if (!found.keyFound)
        return defaultValue;
    return parseInteger(QByteArrayView(bytes).sliced(found.valueBegin, found.valueEnd - found.valueBegin))
        .value_or(defaultValue);
}

bool SettingsFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void SettingsFile::WriteInteger(const QString &section, const QString &key, int value)
{
    // Replacing a file that exists but cannot be read would throw away everything else in it.
    const FileStore::Contents old = readAllBytes(m_path);
    if (!old.error.isEmpty()) {
        throw TendroError(QStringLiteral("无法读取设置文件 %1：%2")
                              .arg(nativePath(m_path), old.error));
    }
    writeAtomically(m_path, withValue(old.bytes, bytesOf(section), bytesOf(key), QByteArray::number(value)));
}

void SettingsFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}
