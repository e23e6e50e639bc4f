// The four waveform generators: buffer sizes, exact sample values and byte order, and that the fast
// path writes the same bytes as the sample-at-a-time definition.
#include "logic/notes/NoteTable.h"
#include "logic/sound/Generators.h"
#include "logic/sound/SampleBuffer.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Registers Waveform with Qt's meta-type system so it can be a QTest data column, as the waveform
// columns below are.
Q_DECLARE_METATYPE(Waveform)

namespace {

// Sample i as its four stored bytes, "3F800000".
QByteArray sampleBytes(const SampleBuffer& buffer, qsizetype i)
{
    // Each sample takes four bytes, so sample i starts at byte 4·i. The hex is upper-cased to
    // match expected strings such as "3F800000", which bigEndianWhateverTheMachine shows is 1.0f
    // stored most significant byte first.
    return buffer.bytes().mid(i * 4, 4).toHex().toUpper();
}

// Gives the word each waveform takes in the row names of sameBytesAsDefinition_data.
QString waveName(Waveform w)
{
    switch (w) {
    case Waveform::Sine: return QStringLiteral("sine");
    case Waveform::Square: return QStringLiteral("square");
    case Waveform::Triangle: return QStringLiteral("triangle");
    case Waveform::Sawtooth: return QStringLiteral("sawtooth");
    }
    // Reached only by a value outside the four enumerators; the row name then has an empty word
    // there.
    return {};
}

// Every waveform, in the order the loops below run them.
const Waveform kAll[] = {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Sawtooth};

} // namespace

class TestSynthesis : public QObject {
    Q_OBJECT
private slots:
    void bufferSize_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qsizetype>("bytes");
        // The sizes are 4 bytes a sample at 44100 samples a second: 1 s gives 44100 × 4 = 176400
        // bytes, and 3 s gives 529200.
        QTest::newRow("1 s") << 1.0 << qsizetype(176400);
        QTest::newRow("3 s") << 3.0 << qsizetype(529200);
        QTest::newRow("6 s") << 6.0 << qsizetype(1058400);
    }
    void bufferSize()
    {
        QFETCH(double, seconds);
        QFETCH(qsizetype, bytes);
        SampleBuffer buffer = SampleBuffer::forSeconds(seconds);
        QCOMPARE(buffer.size(), bytes);
        // Every sample is written, up to the very last one.
        std::memset(buffer.data(), 0x7F, std::size_t(bytes));
        // The buffer is pre-filled with 0x7F bytes, so a sample a generator left untouched would
        // leave four 0x7F bytes in a row and fail the check. Generating must also leave the size
        // as it was.
        for (Waveform wave : kAll) {
            generate(wave, 441.0, buffer);
            QCOMPARE(buffer.size(), bytes);
            // QByteArray::contains looks at every byte offset, not only at sample boundaries.
            QVERIFY(!buffer.bytes().contains(QByteArray(4, 0x7F)));
        }
    }

    // Samples given by the definition of each waveform, as stored bytes.
    void samples_data()
    {
        QTest::addColumn<Waveform>("wave");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("bytes");
        // The stored bytes of +1, −1, 0, +0.5 and −0.5.
        const QByteArray plus = "3F800000", minus = "BF800000", zero = "00000000";
        const QByteArray half = "3F000000", minusHalf = "BF000000";
        // 441 Hz: exactly 100 samples a cycle.
        for (int i : {0, 1, 25, 49, 50})
            QTest::addRow("square 441 Hz sample %d", i) << Waveform::Square << 441.0 << i << minus;
        // With 100 samples a cycle the square is −1 for samples 0 through 50 and +1 for 51 through
        // 99, so sample 50 still belongs to the low half. Sample 100 starts the next cycle, and
        // 150 has the same phase as 50.
        for (int i : {51, 75, 99})
            QTest::addRow("square 441 Hz sample %d", i) << Waveform::Square << 441.0 << i << plus;
        QTest::newRow("square 441 Hz sample 100") << Waveform::Square << 441.0 << 100 << minus;
        QTest::newRow("square 441 Hz sample 150") << Waveform::Square << 441.0 << 150 << minus;
        // By the reference formula, sample 0 has a = frac(0 − 0.25) = 0.75 and 1 − 4·|0.5 − 0.75|
        // = 0. A quarter cycle later, at sample 25, a = 0 gives −1.
        QTest::newRow("triangle 441 Hz sample 0") << Waveform::Triangle << 441.0 << 0 << zero;
        QTest::newRow("triangle 441 Hz sample 25") << Waveform::Triangle << 441.0 << 25 << minus;
        QTest::newRow("triangle 441 Hz sample 50") << Waveform::Triangle << 441.0 << 50 << zero;
        QTest::newRow("triangle 441 Hz sample 75") << Waveform::Triangle << 441.0 << 75 << plus;
        QTest::newRow("triangle 441 Hz sample 100") << Waveform::Triangle << 441.0 << 100 << zero;
        // The sawtooth starts each cycle at −1 and passes −0.5, 0 and +0.5 at the quarter points
        // before dropping back to −1 at sample 100.
        QTest::newRow("sawtooth 441 Hz sample 0") << Waveform::Sawtooth << 441.0 << 0 << minus;
        QTest::newRow("sawtooth 441 Hz sample 25") << Waveform::Sawtooth << 441.0 << 25 << minusHalf;
        QTest::newRow("sawtooth 441 Hz sample 50") << Waveform::Sawtooth << 441.0 << 50 << zero;
        QTest::newRow("sawtooth 441 Hz sample 75") << Waveform::Sawtooth << 441.0 << 75 << half;
        QTest::newRow("sawtooth 441 Hz sample 100") << Waveform::Sawtooth << 441.0 << 100 << minus;
        // 11 025 Hz: 4 samples a cycle; π taken as 3.14159 leaves sample 2 just above zero.
        QTest::newRow("sine 11025 Hz sample 0") << Waveform::Sine << 11025.0 << 0 << zero;
        QTest::newRow("sine 11025 Hz sample 1") << Waveform::Sine << 11025.0 << 1 << plus;
        // Here t = 2 × 11025 / 44100 = 0.5. The expected bytes are computed rather than written
        // out: sin(3.14159 · 2 · 0.5) as a float, its bit pattern in upper-case hex.
        QTest::newRow("sine 11025 Hz sample 2") << Waveform::Sine << 11025.0 << 2
                                                << QByteArray::number(std::bit_cast<quint32>(float(std::sin(3.14159 * 2.0 * 0.5))), 16).toUpper();
        QTest::newRow("sine 11025 Hz sample 3") << Waveform::Sine << 11025.0 << 3 << minus;
        // At 440 Hz a cycle is not a whole number of samples, so sample 1, at t = 440/44100,
        // checks a value that is not one of the round ones above.
        QTest::newRow("sine 440 Hz sample 1") << Waveform::Sine << 440.0 << 1 << QByteArray("3D804DBD");
    }
    void samples()
    {
        QFETCH(Waveform, wave);
        QFETCH(double, frequency);
        QFETCH(int, index);
        QFETCH(QByteArray, bytes);
        // One second holds 44100 samples, enough for every index used above, up to 150.
        SampleBuffer buffer = SampleBuffer::forSeconds(1.0);
        generate(wave, frequency, buffer);
        QCOMPARE(sampleBytes(buffer, index), bytes);
    }

    void sineAtHalfCycleIsNotZero()
    {
        SampleBuffer buffer = SampleBuffer::forSeconds(1.0);
        GenerateSine(11025.0, buffer);
        // 3.14159 falls short of π by about 2.6536e-6, so sin(3.14159) is about that much rather
        // than 0. The 1e-9 window tells it apart from an exact zero.
        QVERIFY(std::abs(buffer.sample(2) - 2.6536e-6f) < 1e-9f);
    }

    // Frequency 0, the value of an empty frequency cell: a constant buffer.
    void silentFrequency_data()
    {
        QTest::addColumn<Waveform>("wave");
        QTest::addColumn<float>("value");
        // At frequency 0 every sample has the phase of sample 0, so each wave holds its sample-0
        // value: 0 for sine and triangle, −1 for square and sawtooth.
        QTest::newRow("sine") << Waveform::Sine << 0.0f;
        QTest::newRow("square") << Waveform::Square << -1.0f;
        QTest::newRow("triangle") << Waveform::Triangle << 0.0f;
        QTest::newRow("sawtooth") << Waveform::Sawtooth << -1.0f;
    }
    void silentFrequency()
    {
        QFETCH(Waveform, wave);
        QFETCH(float, value);
        SampleBuffer buffer = SampleBuffer::forSeconds(1.0);
        generate(wave, 440.0, buffer); // overwritten, not added to
        generate(wave, 0.0, buffer);
        // Both the value and the sign bit must match, so −0.0 where +0.0 is wanted fails even
        // though the two compare equal.
        for (qsizetype i = 0; i < buffer.size() / 4; ++i)
            if (buffer.sample(i) != value || std::signbit(buffer.sample(i)) != std::signbit(value))
                QFAIL(qPrintable(QStringLiteral("sample %1 is %2").arg(i).arg(buffer.sample(i))));
    }

    // Empty buffers and a few stray bytes past the last whole sample are left as they are.
    void partialBuffers()
    {
        for (Waveform wave : kAll) {
            SampleBuffer empty(0);
            generate(wave, 440.0, empty);
            QCOMPARE(empty.size(), 0);

            // 39 bytes hold nine whole samples (indices 0 to 8) and three stray bytes. The 0x55
            // fill shows which bytes were written: the last three must keep it, and sample 8 must
            // not.
            SampleBuffer odd(4 * 9 + 3);
            std::memset(odd.data(), 0x55, std::size_t(odd.size()));
            generate(wave, 440.0, odd);
            QCOMPARE(odd.size(), 4 * 9 + 3);
            QCOMPARE(odd.bytes().right(3), QByteArray(3, 0x55));
            QVERIFY(sampleBytes(odd, 8) != "55555555");
        }
    }

    // The generators give exactly the bytes of the sample-at-a-time definition, for every note of the
    // table and for frequencies at and beyond the edges of the fast path, and give them again on a
    // second call on the same buffer.
    void sameBytesAsDefinition_data()
    {
        QTest::addColumn<Waveform>("wave");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("seconds");
        for (Waveform wave : kAll) {
            // Every note of NoteTable for 3 s, at the frequency as the table writes it, parsed
            // back to a double.
            for (int n = 0; n < NoteTable::kRows; ++n)
                QTest::addRow("%s %s", qPrintable(waveName(wave)), qPrintable(NoteTable::noteName(n)))
                    << wave << NoteTable::frequencyText(n).toDouble() << 3.0;
            // Zero, non-integer, tiny, negative and very large frequencies, and 11025, 22050 and
            // 44100 themselves, each over 6 s.
            const double odd[] = {0.0, 415.0, 441.7, 466.16, 1e-3, 11025.0, 22050.0, 44100.0, -440.0,
                                  30000.0, 1e9, 1e300};
            for (double f : odd)
                QTest::addRow("%s %g Hz 6 s", qPrintable(waveName(wave)), f) << wave << f << 6.0;
        }
    }
    void sameBytesAsDefinition()
    {
        QFETCH(Waveform, wave);
        QFETCH(double, frequency);
        QFETCH(double, seconds);
        // The expected buffer comes from generateReference, one sample at a time; generate must
        // match it byte for byte.
        SampleBuffer expected = SampleBuffer::forSeconds(seconds);
        Synthesis::generateReference(wave, frequency, expected);
        SampleBuffer buffer = SampleBuffer::forSeconds(seconds);
        // The second call starts from the first call's output, so it fails if the result depends
        // on what the buffer already held.
        for (int call = 0; call < 2; ++call) {
            generate(wave, frequency, buffer);
            if (buffer.bytes() != expected.bytes()) {
                qsizetype i = 0;
                // Finds the first differing sample for the message, counting two NaNs as equal
                // because NaN never compares equal to itself.
                while (buffer.sample(i) == expected.sample(i) || (std::isnan(buffer.sample(i)) && std::isnan(expected.sample(i))))
                    ++i;
                QFAIL(qPrintable(QStringLiteral("call %1, sample %2: %3 instead of %4")
                                     .arg(call)
                                     .arg(i)
                                     .arg(double(buffer.sample(i)), 0, 'g', 9)
                                     .arg(double(expected.sample(i)), 0, 'g', 9)));
            }
        }
    }

    // The definition itself, for one sample of each kind, checked against plain arithmetic.
    void referenceFollowsDefinition()
    {
        SampleBuffer buffer = SampleBuffer::forSeconds(1.0);
        const double f = 261.63;
        const int i = 12345;
        // t counts the cycles elapsed by sample i: 12345 × 261.63 / 44100 ≈ 73.2386.
        const double t = (double(i) * f) / 44100.0;
        Synthesis::generateReference(Waveform::Sine, f, buffer);
        QCOMPARE(buffer.sample(i), float(std::sin(t * 3.14159 * 2.0)));
        Synthesis::generateReference(Waveform::Triangle, f, buffer);
        // a is the fractional part of t − 0.25, about 0.9886 here, so the triangle is 1 − 4 ×
        // 0.4886 ≈ −0.954.
        const double a = (t - 0.25) - std::floor(t - 0.25);
        QCOMPARE(buffer.sample(i), float(1.0 - 4.0 * std::abs(0.5 - a)));
    }

    void bigEndianWhateverTheMachine()
    {
        SampleBuffer buffer(8);
        buffer.setSingleBE(0, 1.0f);
        buffer.setSingleBE(4, -1.0f);
        // The bytes are compared in storage order, so a little-endian host must give the same hex
        // as a big-endian one.
        QCOMPARE(buffer.bytes().toHex().toUpper(), QByteArray("3F800000BF800000"));
    }
};

// Runs the test slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestSynthesis)
#include "tst_synthesis.moc"
