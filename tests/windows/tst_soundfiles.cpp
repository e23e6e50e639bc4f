// Sound files through the sound module's calls: click sounds read from WAV, FLAC and Ogg at any rate,
// mixed to mono and brought to 44.1 kHz, or refused with a reason; click tracks written as float WAV
// (bit for bit) or 24-bit FLAC, through a temporary file. The fixtures are made here with libsndfile.
#include "sound/SoundModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <numbers>

#include <sndfile.h>
#include <sys/stat.h>

namespace {

// A click: a decaying 1 kHz tone of `seconds` at `peak`.
std::vector<float> click(int rate, double seconds, double peak)
{
    // The length rounds to the nearest whole sample: 0.25 s at 22050 Hz is 5512.5, so 5513
    // samples. The decay exp(-8t) leaves the tone at about 2% of its peak after half a second.
    std::vector<float> samples(std::size_t(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        samples[i] = float(peak * std::exp(-t * 8) * std::sin(2 * std::numbers::pi * 1000 * t));
    }
    return samples;
}

// Writes `mono` to `path` in `format` with `channels` channels (the sound in the first, the others half
// of it), at `rate`.
bool writeFixture(const QString& path, int format, int rate, int channels, const std::vector<float>& mono)
{
    // Zeroing leaves every field libsndfile does not need for writing at 0, including the frame
    // count.
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Frames are interleaved, one value per channel per sample, so the frame count handed to
    // libsndfile is mono.size(), not frames.size().
    std::vector<float> frames;
    for (float x : mono)
        for (int c = 0; c < channels; ++c)
            frames.push_back(c == 0 ? x : x / 2);
    const bool written = sf_writef_float(file, frames.data(), sf_count_t(mono.size())) == sf_count_t(mono.size());
    // The file is closed even when the write fell short, and success needs both a full write and a
    // clean close.
    return sf_close(file) == 0 && written;
}

// Returns interleaved samples, frames times channels long, with `info` filled in; on an open
// failure it returns an empty vector. The read count is not checked, so a short read would leave
// zeros at the end.
std::vector<float> readBack(const QString& path, SF_INFO* info)
{
    *info = {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, info);
    if (!file)
        return {};
    std::vector<float> samples(std::size_t(info->frames * info->channels));
    sf_readf_float(file, samples.data(), info->frames);
    sf_close(file);
    return samples;
}

// Largest absolute sample, or 0 for an empty vector.
float peakOf(const std::vector<float>& samples)
{
    float peak = 0;
    for (float x : samples)
        peak = std::max(peak, std::abs(x));
    return peak;
}

} // namespace

// Every fixture and output lives in m_dir, a temporary directory that lasts as long as the test
// object, so rows must use distinct names unless overwriting is the point.
class TestSoundFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString at(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Each row is one fixture: its container and encoding, rate, channel count, length in seconds
    // and the peak expected once mixed to mono.
    void readsClickSounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("peak"); // of the mono sound read
        QTest::newRow("WAV 16-bit, 44.1 kHz")
            << "a.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 1 << 0.1 << 0.8;
        QTest::newRow("WAV float stereo, 48 kHz")
            << "b.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000 << 2 << 0.5 << 0.6;
        QTest::newRow("FLAC 24-bit, 22.05 kHz")
            << "c.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 22050 << 1 << 0.25 << 0.8;
        QTest::newRow("FLAC 16-bit stereo, 48 kHz")
            << "d.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 48000 << 2 << 2.0 << 0.6;
        QTest::newRow("Ogg Vorbis, 48 kHz")
            << "e.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 48000 << 1 << 0.3 << 0.8;
        QTest::newRow("Ogg Vorbis stereo, 22.05 kHz")
            << "f.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 22050 << 2 << 0.2 << 0.6;
        // 0.0011 is about -59.2 dBFS, just above the -60 dBFS floor that the "too quiet" row of
        // the refusal test names.
        QTest::newRow("just above silence")
            << "g.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 44100 << 1 << 0.05 << 0.0011;
    }
    void readsClickSounds()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, seconds);
        QFETCH(double, peak);
        // Stereo fixtures hold the click at 0.8 on the left, half of it on the right: 0.6 in mono.
        const double written = channels == 2 ? peak / 0.75 : peak;
        QVERIFY(writeFixture(at(name), format, rate, channels, click(rate, seconds, written)));
        QString error;
        const std::optional<std::vector<float>> samples = SoundModule::readClickFile(at(name), &error);
        QVERIFY2(samples, qPrintable(error));
        // The length at 44.1 kHz, to a sample.
        const double expected = std::lround(seconds * rate) * 44100.0 / rate;
        QVERIFY2(std::abs(double(samples->size()) - expected) <= 1.0, qPrintable(QString::number(samples->size())));
        // The sound itself: its peak where it was (the tone's peak may fall between samples).
        QVERIFY2(std::abs(peakOf(*samples) - peak) < peak * 0.03, qPrintable(QString::number(peakOf(*samples))));
        // The tone's frequency kept: 1 kHz has 44.1 samples a cycle at the new rate.
        int crossings = 0;
        // Upward zero crossings are counted over at most the first 0.1 s at 44.1 kHz. That is 100
        // cycles of 1 kHz, or fewer for a shorter sound: 0.05 s gives 2205 samples, so about 50.
        for (std::size_t i = 1; i < std::min<std::size_t>(samples->size(), 4410); ++i)
            crossings += (*samples)[i - 1] < 0 && (*samples)[i] >= 0;
        QVERIFY2(std::abs(crossings - std::min(100.0, expected / 44.1)) <= 2, qPrintable(QString::number(crossings)));
    }

    // Each message is checked as a prefix only; rows ending in ": " leave the reason from the
    // library or the system unchecked.
    void refusesWhatIsNoClick_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("too long") << "long.wav"
                                  << "'long.wav' lasts 2.1 seconds; a click sound may last at most 2 seconds";
        QTest::newRow("too long, low rate")
            << "long.flac"
            << "'long.flac' lasts 3.0 seconds; a click sound may last at most 2 seconds";
        QTest::newRow("silent") << "zeros.wav"
                                << "'zeros.wav' is silent";
        QTest::newRow("too quiet")
            << "quiet.flac"
            << "'quiet.flac' is too quiet to be heard (its loudest sample is at -70.0 dBFS, below -60 dBFS)";
        QTest::newRow("no frames") << "none.wav"
                                   << "'none.wav' holds no sound";
        QTest::newRow("garbage") << "noise.wav"
                                 << "'noise.wav' is not a sound file that can be read (WAV, FLAC or Ogg): ";
        QTest::newRow("a text file") << "click.ogg"
                                     << "'click.ogg' is not a sound file that can be read (WAV, FLAC or Ogg): ";
        QTest::newRow("empty") << "empty.wav"
                               << "'empty.wav' is empty";
        QTest::newRow("missing") << "missing.wav"
                                 << "'missing.wav' cannot be opened: No such file or directory";
        QTest::newRow("a folder") << "folder.wav"
                                  << "'folder.wav' is not a file";
        // A FIFO with no writer would block whoever opens it for reading, so it has to be refused
        // before any open.
        QTest::newRow("a FIFO, which would block") << "fifo.wav"
                                                   << "'fifo.wav' is not a file";
        QTest::newRow("not a number") << "nan.wav"
                                      << "'nan.wav' holds samples that are not numbers";
    }
    void refusesWhatIsNoClick()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const int floatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        // The row name picks how its fixture is made; "missing.wav" is deliberately never created.
        if (name == u"long.wav")
            QVERIFY(writeFixture(at(name), floatWav, 44100, 1, click(44100, 2.1, 0.5)));
        else if (name == u"long.flac")
            QVERIFY(writeFixture(at(name), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 2, click(8000, 3.0, 0.5)));
        else if (name == u"zeros.wav")
            QVERIFY(writeFixture(at(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, std::vector<float>(4800, 0.0f)));
        else if (name == u"quiet.flac")
            QVERIFY(writeFixture(at(name), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 1,
                                 std::vector<float>(4410, float(std::pow(10.0, -70.0 / 20)))));
        else if (name == u"none.wav")
            QVERIFY(writeFixture(at(name), floatWav, 44100, 1, {}));
        else if (name == u"nan.wav")
            QVERIFY(writeFixture(at(name), floatWav, 44100, 1, {0.5f, std::nanf(""), 0.5f}));
        else if (name == u"folder.wav")
            QVERIFY(QDir(m_dir.path()).mkdir(name));
        else if (name == u"fifo.wav")
            QCOMPARE(::mkfifo(QFile::encodeName(at(name)).constData(), 0600), 0);
        else if (name != u"missing.wav") {
            // The remaining names are plain files made here; "empty.wav" is opened and closed with
            // nothing written, leaving zero bytes.
            QFile file(at(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A fixed, repeatable run of 4096 bytes that forms no known sound header.
            if (name == u"noise.wav")
                for (int i = 0; i < 4096; ++i)
                    file.putChar(char((i * 7919 + 13) % 251));
            else if (name == u"click.ogg")
                file.write("RIFF? no, just text that ends in .ogg\n");
        }
        QString said;
        // The call must fail, and the message it gives must begin with the row's text.
        QVERIFY(!SoundModule::readClickFile(at(name), &said));
        QVERIFY2(said.startsWith(error), qPrintable(said));
    }

    // What the mixer renders comes back from a WAV bit for bit, from a FLAC within 24-bit steps (held
    // at full scale, never wrapped), both mono at 44.1 kHz.
    void writesClickTracks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("step");
        // Step 0 demands exact samples; the FLAC step is one 24-bit quantum, 2^-23.
        QTest::newRow("WAV") << "track.wav" << 0.0;
        // The extension is matched without regard to case.
        QTest::newRow("WAV, upper case") << "TRACK.WAV" << 0.0;
        QTest::newRow("FLAC") << "track.flac" << 1.0 / (1 << 23);
    }
    void writesClickTracks()
    {
        QFETCH(QString, name);
        QFETCH(double, step);
        std::vector<float> samples = click(44100, 1.5, 0.9);
        // Edge values are appended: full scale in both signs, a value far below one 24-bit step,
        // one that falls between 24-bit steps, and zero.
        samples.insert(samples.end(), {1.0f, -1.0f, 1e-30f, -0.123456789f, 0.0f});
        QString error;
        QVERIFY2(SoundModule::writeClickTrack(at(name), samples, &error), qPrintable(error));
        SF_INFO info;
        const std::vector<float> back = readBack(at(name), &info);
        QCOMPARE(info.samplerate, 44100);
        QCOMPARE(info.channels, 1);
        // The name's extension alone decides the format: float WAV for .wav, 24-bit FLAC for
        // .flac.
        QCOMPARE(info.format, step == 0 ? (SF_FORMAT_WAV | SF_FORMAT_FLOAT) : (SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
        QCOMPARE(back.size(), samples.size());
        // memcmp compares bit patterns, so even a rounding that the tolerance check below would
        // pass fails here.
        if (step == 0)
            QVERIFY(std::memcmp(back.data(), samples.data(), samples.size() * sizeof(float)) == 0);
        for (std::size_t i = 0; i < samples.size(); ++i)
            QVERIFY2(std::abs(back[i] - samples[i]) <= step, qPrintable(QString::number(i)));
        // Written over, whole, with no temporary file left beside it.
        QVERIFY(SoundModule::writeClickTrack(at(name), {0.25f}, &error));
        QCOMPARE(readBack(at(name), &info).size(), std::size_t(1));
        // Only entries whose names start with the track's name are checked, case-sensitively, so a
        // leftover temporary with that prefix would show up.
        QCOMPARE(QDir(m_dir.path()).entryList({name + "*"}, QDir::Files | QDir::CaseSensitive), QStringList{name});
    }

    void writingFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        // Extension rows must be refused before anything is written; the path rows must fail at
        // write time, quoting only the file name.
        QTest::newRow("another extension") << "track.mp3"
                                           << "'track.mp3' is neither a WAV (.wav) nor a FLAC (.flac) file name";
        QTest::newRow("no extension") << "track"
                                      << "'track' is neither a WAV (.wav) nor a FLAC (.flac) file name";
        QTest::newRow("no such folder") << "missing/track.wav"
                                        << "'track.wav' cannot be written: ";
        // A folder with the track's name makes the final file impossible to create.
        QTest::newRow("a folder in the way") << "taken.flac"
                                             << "'taken.flac' cannot be written: ";
    }
    void writingFails()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        if (path == u"taken.flac")
            QVERIFY(QDir(m_dir.path()).mkdir(path));
        // The listing before and after must match: no temporary file stays, and the folder in the
        // way is not removed.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QString said;
        QVERIFY(!SoundModule::writeClickTrack(at(path), {0.5f, -0.5f}, &said));
        QVERIFY2(said.startsWith(error), qPrintable(said));
        // Nothing half written is left.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSoundFiles)
#include "tst_soundfiles.moc"
