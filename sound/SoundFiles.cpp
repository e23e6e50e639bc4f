/*
 * Reads a user's click sound into mono samples at the program's rate, and writes a rendered click
 * track as WAV or FLAC. readClick checks the file through a plain descriptor (its kind and size)
 * and then libsndfile's header (channels, rate, length). It then reads in blocks, mixing down to
 * mono, resamples with libsamplerate when the rates differ, and last refuses silent or too-quiet
 * sound. writeTrack chooses the format by extension and streams blocks through libsndfile into a
 * QSaveFile, which is committed only after sf_close succeeds. Both return false with a reason in
 * the optional error string.
 */
#include "sound/SoundFiles.h"

#include "logic/sound/SampleRate.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rate every read click is brought to and every track is written at.
constexpr int kRate = Sound::kSampleRate;
// Source rates beyond this are no click sound's; libsamplerate converts by a factor of 256 at most.
constexpr int kHighestSourceRate = 384000;

// Messages name only the file, not its folder.
QString shown(const QString& path) { return QFileInfo(path).fileName(); }

// `error` may be null; always false, so callers can return it directly.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    // Stays -1 when open fails, so the destructor closes nothing.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Closes the sound file on every early return; writeTrack empties `file` itself once it has closed
// it.
struct SoundFile {
    SNDFILE* file = nullptr;
    ~SoundFile()
    {
        if (file)
            sf_close(file);
    }
};

// Amplitude factor to dBFS with one decimal: 0.5 gives -6.0.
QString dbText(double factor) { return QString::number(20 * std::log10(factor), 'f', 1); }

} // namespace

bool SoundFiles::readClick(const QString& path, std::vector<float>* samples, QString* error)
{
    const QString name = shown(path);
    // Opened without blocking and checked to be a file first, so a FIFO or a device cannot hold the
    // program up; then read as usual.
    Descriptor fd{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (fd.fd < 0)
        return fail(
            error, QStringLiteral("'%1' cannot be opened: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat status = {};
    // S_ISREG refuses directories, FIFOs and devices before libsndfile sees them.
    if (::fstat(fd.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return fail(error, QStringLiteral("'%1' is not a file").arg(name));
    if (status.st_size == 0)
        return fail(error, QStringLiteral("'%1' is empty").arg(name));
    // Refused on size alone, before any byte is read.
    if (status.st_size > kLargestClickFileBytes)
        return fail(error,
                    QStringLiteral("'%1' is too large for a click sound (%2 MB); a click lasts at most 2 seconds")
                        .arg(name)
                        .arg(double(status.st_size) / (1024 * 1024), 0, 'f', 0));
    ::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK);

    SF_INFO info = {};
    // SF_FALSE leaves the descriptor to `fd`; `in` is declared after it, so sf_close runs before
    // ::close.
    SoundFile in{sf_open_fd(fd.fd, SFM_READ, &info, SF_FALSE)};
    if (!in.file)
        return fail(error, QStringLiteral("'%1' is not a sound file that can be read (WAV, FLAC or Ogg): %2")
                               .arg(name, QString::fromLocal8Bit(sf_strerror(nullptr))));
    // The ratio is checked here, so src_simple is never handed a conversion libsamplerate refuses.
    if (info.channels < 1 || info.samplerate < 1 || info.samplerate > kHighestSourceRate
        || !src_is_valid_ratio(double(kRate) / info.samplerate))
        return fail(
            error, QStringLiteral("'%1' has a sample rate that cannot be used (%2 Hz)").arg(name).arg(info.samplerate));
    // The limit in source frames, rounded up: at 48 000 Hz, 96 000 frames.
    const auto longest = std::int64_t(std::ceil(kLongestClickSeconds * info.samplerate));
    const auto tooLong = [&](double seconds) {
        return fail(error, QStringLiteral("'%1' lasts %2 seconds; a click sound may last at most 2 seconds")
                               .arg(name)
                               .arg(seconds, 0, 'f', 1));
    };
    // The header's count is checked first, but the loop checks again because a header can
    // understate the length.
    if (info.frames > longest)
        return tooLong(double(info.frames) / info.samplerate);

    // Read and mixed to mono block by block, never more than 2 s of it whatever the header says.
    const int channels = info.channels;
    constexpr int kBlockFrames = 4096;
    std::vector<float> block(std::size_t(kBlockFrames) * std::size_t(channels));
    std::vector<float> mono;
    for (;;) {
        // Zero or fewer frames ends the loop at both end of file and error; sf_error below tells
        // which.
        const sf_count_t got = sf_readf_float(in.file, block.data(), kBlockFrames);
        if (got <= 0)
            break;
        // Checked before the block is appended, so no more than the limit is ever held.
        if (std::int64_t(mono.size()) + got > longest)
            return tooLong(double(std::int64_t(mono.size()) + got) / info.samplerate);
        for (sf_count_t f = 0; f < got; ++f) {
            double sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += block[std::size_t(f) * std::size_t(channels) + std::size_t(c)];
            // The mean of the channels: a stereo frame of 0.4 and 0.6 gives 0.5.
            mono.push_back(float(sum / channels));
        }
    }
    if (sf_error(in.file) != SF_ERR_NO_ERROR)
        return fail(error, QStringLiteral("'%1' cannot be read to its end: %2")
                               .arg(name, QString::fromLocal8Bit(sf_strerror(in.file))));
    if (mono.empty())
        return fail(error, QStringLiteral("'%1' holds no sound").arg(name));
    // NaN or infinite samples would poison resampling and the peak below.
    if (!std::all_of(mono.begin(), mono.end(), [](float x) { return std::isfinite(x); }))
        return fail(error, QStringLiteral("'%1' holds samples that are not numbers").arg(name));

    std::vector<float> out;
    if (info.samplerate == kRate) {
        out = std::move(mono);
    } else {
        const double ratio = double(kRate) / info.samplerate;
        // Output sized to the converted length plus 16 frames of slack: 1000 frames at 48 000 Hz
        // give ceil(918.75) + 16 = 935.
        out.resize(std::size_t(std::ceil(double(mono.size()) * ratio)) + 16);
        SRC_DATA data = {};
        data.data_in = mono.data();
        data.input_frames = long(mono.size());
        data.data_out = out.data();
        data.output_frames = long(out.size());
        data.src_ratio = ratio;
        data.end_of_input = 1;
        if (const int failed = src_simple(&data, SRC_SINC_BEST_QUALITY, 1))
            return fail(error, QStringLiteral("'%1' cannot be converted to %2 Hz: %3")
                                   .arg(name)
                                   .arg(kRate)
                                   .arg(QString::fromLatin1(src_strerror(failed))));
        // Trimmed to the frames actually produced.
        out.resize(std::size_t(data.output_frames_gen));
        if (out.empty())
            return fail(error, QStringLiteral("'%1' holds no sound").arg(name));
    }

    float peak = 0;
    for (float x : out)
        peak = std::max(peak, std::abs(x));
    // The level as a linear factor: 10^(-60/20) = 0.001.
    const double threshold = std::pow(10.0, kSilentBelowDb / 20);
    // Exact silence gets its own message; quiet but not silent sound is reported with its peak.
    if (peak == 0)
        return fail(error, QStringLiteral("'%1' is silent").arg(name));
    if (peak < threshold)
        return fail(error,
                    QStringLiteral("'%1' is too quiet to be heard (its loudest sample is at %2 dBFS, below -60 dBFS)")
                        .arg(name, dbText(peak)));
    *samples = std::move(out);
    return true;
}

bool SoundFiles::writeTrack(const QString& path, const std::vector<float>& samples, QString* error)
{
    const QString name = shown(path);
    // Checked again here, although the command line checks the extension too.
    if (!isTrackExtension(path))
        return fail(error, QStringLiteral("'%1' is neither a WAV (.wav) nor a FLAC (.flac) file name; click tracks are "
                                          "written as one of these")
                               .arg(name));
    // Any name that is not ".flac" passed the check as ".wav".
    const bool flac = path.endsWith(QLatin1String(".flac"), Qt::CaseInsensitive);
    // A WAV file's sizes are 32-bit numbers.
    constexpr std::size_t kMostWavSamples = (0xFFFFFFFFull - 4096) / sizeof(float);
    // The limit applies only to WAV; FLAC has no such size field.
    if (!flac && samples.size() > kMostWavSamples)
        return fail(error, QStringLiteral("the click track is too long for a WAV file (at most 6 hours)"));

    // Written to a temporary file beside `path`, renamed over it once whole.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; returning without commit() discards it.
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("'%1' cannot be written: %2").arg(name, file.errorString()));
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    {
        // SF_FALSE leaves the descriptor with QSaveFile, which still has to commit it.
        SoundFile out{sf_open_fd(file.handle(), SFM_WRITE, &info, SF_FALSE)};
        if (!out.file)
            return fail(
                error,
                QStringLiteral("'%1' cannot be written: %2").arg(name, QString::fromLocal8Bit(sf_strerror(nullptr))));
        // Samples beyond full scale are held there, never wrapped round, in 24 bits.
        sf_command(out.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        if (flac) {
            // FLAC's fastest level: a click track is mostly silence, which every level packs alike.
            double level = 0.0;
            // Level 0.0 selects the fastest compression.
            sf_command(out.file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
        }
        constexpr std::size_t kBlock = 1 << 16;
        // Mono, so frames and samples are the same: each pass writes up to 65 536 of them, and the
        // last pass writes the rest.
        for (std::size_t at = 0; at < samples.size(); at += kBlock) {
            const auto count = sf_count_t(std::min(kBlock, samples.size() - at));
            // A short write is treated as failure; the temporary file is then dropped.
            if (sf_writef_float(out.file, samples.data() + at, count) != count)
                return fail(error, QStringLiteral("'%1' cannot be written: %2")
                                       .arg(name, QString::fromLocal8Bit(sf_strerror(out.file))));
        }
        // Closed here so that the close's own error, such as the final flush, is reported; the
        // exchange keeps the destructor from closing it again.
        const int closed = sf_close(std::exchange(out.file, nullptr));
        if (closed != 0)
            return fail(error, QStringLiteral("'%1' cannot be written: %2")
                                   .arg(name, QString::fromLocal8Bit(sf_error_number(closed))));
    }
    // Only now is the finished file renamed over `path`.
    if (!file.commit())
        return fail(error, QStringLiteral("'%1' cannot be written: %2").arg(name, file.errorString()));
    return true;
}
