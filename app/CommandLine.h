#pragma once
// The program's command line: --help, --help-all, --version, --listen with --reference, --transpose,
// --temperament, --kbm and --key, --metronome with its rhythm, sound, volume and --export, and Qt's
// standard options (-platform, -style, -display, -reverse, ...), which are left to Qt; --help-all lists
// them. The whole command line is read and checked before anything acts on it, so a mistake is told the
// same way with or without a display, and with or without --listen.

#include "logic/metronome/Practice.h"
#include "logic/metronome/Rhythm.h"
#include "logic/sound/LinkState.h"
#include "logic/tuner/TunerTuning.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <memory>

class TempoMap;

class CommandLine {
public:
    // What the command line asks for, once read.
    enum class Request {
        Run,         // the windows
        Listen,      // the tuner's feed without a window (--listen)
        Metronome,   // the metronome without a window (--metronome)
        Export,      // a click track written to a file (--metronome with --export)
        Information, // --help, --help-all or --version, answered on the console
        Mistake,     // errorText() says what is wrong; nothing else is done
    };

    // The exit statuses the manual page gives.
    static constexpr int kMistakeStatus = 1;
    static constexpr int kNoDisplayStatus = 1;
    // A metronome option with a bad value, or used without --metronome (scripts tell it from the rest).
    static constexpr int kBadMetronomeStatus = 2;
    // The metronome could not sound (no sound server) or the click track could not be written.
    static constexpr int kMetronomeFailedStatus = 1;

    // What --metronome asks for.
    struct Metronome {
        static constexpr int kDefaultBpm = 120;
        static constexpr int kFewestBars = 1;
        static constexpr int kMostBars = 10000;
        static constexpr int kDefaultVolume = 100;
        // The longest click track written: it is made whole in memory before it is written.
        static constexpr int kLongestExportSeconds = 3600;

        int bpm = kDefaultBpm;
        Rhythm rhythm = Rhythm::standard(1);
        QString sound;  // a built-in sound's name, or a sound file's path
        int volume = kDefaultVolume; // percent
        QString exportPath; // empty: played
        int bars = 0;
        // The practice programs: --count-in, FROM-TO/BARS with --step, --gap and --gap-random.
        PracticeSetup practice;
        // --map FILE and --from LABEL: a song's tempo map in place of the tempo and the rhythm.
        QString mapPath;
        QString fromSection;
        // The map read from mapPath when the command line was checked, and the index of fromSection in it.
        std::shared_ptr<const TempoMap> map;
        int fromIndex = 0;
        // With a count-in, a trainer, muted bars or a map the metronome plays a practice plan.
        bool practises() const { return map || !practice.plain(); }
        // --link, --link-start-stop, --latency-offset: the shared session.
        LinkSettings link;
        // The volume as the mixer takes it.
        float gain() const { return float(volume) / 100.0f; }
    };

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
    // What --metronome asks for (Request::Metronome and Request::Export).
    const Metronome& metronome() const { return m_metronome; }

    // Prints the help or the version for a Request::Information and returns the exit status. Needs the
    // application object (for --help-all, a QApplication, whose options it lists).
    int answer();
    // Prints the mistake and the hint on standard error; returns the exit status (kBadMetronomeStatus for
    // a metronome option, kMistakeStatus otherwise).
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
    // Reads the metronome's options once --metronome is known to be there; false with m_error set.
    bool readMetronome();
    // Reads the practice programs' options and the tempo argument's trainer form (`tempo` is the tempo
    // given, empty when none) into `request`; false with m_error set.
    bool readPractice(const QString& tempo, Metronome* request);
    // False with m_error set when the click track `request` asks for would last too long.
    bool checkExportLength(const Metronome& request);

    QString m_error;
    TunerTuning m_tuning;
    int m_errorStatus = kMistakeStatus;
    Metronome m_metronome;
};
