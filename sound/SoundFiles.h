#pragma once
// Sound files, read with libsndfile and brought to the program's rate with libsamplerate; built into
// the sound module only (modules/sound.cpp), so neither library is loaded before the first window.
//
// - A click sound is read from WAV, FLAC or Ogg (whatever libsndfile reads), mixed down to mono and
//   converted to 44 100 Hz at libsamplerate's best quality. It must hold sound, last at most 2 s and
//   not be silent (its peak at least -60 dBFS); anything else is refused with a reason a user can act on.
// - A click track is written mono at 44 100 Hz, as a WAV of 32-bit floats (what the mixer renders, bit
//   for bit) or a FLAC of 24-bit samples, by the file's extension. It is written to a temporary file
//   beside the target and renamed over it, so a failed write leaves no half file.

#include <QString>

#include <vector>

namespace SoundFiles {

inline constexpr double kLongestClickSeconds = 2.0;
inline constexpr double kSilentBelowDb = -60.0;
// A click file larger than this is no click sound (2 s of 8 channels of 64-bit samples at 192 kHz is
// about 25 MB); it is refused before anything is read.
inline constexpr qint64 kLargestClickFileBytes = 64 * 1024 * 1024;

// The click sound in `path`, mono at 44 100 Hz, in `samples`; false with why in `error`.
bool readClick(const QString& path, std::vector<float>* samples, QString* error);

// Writes `samples` (mono, 44 100 Hz) to `path`: ".wav" as 32-bit float, ".flac" as 24-bit (either case);
// false with why in `error`, and nothing left at `path` that was not there.
bool writeTrack(const QString& path, const std::vector<float>& samples, QString* error);

// True for the extensions writeTrack() writes (the command line checks them before anything runs).
inline bool isTrackExtension(const QString& path)
{
    return path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String(".flac"), Qt::CaseInsensitive);
}

} // namespace SoundFiles
