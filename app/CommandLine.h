#pragma once
// The program's command line: --help, --help-all, --version, --listen with --reference, --transpose,
// --temperament, --kbm and --key, and Qt's
// standard options (-platform, -style, -display, -reverse, ...), which are left to Qt; --help-all lists
// them. The whole command line is read and checked before anything acts on it, so a mistake is told the
// same way with or without a display, and with or without --listen.

#include "logic/tuner/TunerTuning.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class CommandLine {
public:
    // What the command line asks for, once read.
    enum class Request {
        Run,         // the windows
        Listen,      // the tuner's feed without a window (--listen)
        Information, // --help, --help-all or --version, answered on the console
        Mistake,     // errorText() says what is wrong; nothing else is done
    };

    // The exit statuses the manual page gives.
    static constexpr int kMistakeStatus = 1;
    static constexpr int kNoDisplayStatus = 1;

    CommandLine();

    // Reads the arguments (the program's name first), Qt's standard options left out, and checks every
    // option: an unknown option, a missing or bad value, --reference without --listen or a stray word
    // is a mistake; so is a Scala file that cannot be read (it is read here, its line and why told).
    // Needs no application object.
    Request read(const QStringList& arguments);
    QString errorText() const { return m_error; }
    // The pitch of A4 for --listen (440.0 unless --reference gives another).
    double reference() const { return m_tuning.reference; }
    // What --listen measures against: the reference, --transpose, --temperament (with --kbm) and --key.
    const TunerTuning& tuning() const { return m_tuning; }

    // Prints the help or the version for a Request::Information and returns the exit status. Needs the
    // application object (for --help-all, a QApplication, whose options it lists).
    int answer();
    // Prints the mistake and the hint on standard error; returns the exit status.
    int tellMistake() const;

    // The arguments without Qt's standard options and their values, as QApplication leaves them.
    static QStringList withoutQtOptions(const QStringList& arguments);
    // True when the arguments hold Qt's option `name` ("platform" for -platform or --platform=xcb).
    static bool givesQtOption(const QStringList& arguments, QLatin1StringView name);

    // The arguments as the C library hands them over.
    static QStringList fromArgv(int argc, const char* const* argv);

private:
    QCommandLineParser m_parser;
    QStringList m_own;
    QString m_error;
    TunerTuning m_tuning;
};
