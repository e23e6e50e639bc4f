#include "app/CommandLine.h"

#include "logic/tuner/TunerReference.h"

#include <QFileInfo>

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
        {QStringLiteral("reference"),
         QStringLiteral("With --listen: the pitch of A4, 380.0 to 480.0 Hz in steps of 0.1 (default 440.0)."),
         QStringLiteral("Hz")},
        {QStringLiteral("transpose"),
         QStringLiteral("With --listen: a transposing instrument, Bb, Eb, F, A, G or D (default C, concert pitch); "
                        "notes are named as written, frequencies stay the sounding ones."),
         QStringLiteral("instrument")},
        {QStringLiteral("temperament"),
         QStringLiteral("With --listen: what the cents are measured against: equal (default), pythagorean, meantone, "
                        "werckmeister3, kirnberger3, vallotti, young, just, offset (the Offset by Cents window's), "
                        "lucy, or a Scala scale file (.scl)."),
         QStringLiteral("name|file.scl")},
        {QStringLiteral("kbm"), QStringLiteral("With --temperament FILE.scl: a Scala keyboard mapping (.kbm) for it."),
         QStringLiteral("file.kbm")},
        {QStringLiteral("key"), QStringLiteral("With --listen: the temperament's key, C (default) to B (C#, Db, ...)."),
         QStringLiteral("note")},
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
    m_tuning = TunerTuning();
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
    for (const char* name : {"reference", "transpose", "temperament", "kbm", "key"})
        if (m_parser.isSet(QString::fromLatin1(name)) && !listen)
            return mistake(QCoreApplication::translate("CommandLine", "--%1 is used only with --listen.")
                               .arg(QLatin1String(name)));
    if (m_parser.isSet(QStringLiteral("reference"))) {
        const QString text = m_parser.value(QStringLiteral("reference"));
        const std::optional<double> hz = TunerReference::parse(text);
        if (!hz)
            return mistake(QCoreApplication::translate(
                               "CommandLine", "--reference takes the pitch of A4 in Hz, from %1 to %2 in steps of 0.1, not '%3'.")
                               .arg(TunerReference::text(TunerReference::kMin), TunerReference::text(TunerReference::kMax), text));
        m_tuning.reference = *hz;
    }
    if (m_parser.isSet(QStringLiteral("transpose"))) {
        const QString text = m_parser.value(QStringLiteral("transpose"));
        const std::optional<Transposition> transposition = Transposition::named(text);
        if (!transposition)
            return mistake(
                QCoreApplication::translate("CommandLine", "--transpose takes Bb, Eb, F, A, G, D or C, not '%1'.").arg(text));
        m_tuning.transposition = *transposition;
    }
    if (m_parser.isSet(QStringLiteral("key"))) {
        const QString text = m_parser.value(QStringLiteral("key"));
        const std::optional<int> key = TunerTuning::keyNamed(text);
        if (!key)
            return mistake(QCoreApplication::translate("CommandLine", "--key takes a note from C to B (C, C#, Db, D, ...), not '%1'.")
                               .arg(text));
        m_tuning.key = *key;
    }
    const QString kbm = m_parser.isSet(QStringLiteral("kbm")) ? m_parser.value(QStringLiteral("kbm")) : QString();
    if (m_parser.isSet(QStringLiteral("temperament"))) {
        const QString text = m_parser.value(QStringLiteral("temperament"));
        const std::optional<Temperament::Kind> kind = Temperament::named(text);
        if (kind && kbm.isEmpty()) {
            m_tuning.temperament =
                Temperament::of(*kind, *kind == Temperament::Kind::Offset ? Temperament::savedOffset() : 0);
        } else if (!kind && (text.endsWith(QLatin1String(".scl"), Qt::CaseInsensitive) || QFileInfo(text).isFile())) {
            QString error;
            const std::optional<Temperament> scala = Temperament::readScala(text, kbm, &error);
            if (!scala)
                return mistake(QCoreApplication::translate("CommandLine", "The tuning cannot be used: %1.").arg(error));
            m_tuning.temperament = *scala;
        } else if (!kind) {
            return mistake(QCoreApplication::translate("CommandLine", "--temperament takes equal, pythagorean, meantone, "
                                                                      "werckmeister3, kirnberger3, vallotti, young, just, "
                                                                      "offset, lucy or a Scala file (.scl), not '%1'.")
                               .arg(text));
        }
    }
    if (m_parser.isSet(QStringLiteral("kbm")) && m_tuning.temperament.kind() != Temperament::Kind::Scala)
        return mistake(QCoreApplication::translate("CommandLine", "--kbm is used only with --temperament FILE.scl."));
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
