#pragma once

#include <QString>

// The parts of a connection string that the database layer uses. The string is a list of
// "name=value" pairs separated by ';'; names are matched without regard to case or surrounding
// blanks, and a value holding ';' is enclosed in double (or single) quotes, with the quote
// character doubled inside.
struct ConnectionString {
    QString provider;
    QString dataSource;
    QString password;

    // Throws TendroError for a malformed string, a provider other than the Jet 4.0 one that
    // the record files are addressed by, or a string that names no data source.
    static ConnectionString parse(const QString &text);

    // `value` as it must stand after "name=" so that parse() gives it back unchanged: as it
    // is when that is safe, else in double quotes.
    static QString quoteValue(const QString &value);
};
