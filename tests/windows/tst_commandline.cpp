// The command line: the program's own options, Qt's standard options passed through, the metronome's
// options, and what the built program answers for --help, --version, a mistake, a missing display, a
// metronome without a sound server and a click track written or not, with its exit status.
#include "app/CommandLine.h"
#include "logic/metronome/TempoMap.h"
#include "support/LogicSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "orvanta_config.h"

// Qt Test object whose private slots run as test functions. Each `foo_data` slot fills a table of
// rows and its matching `foo` slot runs once per row, reading the columns with `QFETCH`.
// `m_preferences` is built with the object, so it is in place for every slot.
class TestCommandLine : public QObject {
    Q_OBJECT
    CleanPreferences m_preferences; // --temperament offset reads the Offset by Cents window's file
private slots:
    void qtOptionsAreLeftToQt_data();
    void qtOptionsAreLeftToQt();
    void parse_data();
    void parse();
    void listenTuning_data();
    void listenTuning();
    void metronome_data();
    void metronome();
    void practice_data();
    void practice();
    void link_data();
    void link();
    void program_data();
    void program();
    void linkWithoutItsModule();
};

// The first element of each list is the program's name. `withoutQtOptions` drops Qt's own options
// together with their values and keeps everything else in order.
void TestCommandLine::qtOptionsAreLeftToQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("none") << QStringList{"orvanta"} << QStringList{"orvanta"};
    // A Qt option whose value is the next word loses both words: "-platform" and "offscreen" go,
    // leaving the name and "--version".
    QTest::newRow("value after") << QStringList{"orvanta", "-platform", "offscreen", "--version"}
                                 << QStringList{"orvanta", "--version"};
    // When the value is joined with "=", only that one word is dropped.
    QTest::newRow("value joined") << QStringList{"orvanta", "-style=fusion", "--help"} << QStringList{"orvanta", "--help"};
    // Qt's options are also recognised with two dashes. "--platform xcb" drops two words,
    // "-reverse" takes no value and drops one, and the unknown "--bogus" is kept for `CommandLine`
    // to report.
    QTest::newRow("double dash, flag") << QStringList{"orvanta", "--platform", "xcb", "-reverse", "--bogus"}
                                       << QStringList{"orvanta", "--bogus"};
    // The first element is never treated as an option, even when it spells one of Qt's.
    QTest::newRow("program's name is kept") << QStringList{"-style"} << QStringList{"-style"};
}

void TestCommandLine::qtOptionsAreLeftToQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    // The whole list is compared, so both the order and the program's name must come out
    // unchanged.
    QCOMPARE(CommandLine::withoutQtOptions(arguments), kept);
}

void TestCommandLine::parse_data()
{
    // "reference" is checked only on Listen rows; the 440 on every other row is not compared.
    // "error" is the exact `errorText()`, and it is empty when the line is good.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("request");
    QTest::addColumn<double>("reference");
    QTest::addColumn<QString>("error");
    // The requests are kept as ints so the table column and `QCOMPARE` work with a plain int, and
    // `parse()` casts `read`'s result the same way.
    const int run = int(CommandLine::Request::Run);
    const int listen = int(CommandLine::Request::Listen);
    const int information = int(CommandLine::Request::Information);
    const int mistake = int(CommandLine::Request::Mistake);
    QTest::newRow("nothing") << QStringList{"orvanta"} << run << 440.0 << QString();
    QTest::newRow("version") << QStringList{"orvanta", "--version"} << information << 440.0 << QString();
    QTest::newRow("listen") << QStringList{"orvanta", "--listen"} << listen << 440.0 << QString();
    QTest::newRow("listen, reference") << QStringList{"orvanta", "--listen", "--reference", "442"} << listen << 442.0
                                       << QString();
    // Order does not matter: "--reference=398" given before "--listen" is still accepted, with its
    // value joined by "=".
    QTest::newRow("reference first, joined") << QStringList{"orvanta", "--reference=398", "--listen"} << listen << 398.0
                                             << QString();
    // A trailing " Hz" after the number is accepted and dropped, so "442.5 Hz" reads as 442.5.
    QTest::newRow("as the A4 box takes it") << QStringList{"orvanta", "--listen", "--reference", "442.5 Hz"} << listen
                                            << 442.5 << QString();
    // Spaces around the number are trimmed; the "4 40" row below shows that a space inside the
    // number is not.
    QTest::newRow("spaces around the number") << QStringList{"orvanta", "--listen", "--reference", " 445 "} << listen
                                              << 445.0 << QString();
    // "--help" turns a good "--listen" line into Information, so nothing is listened to.
    QTest::newRow("listen, help") << QStringList{"orvanta", "--listen", "--help"} << information << 440.0 << QString();
    QTest::newRow("Qt's options are Qt's") << QStringList{"orvanta", "-platform", "xcb", "--listen"} << listen << 440.0
                                           << QString();
    // The option is named in the error without its leading dashes.
    QTest::newRow("unknown option") << QStringList{"orvanta", "--bogus"} << mistake << 440.0 << "Unknown option 'bogus'.";
    // The unknown option is reported even though "--help" comes first, so the whole line is
    // checked before help is answered.
    QTest::newRow("unknown option wins over help")
        << QStringList{"orvanta", "--help", "--bogus"} << mistake << 440.0 << "Unknown option 'bogus'.";
    // A bare word is not taken as a file to open; any positional argument is a mistake.
    QTest::newRow("a document") << QStringList{"orvanta", "song.txt"} << mistake << 440.0
                                << "Unexpected argument 'song.txt'.";
    QTest::newRow("a word after --listen") << QStringList{"orvanta", "--listen", "now"} << mistake << 440.0
                                           << "Unexpected argument 'now'.";
    // "--reference" without "--listen" is a mistake, not silently ignored.
    QTest::newRow("reference without listen") << QStringList{"orvanta", "--reference", "442"} << mistake << 440.0
                                              << "--reference is used only with --listen.";
    QTest::newRow("reference without value") << QStringList{"orvanta", "--listen", "--reference"} << mistake << 440.0
                                             << "Missing value after '--reference'.";
    // The range is 380.0 to 480.0 with both ends included, one decimal at most; 415.3 lies inside
    // it.
    QTest::newRow("reference with a decimal") << QStringList{"orvanta", "--listen", "--reference", "415.3"} << listen
                                              << 415.3 << QString();
    QTest::newRow("lowest reference") << QStringList{"orvanta", "--listen", "--reference", "380"} << listen << 380.0
                                      << QString();
    QTest::newRow("highest reference") << QStringList{"orvanta", "--listen", "--reference", "480.0"} << listen << 480.0
                                       << QString();
    // One message serves every bad value; `arg` puts the rejected text, as given, between the
    // quotes.
    const QString range =
        QStringLiteral("--reference takes the pitch of A4 in Hz, from 380.0 to 480.0 in steps of 0.1, not '%1'.");
    // These values fail in different ways: too high (4400), trailing letters (442abc), just
    // outside each end (379.9, 480.1), finer than 0.1 (442.25), negative, empty, a space inside,
    // and far too large.
    for (const char* bad : {"4400", "442abc", "379.9", "480.1", "442.25", "-440", "", "4 40", "99999999999"})
        QTest::addRow("reference '%s'", bad) << QStringList{"orvanta", "--listen", "--reference", bad} << mistake << 440.0
                                             << range.arg(QLatin1String(bad));
    // Every tuning option besides "--reference" is refused without "--listen"; each row passes it
    // the dummy value "x" and expects the message built from its own name.
    for (const char* option : {"transpose", "temperament", "kbm", "key"})
        QTest::addRow("--%s without listen", option) << QStringList{"orvanta", QStringLiteral("--") + option, "x"} << mistake
                                                     << 440.0 << QStringLiteral("--%1 is used only with --listen.").arg(option);
    // The transposition must be one of the seven listed names.
    QTest::newRow("transpose H") << QStringList{"orvanta", "--listen", "--transpose", "H"} << mistake << 440.0
                                 << "--transpose takes Bb, Eb, F, A, G, D or C, not 'H'.";
    QTest::newRow("transpose without value") << QStringList{"orvanta", "--listen", "--transpose"} << mistake << 440.0
                                             << "Missing value after '--transpose'.";
    QTest::newRow("key X") << QStringList{"orvanta", "--listen", "--key", "X"} << mistake << 440.0
                           << "--key takes a note from C to B (C, C#, Db, D, ...), not 'X'.";
    QTest::newRow("unknown temperament") << QStringList{"orvanta", "--listen", "--temperament", "mean"} << mistake << 440.0
                                         << "--temperament takes equal, pythagorean, meantone, werckmeister3, kirnberger3, "
                                            "vallotti, young, just, offset, lucy or a Scala file (.scl), not 'mean'.";
    // The Scala file is opened while the line is read, so a missing path is already a mistake at
    // parse time.
    QTest::newRow("Scala file missing") << QStringList{"orvanta", "--listen", "--temperament", "/nonexistent/a.scl"} << mistake
                                        << 440.0 << "The tuning cannot be used: /nonexistent/a.scl does not exist.";
    // "--kbm" needs the temperament to be given as a .scl file. Both a named temperament and no
    // temperament at all are refused.
    QTest::newRow("kbm with a named temperament") << QStringList{"orvanta", "--listen", "--temperament", "just", "--kbm", "a.kbm"}
                                                  << mistake << 440.0 << "--kbm is used only with --temperament FILE.scl.";
    QTest::newRow("kbm alone") << QStringList{"orvanta", "--listen", "--kbm", "a.kbm"} << mistake << 440.0
                               << "--kbm is used only with --temperament FILE.scl.";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    QFETCH(double, reference);
    QFETCH(QString, error);
    CommandLine commandLine;
    // `read` returns the request; `errorText()` stays empty unless the request is Mistake.
    QCOMPARE(int(commandLine.read(arguments)), request);
    QCOMPARE(commandLine.errorText(), error);
    // Only a Listen request carries a meaningful reference.
    if (request == int(CommandLine::Request::Listen))
        QCOMPARE(commandLine.reference(), reference);
}

// What --listen measures against, as read from its options; a Scala file is read with the line.
void TestCommandLine::listenTuning_data()
{
    // "options" is appended after "--orvanta --listen"; an "@" in it stands for the row's
    // temporary folder. "key" counts semitones above C, so D is 2 and F# is 6.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("transposition");
    QTest::addColumn<QString>("temperament");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("error");
    // With no tuning options, the tuning is concert C, equal temperament, key of C (0).
    QTest::newRow("defaults") << QStringList{} << "C" << "equal" << 0 << QString();
    QTest::newRow("B flat, meantone in D") << QStringList{"--transpose", "Bb", "--temperament", "meantone", "--key", "D"}
                                           << "Bb" << "meantone" << 2 << QString();
    // Names are case-insensitive and come back in canonical form: "eb" becomes Eb, "Werckmeister3"
    // becomes werckmeister3, and "f#" becomes key 6.
    QTest::newRow("names in any case") << QStringList{"--transpose=eb", "--temperament=Werckmeister3", "--key=f#"} << "Eb"
                                       << "werckmeister3" << 6 << QString();
    QTest::newRow("offset") << QStringList{"--temperament", "offset"} << "C" << "offset" << 0 << QString();
    // A temperament read from a Scala file reports the kind "scala", whatever the file's
    // description line says.
    QTest::newRow("Scala file") << QStringList{"--temperament", "@/good.scl"} << "C" << "scala" << 0 << QString();
    QTest::newRow("Scala file and mapping") << QStringList{"--temperament", "@/good.scl", "--kbm", "@/good.kbm"} << "C"
                                            << "scala" << 0 << QString();
    // bad.scl's third line is the ratio 3/0. The error names the file by its base name and its
    // line. The temperament column is not compared on error rows.
    QTest::newRow("bad Scala file") << QStringList{"--temperament", "@/bad.scl"} << "C" << "equal" << 0
                                    << "The tuning cannot be used: bad.scl, line 3: the ratio '3/0' divides by zero.";
    // bad.kbm holds only a map size and ends before the first note to retune.
    QTest::newRow("bad mapping") << QStringList{"--temperament", "@/good.scl", "--kbm", "@/bad.kbm"} << "C" << "equal" << 0
                                 << "The tuning cannot be used: bad.kbm, line 1: the file ends before the first key to retune.";
    // wide.kbm's one mapping entry is degree 5, while good.scl has 2 degrees (3/2 and 2/1), so the
    // mapping does not fit.
    QTest::newRow("mapping beyond the scale") << QStringList{"--temperament", "@/good.scl", "--kbm", "@/wide.kbm"} << "C"
                                              << "equal" << 0
                                              << "The tuning cannot be used: wide.kbm does not fit good.scl: the mapping "
                                                 "plays degree 5, but the scale has 2 degrees.";
}

void TestCommandLine::listenTuning()
{
    QFETCH(QStringList, options);
    QFETCH(QString, transposition);
    QFETCH(QString, temperament);
    QFETCH(int, key);
    QFETCH(QString, error);
    // Each row gets a fresh folder, which is removed when the row ends.
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // In Scala format: a description line, the degree count, then one ratio per line; 2/1 closes
    // the octave.
    write("good.scl", "fifths\n2\n3/2\n2/1\n");
    write("bad.scl", "fifths\n1\n3/0\n");
    // Keyboard mapping, in order: map size 1, notes 0 to 127 retuned, middle note 60, reference
    // note 69 at 440 Hz, octave degree 0, then the single mapping entry 0. wide.kbm differs only
    // in that last entry.
    write("good.kbm", "1\n0\n127\n60\n69\n440\n0\n0\n");
    write("bad.kbm", "1\n");
    write("wide.kbm", "1\n0\n127\n60\n69\n440\n0\n5\n");
    // The row's paths are completed here, because the folder's path is known only once the row
    // runs.
    for (QString& option : options)
        option.replace(QStringLiteral("@"), dir.path());
    CommandLine commandLine;
    // "--listen" is always given, since every tuning option is refused without it.
    const CommandLine::Request request = commandLine.read(QStringList{"orvanta", "--listen"} + options);
    QCOMPARE(commandLine.errorText(), error);
    // An empty expected error means the line must be read as Listen; anything else must be
    // Mistake.
    QCOMPARE(request, error.isEmpty() ? CommandLine::Request::Listen : CommandLine::Request::Mistake);
    if (!error.isEmpty())
        return;
    QCOMPARE(commandLine.tuning().transposition.name, transposition);
    // `Temperament::name` turns the kind into its lowercase name, so the row compares text rather
    // than an enum value.
    QCOMPARE(Temperament::name(commandLine.tuning().temperament.kind()), temperament);
    QCOMPARE(commandLine.tuning().key, key);
}

// --metronome and its options: what a good line asks for (in short), or the mistake and its exit status.
void TestCommandLine::metronome_data()
{
    // Status 0 marks a good line; any other status is what `tellMistake()` must return. For
    // mistakes, "said" is only the end of the error text, since the test uses `endsWith`.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // the request in short, or the error
    const QString wav = QDir::tempPath() + QStringLiteral("/track.wav");
    // The lambda takes the arguments by value, so it can put the program's name in front.
    const auto row = [](const char* name, QStringList arguments, int status, const QString& said) {
        arguments.prepend(QStringLiteral("orvanta"));
        QTest::newRow(name) << arguments << status << said;
    };
    // Good lines.
    row("defaults", {"--metronome"}, 0, "120 bpm, 1 beats (1) n, 1 clicks, swing 50, woodblock, 100 %");
    // With more than one beat, the first beat is accented (a) and the rest are n.
    row("tempo, beats", {"--metronome", "146", "--beats", "4"}, 0, "146 bpm, 4 beats (4) a,n,n,n, 1 clicks, swing 50, woodblock, 100 %");
    // The tempo word may come after the other options and is trimmed; "--beats=3" even comes
    // before "--metronome".
    row("tempo after the options", {"--beats=3", "--metronome", "--volume", "40", " 90 "}, 0,
        "90 bpm, 3 beats (3) a,n,n, 1 clicks, swing 50, woodblock, 40 %");
    // "--levels" alone sets the bar's length: four letters make four beats.
    row("levels set the beats", {"--metronome", "--levels", "a,n,x,n"}, 0, "120 bpm, 4 beats (4) a,n,x,n, 1 clicks, swing 50, woodblock, 100 %");
    // The levels can be written without commas, one letter per beat.
    row("levels without commas", {"--metronome", "--levels", "asw"}, 0, "120 bpm, 3 beats (3) a,s,w, 1 clicks, swing 50, woodblock, 100 %");
    // The groups 2+2+3 make 7 beats. The first beat is a, and the first beat of each later group
    // (beats 3 and 5) is s.
    row("groups give strong beats", {"--metronome", "--groups", "2+2+3"}, 0,
        "120 bpm, 7 beats (2+2+3) a,n,s,n,s,n,n, 1 clicks, swing 50, woodblock, 100 %");
    // Explicit levels replace the ones the groups would give, as long as the beats (6) agree with
    // the groups (3+3).
    row("groups with beats and levels", {"--metronome", "--groups", "3+3", "--beats", "6", "--levels", "a,w,w,s,w,x"}, 0,
        "120 bpm, 6 beats (3+3) a,w,w,s,w,x, 1 clicks, swing 50, woodblock, 100 %");
    row("swing with 4", {"--metronome", "--subdivide", "4", "--swing", "75"}, 0,
        "120 bpm, 1 beats (1) n, 4 clicks, swing 75, woodblock, 100 %");
    // The sound name is case-insensitive and stored in lowercase; a volume of 0 is allowed.
    row("sound by name", {"--metronome", "--sound", "Rim", "--volume", "0"}, 0, "120 bpm, 1 beats (1) n, 1 clicks, swing 50, rim, 0 %");
    // A path given with "--export" makes the request Export rather than Metronome. 1000 bars of 12
    // beats at 210 bpm is 12000 / 210, about 57 minutes, which is under the hour.
    row("export", {"--metronome", "210", "--beats", "12", "--export", wav, "--bars", "1000"}, 0,
        "210 bpm, 12 beats (12) a,n,n,n,n,n,n,n,n,n,n,n, 1 clicks, swing 50, woodblock, 100 %, 1000 bars to " + wav);
    // 2400 bars of 1 beat at 40 bpm is exactly 60 minutes, still allowed. The extension is
    // accepted in capitals.
    row("an hour of clicks", {"--metronome", "40", "--export", "x.FLAC", "--bars", "2400"}, 0,
        "40 bpm, 1 beats (1) n, 1 clicks, swing 50, woodblock, 100 %, 2400 bars to x.FLAC");
    // On a good line, "--help" answers Information.
    row("help wins over nothing wrong", {"--metronome", "--beats", "3", "--help"}, 0, "help");
    // Bad values: status 2.
    for (const char* bpm : {"39", "211", "fast", "120.5", "+-1", ""})
        QTest::addRow("tempo '%s'", bpm) << QStringList{"orvanta", "--metronome", bpm} << 2
                                         << QStringLiteral("--metronome takes the tempo in beats per minute, from 40 to "
                                                           "210, not '%1'.")
                                                .arg(QLatin1String(bpm));
    // Two tempo words are quoted together, joined by a space.
    row("two tempos", {"--metronome", "120", "130"}, 2, "--metronome takes one tempo, not '120 130'.");
    row("beats 0", {"--metronome", "--beats", "0"}, 2, "--beats takes beats per bar, from 1 to 12, not '0'.");
    row("beats 13", {"--metronome", "--beats", "13"}, 2, "--beats takes beats per bar, from 1 to 12, not '13'.");
    row("beats without value", {"--metronome", "--beats"}, 2, "Missing value after '--beats'.");
    // 7+6 is 13 beats, over the limit of 12; only the end of the message is checked.
    row("groups over 12", {"--metronome", "--groups", "7+6"}, 2, "at most 12 in all, such as 2+2+3, not '7+6'.");
    row("groups with a zero", {"--metronome", "--groups", "2+0+3"}, 2, "not '2+0+3'.");
    // The groups 2+2+3 count 7 beats, which does not match "--beats 6".
    row("groups and beats disagree", {"--metronome", "--groups", "2+2+3", "--beats", "6"}, 2,
        "--beats 6 and --groups 2+2+3 (7 beats) do not agree.");
    row("levels, a bad letter", {"--metronome", "--levels", "a,b"}, 2, "such as a,n,w,n, not 'a,b'.");
    // Thirteen letters would make thirteen beats, over 12.
    row("levels, thirteen", {"--metronome", "--levels", "annnnnnnnnnnn"}, 2, "not 'annnnnnnnnnnn'.");
    row("levels and beats disagree", {"--metronome", "--beats", "4", "--levels", "a,n,n"}, 2,
        "--levels gives 3 levels for a bar of 4 beats.");
    // The groups 3+2 make a bar of 5 beats, but three levels are given.
    row("levels and groups disagree", {"--metronome", "--groups", "3+2", "--levels", "a,n,n"}, 2,
        "--levels gives 3 levels for a bar of 5 beats.");
    row("subdivide 7", {"--metronome", "--subdivide", "7"}, 2, "--subdivide takes clicks per beat, from 1 to 6, not '7'.");
    // With 2 or 4 clicks per beat, swing runs from 50 to 75.
    row("swing 76", {"--metronome", "--subdivide", "2", "--swing", "76"}, 2, "from 50 to 75, not '76'.");
    row("swing without subdivisions", {"--metronome", "--swing", "60"}, 2, "--swing is used only with --subdivide 2 or 4.");
    row("swing with 3", {"--metronome", "--subdivide", "3", "--swing", "60"}, 2, "--swing is used only with --subdivide 2 or 4.");
    row("volume 101", {"--metronome", "--volume", "101"}, 2, "--volume takes the volume in percent, from 0 to 100, not '101'.");
    row("no such sound", {"--metronome", "--sound", "cowbell"}, 2,
        "--sound takes one of woodblock, rim, clave, hihat, beep, or a sound file; 'cowbell' is neither.");
    // An existing folder is neither a known sound name nor a sound file.
    row("a folder for a sound", {"--metronome", "--sound", QDir::tempPath()}, 2, "is neither.");
    // The file type is chosen by extension: only .wav and .flac.
    row("export as mp3", {"--metronome", "--export", "a.mp3", "--bars", "4"}, 2,
        "--export writes a WAV (.wav) or FLAC (.flac) file, not 'a.mp3'.");
    row("export without bars", {"--metronome", "--export", wav}, 2, "--export needs --bars, the number of bars to write.");
    row("bars without export", {"--metronome", "--bars", "4"}, 2, "--bars is used only with --export.");
    row("bars 0", {"--metronome", "--export", wav, "--bars", "0"}, 2, "--bars takes the bars to write, from 1 to 10000, not '0'.");
    row("bars 10001", {"--metronome", "--export", wav, "--bars", "10001"}, 2, "not '10001'.");
    // 10000 bars × 12 beats = 120000 beats; at 40 bpm that is 3000 minutes, far over the 60-minute
    // limit.
    row("over an hour", {"--metronome", "40", "--beats", "12", "--export", wav, "--bars", "10000"}, 2,
        "--bars 10000 of 12 beats at 40 bpm would last 3000 minutes; a click track lasts at most 60 minutes.");
    row("beats without metronome", {"--beats", "4"}, 2, "--beats is used only with --metronome.");
    row("export without metronome", {"--export", wav, "--bars", "2"}, 2, "--export is used only with --metronome.");
    row("with listen", {"--metronome", "--listen"}, 2, "--metronome and --listen cannot be used together.");
    // The tempo goes in its own word; "--metronome" takes no "=" value.
    row("a value for --metronome", {"--metronome=120"}, 2, "Unexpected value after '--metronome'.");
    // A bad value is reported even when "--help" is on the line.
    row("bad value wins over help", {"--metronome", "--beats", "13", "--help"}, 2, "not '13'.");
    // Any mistake in a line that asks for the metronome is a bad metronome argument; without it, the
    // rest of the line keeps its statuses.
    row("unknown option", {"--metronome", "--bogus"}, 2, "Unknown option 'bogus'.");
    row("reference", {"--metronome", "--reference", "442"}, 2, "--reference is used only with --listen.");
    row("tempo without metronome", {"120"}, 1, "Unexpected argument '120'.");
}

void TestCommandLine::metronome()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    CommandLine commandLine;
    // The same `read` serves every row; what is checked afterwards depends on the status.
    const CommandLine::Request request = commandLine.read(arguments);
    if (status != 0) {
        QCOMPARE(int(request), int(CommandLine::Request::Mistake));
        QVERIFY2(commandLine.errorText().endsWith(said), qPrintable(commandLine.errorText()));
        // `tellMistake()` must give the exit status the row names.
        QCOMPARE(commandLine.tellMistake(), status);
        return;
    }
    // "help" in "said" marks the good rows that must come back as Information.
    if (said == u"help") {
        QCOMPARE(int(request), int(CommandLine::Request::Information));
        return;
    }
    const CommandLine::Metronome& m = commandLine.metronome();
    // A good line is Export when it has a path and Metronome otherwise.
    QCOMPARE(int(request), int(m.exportPath.isEmpty() ? CommandLine::Request::Metronome : CommandLine::Request::Export));
    // The text is built in the same layout as the rows. The `arg` call with two strings fills %3
    // and %4 at once.
    QString shortly = QStringLiteral("%1 bpm, %2 beats (%3) %4, %5 clicks, swing %6, %7, %8 %")
                          .arg(m.bpm)
                          .arg(m.rhythm.beats)
                          .arg(m.rhythm.groupsText(), m.rhythm.levelsText())
                          .arg(m.rhythm.subdivisions)
                          .arg(m.rhythm.swing)
                          .arg(m.sound)
                          .arg(m.volume);
    // The bars and path are appended only for exports, matching the rows that end with "bars to".
    if (!m.exportPath.isEmpty())
        shortly += QStringLiteral(", %1 bars to %2").arg(m.bars).arg(m.exportPath);
    QCOMPARE(shortly, said);
}

// The practice programs on the metronome's line: the count-in, the speed trainer's tempo form and step, the
// muted bars, a tempo map and its section; what a good line asks for (in short) or the mistake (status 2).
void TestCommandLine::practice_data()
{
    // For mistakes, "said" need only appear somewhere in the error text, since the test uses
    // `contains`.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // the request in short, or a part of the error
    // The folder is static so the files written here still exist when `practice()` runs its rows;
    // a local folder would be removed when this function returns.
    static QTemporaryDir dir;
    // The lambda returns the path whether or not the write succeeded. A file that could not be
    // written would show up later as a map that cannot be read.
    const auto file = [](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
        return path;
    };
    // The map has three sections labelled intro, verse and out, of 2, 8 and 1 bars, so 11 bars in
    // all. The "#" line is not a section.
    const QString song = file("song.txt", "# a song\nintro: 2 3/4 90\nverse: 8 100-130\nout: 1 120 Xx.x 0.5\n");
    const QString bad = file("bad.txt", "intro: 2 3/4 90\nverse: eight 100\n");
    const QString wav = dir.filePath(QStringLiteral("t.wav"));
    const auto row = [](const char* name, QStringList arguments, int status, const QString& said) {
        arguments.prepend(QStringLiteral("orvanta"));
        QTest::newRow(name) << arguments << status << said;
    };
    // Good lines.
    row("count-in", {"--metronome", "90", "--count-in", "2"}, 0, "90 bpm; count 2 spoken; trainer off; gaps 0/0 0%");
    row("count-in clicked", {"--metronome", "--count-in=4", "--count-voice", "Click"}, 0, "120 bpm; count 4 click; trainer off; gaps 0/0 0%");
    // "--count-voice" needs "--count-in" on the line, even when the count-in is 0 bars.
    row("count-in 0", {"--metronome", "--count-in", "0", "--count-voice", "spoken"}, 0, "120 bpm; count 0 spoken; trainer off; gaps 0/0 0%");
    // The form FROM-TO/BARS turns on the trainer. The tempo starts at FROM, the step is 1 unless
    // given, and it changes every BARS bars.
    row("trainer", {"--metronome", "80-120/10"}, 0, "80 bpm; count 0 spoken; trainer 80-120 by 1 every 10; gaps 0/0 0%");
    row("trainer with a step", {"--metronome", "100-120/2", "--step", "5"}, 0,
        "100 bpm; count 0 spoken; trainer 100-120 by 5 every 2; gaps 0/0 0%");
    // The trainer may run downward, from 210 to 40. The form is trimmed, and 64 bars is still
    // allowed.
    row("trainer down", {"--metronome", "--step", "20", " 210-40/64 "}, 0,
        "210 bpm; count 0 spoken; trainer 210-40 by 20 every 64; gaps 0/0 0%");
    row("gaps", {"--metronome", "--gap", "3/1", "--gap-random", "25"}, 0, "120 bpm; count 0 spoken; trainer off; gaps 3/1 25%");
    // The row's "20 bars" comes from "--bars" on this export.
    row("all at once, exported", {"--metronome", "60-70/1", "--count-in", "1", "--gap", "64/64", "--export", wav, "--bars", "20"},
        0, "60 bpm; count 1 spoken; trainer 60-70 by 1 every 1; gaps 64/64 0%; 20 bars");
    // The tempo stays at 120 because the map gives its own. "from 0" means playback starts at the
    // first section.
    row("a map", {"--metronome", "--map", song, "--count-in", "1"}, 0,
        "120 bpm; count 1 spoken; trainer off; gaps 0/0 0%; map of 3 from 0");
    // "verse" is the second section, so the start index is 1.
    row("a map from a section", {"--metronome", "--map", song, "--from", "verse"}, 0,
        "120 bpm; count 0 spoken; trainer off; gaps 0/0 0%; map of 3 from 1");
    // Exported with no "--bars", the whole map is written: 2 + 8 + 1 = 11 bars.
    row("a map exported whole", {"--metronome", "--map", song, "--export", wav}, 0,
        "120 bpm; count 0 spoken; trainer off; gaps 0/0 0%; map of 3 from 0; 11 bars");
    row("a map exported in part", {"--metronome", "--map", song, "--export", wav, "--bars", "3"}, 0,
        "120 bpm; count 0 spoken; trainer off; gaps 0/0 0%; map of 3 from 0; 3 bars");
    // Mistakes.
    row("count-in 5", {"--metronome", "--count-in", "5"}, 2, "--count-in takes the bars to count in, from 0 to 4, not '5'.");
    row("count-in -1", {"--metronome", "--count-in", "-1"}, 2, "not '-1'.");
    row("count voice alone", {"--metronome", "--count-voice", "click"}, 2, "--count-voice is used only with --count-in.");
    row("count voice sung", {"--metronome", "--count-in", "1", "--count-voice", "sung"}, 2,
        "--count-voice takes spoken or click, not 'sung'.");
    // Each bad form breaks the pattern once: no BARS, BARS 0 or 65, a tempo outside 40 to 210, a
    // missing part, an extra part, letters, an extra sign, an empty part, an overlong number, or a
    // space inside.
    for (const char* form : {"100-120", "100-120/0", "100-120/65", "39-120/2", "100-211/2", "100/2", "100-120/2/3", "a-b/c", "100--120/2", "100-120/", "100-+120/2", "100-1200000000000/2", "100 -120/2"})
        QTest::addRow("trainer '%s'", form) << QStringList{"orvanta", "--metronome", form} << 2
                                            << QStringLiteral("such as 100-120/2, not '%1'.").arg(QLatin1String(form));
    row("step without trainer", {"--metronome", "100", "--step", "5"}, 2,
        "--step is used only with a speed trainer, the tempo given as FROM-TO/BARS.");
    row("step 21", {"--metronome", "100-120/2", "--step", "21"}, 2, "--step takes the bpm of each step, from 1 to 20, not '21'.");
    row("step 0", {"--metronome", "100-120/2", "--step", "0"}, 2, "not '0'.");
    // Both numbers of "--gap" must be present, plain, unsigned and from 1 to 64; spaces inside are
    // refused.
    for (const char* gap : {"3", "0/1", "1/0", "65/1", "3/1/1", "-3/1", "x/y", "3/", "3/+1", " / ", "3 /1"})
        QTest::addRow("gap '%s'", gap) << QStringList{"orvanta", "--metronome", "--gap", gap} << 2
                                       << QStringLiteral("each from 1 to 64, such as 3/1, not '%1'.").arg(QLatin1String(gap));
    row("gap-random 101", {"--metronome", "--gap-random", "101"}, 2,
        "--gap-random takes the chance of a muted bar in percent, from 0 to 100, not '101'.");
    // The percent is a plain number with no "%" sign.
    row("gap-random 5%", {"--metronome", "--gap-random", "5%"}, 2, "not '5%'.");
    row("from without map", {"--metronome", "--from", "verse"}, 2, "--from is used only with --map.");
    // A map sets its own tempo, so a tempo word, or a trainer form as in the next row, is refused.
    row("map with a tempo", {"--metronome", "--map", song, "120"}, 2, "--map gives the tempo; give no tempo with it, not '120'.");
    row("map with a trainer", {"--metronome", "--map", song, "100-120/2"}, 2, "not '100-120/2'.");
    row("map with beats", {"--metronome", "--map", song, "--beats", "3"}, 2,
        "--beats cannot be used with --map, whose sections give the meter and the pattern.");
    row("map with subdivisions", {"--metronome", "--map", song, "--subdivide", "2"}, 2, "--subdivide cannot be used with --map");
    // The error quotes the path and then gives the reason it cannot be read; only the part up to
    // the reason is checked.
    row("no map file", {"--metronome", "--map", dir.filePath("none.txt")}, 2, "none.txt' cannot be read: ");
    // Line numbers in the error count the file's own lines.
    row("a bad map", {"--metronome", "--map", bad}, 2, "bad.txt' cannot be read: Line 2: ");
    // The error lists the map's labels in file order.
    row("no such section", {"--metronome", "--map", song, "--from", "bridge"}, 2,
        "--from: 'bridge' labels no section of the map; its labels are intro, verse, out.");
    // Exported whole, this map runs past the limit, so the error asks for fewer bars with
    // "--bars".
    row("map of over an hour", {"--metronome", "--map", file("long.txt", "9999 40\n"), "--export", wav}, 2,
        "The click track would last more than 60 minutes or 10000 bars, the most one holds; give fewer with --bars.");
    // Options that belong to the metronome get status 2 even without "--metronome", unlike the
    // bare tempo word in `metronome_data`.
    row("count-in without metronome", {"--count-in", "2"}, 2, "--count-in is used only with --metronome.");
    row("map without metronome", {"--map", song}, 2, "--map is used only with --metronome.");
}

void TestCommandLine::practice()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    CommandLine commandLine;
    const CommandLine::Request request = commandLine.read(arguments);
    if (status != 0) {
        QCOMPARE(int(request), int(CommandLine::Request::Mistake));
        QVERIFY2(commandLine.errorText().contains(said), qPrintable(commandLine.errorText()));
        QCOMPARE(commandLine.tellMistake(), status);
        return;
    }
    // This check shows the error text if a good line was refused, before `metronome()` is read.
    QVERIFY2(request != CommandLine::Request::Mistake, qPrintable(commandLine.errorText()));
    const CommandLine::Metronome& m = commandLine.metronome();
    const PracticeSetup& p = m.practice;
    // `countIn.spoken` picks "spoken"; otherwise the voice is the click.
    QString shortly = QStringLiteral("%1 bpm; count %2 %3; ").arg(m.bpm).arg(p.countIn.bars).arg(p.countIn.spoken ? "spoken" : "click");
    shortly += p.trainer.on ? QStringLiteral("trainer %1-%2 by %3 every %4; ")
                                  .arg(p.trainer.from)
                                  .arg(p.trainer.to)
                                  .arg(p.trainer.step)
                                  .arg(p.trainer.everyBars)
                            : QStringLiteral("trainer off; ");
    shortly += QStringLiteral("gaps %1/%2 %3%").arg(p.gaps.play).arg(p.gaps.mute).arg(p.gaps.randomPercent);
    // The map is present only when "--map" was read; its section count and the start index are
    // shown.
    if (m.map)
        shortly += QStringLiteral("; map of %1 from %2").arg(m.map->sections().size()).arg(m.fromIndex);
    if (!m.exportPath.isEmpty())
        shortly += QStringLiteral("; %1 bars").arg(m.bars);
    QCOMPARE(shortly, said);
    // `practises()` must be true exactly when a map, a count-in of at least one bar, the trainer
    // or active gaps is set. That is why the "count-in 0" row does not count as practice.
    QCOMPARE(m.practises(), m.map || p.countIn.bars > 0 || p.trainer.on || p.gaps.active());
}

// The shared session's options: what a good line asks for (on, start and stop shared, the offset), or
// the mistake and its exit status.
void TestCommandLine::link_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Good rows must come back as Metronome, never Export; each "--link" line with an export is a
    // mistake.
    QTest::addColumn<QString>("said"); // "link on|off, sync on|off, N ms", or the error
    const auto row = [](const char* name, QStringList arguments, int status, const QString& said) {
        arguments.prepend(QStringLiteral("orvanta"));
        QTest::newRow(name) << arguments << status << said;
    };
    row("off by default", {"--metronome", "100"}, 0, "link off, sync off, 0 ms");
    row("on", {"--metronome", "--link"}, 0, "link on, sync off, 0 ms");
    row("all three", {"--metronome", "90", "--link", "--link-start-stop", "--latency-offset", "25"}, 0,
        "link on, sync on, 25 ms");
    // Option order is free: "--link" may come before "--metronome", and a negative offset is
    // accepted.
    row("a negative offset", {"--link", "--latency-offset", "-100", "--metronome"}, 0, "link on, sync off, -100 ms");
    // A joined value with a plus sign reads as 100.
    row("offset joined, plus sign", {"--metronome", "--link", "--latency-offset=+100"}, 0, "link on, sync off, 100 ms");
    row("offset 101", {"--metronome", "--link", "--latency-offset", "101"}, 2,
        "--latency-offset takes milliseconds, from -100 to 100, not '101'.");
    row("offset -101", {"--metronome", "--link", "--latency-offset=-101"}, 2, "not '-101'.");
    // Only whole milliseconds are accepted.
    row("offset in seconds", {"--metronome", "--link", "--latency-offset", "0.02"}, 2, "not '0.02'.");
    row("offset without link", {"--metronome", "--latency-offset", "10"}, 2, "--latency-offset is used only with --link.");
    row("sync without link", {"--metronome", "--link-start-stop"}, 2, "--link-start-stop is used only with --link.");
    // "--link" is refused with an export.
    row("link with export", {"--metronome", "--link", "--export", QDir::tempPath() + "/t.wav", "--bars", "2"}, 2,
        "--link plays with a session; it is not used with --export.");
    row("link without metronome", {"--link"}, 2, "--link is used only with --metronome.");
    row("offset without metronome", {"--latency-offset", "5"}, 2, "--latency-offset is used only with --metronome.");
    // A count-in is allowed with "--link", but gaps and a map are not.
    row("link with a count-in", {"--metronome", "--link", "--count-in", "1", "--count-voice", "click"}, 0,
        "link on, sync off, 0 ms");
    row("link with gaps", {"--metronome", "--link", "--gap", "2/1"}, 2,
        "--link keeps the session's bars; it is not used with --gap, --gap-random or --map.");
    row("link with random gaps", {"--metronome", "--link", "--gap-random", "20"}, 2, "--gap-random or --map.");
    // A speed trainer and its step are allowed with "--link".
    row("link with a trainer", {"--metronome", "100-120/2", "--step", "5", "--link"}, 0, "link on, sync off, 0 ms");
    // A practice exported is read to its end too.
    row("link with a count-in exported", {"--metronome", "--count-in", "1", "--link", "--export", QDir::tempPath() + "/t.wav", "--bars", "2"},
        2, "--link plays with a session; it is not used with --export.");
    // Even though this line also exports, the missing "--link" is what gets reported.
    row("sync without link, a trainer exported",
        {"--metronome", "100-120/2", "--link-start-stop", "--export", QDir::tempPath() + "/t.wav", "--bars", "2"}, 2,
        "--link-start-stop is used only with --link.");
    // The reported error is that "--latency-offset" lacks "--link", not that "abc" is not a
    // number.
    row("a bad offset, gaps exported", {"--metronome", "--gap", "1/1", "--latency-offset", "abc", "--export", QDir::tempPath() + "/t.wav", "--bars", "2"},
        2, "--latency-offset is used only with --link.");
}

void TestCommandLine::link()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    CommandLine commandLine;
    const CommandLine::Request request = commandLine.read(arguments);
    if (status != 0) {
        QCOMPARE(int(request), int(CommandLine::Request::Mistake));
        QVERIFY2(commandLine.errorText().endsWith(said), qPrintable(commandLine.errorText()));
        QCOMPARE(commandLine.tellMistake(), status);
        return;
    }
    QCOMPARE(int(request), int(CommandLine::Request::Metronome));
    // These are the settings read from "--link", "--link-start-stop" and "--latency-offset".
    const LinkSettings& l = commandLine.metronome().link;
    QCOMPARE(QStringLiteral("link %1, sync %2, %3 ms")
                 .arg(l.enabled ? "on" : "off", l.startStopSync ? "on" : "off")
                 .arg(l.latencyOffsetMs),
             said);
}

// The built program itself, with no display unless a row gives one: what it prints and its exit status.
// Every mistake is told, with the hint, before any display or sound is looked for.
void TestCommandLine::program_data()
{
    // "environment" holds NAME=value entries added to the child process. "out" and "err" need only
    // appear somewhere in its output; an empty one matches anything.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The expected version text comes from the build's configuration header, so it follows the
    // built program.
    const QString version = QStringLiteral("Orvanta " ORVANTA_VERSION_STRING);
    // Every command-line mistake ends its message on standard error with this hint.
    const QString hint = QStringLiteral("\nTry 'orvanta --help' for the options.\n");
    // "none" means no extra environment variables.
    const QStringList none;
    QTest::newRow("--version") << QStringList{"--version"} << none << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << none << 0 << version << QString();
    QTest::newRow("--help") << QStringList{"--help"} << none << 0 << "Metronome and tune-up tones for musicians." << QString();
    QTest::newRow("--listen --help") << QStringList{"--listen", "--help"} << none << 0 << "--reference <Hz>" << QString();
    QTest::newRow("--help-all lists Qt's options") << QStringList{"--help-all"} << none << 0 << "--platform" << QString();
    QTest::newRow("Qt option before --version") << QStringList{"-platform", "offscreen", "--version"} << none << 0
                                                << version << QString();
    // The unknown option wins over "--version": status 1 and nothing on standard output.
    QTest::newRow("unknown option") << QStringList{"--bogus", "--version"} << none << 1 << QString()
                                    << "orvanta: Unknown option 'bogus'." + hint;
    // There is no display here, yet the mistake is what gets reported, because the line is read
    // before any display is looked for.
    QTest::newRow("unknown option, not the display") << QStringList{"--bogus"} << none << 1 << QString()
                                                     << "orvanta: Unknown option 'bogus'." + hint;
    QTest::newRow("unknown option with --listen") << QStringList{"--listen", "--bogus"} << none << 1 << QString()
                                                  << "orvanta: Unknown option 'bogus'." + hint;
    // QApplication takes -platform and -style; only the unknown option is left to complain about.
    QTest::newRow("Qt options pass through") << QStringList{"-platform", "offscreen", "-style", "fusion", "--bogus"}
                                             << none << 1 << QString() << "Unknown option 'bogus'.";
    QTest::newRow("stray word") << QStringList{"song.txt"} << none << 1 << QString()
                                << "orvanta: Unexpected argument 'song.txt'." + hint;
    QTest::newRow("--reference without --listen") << QStringList{"--reference", "442"} << none << 1 << QString()
                                                  << "orvanta: --reference is used only with --listen." + hint;
    QTest::newRow("--reference 4400") << QStringList{"--listen", "--reference", "4400"} << none << 1 << QString()
                                      << "orvanta: --reference takes the pitch of A4 in Hz, from 380.0 to 480.0 in steps of 0.1, not '4400'."
                                             + hint;
    QTest::newRow("--reference 442abc") << QStringList{"--listen", "--reference", "442abc"} << none << 1 << QString()
                                        << "not '442abc'." + hint;
    // With every display variable removed by `program()`, a good line with no options fails for
    // want of a display.
    QTest::newRow("no display") << QStringList{} << none << 1 << QString() << "orvanta: no display found";
    // A display that is named but not there ends the program the same way, where Qt alone aborts.
    QTest::newRow("display not there") << QStringList{} << QStringList{"DISPLAY=:9731"} << 1 << QString()
                                       << "orvanta: the display could not be opened (could not connect to display :9731)";
    QTest::newRow("-display not there") << QStringList{"-display", ":9731"} << none << 1 << QString()
                                        << "orvanta: the display could not be opened (could not connect to display :9731)";
    // Choosing the X11 platform, by variable or by "-platform", still fails cleanly with status 1.
    QTest::newRow("X11 chosen, no display") << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"} << 1 << QString()
                                            << "orvanta: the display could not be opened";
    QTest::newRow("-platform xcb, no display") << QStringList{"-platform", "xcb"} << none << 1 << QString()
                                               << "orvanta: the display could not be opened";
    // The metronome: nothing played on a bad argument (2), without a sound server (1); a click track
    // written (0) or not (1), with no display and no sound server.
    const QStringList noServer{"PULSE_SERVER=unix:/nonexistent/orvanta-no-server"};
    // This is the same folder that `program()` uses as the child's config folder.
    const QString folder = QDir::tempPath() + QStringLiteral("/orvanta-commandline");
    // Status 2, not 1: the bad tempo is reported before any sound server is tried.
    QTest::newRow("--metronome 211") << QStringList{"--metronome", "211"} << noServer << 2 << QString()
                                     << "orvanta: --metronome takes the tempo in beats per minute, from 40 to 210, not '211'."
                                            + hint;
    QTest::newRow("--swing without --metronome") << QStringList{"--swing", "60"} << none << 2 << QString()
                                                 << "orvanta: --swing is used only with --metronome." + hint;
    QTest::newRow("--metronome --bogus") << QStringList{"--metronome", "--bogus"} << none << 2 << QString()
                                         << "orvanta: Unknown option 'bogus'." + hint;
    QTest::newRow("--metronome --help") << QStringList{"--metronome", "--help"} << none << 0 << "--levels <levels>" << QString();
    // A good line with no sound server exits with status 1 and plays nothing.
    QTest::newRow("--metronome, no sound server") << QStringList{"--metronome", "146"} << noServer << 1 << QString()
                                                  << "orvanta: no sound server to play the metronome through; nothing was played";
    // A small file of text (the program itself may be larger than any click file is let be).
    QDir().mkpath(folder);
    const QString notSound = folder + QStringLiteral("/not-a-sound.wav");
    {
        QFile file(notSound);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("This is text, not a sound.\n");
    }
    // A .wav file that is really text is refused as a bad argument, status 2. The message names
    // only the file's base name.
    QTest::newRow("--sound, not a sound file") << QStringList{"--metronome", "--sound", notSound}
                                               << noServer << 2 << QString()
                                               << "orvanta: --sound: 'not-a-sound.wav' is not a sound file that can be read";
    // The click track is written even with no sound server. Only the start of the report is
    // checked, up to its opening parenthesis.
    QTest::newRow("--export") << QStringList{"--metronome", "146", "--beats", "4", "--export", folder + "/t.wav", "--bars", "2"}
                              << noServer << 0 << QString()
                              << "orvanta: wrote 2 bars of 4 beats at 146 bpm (";
    // A missing map file is a bad argument, status 2, and the message quotes the full path.
    QTest::newRow("--map, no such file") << QStringList{"--metronome", "--map", folder + "/no-map.txt"} << noServer << 2
                                         << QString() << "orvanta: --map: '" + folder + "/no-map.txt' cannot be read: ";
    // A missing folder fails only when writing, so the status is 1, not 2, and the message names
    // the file by its base name.
    QTest::newRow("--export, no such folder")
        << QStringList{"--metronome", "--export", folder + "/missing/t.flac", "--bars", "2"} << noServer << 1 << QString()
        << "orvanta: the click track was not written: 't.flac' cannot be written: ";
}

void TestCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess process;
    // The child starts from the current environment minus every display variable, so no display is
    // used unless a row sets one.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        variables.remove(QString::fromLatin1(name));
    // The child gets a config folder of its own, under the temporary path, instead of the user's.
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::tempPath() + QStringLiteral("/orvanta-commandline"));
    // Each entry is split at its first "="; `section` from field 1 onward keeps any later "=" in
    // the value.
    for (const QString& setting : environment)
        variables.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(variables);
    // The config folder is made before the start, since the child is pointed at it.
    QDir().mkpath(variables.value(QStringLiteral("XDG_CONFIG_HOME")));
    // `ORVANTA_PROGRAM` is the built program's path from the build configuration.
    process.start(QStringLiteral(ORVANTA_PROGRAM), arguments);
    // A run that takes more than 20 seconds fails the row.
    QVERIFY(process.waitForFinished(20000));
    const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    // A crash or abort fails here before the exit code is checked; the display rows rely on this
    // to show the program ends normally.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // On a wrong status, both outputs are printed to show what the program said.
    QVERIFY2(process.exitCode() == status, qPrintable(stdOut + stdErr));
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

// --link when the Link module cannot be loaded: said, and nothing played. The program runs from a
// folder of its own with its sound module and without the Link module (the installed modules' folder,
// beside it, is inside the same new folder), so no session is joined on the machine's network.
void TestCommandLine::linkWithoutItsModule()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Only the program and its sound module go into the new bin folder, so the Link module cannot
    // be found beside it.
    const QString bin = folder.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString program = bin + QStringLiteral("/orvanta");
    QVERIFY(QFile::copy(QStringLiteral(ORVANTA_PROGRAM), program));
    // The sound module is copied from the folder the built program lives in.
    const QString built = QFileInfo(QStringLiteral(ORVANTA_PROGRAM)).absolutePath();
    QVERIFY(QFile::copy(built + QStringLiteral("/orvanta-sound.so"), bin + QStringLiteral("/orvanta-sound.so")));
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        variables.remove(QString::fromLatin1(name));
    // Settings and sound server are cut off as in `program()`, so only the missing Link module can
    // stop the run.
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    variables.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/orvanta-no-server"));
    process.setProcessEnvironment(variables);
    // The same line with the Link module present could join a session, which the copied folder
    // rules out.
    process.start(program, {QStringLiteral("--metronome"), QStringLiteral("--link")});
    QVERIFY(process.waitForFinished(20000));
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The program must end with the status that `CommandLine` names for a metronome that could not
    // run.
    QVERIFY2(process.exitCode() == CommandLine::kMetronomeFailedStatus, qPrintable(stdErr));
    // The path searched for the module depends on the temporary folder, so the check stops at "in
    // ".
    QVERIFY2(stdErr.contains(QStringLiteral("orvanta: --link: Link is not available: the program's Link module could "
                                              "not be loaded: orvanta-link.so was not found in ")),
             qPrintable(stdErr));
    // The message must also say that nothing was played.
    QVERIFY2(stdErr.contains(QStringLiteral("; nothing was played\n")), qPrintable(stdErr));
}

// Gives the test a main without a GUI application; the display is tried only by the separate
// program the rows start.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
