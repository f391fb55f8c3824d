#pragma once

#include <QString>

// The settings file, read and written directly on disk with every call: section and key names
// match without regard to case; integers are decimal with an optional sign or hexadecimal
// behind "$", "0x" or "0X"; booleans are integers (0 false, anything else true).
class SettingsFile {
public:
    explicit SettingsFile(const QString &path);

    const QString &path() const { return m_path; }

    // A missing file, section or key, or a value that is no integer, gives `defaultValue`.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // Replaces an existing key's value in place, or adds the key (spelled as given) to its
    // section, adding the section at the end when missing. The file is replaced atomically:
    // the old file or the new one stays on disk, never a torn one. Throws TendroError when the
    // file cannot be written.
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

private:
    QString m_path;
};
