// The click sound.
#include "logic/sound/Click.h"
#include "logic/sound/ClickSounds.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A 16-bit PCM WAV file of `frames` frames, each channel a square of ±0.5.
// A WAV file of a square wave at half of full scale: `format` 1 (integers) or 3 (floats) of `bits`
// bits, 0xFFFE for the extensible header around integers; `extra` is a chunk put before the samples.
QByteArray wavFile(int rate, int channels, int frames, int format = 1, int bits = 16, const QByteArray& extra = {})
{
    const bool floating = format == 3;
    QByteArray data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const double v = (f / 10) % 2 ? 0.5 : -0.5;
            if (floating && bits == 32) {
                const float x = float(v);
                data.append(reinterpret_cast<const char*>(&x), 4); // little-endian host
            } else if (floating) {
                data.append(reinterpret_cast<const char*>(&v), 8);
            } else if (bits == 8) {
                data.append(char(quint8(128 + int(v * 128))));
            } else {
                const qint64 x = qint64(v * double(qint64(1) << (bits - 1)));
                data.append(reinterpret_cast<const char*>(&x), bits / 8);
            }
        }
    QByteArray file;
    auto u32 = [&](quint32 v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { file.append(reinterpret_cast<const char*>(&v), 2); };
    const bool extensible = format == 0xFFFE;
    file.append("RIFF");
    u32(0); // the length of the whole is not read
    file.append("WAVEfmt ");
    u32(extensible ? 40 : 16);
    u16(quint16(format));
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * bits / 8));
    u16(quint16(channels * bits / 8));
    u16(quint16(bits));
    if (extensible) {
        u16(22);
        u16(quint16(bits));
        u32(0);
        u16(1); // integer samples
        file.append(14, '\x11');
    }
    file.append(extra);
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
        const double ms = click.size() * 1000.0 / Click::kRate;
        QVERIFY2(ms >= 10 && ms <= 40, qPrintable(QString::number(ms)));
        float peak = 0;
        for (float v : click)
            peak = std::max(peak, std::abs(v));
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

    // The accent is a knock of its own: brighter (far more zero crossings, its modes lie higher), at
    // least as strong, and like the click it never clips and starts and ends in silence.
    void accentStandsOutFromTheClick()
    {
        const std::vector<float>& click = Click::sound();
        const std::vector<float>& accent = Click::accentSound();
        QVERIFY(!accent.empty());
        QVERIFY(accent != click);
        const double ms = accent.size() * 1000.0 / Click::kRate;
        QVERIFY2(ms >= 10 && ms <= 80, qPrintable(QString::number(ms)));
        QVERIFY(std::abs(accent.front()) < 0.01f);
        QVERIFY(std::abs(accent.back()) < 0.01f);
        auto crossingsPerMs = [](const std::vector<float>& s) {
            int n = 0;
            for (std::size_t i = 1; i < s.size(); ++i)
                n += (s[i - 1] < 0) != (s[i] < 0);
            return n * double(Click::kRate) / 1000.0 / double(s.size());
        };
        auto energy = [](const std::vector<float>& s) {
            double e = 0;
            float peak = 0;
            for (float v : s) {
                e += double(v) * v;
                peak = std::max(peak, std::abs(v));
            }
            return std::pair(e, peak);
        };
        QVERIFY2(crossingsPerMs(accent) > 1.5 * crossingsPerMs(click),
                 qPrintable(QStringLiteral("%1 vs %2").arg(crossingsPerMs(accent)).arg(crossingsPerMs(click))));
        QVERIFY(energy(accent).first >= energy(click).first);
        QVERIFY(energy(accent).second < 0.99f);
        QCOMPARE(&Click::accentSound(), &accent);
    }

    // Every built-in sound and its accent variant: decoded once, short (60 ms at most), a peak of
    // -2 dBFS, starting and ending in silence, the accent a sound of its own. The wood block is the
    // click and accent the metronome has always had; a name that is not built in gets it.
    void builtInSounds_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : ClickSounds::names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void builtInSounds()
    {
        QFETCH(QString, name);
        const ClickSounds::Pair pair = ClickSounds::sound(name);
        QVERIFY(ClickSounds::isBuiltIn(name));
        QVERIFY(ClickSounds::caption(name) != name);
        QCOMPARE(ClickSounds::sound(name).normal, pair.normal);
        QCOMPARE(ClickSounds::sound(name).accent, pair.accent);
        for (const std::vector<float>* sound : {pair.normal, pair.accent}) {
            QVERIFY(!sound->empty());
            QVERIFY2(sound->size() <= std::size_t(Click::kRate * 60 / 1000), qPrintable(QString::number(sound->size())));
            float peak = 0;
            for (float v : *sound)
                peak = std::max(peak, std::abs(v));
            QVERIFY2(std::abs(20 * std::log10(peak) + 2) < 0.01, qPrintable(QString::number(20 * std::log10(peak))));
            QVERIFY(std::abs(sound->front()) < 0.01f);
            QCOMPARE(sound->back(), 0.0f);
        }
        QVERIFY(*pair.accent != *pair.normal);
        if (name == ClickSounds::kDefault) {
            QCOMPARE(pair.normal, &Click::sound());
            QCOMPARE(pair.accent, &Click::accentSound());
        }
        QVERIFY(!ClickSounds::isBuiltIn(QStringLiteral("cowbell")));
        QCOMPARE(ClickSounds::sound(QStringLiteral("cowbell")).normal, &Click::sound());
    }

    // The spoken counts "one" … "twelve": decoded once, each over before the next beat at 210 bpm, the
    // word starting on the beat (no silence before it), a peak of -2 dBFS and an end in silence.
    void spokenCounts()
    {
        const std::vector<std::vector<float>>& counts = ClickSounds::counts();
        QCOMPARE(counts.size(), std::size_t(12));
        QCOMPARE(&ClickSounds::counts(), &counts);
        for (std::size_t n = 0; n < counts.size(); ++n) {
            const std::vector<float>& count = counts[n];
            const QByteArray which = "count " + QByteArray::number(qulonglong(n + 1));
            QVERIFY2(!count.empty(), which);
            QVERIFY2(count.size() < std::size_t(Click::kRate * 60 / 210), which);
            float peak = 0;
            for (float v : count)
                peak = std::max(peak, std::abs(v));
            QVERIFY2(std::abs(20 * std::log10(peak) + 2) < 0.1, which);
            const auto firstLoud = std::find_if(count.begin(), count.end(), [](float v) { return std::abs(v) > 0.02f; });
            QVERIFY2(firstLoud - count.begin() < Click::kRate * 5 / 1000, which);
            QCOMPARE(count.back(), 0.0f);
            if (n > 0)
                QVERIFY2(count != counts[n - 1], which);
        }
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("frames"); // 0: cannot be decoded
        QTest::newRow("mono 44100") << wavFile(44100, 1, 441) << 441;
        QTest::newRow("stereo mixed to mono") << wavFile(44100, 2, 441) << 441;
        QTest::newRow("22050 resampled") << wavFile(22050, 1, 441) << 882;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("not a sound") << QByteArray("this is no sound file at all, just some text") << 0;
        QTest::newRow("header without samples") << wavFile(44100, 1, 0) << 0;
        QTest::newRow("cut short") << wavFile(44100, 1, 441).left(30) << 0;
        QTest::newRow("8 bits") << wavFile(44100, 1, 441, 1, 8) << 441;
        QTest::newRow("24 bits") << wavFile(44100, 1, 441, 1, 24) << 441;
        QTest::newRow("32 bits") << wavFile(44100, 1, 441, 1, 32) << 441;
        QTest::newRow("32-bit floats") << wavFile(44100, 2, 441, 3, 32) << 441;
        QTest::newRow("64-bit floats") << wavFile(44100, 1, 441, 3, 64) << 441;
        QTest::newRow("extensible header") << wavFile(44100, 2, 441, 0xFFFE, 24) << 441;
        QTest::newRow("odd chunk before the samples") << wavFile(44100, 1, 441, 1, 16, QByteArray("LIST\x03\0\0\0abc\0", 12)) << 441;
        QTest::newRow("samples cut short") << wavFile(44100, 1, 441).chopped(200) << 341;
        QTest::newRow("longer than a second") << wavFile(44100, 1, 50000) << 44100;
        QTest::newRow("compressed") << wavFile(44100, 1, 441, 2, 4) << 0;
        QTest::newRow("samples before the format") << QByteArray("RIFF\0\0\0\0WAVEdata\4\0\0\0abcd", 24) << 0;
    }
    void decode()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, frames);
        QString error;
        const std::vector<float> samples = Click::decode(file, &error);
        QCOMPARE(int(samples.size()), frames);
        if (frames == 0) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QVERIFY(std::abs(std::abs(samples[5]) - 0.5f) < 0.01f);
    }
};

QTEST_GUILESS_MAIN(TestMetronomeClick)
#include "tst_metronome_click.moc"
