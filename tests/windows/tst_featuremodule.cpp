// Feature modules: finding and loading them, and what a musician is told when one cannot be loaded.
#include "app/App.h"
#include "platform/PrintingModule.h"
#include "platform/FeatureModule.h"
#include "sound/LinkSession.h"
#include "sound/PulseDriver.h"
#include "sound/SoundDriver.h"
#include "sound/SoundModule.h"
#include "support/TestSupport.h"
#include "update/NetworkModule.h"
#include "update/UpdateWindow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFeatureModule : public QObject {
    Q_OBJECT
    CleanPreferences preferences;

private slots:
    // Without its module the program runs silent and the tuner says why; nothing crashes. First, before
    // anything else here asks for the sound module, which is loaded once a run.
    void soundWithoutItsModule()
    {
        FeatureModule::makeUnavailable(SoundModule::kFileName, QStringLiteral("not installed"));
        SoundDriver& driver = SoundModule::driver();
        QVERIFY(!driver.playing());
        driver.mixer().playNote(std::vector<float>(441, 0.5f), 44100.0);
        driver.wake();
        QVERIFY(!driver.frameHeardAt(std::chrono::steady_clock::now()));

        struct Listener : AudioSource::Listener {
            AudioSource::State state = AudioSource::State::Starting;
            QString detail;
            void inputSamples(const float*, std::size_t) override {}
            void inputState(AudioSource::State s, const QString& d) override { state = s, detail = d; }
        } listener;
        const std::unique_ptr<AudioSource> input = SoundModule::newInput();
        input->start(&listener);
        QCOMPARE(listener.state, AudioSource::State::NoServer);
        QCOMPARE(listener.detail, QStringLiteral("the sound module could not be loaded: not installed"));
        input->stop();
        FeatureModule::makeUnavailable(SoundModule::kFileName, {});
    }

    void cleanup()
    {
        FeatureModule::makeUnavailable(NetworkModule::kFileName, {});
        FeatureModule::makeUnavailable(PrintingModule::kFileName, {});
        resetProgram();
    }

    // The modules the build made load, through their entry points, and match this program.
    void loadsTheBuiltModules()
    {
        const QStringList folders = FeatureModule::folders();
        QVERIFY(!folders.isEmpty());
        QCOMPARE(folders.first(), QCoreApplication::applicationDirPath());
        // The build tree's modules lie next to the program; the tests run one folder below it.
        QString error;
        const QString built = QStringLiteral(ORVANTA_MODULE_BUILD_DIR);
        for (const char* name : {"orvanta-network.so", "orvanta-printing.so", "orvanta-sound.so", "orvanta-link.so"}) {
            QFile module(built + u'/' + QLatin1String(name));
            QVERIFY2(module.exists(), qPrintable(module.fileName()));
            const QString copy = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
            QFile::remove(copy);
            QVERIFY(module.copy(copy));
        }
        const auto* network = FeatureModule::api<NetworkModuleApi>(NetworkModule::kFileName, "orvanta_network_module",
                                                                   nullptr, &error);
        QVERIFY2(network, qPrintable(error));
        const auto* printing = FeatureModule::api<PrintingModuleApi>(PrintingModule::kFileName,
                                                                     "orvanta_printing_module", nullptr, &error);
        QVERIFY2(printing, qPrintable(error));
        // The sound module finds what it uses of the program (the mixer) in the program.
        const auto* sound = FeatureModule::api<SoundModuleApi>(SoundModule::kFileName, "orvanta_sound_module", nullptr,
                                                               &error);
        QVERIFY2(sound, qPrintable(error));
        // The Link module is loaded from the sound module's driver as from the program (no session is
        // joined here: that happens only inside the Link test's network namespaces).
        const auto* link = FeatureModule::api<LinkModuleApi>(LinkModule::kFileName, "orvanta_link_module", nullptr, &error);
        QVERIFY2(link, qPrintable(error));
        // A printer made and given back by the loaded module.
        PrintingModule::Printer printer = PrintingModule::newPrinter(*printing);
        QVERIFY(printing->device(printer.get()));
        // A file of that name without the entry point is not taken for the module.
        QVERIFY(!FeatureModule::entry(NetworkModule::kFileName, "no_such_entry", nullptr, &error));
        QCOMPARE(error, QStringLiteral("orvanta-network.so is not a module of this program."));
        for (const char* name : {"orvanta-network.so", "orvanta-printing.so", "orvanta-sound.so", "orvanta-link.so"})
            QFile::remove(QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name));
    }

    // Without its module Link stays off in effect: the driver joins no session and its status says why,
    // which the windows and the metronome's feed show; turned off, it says nothing. The module stays
    // unavailable for the rest of this run, so that no test here joins a session on the machine's network.
    void linkWithoutItsModule()
    {
        FeatureModule::makeUnavailable(LinkModule::kFileName, QStringLiteral("not installed"));
        const QString told =
            QStringLiteral("Link is not available: the program's Link module could not be loaded: not installed");
        QString error;
        QVERIFY(!LinkModule::join(120, false, &error));
        QCOMPARE(error, told);

        PulseDriver& driver = PulseDriver::instance();
        LinkSettings on;
        on.enabled = true;
        driver.setLink(on);
        LinkStatus status = driver.linkStatus();
        QVERIFY(status.enabled);
        QCOMPARE(status.error, told);
        QCOMPARE(status.peers, 0);
        QCOMPARE(status.tempo, 0.0);
        // A change of the other settings does not look again; the tempo is kept for a session to come.
        on.startStopSync = true;
        driver.setLink(on);
        driver.setLinkTempo(90);
        driver.setLinkPlaying(true);
        QCOMPARE(driver.linkStatus().error, told);
        QVERIFY(!driver.linkStatus().sessionPlaying);
        driver.setLink({});
        status = driver.linkStatus();
        QVERIFY(!status.enabled);
        QVERIFY(status.error.isEmpty());
    }

    void unloadableModulesAreExplained_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("was not found in");
        QTest::newRow("not a shared object") << QByteArray("not a module\n").repeated(20) << QStringLiteral("invalid ELF header");
    }
    void unloadableModulesAreExplained()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        const QString name = QStringLiteral("orvanta-test-%1.so").arg(QTest::currentDataTag()).replace(u' ', u'-');
        const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
        QFile::remove(path);
        if (!contents.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QString error;
        QVERIFY(!FeatureModule::entry(name, "orvanta_network_module", nullptr, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QFile::remove(path);
    }

    // Without its module a feature says so when used, and the program goes on.
    void featureWithoutItsModuleSaysSo_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QString>("message");
        const QString printing = QStringLiteral("Printing is not available: the program's printing module could not be "
                                                "loaded.\n\nnot installed");
        QTest::newRow("page setup") << PrintingModule::kFileName << "page setup" << printing;
        QTest::newRow("print help") << PrintingModule::kFileName << "print help" << printing;
        QTest::newRow("update check") << NetworkModule::kFileName << "update check"
                                      << QStringLiteral("The update check is not available: the program's network "
                                                        "module could not be loaded.\n\nnot installed");
    }
    void featureWithoutItsModuleSaysSo()
    {
        QFETCH(QString, module);
        QFETCH(QString, feature);
        QFETCH(QString, message);
        FakePlatform platform;
        FeatureModule::makeUnavailable(module, QStringLiteral("not installed"));
        if (feature == u"page setup") {
            App::instance()._FilePageSetup_Action();
        } else if (feature == u"print help") {
            App::instance()._FilePrintHelp_Action();
        } else {
            QPointer<UpdateWindow> window = &UpdateWindow::ref();
            QVERIFY(!window->isChecking());
            QCoreApplication::processEvents(); // the message comes once the window shows
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!window);
        }
        QCOMPARE(platform.messages, QStringList{message});
        QCOMPARE(platform.pageSetups + platform.printDialogs, 0);
    }
};

QTEST_MAIN(TestFeatureModule)
#include "tst_featuremodule.moc"
