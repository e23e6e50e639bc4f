// The sound module is loaded on a thread of its own once a window has painted, so that start-up does
// not wait for it, and the driver is made as soon as it is in. (ThreadSanitizer runs this in the test
// script: the load's thread hands its result to the interface thread.)
#include "sound/SoundDriver.h"
#include "sound/SoundModule.h"

#include <QWidget>
#include <QtTest>

class TestSoundModule : public QObject {
    Q_OBJECT

private slots:
    void loadsAfterTheFirstPaint()
    {
        QWidget window;
        window.resize(200, 100);
        SoundModule::loadSoon();
        QCoreApplication::processEvents();
        QVERIFY(!SoundModule::driverInUse()); // nothing has painted yet
        window.show();
        QTRY_VERIFY(SoundModule::driverInUse() != nullptr);
        QCOMPARE(&SoundDriver::current(), SoundModule::driverInUse());
        // The driver made on the loaded module takes commands at once.
        SoundDriver& driver = SoundDriver::current();
        driver.mixer().quiet();
        driver.wake();
        QVERIFY(driver.mixer().droppedCommands() == 0);
    }
};

QTEST_MAIN(TestSoundModule)
#include "tst_soundmodule.moc"
