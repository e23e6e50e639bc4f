/*
 * Decodes WAV bytes into mono floats at the stream rate. readWav walks the RIFF chunks, needs a
 * "fmt " chunk before "data", and converts at most one second of interleaved frames to floats.
 * decode averages the channels, resamples linearly when the rate differs and clamps to [-1, 1].
 * loadResource reads a resource through QFile and reports an empty result on stderr. sound and
 * accentSound keep their decode in function statics, built on the first call.
 */
#include "logic/sound/Click.h"

#include <QFile>

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The longest click worth playing: anything longer is cut (a click is a few tens of milliseconds).
constexpr std::int64_t kLongestFrames = Click::kRate; // 1 s

// A WAV file's samples as read: interleaved floats in [-1, 1] and the layout they came in.
struct WavSamples {
    int channels = 0;
    int rate = 0;
    std::vector<float> interleaved;
};

// Reads a RIFF WAVE file of integer PCM (8, 16, 24 or 32 bits) or floats (32 or 64 bits), at most its
// first second. Returns false, with the reason in `why`, for anything else.
bool readWav(const QByteArray& file, WavSamples& out, QString& why)
{
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype size = file.size();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        why = QStringLiteral("the sound is not a WAV file");
        return false;
    }
    int format = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
    bool haveFormat = false;
    // Each step needs an 8-byte chunk header: a four-byte id and a little-endian length.
    for (qsizetype at = 12; at + 8 <= size;) {
        const uchar* chunk = bytes + at;
        const qsizetype length = qFromLittleEndian<quint32>(chunk + 4);
        // A chunk that claims more bytes than the file holds is read only as far as the file goes.
        const qsizetype available = std::min<qsizetype>(length, size - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = qFromLittleEndian<quint16>(chunk + 8);
            channels = qFromLittleEndian<quint16>(chunk + 10);
            // The rate is capped at 10 000 000 so that it fits in an int.
            rate = int(std::min<quint32>(qFromLittleEndian<quint32>(chunk + 12), 10'000'000));
            blockAlign = qFromLittleEndian<quint16>(chunk + 20);
            bits = qFromLittleEndian<quint16>(chunk + 22);
            // WAVE_FORMAT_EXTENSIBLE names the format in the first two bytes of its subformat.
            if (format == 0xFFFE && available >= 26)
                format = qFromLittleEndian<quint16>(chunk + 32);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                why = QStringLiteral("the sound's format comes after its samples");
                return false;
            }
            const bool integer = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floating = format == 3 && (bits == 32 || bits == 64);
            // With blockAlign equal to channels × width, stepping by width through frames ×
            // channels samples stays within the frames × blockAlign bytes counted in available.
            if (!(integer || floating) || channels < 1 || rate < 1 || blockAlign != channels * (bits / 8)) {
                why = QStringLiteral("the sound's format is not supported (format %1, %2 bits)").arg(format).arg(bits);
                return false;
            }
            // At most one second at the file's own rate: a 2-second file at 48 000 Hz keeps 48 000
            // frames.
            const std::int64_t frames = std::min<std::int64_t>(available / blockAlign, rate);
            if (frames < 1) {
                why = QStringLiteral("the sound holds no samples");
                return false;
            }
            out.channels = channels;
            out.rate = rate;
            out.interleaved.resize(std::size_t(frames * channels));
            const int width = bits / 8;
            const uchar* sample = chunk + 8;
            for (float& value : out.interleaved) {
                // Floats get a negative key, so a 32-bit float (-4) does not take the 32-bit
                // integer case (4).
                switch (floating ? -width : width) {
                // 8-bit samples are unsigned and centred on 128: byte 0 gives -1 and byte 255
                // gives 127/128.
                case 1: value = (float(sample[0]) - 128.0f) / 128.0f; break;
                case 2: value = float(qFromLittleEndian<qint16>(sample)) / 32768.0f; break;
                // The three bytes go into the top of a 32-bit word, and the signed shift back by 8
                // carries the sign down.
                case 3: value = float(qint32(quint32(sample[0]) << 8 | quint32(sample[1]) << 16 | quint32(sample[2]) << 24) >> 8) / 8388608.0f; break;
                case 4: value = float(double(qFromLittleEndian<qint32>(sample)) / 2147483648.0); break;
                case -4: value = qFromLittleEndian<float>(sample); break;
                case -8: value = float(qFromLittleEndian<double>(sample)); break;
                }
                sample += width;
            }
            return true;
        }
        at += 8 + length + (length & 1); // chunks are padded to an even length
    }
    // Reached when the chunks run out without a "data" chunk.
    why = QStringLiteral("the sound holds no samples");
    return false;
}

} // namespace

std::vector<float> Click::decode(const QByteArray& file, QString* error)
{
    // Sets `error` only when the caller passed one; an empty vector is what signals failure.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::vector<float>();
    };
    WavSamples wav;
    QString why;
    if (!readWav(file, wav, why))
        return fail(why);
    const int channels = wav.channels;
    // Frames read: readWav returns a whole number of frames and at least one channel, so this
    // division is exact.
    const std::int64_t read = std::int64_t(wav.interleaved.size()) / channels;

    std::vector<float> mono(static_cast<std::size_t>(read));
    for (std::int64_t f = 0; f < read; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += wav.interleaved[std::size_t(f * channels + c)];
        // Channels are averaged: a stereo frame of 0.5 and -0.5 gives 0.
        mono[std::size_t(f)] = sum / float(channels);
    }
    if (wav.rate != kRate) {
        // Resample linearly to the stream's rate.
        const double step = double(wav.rate) / kRate;
        // Capped at one second of output: a 22 050 Hz source has a step of 0.5 and would otherwise
        // double in length.
        const auto length = std::size_t(std::min<double>(double(read) / step, double(kLongestFrames)));
        std::vector<float> resampled(length);
        for (std::size_t i = 0; i < length; ++i) {
            const double at = double(i) * step;
            const auto i0 = std::size_t(at);
            // The last output samples interpolate toward the final frame and never read past it;
            // mono holds at least one frame here.
            const std::size_t i1 = std::min(i0 + 1, mono.size() - 1);
            const float t = float(at - double(i0));
            resampled[i] = mono[i0] * (1.0f - t) + mono[i1] * t;
        }
        mono = std::move(resampled);
    }
    // Float files may hold samples beyond ±1; clamping keeps every output sample within [-1, 1].
    for (float& v : mono)
        v = std::clamp(v, -1.0f, 1.0f);
    return mono;
}

std::vector<float> Click::loadResource(const char* name, const char* what)
{
    QFile file(QString::fromLatin1(name));
    QString error;
    std::vector<float> samples;
    if (file.open(QIODevice::ReadOnly))
        samples = Click::decode(file.readAll(), &error);
    else
        error = file.errorString();
    // Covers both a file that will not open, with QFile's message, and one that decodes to
    // nothing, with decode's reason.
    if (samples.empty())
        std::fprintf(stderr, "orvanta: the %s cannot be read (%s); the metronome runs without it\n", what,
                     qPrintable(error));
    return samples;
}

const std::vector<float>& Click::sound()
{
    // A function-local static, built once under C++'s initialisation rules even with concurrent
    // first calls; later calls return the same vector.
    static const std::vector<float> click = loadResource(":/Click.wav", "click sound");
    return click;
}

const std::vector<float>& Click::accentSound()
{
    static const std::vector<float> accent = loadResource(":/Accent.wav", "accent sound");
    return accent;
}
