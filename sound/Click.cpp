/*
 * Turns a sound file held in memory into mono floats at the stream's rate, and keeps the click and
 * the accent decoded from the program's resources. decode gives libsndfile a virtual file over the
 * QByteArray, reads at most one second, averages the channels, resamples linearly when the file's
 * rate differs, and clamps every sample to -1..1. Each accessor decodes once through loadResource
 * and keeps that result, empty or not, for the run.
 */
#include "sound/Click.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// libsndfile reads the file from memory through these.
struct MemoryFile {
    // Borrowed, not owned: the QByteArray must outlive the SNDFILE opened over it, which decode
    // closes before it returns.
    const QByteArray* data;
    sf_count_t position = 0;
};

sf_count_t lengthOf(void* user) { return static_cast<MemoryFile*>(user)->data->size(); }

// A seek past either end is clamped to 0 or to the size, not refused, so it always succeeds and
// returns the new position.
sf_count_t seekTo(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->data->size();
    file->position = std::clamp<sf_count_t>(base + offset, 0, file->data->size());
    return file->position;
}

sf_count_t readFrom(void* destination, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // Copies what is left, at most `count` bytes: at the end it copies and returns 0, and a
    // negative count copies nothing.
    const sf_count_t n = std::clamp<sf_count_t>(file->data->size() - file->position, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(destination, file->data->constData() + file->position, std::size_t(n));
    file->position += n;
    return n;
}

// The file is only opened for reading, so every write is answered with 0 bytes.
sf_count_t writeTo(const void*, sf_count_t, void*) { return 0; }

sf_count_t tellOf(void* user) { return static_cast<MemoryFile*>(user)->position; }

// The longest click worth playing: anything longer is cut (a click is a few tens of milliseconds).
constexpr sf_count_t kLongestFrames = Click::kRate; // 1 s

} // namespace

std::vector<float> Click::decode(const QByteArray& file, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::vector<float>();
    };
    MemoryFile memory{&file};
    SF_VIRTUAL_IO io{&lengthOf, &seekTo, &readFrom, &writeTo, &tellOf};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!sound)
        return fail(QString::fromUtf8(sf_strerror(nullptr)));
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 1) {
        sf_close(sound);
        return fail(QStringLiteral("the sound holds no samples"));
    }
    // Capped before reading: a 2 s file at 48 000 Hz reads 48 000 frames.
    const sf_count_t frames = std::min(info.frames, sf_count_t(info.samplerate)); // at most 1 s
    std::vector<float> interleaved(static_cast<std::size_t>(frames * info.channels));
    const sf_count_t read = sf_readf_float(sound, interleaved.data(), frames);
    sf_close(sound);
    if (read < 1)
        return fail(QStringLiteral("the sound's samples cannot be read"));

    std::vector<float> mono(static_cast<std::size_t>(read));
    // Averages the channels: a stereo frame of 0.4 and 0.2 gives 0.3.
    for (sf_count_t f = 0; f < read; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[std::size_t(f * info.channels + c)];
        mono[std::size_t(f)] = sum / float(info.channels);
    }
    if (info.samplerate != kRate) {
        // Resample linearly to the stream's rate.
        const double step = double(info.samplerate) / kRate;
        // E.g. 48 000 frames at 48 000 Hz: step ≈ 1.088 and length 44 100; output sample 1 blends
        // source samples 1 and 2 with t ≈ 0.088.
        const auto length = std::size_t(std::min<double>(double(read) / step, double(kLongestFrames)));
        std::vector<float> resampled(length);
        for (std::size_t i = 0; i < length; ++i) {
            const double at = double(i) * step;
            const auto i0 = std::size_t(at);
            // Clamped so that the last output samples read no further than the last source sample.
            const std::size_t i1 = std::min(i0 + 1, mono.size() - 1);
            const float t = float(at - double(i0));
            resampled[i] = mono[i0] * (1.0f - t) + mono[i1] * t;
        }
        mono = std::move(resampled);
    }
    for (float& v : mono)
        v = std::clamp(v, -1.0f, 1.0f);
    return mono;
}

namespace {

// Decodes the sound resource `name` once; `what` names it in the message when it cannot be read.
std::vector<float> loadResource(const char* name, const char* what)
{
    QFile file(QString::fromLatin1(name));
    QString error;
    std::vector<float> samples;
    if (file.open(QIODevice::ReadOnly))
        samples = Click::decode(file.readAll(), &error);
    else
        error = file.errorString();
    if (samples.empty())
        std::fprintf(stderr, "orvanta: the %s cannot be read (%s); the metronome runs without it\n", what,
                     qPrintable(error));
    return samples;
}

} // namespace

const std::vector<float>& Click::sound()
{
    // A function-local static: it is initialised once even when several threads call, and a failed
    // decode stays empty for the rest of the run with no second attempt.
    static const std::vector<float> click = loadResource(":/Click.wav", "click sound");
    return click;
}

const std::vector<float>& Click::accentSound()
{
    static const std::vector<float> accent = loadResource(":/Accent.wav", "accent sound");
    return accent;
}
