// The click sound.
#include "sound/Click.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// A 16-bit PCM WAV file of `frames` frames, each channel a square of ±0.5.
QByteArray wavFile(int rate, int channels, int frames)
{
    QByteArray data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            // Square wave flipping every 10 frames, at 16384 / 32768 = 0.5 of full scale; frames 0
            // to 9 are negative.
            const qint16 v = (f / 10) % 2 ? 16384 : -16384;
            data.append(reinterpret_cast<const char*>(&v), 2); // little-endian host
        }
    QByteArray file;
    auto u32 = [&](quint32 v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { file.append(reinterpret_cast<const char*>(&v), 2); };
    file.append("RIFF");
    // RIFF size counts everything after its own 8 bytes: the 36 header bytes from "WAVE" to the
    // data size, plus the samples.
    u32(36 + quint32(data.size()));
    file.append("WAVEfmt ");
    // fmt chunk of 16 bytes: format 1 (PCM), channels, rate, bytes per second, bytes per frame,
    // bits per sample.
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    file.append("data");
    u32(quint32(data.size()));
    return file + data;
}

} // namespace

class TestMetronomeClick : public QObject {
    Q_OBJECT
private slots:
    // The program's click: short, percussive, never clipping, starting and ending in silence.
    void clickResourceIsAShortKnock()
    {
        const std::vector<float>& click = Click::sound();
        QVERIFY(!click.empty());
        // Length in milliseconds from the sample count at Click::kRate; 441 samples at 44100 would
        // give 10 ms.
        const double ms = click.size() * 1000.0 / Click::kRate;
        QVERIFY2(ms >= 10 && ms <= 40, qPrintable(QString::number(ms)));
        float peak = 0;
        for (float v : click)
            peak = std::max(peak, std::abs(v));
        // The peak must be clearly audible yet stay below full scale.
        QVERIFY2(peak > 0.5f && peak < 0.99f, qPrintable(QString::number(peak)));
        QVERIFY(std::abs(click.front()) < 0.01f);
        QVERIFY(std::abs(click.back()) < 0.01f);
        // Its energy is up front: the second half holds a small part of it.
        double first = 0, second = 0;
        for (std::size_t i = 0; i < click.size(); ++i)
            (i < click.size() / 2 ? first : second) += double(click[i]) * click[i];
        QVERIFY(second < first / 10);
        // Decoded once: the same sound every time.
        QCOMPARE(&Click::sound(), &click);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("frames"); // 0: cannot be decoded
        QTest::newRow("mono 44100") << wavFile(44100, 1, 441) << 441;
        QTest::newRow("stereo mixed to mono") << wavFile(44100, 2, 441) << 441;
        // 441 frames at 22050 become 882 at 44100, twice as many.
        QTest::newRow("22050 resampled") << wavFile(22050, 1, 441) << 882;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("not a sound") << QByteArray("this is no sound file at all, just some text") << 0;
        QTest::newRow("header without samples") << wavFile(44100, 1, 0) << 0;
        // Thirty bytes ends inside the fmt chunk, before any data chunk.
        QTest::newRow("cut short") << wavFile(44100, 1, 441).left(30) << 0;
    }
    void decode()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, frames);
        QString error;
        const std::vector<float> samples = Click::decode(file, &error);
        QCOMPARE(int(samples.size()), frames);
        // A rejected file must come with an error text.
        if (frames == 0) {
            QVERIFY(!error.isEmpty());
            return;
        }
        // Frame 5 lies in the first half-period, so after mixing or resampling its magnitude
        // should still be 0.5.
        QVERIFY(std::abs(std::abs(samples[5]) - 0.5f) < 0.01f);
    }
};

QTEST_MAIN(TestMetronomeClick)
#include "tst_metronome_click.moc"
