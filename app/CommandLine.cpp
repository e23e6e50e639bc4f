#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>
#include <cstring>

namespace {
// The program's own options, one line each: names, description, and the value's name when it takes one.
QList<QCommandLineOption> programOptions()
{
    return {
        {QStringLiteral("listen"), QStringLiteral("Listen on the default input without a window and print one line per "
                                                  "reading: seconds, note, frequency in Hz, cents.")},
        {QStringLiteral("reference"), QStringLiteral("With --listen: the pitch of A4, 398 to 445 Hz (default 440)."),
         QStringLiteral("Hz")},
    };
}

// Qt's standard options (QGuiApplication, QApplication and the X11 platform), with and without a value.
const QSet<QString>& qtOptionsWithValue()
{
    static const QSet<QString> names{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                     "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display",
                                     "geometry", "title", "name", "fn", "font", "bg", "background", "fg", "foreground",
                                     "btn", "button", "visual", "ncols", "cmap", "im", "inputstyle"};
    return names;
}
const QSet<QString>& qtFlags()
{
    static const QSet<QString> names{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    return names;
}

// The option's name without its dashes and any "=value"; empty when the argument is no option.
QString optionName(const QString& argument)
{
    if (!argument.startsWith(u'-') || argument == QLatin1String("-") || argument == QLatin1String("--"))
        return {};
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(u'='));
}

} // namespace

CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Metronome and tune-up tones for musicians."));
    // Single-dash words are read as whole options, the way Qt's own -platform and -style are.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions(programOptions());
}

bool CommandLine::parse(const QStringList& arguments)
{
    m_error.clear();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    // The program opens no documents; a stray word is most likely a mistyped option.
    const QStringList stray = m_parser.positionalArguments();
    if (!stray.isEmpty()) {
        m_error = QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.").arg(stray.first());
        return false;
    }
    return true;
}

std::optional<int> CommandLine::handle(const QStringList& arguments)
{
    const QStringList own = withoutQtOptions(arguments);
    if (!parse(own)) {
        std::fprintf(stderr, "orvanta: %s\nTry 'orvanta --help' for the options.\n", qPrintable(m_error));
        return 1;
    }
    if (isSet(QStringLiteral("help")) || isSet(QStringLiteral("help-all")) || isSet(QStringLiteral("version")))
        m_parser.process(own);
    return std::nullopt;
}

QStringList CommandLine::withoutQtOptions(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QString name = i == 0 ? QString() : optionName(argument);
        if (qtFlags().contains(name))
            continue;
        if (qtOptionsWithValue().contains(name)) {
            if (!argument.contains(u'='))
                ++i; // its value follows
            continue;
        }
        kept << argument;
    }
    return kept;
}

bool CommandLine::asksForInformation(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-help", "-?", "--help-all", "-help-all", "-v", "--version", "-version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

bool CommandLine::choosesPlatform(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (optionName(QString::fromLocal8Bit(argv[i])) == QLatin1String("platform"))
            return true;
    return false;
}
