/*
 * Turns the program's arguments into one request (information, mistake, windowed run, listening,
 * playing the metronome or exporting a click track) and keeps what that request needs: a
 * TunerTuning for listening, a Metronome request for playing or exporting, and an error text with
 * its exit status. read() first drops Qt's own options with withoutQtOptions, then hands the rest
 * to a QCommandLineParser set up once in the constructor from three option lists. It checks the
 * listening options itself and passes the metronome ones to readMetronome, which calls
 * readPractice, readLinkOptions and, for practice exports, checkExportLength. Each read resets the
 * tuning, metronome, error and status first, so one CommandLine can read several lines. After
 * read, the caller uses answer() for Information and tellMistake() for Mistake.
 */
#include "app/CommandLine.h"

#include "logic/metronome/TempoMap.h"
#include "logic/metronome/TempoTable.h"
#include "logic/sound/ClickSounds.h"
#include "logic/text/TextNumbers.h"
#include "logic/tuner/TunerReference.h"
#include "sound/SoundFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {
// The program's own options, one line each: names, description, and the value's name when it takes one.
QList<QCommandLineOption> programOptions()
{
    // Each entry is a name, a description and, when present, a value name: the two-part entries
    // are flags, the three-part ones take a value. The --sound text is built at each call from
    // ClickSounds, so its list of names matches the built-in sounds.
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
        {QStringLiteral("metronome"),
         QStringLiteral("Play the metronome without a window until interrupted, at BPM beats per minute (40 to 210, "
                        "default 120), and print one line per beat when it is heard: seconds since the first beat, "
                        "bar, beat, level.")},
        {QStringLiteral("beats"), QStringLiteral("With --metronome: beats per bar, 1 to 12 (default 1)."),
         QStringLiteral("N")},
        {QStringLiteral("groups"),
         QStringLiteral("With --metronome: the bar split into groups, such as 2+2+3 (sets the beats; the first beat of "
                        "each later group is strong)."),
         QStringLiteral("groups")},
        {QStringLiteral("levels"),
         QStringLiteral("With --metronome: a level for every beat, one letter each: a (accent), s (strong), "
                        "n (normal), w (weak), x (silent), such as a,n,w,n."),
         QStringLiteral("levels")},
        {QStringLiteral("subdivide"), QStringLiteral("With --metronome: clicks per beat, 1 to 6 (default 1)."),
         QStringLiteral("N")},
        {QStringLiteral("swing"),
         QStringLiteral("With --metronome and --subdivide 2 or 4: the off-beat at 50 to 75 percent of its pair "
                        "(default 50, straight)."),
         QStringLiteral("percent")},
        {QStringLiteral("sound"),
         QStringLiteral("With --metronome: the click, one of %1 (default %2), or a WAV, FLAC or Ogg file of up to 2 "
                        "seconds.")
             .arg(ClickSounds::names().join(QStringLiteral(", ")), ClickSounds::kDefault),
         QStringLiteral("name|file")},
        {QStringLiteral("volume"), QStringLiteral("With --metronome: the volume, 0 to 100 percent (default 100)."),
         QStringLiteral("percent")},
        {QStringLiteral("export"),
         QStringLiteral("With --metronome and --bars: write the clicks to a WAV (32-bit float) or FLAC (24-bit) file, "
                        "mono at 44100 Hz, instead of playing them."),
         QStringLiteral("file")},
        {QStringLiteral("bars"),
         QStringLiteral("With --export: the bars to write, 1 to 10000 (up to an hour), after a count-in; with --map, "
                        "all its bars when not given."),
         QStringLiteral("N")},
    };
}

// The practice programs' options, which belong to --metronome too.
QList<QCommandLineOption> practiceOptions()
{
    // These go into the parser like the others, and metronomeOptions counts them as metronome
    // options, so giving one without --metronome is reported with the metronome's exit status.
    return {
        {QStringLiteral("count-in"),
         QStringLiteral("With --metronome: count BARS bars in before the metronome proper, 0 to 4 (default 0)."),
         QStringLiteral("BARS")},
        {QStringLiteral("count-voice"),
         QStringLiteral("With --count-in: spoken counts (spoken, the default) or the accent click (click)."),
         QStringLiteral("spoken|click")},
        {QStringLiteral("step"),
         QStringLiteral("With a speed trainer (the tempo as FROM-TO/BARS): the bpm of each step, 1 to 20 (default 1)."),
         QStringLiteral("BPM")},
        {QStringLiteral("gap"),
         QStringLiteral("With --metronome: play N bars, mute M bars, over and over (each 1 to 64)."),
         QStringLiteral("N/M")},
        {QStringLiteral("gap-random"),
         QStringLiteral("With --metronome: mute each bar with a chance of P percent, 0 to 100."), QStringLiteral("P")},
        {QStringLiteral("map"),
         QStringLiteral("With --metronome: play a song's tempo map (one section a line: [label:] bars [meter] tempo "
                        "[pattern] [volume]) to its end, in place of a tempo and a rhythm."),
         QStringLiteral("FILE")},
        {QStringLiteral("from"), QStringLiteral("With --map: start at the section labelled LABEL."),
         QStringLiteral("LABEL")},
    };
}

// The shared session's options (with --metronome).
QList<QCommandLineOption> linkOptions()
{
    // --link and --link-start-stop are flags; only --latency-offset takes a value, checked in
    // readLinkOptions.
    return {
        {QStringLiteral("link"),
         QStringLiteral("With --metronome: play in time with the programs and devices of an Ableton Link session on "
                        "the local network, taking its tempo, beat and bar; the lines give the session's bar and "
                        "beat.")},
        {QStringLiteral("link-start-stop"),
         QStringLiteral("With --link: share start and stop with the session's peers that share them.")},
        {QStringLiteral("latency-offset"),
         QStringLiteral("With --link: milliseconds, -100 to 100, that the speakers or headphones add after the sound "
                        "server (default 0); the clicks are played that much earlier."),
         QStringLiteral("ms")},
    };
}

// The options that belong to --metronome.
const QStringList& metronomeOptions()
{
    // Built once on the first call. The names carry no dashes, so read can match them against
    // "--name" and pass them to the parser's isSet.
    static const QStringList names = [] {
        QStringList all{"beats", "groups", "levels", "subdivide", "swing", "sound", "volume", "export", "bars"};
        for (const QCommandLineOption& option : practiceOptions())
            all += option.names();
        for (const QCommandLineOption& option : linkOptions())
            all += option.names();
        return all;
    }();
    return names;
}


// Reads --link, --link-start-stop and --latency-offset; false with `error` set.
bool readLinkOptions(const QCommandLineParser& parser, bool exports, LinkSettings* link, QString* error)
{
    // Every message goes through the "CommandLine" translation context, the same one read and
    // readMetronome use.
    const auto tr = [](const char* text) { return QCoreApplication::translate("CommandLine", text); };
    const bool on = parser.isSet(QStringLiteral("link"));
    // The two dependent options are checked before any value is read, so "--latency-offset 20"
    // without --link fails with this message, not a range message.
    for (const char* name : {"link-start-stop", "latency-offset"}) {
        if (parser.isSet(QString::fromLatin1(name)) && !on) {
            *error = tr("--%1 is used only with --link.").arg(QLatin1String(name));
            return false;
        }
    }
    // A session needs live playing; an exported track has no session to follow.
    if (on && exports) {
        *error = tr("--link plays with a session; it is not used with --export.");
        return false;
    }
    LinkSettings settings;
    settings.enabled = on;
    settings.startStopSync = parser.isSet(QStringLiteral("link-start-stop"));
    if (parser.isSet(QStringLiteral("latency-offset"))) {
        const QString text = parser.value(QStringLiteral("latency-offset"));
        // The sign is taken off by hand and put back after, so wholeNumber is only given the
        // digits. For "-25": negative is true, digits becomes "25", n is 25 and ms is -25. For
        // "+0", ms is 0.
        QString digits = text.trimmed();
        const bool negative = digits.startsWith(u'-');
        if (negative || digits.startsWith(u'+'))
            digits.remove(0, 1);
        const std::optional<int> n = wholeNumber(digits);
        const int ms = n ? (negative ? -*n : *n) : 0;
        // digits != digits.trimmed() rejects a blank between the sign and the number: "- 5" leaves
        // " 5", which differs from its trimmed "5". When n is empty, ms is 0 only to give it a
        // value; the !n test rejects it.
        if (!n || digits != digits.trimmed() || ms < LinkSettings::kLeastOffsetMs || ms > LinkSettings::kMostOffsetMs) {
            *error = tr("--latency-offset takes milliseconds, from %1 to %2, not '%3'.")
                         .arg(LinkSettings::kLeastOffsetMs)
                         .arg(LinkSettings::kMostOffsetMs)
                         .arg(text);
            return false;
        }
        settings.latencyOffsetMs = ms;
    }
    *link = settings;
    return true;
}


// Qt's standard options (QGuiApplication, QApplication and the X11 platform), with and without a value.
const QSet<QString>& qtOptionsWithValue()
{
    // Matched against optionName's result, so "-style", "--style" and "--style=x" all match.
    // withoutQtOptions drops each of these together with its value.
    static const QSet<QString> names{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                     "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display",
                                     "geometry", "title", "name", "fn", "font", "bg", "background", "fg", "foreground",
                                     "btn", "button", "visual", "ncols", "cmap", "im", "inputstyle"};
    return names;
}
const QSet<QString>& qtFlags()
{
    // Flags take no value; withoutQtOptions drops only the word itself.
    static const QSet<QString> names{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    return names;
}

// The option's name without its dashes and any "=value"; empty when the argument is no option.
QString optionName(const QString& argument)
{
    // A lone "-" or "--" is no option. For "--style=fusion": mid(2) gives "style=fusion", '=' is
    // at 5, left(5) gives "style". With no '=', indexOf gives -1 and left(-1) returns the whole
    // name, so "-platform" gives "platform".
    if (!argument.startsWith(u'-') || argument == QLatin1String("-") || argument == QLatin1String("--"))
        return {};
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(u'='));
}

} // namespace

// The parser is set up once here; read only parses with it, so the same object can read again.
CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Metronome and tune-up tones for musicians."));
    // Single-dash words are read as whole options, the way Qt's own -platform and -style are.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // read reports the help and version options as Information; answer() then has the parser print
    // them.
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions(programOptions());
    m_parser.addOptions(practiceOptions());
    m_parser.addOptions(linkOptions());
    // The parser takes any number of words; read and readMetronome decide how many are allowed:
    // none without --metronome, one with it.
    m_parser.addPositionalArgument(QStringLiteral("BPM"),
                                   QCoreApplication::translate("CommandLine", "With --metronome: the tempo, or FROM-TO/BARS "
                                                                              "for a speed trainer (1 bpm more every BARS "
                                                                              "bars, or --step BPM)."),
                                   QStringLiteral("[BPM]"));
}

CommandLine::Request CommandLine::read(const QStringList& arguments)
{
    // Everything a previous read set goes back to its start, so a mistake here leaves no tuning or
    // metronome from an earlier line.
    m_error.clear();
    m_tuning = TunerTuning();
    m_errorStatus = kMistakeStatus;
    m_metronome = Metronome();
    // m_own is kept for answer(), so the parser prints help from the same words it parsed.
    m_own = withoutQtOptions(arguments);
    // Any mistake in a line that asks for the metronome, or gives one of its options, is a bad metronome
    // argument (a mistyped option among them): nothing is played.
    const bool asksForMetronome = std::any_of(m_own.begin() + std::min<qsizetype>(1, m_own.size()), m_own.end(),
                                              [](const QString& word) {
        // The scan starts after the program's name (the min keeps an empty list from being
        // passed), and only the "--name" or "--name=value" spellings count here.
        for (const QString& name : metronomeOptions() + QStringList{QStringLiteral("metronome")}) {
            const QString option = QStringLiteral("--") + name;
            if (word == option || word.startsWith(option + QLatin1Char('=')))
                return true;
        }
        return false;
    });
    // Returns Request::Mistake so each check can end read with one return. The status changes to
    // kBadMetronomeStatus only when the line asked for the metronome; otherwise kMistakeStatus
    // stays.
    const auto mistake = [this, asksForMetronome](const QString& error) {
        m_error = error;
        if (asksForMetronome)
            m_errorStatus = kBadMetronomeStatus;
        return Request::Mistake;
    };
    // parse, unlike process, neither prints nor ends the program; an unknown option or a missing
    // value becomes the parser's own error text.
    if (!m_parser.parse(m_own))
        return mistake(m_parser.errorText());
    // The program opens no documents; a stray word is most likely a mistyped option. With --metronome, a
    // word is its tempo.
    const bool metronome = m_parser.isSet(QStringLiteral("metronome"));
    const QStringList stray = m_parser.positionalArguments();
    if (!stray.isEmpty() && !metronome)
        return mistake(QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.").arg(stray.first()));
    const bool listen = m_parser.isSet(QStringLiteral("listen"));
    // These are rejected without --listen before any of their values is read, so a bad value of
    // one of them is not what gets reported.
    for (const char* name : {"reference", "transpose", "temperament", "kbm", "key"})
        if (m_parser.isSet(QString::fromLatin1(name)) && !listen)
            return mistake(QCoreApplication::translate("CommandLine", "--%1 is used only with --listen.")
                               .arg(QLatin1String(name)));
    // Only a value TunerReference::parse accepts is kept; the message names the range from the
    // same constants, so it stays in step with them.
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
    // Read before --temperament because the choice of branch below depends on whether a mapping
    // was given.
    const QString kbm = m_parser.isSet(QStringLiteral("kbm")) ? m_parser.value(QStringLiteral("kbm")) : QString();
    if (m_parser.isSet(QStringLiteral("temperament"))) {
        const QString text = m_parser.value(QStringLiteral("temperament"));
        const std::optional<Temperament::Kind> kind = Temperament::named(text);
        // Three cases: a known name with no mapping gives a built-in temperament; an unknown name
        // that ends in ".scl" or names an existing file is read as a Scala scale with the mapping;
        // anything else unknown is a mistake. A known name together with --kbm takes none of the
        // branches, and the --kbm check below then decides.
        if (kind && kbm.isEmpty()) {
            // Only the Offset kind takes the value saved by the Offset by Cents window; every
            // other kind is given 0.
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
    // Checked after the temperament, so "--kbm x.kbm --temperament equal" ends here.
    if (m_parser.isSet(QStringLiteral("kbm")) && m_tuning.temperament.kind() != Temperament::Kind::Scala)
        return mistake(QCoreApplication::translate("CommandLine", "--kbm is used only with --temperament FILE.scl."));
    // readMetronome's own mistakes come first, with their messages and status, before the conflict
    // with --listen.
    if (metronome) {
        if (!readMetronome())
            return Request::Mistake;
        if (listen) {
            // Set here directly: mistake sets it only when the scan above found a double-dash
            // spelling of a metronome option.
            m_errorStatus = kBadMetronomeStatus;
            return mistake(
                QCoreApplication::translate("CommandLine", "--metronome and --listen cannot be used together."));
        }
    } else {
        // Without --metronome any of its options is a mistake, reported with the metronome's
        // status.
        for (const QString& name : metronomeOptions())
            if (m_parser.isSet(name)) {
                m_errorStatus = kBadMetronomeStatus;
                return mistake(
                    QCoreApplication::translate("CommandLine", "--%1 is used only with --metronome.").arg(name));
            }
    }
    // Checked only after everything else, so a wrong option next to --help is still reported as a
    // mistake.
    for (const char* name : {"help", "help-all", "version"})
        if (m_parser.isSet(QString::fromLatin1(name)))
            return Request::Information;
    // An export path is set only when --export was given and readMetronome accepted it.
    if (metronome)
        return m_metronome.exportPath.isEmpty() ? Request::Metronome : Request::Export;
    // With neither --metronome nor --listen the program runs with its windows.
    return listen ? Request::Listen : Request::Run;
}

// Everything goes into a local request, copied to m_metronome only on success, so a failure leaves
// the one read() reset.
bool CommandLine::readMetronome()
{
    // Like read's mistake, but always with kBadMetronomeStatus: everything read here belongs to
    // the metronome.
    const auto bad = [this](const QString& error) {
        m_error = error;
        m_errorStatus = kBadMetronomeStatus;
        return false;
    };
    const auto tr = [](const char* text) { return QCoreApplication::translate("CommandLine", text); };
    // The option's whole number within lo … hi, in `out`.
    const auto ranged = [&](const char* option, const char* what, int lo, int hi, int* out) {
        const QString text = m_parser.value(QString::fromLatin1(option));
        const std::optional<int> n = wholeNumber(text);
        // For "--volume 150" with 0 to 100: n is 150, above hi, so the message reads "--volume
        // takes the volume in percent, from 0 to 100, not '150'." and `out` is left as it was.
        if (!n || *n < lo || *n > hi)
            return bad(tr("--%1 takes %2, from %3 to %4, not '%5'.")
                           .arg(QLatin1String(option), tr(what))
                           .arg(lo)
                           .arg(hi)
                           .arg(text));
        *out = *n;
        return true;
    };
    const auto isSet = [this](const char* option) { return m_parser.isSet(QString::fromLatin1(option)); };
    Metronome request;

    // Only one word is a tempo; the message quotes all of them, joined by spaces.
    const QStringList words = m_parser.positionalArguments();
    if (words.size() > 1)
        return bad(tr("--metronome takes one tempo, not '%1'.").arg(words.join(u' ')));
    const QString tempo = words.isEmpty() ? QString() : words.first();
    // The trainer's form (FROM-TO/BARS) is read with the practice options.
    const auto digitThenDash = [](QChar a, QChar b) { return a.isDigit() && b == u'-'; };
    // "100-120/2" is a trainer (it has a '/'), and so is "100-120" (a digit then a dash), which
    // readPractice then rejects because its third number is missing. "120" is a plain tempo.
    const bool trainerForm =
        tempo.contains(u'/') || std::adjacent_find(tempo.cbegin(), tempo.cend(), digitThenDash) != tempo.cend();
    // With no word the request's own default tempo stays.
    if (!words.isEmpty() && !trainerForm) {
        const std::optional<int> bpm = wholeNumber(words.first());
        if (!bpm || *bpm < TempoTable::kSlowest || *bpm > TempoTable::kFastest)
            return bad(tr("--metronome takes the tempo in beats per minute, from %1 to %2, not '%3'.")
                           .arg(TempoTable::kSlowest)
                           .arg(TempoTable::kFastest)
                           .arg(words.first()));
        request.bpm = *bpm;
    }

    // The bar: its beats from --beats, --groups or --levels, which must agree where more than one is given.
    std::optional<int> beats;
    // The bar's beats may come from --beats, --groups or --levels; each later one is checked
    // against the count so far, and then sets it.
    if (isSet("beats")) {
        int n = 0;
        if (!ranged("beats", "beats per bar", Rhythm::kFewestBeats, Rhythm::kMostBeats, &n))
            return false;
        beats = n;
    }
    std::optional<Rhythm> grouped;
    // parseGroups and grouped can each fail; either way the same message is given.
    if (isSet("groups")) {
        const QString text = m_parser.value(QStringLiteral("groups"));
        const std::optional<std::vector<int>> groups = Rhythm::parseGroups(text);
        if (groups)
            grouped = Rhythm::grouped(*groups);
        if (!grouped)
            return bad(tr("--groups takes the beats of each group joined by '+', at most 12 in all, such as 2+2+3, "
                          "not '%1'.")
                           .arg(text));
        if (beats && *beats != grouped->beats)
            return bad(tr("--beats %1 and --groups %2 (%3 beats) do not agree.")
                           .arg(*beats)
                           .arg(grouped->groupsText())
                           .arg(grouped->beats));
        beats = grouped->beats;
    }
    std::optional<std::vector<BeatLevel>> levels;
    if (isSet("levels")) {
        const QString text = m_parser.value(QStringLiteral("levels"));
        levels = Rhythm::parseLevels(text);
        if (!levels)
            return bad(tr("--levels takes one letter for each of 1 to 12 beats: a (accent), s (strong), n (normal), "
                          "w (weak) or x (silent), such as a,n,w,n, not '%1'.")
                           .arg(text));
        // levels->size() is checked against beats from --beats or --groups, whichever came before.
        if (beats && int(levels->size()) != *beats)
            return bad(tr("--levels gives %1 levels for a bar of %2 beats.").arg(levels->size()).arg(*beats));
        beats = int(levels->size());
    }
    // Groups give the rhythm whole; otherwise a standard bar of the beats found, or one beat when
    // none was given. Given levels are then copied over its beats' levels in order.
    Rhythm rhythm = grouped ? *grouped : Rhythm::standard(beats.value_or(1));
    if (levels)
        std::copy(levels->begin(), levels->end(), rhythm.levels.begin());

    // The value goes straight into rhythm.subdivisions, which --swing then checks.
    if (isSet("subdivide")
        && !ranged("subdivide", "clicks per beat", 1, Rhythm::kMostSubdivisions, &rhythm.subdivisions))
        return false;
    // The range is checked first, then the subdivision count as read above, so "--swing 60" with
    // three clicks a beat fails on the second check.
    if (isSet("swing")) {
        if (!ranged("swing", "the off-beat's place in percent", Rhythm::kLeastSwing, Rhythm::kMostSwing, &rhythm.swing))
            return false;
        if (rhythm.subdivisions != 2 && rhythm.subdivisions != 4)
            return bad(tr("--swing is used only with --subdivide 2 or 4."));
    }
    request.rhythm = rhythm.normalised();

    request.sound = ClickSounds::kDefault;
    // A built-in name is matched and kept trimmed and in lower case; anything else must be an
    // existing file, kept as typed. Only its existence is checked here.
    if (isSet("sound")) {
        const QString text = m_parser.value(QStringLiteral("sound"));
        if (ClickSounds::isBuiltIn(text.trimmed().toLower()))
            request.sound = text.trimmed().toLower();
        else if (QFileInfo(text).isFile())
            request.sound = text;
        else
            return bad(tr("--sound takes one of %1, or a sound file; '%2' is neither.")
                           .arg(ClickSounds::names().join(QStringLiteral(", ")), text));
    }
    if (isSet("volume") && !ranged("volume", "the volume in percent", 0, 100, &request.volume))
        return false;

    // Only the trainer form is passed on; a plain tempo was read above, and an empty text makes
    // readPractice skip the trainer.
    if (!readPractice(trainerForm ? tempo : QString(), &request))
        return false;

    // Read before the link options, which refuse a session with an export.
    const bool exports = isSet("export");
    if (isSet("bars") && !exports)
        return bad(tr("--bars is used only with --export."));
    QString linkError;
    if (!readLinkOptions(m_parser, exports, &request.link, &linkError))
        return bad(linkError);
    // With a session the metronome plays the session's beats and bars: a tempo map would bring bars of
    // its own, and muted bars are not played on the session's. A count-in fills the wait for the
    // session's bar, and a speed trainer steps the session's tempo.
    if (request.link.enabled && (request.map || request.practice.gaps.active()))
        return bad(tr("--link keeps the session's bars; it is not used with --gap, --gap-random or --map."));
    if (exports) {
        request.exportPath = m_parser.value(QStringLiteral("export"));
        // The extension alone decides; SoundFiles says which ones make a track.
        if (!SoundFiles::isTrackExtension(request.exportPath))
            return bad(tr("--export writes a WAV (.wav) or FLAC (.flac) file, not '%1'.").arg(request.exportPath));
        if (!isSet("bars") && !request.map)
            return bad(tr("--export needs --bars, the number of bars to write."));
        // The map's bars from the chosen section, capped at one more than kMostBars so the cast to
        // int stays in range while a longer map still counts as more than the most.
        if (!isSet("bars") && request.map) // the whole map
            request.bars = int(std::min<std::int64_t>(request.map->barCount(request.fromIndex), Metronome::kMostBars + 1));
        if (isSet("bars")
            && !ranged("bars", "the bars to write", Metronome::kFewestBars, Metronome::kMostBars, &request.bars))
            return false;
        // A practice set-up changes tempo and bars as it goes, so its length is summed from the
        // plan instead of the one-tempo sum below.
        if (request.practises()) {
            if (!checkExportLength(request))
                return false;
            m_metronome = request;
            return true;
        }
        // 100 bars of 4 beats at 120 bpm: 100 × 4 × 60 / 120 = 200 seconds, then compared with
        // kLongestExportSeconds; the message gives minutes with no decimals.
        const double seconds = double(request.bars) * request.rhythm.beats * 60.0 / request.bpm;
        if (seconds > Metronome::kLongestExportSeconds)
            return bad(tr("--bars %1 of %2 beats at %3 bpm would last %4 minutes; a click track lasts at most %5 "
                          "minutes.")
                           .arg(request.bars)
                           .arg(request.rhythm.beats)
                           .arg(request.bpm)
                           .arg(seconds / 60, 0, 'f', 0)
                           .arg(Metronome::kLongestExportSeconds / 60));
    }
    m_metronome = request;
    return true;
}

// Fills the practice set-up, the trainer's first tempo and the map fields of `request`; it reports
// mistakes as readMetronome does.
bool CommandLine::readPractice(const QString& tempo, Metronome* request)
{
    const auto bad = [this](const QString& error) {
        m_error = error;
        m_errorStatus = kBadMetronomeStatus;
        return false;
    };
    const auto tr = [](const char* text) { return QCoreApplication::translate("CommandLine", text); };
    const auto isSet = [this](const char* option) { return m_parser.isSet(QString::fromLatin1(option)); };
    const auto value = [this](const char* option) { return m_parser.value(QString::fromLatin1(option)); };
    // The numbers of `text` when the whole of it is numbers of 1 to 9 digits joined by `separators`, in
    // their order ("-/" for 100-120/2). Read by hand: a regular expression here would load its library
    // into every `orvanta --metronome`.
    const auto numbers = [](const QString& text, QStringView separators) -> std::optional<QList<int>> {
        QStringView rest = QStringView(text).trimmed();
        QList<int> found;
        // One pass per separator, each cutting at the first place of its own separator, plus a
        // last pass for the rest. "100-120/2": '-' at 3 gives 100 and rest "120/2"; '/' at 3 gives
        // 120 and rest "2"; the end gives 2. On success the list holds exactly separators.size() +
        // 1 numbers, which is what makes the indexing below in range.
        for (qsizetype i = 0; i <= separators.size(); ++i) {
            const qsizetype end = i < separators.size() ? rest.indexOf(separators[i]) : rest.size();
            const QStringView part = rest.first(std::max<qsizetype>(end, 0));
            // Blanks only around the whole.
            const std::optional<int> n = end < 1 || part.trimmed() != part ? std::nullopt : wholeNumber(part);
            if (!n)
                return std::nullopt;
            found << *n;
            // On the last pass end is rest.size(), and the min keeps the slice within the text.
            rest = rest.sliced(std::min(end + 1, rest.size()));
        }
        return found;
    };
    PracticeSetup& practice = request->practice;

    // Only the upper bound is checked here; the number itself comes from wholeNumber.
    if (isSet("count-in")) {
        const QString text = value("count-in");
        const std::optional<int> bars = wholeNumber(text);
        if (!bars || *bars > CountIn::kMostBars)
            return bad(tr("--count-in takes the bars to count in, from 0 to %1, not '%2'.").arg(CountIn::kMostBars).arg(text));
        practice.countIn.bars = *bars;
    }
    if (isSet("count-voice")) {
        const QString text = value("count-voice").trimmed().toLower();
        // The voice needs a count-in on the same line; the message quotes the value as typed, not
        // lowered.
        if (!isSet("count-in"))
            return bad(tr("--count-voice is used only with --count-in."));
        if (text != u"spoken" && text != u"click")
            return bad(tr("--count-voice takes spoken or click, not '%1'.").arg(value("count-voice")));
        practice.countIn.spoken = text == u"spoken";
    }

    // Both tempos must lie in the metronome's range and BARS within the trainer's; the step starts
    // at 1 and --step may change it, and the metronome starts at FROM.
    if (!tempo.isEmpty()) {
        const std::optional<QList<int>> form = numbers(tempo, u"-/");
        const auto tempoOk = [](int bpm) { return bpm >= TempoTable::kSlowest && bpm <= TempoTable::kFastest; };
        if (!form || !tempoOk((*form)[0]) || !tempoOk((*form)[1]) || (*form)[2] < SpeedTrainer::kFewestBars
            || (*form)[2] > SpeedTrainer::kMostBars)
            return bad(tr("--metronome takes a speed trainer as FROM-TO/BARS, both tempos from %1 to %2 and BARS from "
                          "%3 to %4, such as 100-120/2, not '%5'.")
                           .arg(TempoTable::kSlowest)
                           .arg(TempoTable::kFastest)
                           .arg(SpeedTrainer::kFewestBars)
                           .arg(SpeedTrainer::kMostBars)
                           .arg(tempo));
        practice.trainer.on = true;
        practice.trainer.from = (*form)[0];
        practice.trainer.to = (*form)[1];
        practice.trainer.everyBars = (*form)[2];
        practice.trainer.step = 1;
        request->bpm = practice.trainer.from;
    }
    // Read after the tempo, since it needs to know whether a trainer was given.
    if (isSet("step")) {
        const QString text = value("step");
        const std::optional<int> step = wholeNumber(text);
        if (!practice.trainer.on)
            return bad(tr("--step is used only with a speed trainer, the tempo given as FROM-TO/BARS."));
        if (!step || *step < SpeedTrainer::kFewestStep || *step > SpeedTrainer::kMostStep)
            return bad(tr("--step takes the bpm of each step, from %1 to %2, not '%3'.")
                           .arg(SpeedTrainer::kFewestStep)
                           .arg(SpeedTrainer::kMostStep)
                           .arg(text));
        practice.trainer.step = *step;
    }

    // Two numbers, play then mute: "3/1" plays three bars and mutes one.
    if (isSet("gap")) {
        const QString text = value("gap");
        const std::optional<QList<int>> gap = numbers(text, u"/");
        const auto barsOk = [](int n) { return n >= 1 && n <= MutedBars::kMostBars; };
        if (!gap || !barsOk((*gap)[0]) || !barsOk((*gap)[1]))
            return bad(tr("--gap takes N/M, the bars to play and the bars to mute, each from 1 to %1, such as 3/1, "
                          "not '%2'.")
                           .arg(MutedBars::kMostBars)
                           .arg(text));
        practice.gaps.play = (*gap)[0];
        practice.gaps.mute = (*gap)[1];
    }
    if (isSet("gap-random")) {
        const QString text = value("gap-random");
        const std::optional<int> percent = wholeNumber(text);
        if (!percent || *percent > 100)
            return bad(tr("--gap-random takes the chance of a muted bar in percent, from 0 to 100, not '%1'.").arg(text));
        practice.gaps.randomPercent = *percent;
    }
    // Each run mutes other bars; playing and writing a track of one run use the same.
    practice.gaps.seed = QRandomGenerator::global()->generate64();

    // --from only names a section of a map.
    if (isSet("from") && !isSet("map"))
        return bad(tr("--from is used only with --map."));
    if (isSet("map")) {
        // The trainer form is a word too, so a map also excludes a speed trainer.
        if (!m_parser.positionalArguments().isEmpty())
            return bad(tr("--map gives the tempo; give no tempo with it, not '%1'.")
                           .arg(m_parser.positionalArguments().first()));
        // Each section gives its own meter and pattern, so these have nothing to set.
        for (const char* option : {"beats", "groups", "levels", "subdivide", "swing"})
            if (isSet(option))
                return bad(tr("--%1 cannot be used with --map, whose sections give the meter and the pattern.")
                               .arg(QLatin1String(option)));
        request->mapPath = value("map");
        TempoMap::Error error;
        std::optional<TempoMap> map = TempoMap::readFile(request->mapPath, &error);
        if (!map)
            return bad(tr("--map: '%1' cannot be read: %2").arg(request->mapPath, error.text()));
        // A readable map with no section has nothing to play, nor any bars to export.
        if (map->sections().empty())
            return bad(tr("--map: '%1' holds no section to play.").arg(request->mapPath));
        if (isSet("from")) {
            request->fromSection = value("from");
            // A negative index means no section has that label; the message lists the labels there
            // are, or says there are none.
            request->fromIndex = map->sectionNamed(request->fromSection);
            if (request->fromIndex < 0) {
                QStringList labels;
                for (const TempoMapSection& section : map->sections())
                    if (!section.label.isEmpty())
                        labels << section.label;
                return bad(labels.isEmpty()
                               ? tr("--from: '%1' labels no section of the map; its sections have no labels.")
                                     .arg(request->fromSection)
                               : tr("--from: '%1' labels no section of the map; its labels are %2.")
                                     .arg(request->fromSection, labels.join(QStringLiteral(", "))));
            }
        }
        // Shared and const: copying the request, as readMetronome does into m_metronome, shares
        // this one map.
        request->map = std::make_shared<const TempoMap>(std::move(*map));
    }
    return true;
}

// The plan is built as playing would build it, from the map or from the tempo and rhythm, each
// with the practice set-up; a count-in's bars count toward the length.
bool CommandLine::checkExportLength(const Metronome& request)
{
    // The plan's bars summed beat by beat, up to where it would pass the longest track.
    const PracticePlan plan = request.map ? PracticePlan(request.map, request.fromIndex, request.practice)
                                          : PracticePlan(request.bpm, request.rhythm, request.practice);
    std::int64_t bars = std::int64_t(request.practice.countIn.bars) + request.bars;
    // A negative count leaves the sum bounded only by the requested bars; otherwise the plan's end
    // can make it shorter.
    if (plan.barCount() >= 0)
        bars = std::min(bars, plan.barCount());
    double seconds = 0;
    // The loop stops as soon as the sum passes the longest track, so a large bar count costs only
    // about that much summing. Each beat lasts 60 / its tempo; a bar of 4 beats at 120 bpm adds 2
    // seconds. A tempo below 1 is taken as 1.
    for (std::int64_t n = 0; n < bars && seconds <= Metronome::kLongestExportSeconds; ++n) {
        const PlannedBar bar = plan.bar(n);
        for (int beat = 0; beat < bar.rhythm.beats; ++beat)
            seconds += 60.0 / std::max(bar.beatTempo[std::size_t(beat)], 1.0);
    }
    // The bar test matters for a whole map, whose count was capped at one more than the most.
    if (seconds <= Metronome::kLongestExportSeconds && request.bars <= Metronome::kMostBars)
        return true;
    m_error = QCoreApplication::translate("CommandLine",
                                          "The click track would last more than %1 minutes or %2 bars, the most one "
                                          "holds; give fewer with --bars.")
                  .arg(Metronome::kLongestExportSeconds / 60)
                  .arg(Metronome::kMostBars);
    m_errorStatus = kBadMetronomeStatus;
    return false;
}

// Called after read returned Information, so one of those options is set; the return only gives
// the function its value.
int CommandLine::answer()
{
    // Prints what --help, --help-all or --version ask for and ends the process.
    m_parser.process(m_own);
    return 0;
}

int CommandLine::tellMistake() const
{
    // The error goes to standard error, with its exit status: kBadMetronomeStatus for metronome
    // lines, kMistakeStatus for others.
    std::fprintf(stderr, "orvanta: %s\nTry 'orvanta --help' for the options.\n", qPrintable(m_error));
    return m_errorStatus;
}

// Each word is decoded from the local 8-bit encoding; the program's name stays first, as read
// expects.
QStringList CommandLine::fromArgv(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The program's name at 0 is always kept: its name is empty and neither set holds that. "-style
// fusion" drops both words, "-style=fusion" one; a value option at the very end moves i past the
// list and ends the loop.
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

// True when any word after the program's name is this option, with one or two dashes and with or
// without "=value": "-platform x" and "--platform=x" both give "platform".
bool CommandLine::givesQtOption(const QStringList& arguments, QLatin1StringView name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (optionName(arguments.at(i)) == name)
            return true;
    return false;
}
