// The settings file reader and writer on whatever bytes a settings file may hold.
//
// Input: "<section>\n<key>\n<file bytes>". The names come first so that the fuzzer can also
// try names the program never uses.

#include "fuzzcheck.h"

#include "app/settingsfile.h"
#include "platform/codepage.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

namespace {

// The settings file is written through a synced save, and a sync on tmpfs costs nothing.
QString scratchParent()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

// One file for the whole process: a fresh directory for every input would cost more than the
// code under test.
const QString &settingsPath()
{
    static QTemporaryDir dir(scratchParent() + QStringLiteral("/tendro-fuzz-settings-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (!dir.isValid())
        std::abort();
    return path;
}

QByteArray fileBytes()
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

void putFile(const QByteArray &bytes)
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isTrimmed(const QByteArray &name)
{
    return name.isEmpty() || (!isBlank(name.front()) && !isBlank(name.back()));
}

// Names that a file can hold at all: one that breaks a line, closes a section header or holds
// the '=' cannot be written so that it reads back, and the program uses none of those.
bool isWritableSection(const QByteArray &name)
{
    return isTrimmed(name) && !name.contains('\r') && !name.contains('\n') && !name.contains(']');
}

bool isWritableKey(const QByteArray &name)
{
    return isTrimmed(name) && !name.contains('\r') && !name.contains('\n') && !name.contains('=')
        && !name.startsWith(';') && !name.startsWith('[');
}

bool sameAsciiFolded(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A write replaces at most the value of one line and otherwise only adds: the bytes it took
// out of the old file lie within a single line.
void checkOnlyOneValueReplaced(const QByteArray &before, const QByteArray &after)
{
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QByteArray removed = before.mid(prefix, before.size() - prefix - suffix);
    FUZZ_CHECK(!removed.contains('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype firstBreak = input.indexOf('\n');
    const qsizetype secondBreak = firstBreak < 0 ? -1 : input.indexOf('\n', firstBreak + 1);
    if (secondBreak < 0)
        return -1; // not in the input format; keep it out of the corpus
    const QString section = QString::fromUtf8(input.first(firstBreak));
    const QString key = QString::fromUtf8(input.sliced(firstBreak + 1, secondBreak - firstBreak - 1));
    const QByteArray original = input.sliced(secondBreak + 1);

    putFile(original);
    SettingsFile settings(settingsPath());
    const int before = settings.ReadInteger(section, key, 831);
    const QString otherKey = key + QStringLiteral("_other");
    const int otherBefore = settings.ReadInteger(section, otherKey, 831);
    const bool adBefore = settings.ReadBool(QStringLiteral("AD"), QStringLiteral("AD"), true);

    const int value = before == std::numeric_limits<int>::max() ? std::numeric_limits<int>::min() : before + 1;
    try {
        settings.WriteInteger(section, key, value);
    } catch (const TendroError &) {
        std::abort(); // the scratch directory is always writable
    }
    const QByteArray written = fileBytes();
    checkOnlyOneValueReplaced(original, written);

    const QByteArray sectionBytes = Cp936::encodeLossless(section);
    const QByteArray keyBytes = Cp936::encodeLossless(key);
    if (!isWritableSection(sectionBytes) || !isWritableKey(keyBytes))
        return 0;

    FUZZ_CHECK(settings.ReadInteger(section, key, 831) == value);
    FUZZ_CHECK(settings.ReadInteger(section, otherKey, 831) == otherBefore);
    const bool sameAsAd = sameAsciiFolded(sectionBytes, "AD") && sameAsciiFolded(keyBytes, "AD");
    if (!sameAsAd)
        FUZZ_CHECK(settings.ReadBool(QStringLiteral("AD"), QStringLiteral("AD"), true) == adBefore);

    // Writing the same value again finds the key and changes nothing.
    settings.WriteInteger(section, key, value);
    FUZZ_CHECK(fileBytes() == written);
    return 0;
}
