#pragma once
// The program's command line: --help, --help-all, --version and the program's own options.
// Qt's standard options (-platform, -style, -display, -reverse, ...) are taken out by QApplication
// before the rest is read, so they keep working; --help-all lists them.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

class CommandLine {
public:
    CommandLine();

    // Reads the arguments (the program's name first). False when they hold an unknown option, a
    // missing value or a stray word; errorText() then says which.
    bool parse(const QStringList& arguments);
    QString errorText() const { return m_error; }

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }

    // Reads the arguments and answers what needs no window: --help, --help-all and --version are
    // printed and end the process; a mistake is explained on stderr and gives the exit status 1.
    // Returns nothing when the program should go on and run.
    std::optional<int> handle(const QStringList& arguments);

    // True when the arguments ask only for help or the version, which needs no display.
    static bool asksForInformation(int argc, const char* const* argv);
    // True when the arguments choose Qt's platform plug-in (-platform), which may need no display.
    static bool choosesPlatform(int argc, const char* const* argv);

    // The arguments without Qt's standard options and their values, as QApplication leaves them.
    static QStringList withoutQtOptions(const QStringList& arguments);

private:
    QCommandLineParser m_parser;
    QString m_error;
};
