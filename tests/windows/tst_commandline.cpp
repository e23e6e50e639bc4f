// The command line: the program's own options, Qt's standard options passed through, and what the
// installed program answers for --help, --version and a mistake.
#include "app/CommandLine.h"

#include <QProcess>
#include <QtTest>

#include "orvanta_config.h"

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void qtOptionsAreLeftToQt_data();
    void qtOptionsAreLeftToQt();
    void parse_data();
    void parse();
    void program_data();
    void program();
};

void TestCommandLine::qtOptionsAreLeftToQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("none") << QStringList{"orvanta"} << QStringList{"orvanta"};
    QTest::newRow("value after") << QStringList{"orvanta", "-platform", "offscreen", "--version"}
                                 << QStringList{"orvanta", "--version"};
    QTest::newRow("value joined") << QStringList{"orvanta", "-style=fusion", "--help"} << QStringList{"orvanta", "--help"};
    QTest::newRow("double dash, flag") << QStringList{"orvanta", "--platform", "xcb", "-reverse", "--bogus"}
                                       << QStringList{"orvanta", "--bogus"};
    QTest::newRow("program's name is kept") << QStringList{"-style"} << QStringList{"-style"};
}

void TestCommandLine::qtOptionsAreLeftToQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    QCOMPARE(CommandLine::withoutQtOptions(arguments), kept);
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{"orvanta"} << true << QString();
    QTest::newRow("version") << QStringList{"orvanta", "--version"} << true << QString();
    QTest::newRow("unknown option") << QStringList{"orvanta", "--bogus"} << false << "Unknown option 'bogus'.";
    QTest::newRow("a document") << QStringList{"orvanta", "song.txt"} << false << "Unexpected argument 'song.txt'.";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(QString, error);
    CommandLine commandLine;
    QCOMPARE(commandLine.parse(arguments), valid);
    QCOMPARE(commandLine.errorText(), error);
}

// The built program itself, with no display: what it prints and its exit status.
void TestCommandLine::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString version = QStringLiteral("Orvanta " ORVANTA_VERSION_STRING);
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Metronome and tune-up tones for musicians." << QString();
    QTest::newRow("--help-all lists Qt's options") << QStringList{"--help-all"} << 0 << "--platform" << QString();
    QTest::newRow("Qt option before --version") << QStringList{"-platform", "offscreen", "--version"} << 0 << version
                                                << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus", "--version"} << 1 << QString()
                                    << "orvanta: Unknown option 'bogus'.\nTry 'orvanta --help' for the options.\n";
    // QApplication takes -platform and -style; only the unknown option is left to complain about.
    QTest::newRow("Qt options pass through") << QStringList{"-platform", "offscreen", "-style", "fusion", "--bogus"} << 1
                                             << QString() << "Unknown option 'bogus'.";
}

void TestCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::tempPath() + QStringLiteral("/orvanta-commandline"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVANTA_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(20000));
    const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == status, qPrintable(stdOut + stdErr));
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
