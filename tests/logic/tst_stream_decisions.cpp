// What the sound driver decides about its output stream, with a made-up clock: when a change is
// applied, where a rewrite starts, when a change starts a stream of its own, when a stalled server
// gets a new stream, when an idle stream closes and when a failed connection is tried again.
#include "logic/sound/StreamDecisions.h"

#include <QtTest>

namespace {

using Time = StreamDecisions::Time;
using Request = StreamDecisions::Request;

// The made-up clock: `ms` milliseconds after an arbitrary start.
Time at(int ms) { return Time{} + std::chrono::hours(1) + std::chrono::milliseconds(ms); }

} // namespace

class TestStreamDecisions : public QObject {
    Q_OBJECT

private slots:
    // A change is applied when the stream plays and the server asked for sound lately; it waits while
    // the stream opens and while the server is stalled (its next request applies it).
    void whenAChangeIsApplied_data()
    {
        QTest::addColumn<int>("lastRequestMs");
        QTest::addColumn<int>("nowMs");
        QTest::addColumn<bool>("streamReady");
        QTest::addColumn<bool>("applied");
        QTest::newRow("just after a request") << 1000 << 1005 << true << true;
        QTest::newRow("a request 149 ms ago") << 1000 << 1149 << true << true;
        QTest::newRow("stalled: 150 ms without a request") << 1000 << 1150 << true << false;
        QTest::newRow("the stream still opens") << 1000 << 1005 << false << false;
    }
    void whenAChangeIsApplied()
    {
        QFETCH(int, lastRequestMs);
        QFETCH(int, nowMs);
        QFETCH(bool, streamReady);
        QFETCH(bool, applied);
        StreamDecisions decide;
        decide.streamStarted(at(0));
        QCOMPARE(decide.request(at(lastRequestMs / 2), 441), Request::Write);
        QCOMPARE(decide.request(at(lastRequestMs), 441), Request::Write);
        QCOMPARE(decide.applyNow(at(nowMs), streamReady), applied);
    }

    // The server's requests: after a stall of more than a second, a new stream; otherwise a change lands
    // as far past what the server read as the server asks for at a time, between 10 and 50 ms.
    void serverRequests_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<int>("landing");
        QTest::newRow("PulseAudio's 10 ms") << 10 << 441 << false << 441;
        QTest::newRow("a smaller request lands no nearer") << 10 << 64 << false << 441;
        QTest::newRow("PipeWire's period") << 10 << 1024 << false << 1024;
        QTest::newRow("a huge request lands no further than 50 ms") << 10 << 44100 << false << 2205;
        QTest::newRow("a second's gap is no stall yet") << 1000 << 441 << false << 441;
        QTest::newRow("a longer gap: a new stream") << 1001 << 1024 << true << 441;
    }
    void serverRequests()
    {
        QFETCH(int, gapMs);
        QFETCH(int, frames);
        QFETCH(bool, reopen);
        QFETCH(int, landing);
        StreamDecisions decide;
        decide.streamStarted(at(0));
        QCOMPARE(decide.request(at(gapMs), std::size_t(frames)), reopen ? Request::Reopen : Request::Write);
        QCOMPARE(decide.landingFrames(), std::int64_t(landing));
        // A stall is not forgotten by asking again: the new stream is what ends it.
        QCOMPARE(decide.request(at(gapMs + 10), 441), reopen ? Request::Reopen : Request::Write);
        decide.streamStarted(at(gapMs + 20));
        QCOMPARE(decide.request(at(gapMs + 30), 441), Request::Write);
    }

    // A rewrite goes back to just past what the server reads; when the server has read past what was
    // written (the buffer ran dry), the mixer skips forward to there instead. A second is kept written.
    void whereARewriteStarts_data()
    {
        QTest::addColumn<qint64>("read");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<int>("requestFrames");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<bool>("skip");
        QTest::newRow("a second written ahead") << qint64(10000) << qint64(54100) << 441 << qint64(10441) << false;
        QTest::newRow("PipeWire's longer requests") << qint64(10000) << qint64(54100) << 1024 << qint64(11024) << false;
        QTest::newRow("written up to just where it lands") << qint64(10000) << qint64(10441) << 441 << qint64(10441) << false;
        QTest::newRow("run dry") << qint64(10000) << qint64(10440) << 441 << qint64(10441) << true;
        QTest::newRow("far behind") << qint64(90000) << qint64(50000) << 441 << qint64(90441) << true;
    }
    void whereARewriteStarts()
    {
        QFETCH(qint64, read);
        QFETCH(qint64, written);
        QFETCH(int, requestFrames);
        QFETCH(qint64, from);
        QFETCH(bool, skip);
        StreamDecisions decide;
        decide.streamStarted(at(0));
        decide.request(at(10), std::size_t(requestFrames));
        const StreamDecisions::Rewrite rewrite = decide.rewrite(read, written);
        QCOMPARE(rewrite.from, from);
        QCOMPARE(rewrite.skip, skip);
        QCOMPARE(StreamDecisions::writeEnd(read), read + 44100);
    }

    // A change starts a new stream only when the stream's clock is known, nothing sounds from the
    // frame heard on, and the change sounds; otherwise it is written into the stream.
    void whenAChangeStartsANewStream_data()
    {
        QTest::addColumn<bool>("clockKnown");
        QTest::addColumn<bool>("onlySilence");
        QTest::addColumn<bool>("sounds");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("a Start after a pause") << true << true << true << "new stream";
        QTest::newRow("a Stop after the sound") << true << true << false << "same stream";
        QTest::newRow("a change while clicks sound") << true << false << true << "rewrite";
        QTest::newRow("no timing from the server yet") << false << true << true << "rewrite";
    }
    void whenAChangeStartsANewStream()
    {
        QFETCH(bool, clockKnown);
        QFETCH(bool, onlySilence);
        QFETCH(bool, sounds);
        QFETCH(QString, outcome);
        QString got = QStringLiteral("rewrite");
        if (StreamDecisions::change(clockKnown, onlySilence) == StreamDecisions::Change::FromFrameHeard)
            got = StreamDecisions::afterChange(sounds) == StreamDecisions::AfterChange::NewStream
                      ? QStringLiteral("new stream")
                      : QStringLiteral("same stream");
        QCOMPARE(got, outcome);
    }

    // After each request the driver asks whether to close: only once nothing has sounded for more than
    // four seconds, counted from the first silent request; any sound starts the count again.
    void closingWhenIdle_data()
    {
        QTest::addColumn<QStringList>("requests"); // "<ms> sounding|silent"
        QTest::addColumn<QString>("closes");       // per request: 'c' closes, '.' keeps the stream
        QTest::newRow("sounding all along") << QStringList{"0 sounding", "5000 sounding", "10000 sounding"} << "...";
        QTest::newRow("four seconds silent") << QStringList{"0 sounding", "100 silent", "4100 silent", "4101 silent"} << "...c";
        QTest::newRow("a sound in between counts again")
            << QStringList{"100 silent", "3000 silent", "3100 sounding", "3200 silent", "7200 silent", "7201 silent"} << ".....c";
        QTest::newRow("a new stream counts again") << QStringList{"100 silent", "3000 silent", "start", "7000 silent", "11001 silent"} << "....c";
    }
    void closingWhenIdle()
    {
        QFETCH(QStringList, requests);
        QFETCH(QString, closes);
        StreamDecisions decide;
        decide.streamStarted(at(0));
        QString got;
        for (const QString& r : requests) {
            if (r == u"start") {
                decide.streamStarted(at(5000));
                got += u'.';
                continue;
            }
            const int ms = r.section(u' ', 0, 0).toInt();
            got += decide.closeWhenIdle(at(ms), r.endsWith(u"sounding")) ? u'c' : u'.';
        }
        QCOMPARE(got, closes);
    }

    // After a failed connection a new one waits a second; a connection that works forgets the failure.
    void retryingTheConnection()
    {
        StreamDecisions decide;
        QVERIFY(!decide.connectWaits(at(0)));
        decide.connectionFailed(at(100));
        QVERIFY(decide.connectWaits(at(100)));
        QVERIFY(decide.connectWaits(at(1099)));
        QVERIFY(!decide.connectWaits(at(1100)));
        decide.connectionFailed(at(2000));
        decide.connected();
        QVERIFY(!decide.connectWaits(at(2001)));
    }
};

QTEST_APPLESS_MAIN(TestStreamDecisions)
#include "tst_stream_decisions.moc"
