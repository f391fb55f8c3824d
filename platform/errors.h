#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// The one error type of the program. Its text is what the user reads in the general error
// display, so it carries the underlying component's own message (the database engine's,
// the file system's) unchanged.
class TendroError : public std::runtime_error {
public:
    explicit TendroError(const QString &text);
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// A refusal whose reason the user has already been told (a record rule shows its own message
// first). It ends the command in progress like any error, but the general error display shows
// nothing for it.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// The text of an error as the general error display shows it: a full stop is appended when
// the last character sorts after the full stop in the 8-bit character set.
QString generalErrorText(const QString &text);

// Text of any exception that escaped a user command.
QString exceptionText(const std::exception &error);

// The application's general error display: a stop-icon message box with the error's text.
void showGeneralError(const QString &text);

// Runs one user command; an error that escapes it ends the command at that step and is
// reported through the general error display, and the program goes on.
template <typename Command>
void runCommand(Command &&command)
{
    try {
        command();
    } catch (const SilentAbort &) {
        // Already explained to the user.
    } catch (const std::exception &error) {
        showGeneralError(exceptionText(error));
    }
}
