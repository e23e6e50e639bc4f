#include "app/CommandLine.h"

#include "logic/notes/PitchReference.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>
#include <optional>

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

CommandLine::Request CommandLine::read(const QStringList& arguments)
{
    m_error.clear();
    m_reference = PitchReference::kDefault;
    m_own = withoutQtOptions(arguments);
    const auto mistake = [this](const QString& error) {
        m_error = error;
        return Request::Mistake;
    };
    if (!m_parser.parse(m_own))
        return mistake(m_parser.errorText());
    // The program opens no documents; a stray word is most likely a mistyped option.
    const QStringList stray = m_parser.positionalArguments();
    if (!stray.isEmpty())
        return mistake(QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.").arg(stray.first()));
    const bool listen = m_parser.isSet(QStringLiteral("listen"));
    if (m_parser.isSet(QStringLiteral("reference"))) {
        if (!listen)
            return mistake(QCoreApplication::translate("CommandLine", "--reference is used only with --listen."));
        const QString text = m_parser.value(QStringLiteral("reference"));
        const std::optional<int> hz = PitchReference::parse(text);
        if (!hz)
            return mistake(QCoreApplication::translate("CommandLine",
                                                       "--reference takes the pitch of A4 in Hz, from %1 to %2, not '%3'.")
                               .arg(PitchReference::kMin)
                               .arg(PitchReference::kMax)
                               .arg(text));
        m_reference = *hz;
    }
    for (const char* name : {"help", "help-all", "version"})
        if (m_parser.isSet(QString::fromLatin1(name)))
            return Request::Information;
    return listen ? Request::Listen : Request::Run;
}

int CommandLine::answer()
{
    // Prints what --help, --help-all or --version ask for and ends the process.
    m_parser.process(m_own);
    return 0;
}

int CommandLine::tellMistake() const
{
    std::fprintf(stderr, "orvanta: %s\nTry 'orvanta --help' for the options.\n", qPrintable(m_error));
    return kMistakeStatus;
}

QStringList CommandLine::fromArgv(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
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

bool CommandLine::givesQtOption(const QStringList& arguments, QLatin1StringView name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (optionName(arguments.at(i)) == name)
            return true;
    return false;
}
