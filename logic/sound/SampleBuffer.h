#pragma once
// A note's samples: one channel of 32-bit floats at 44 100 samples per second, stored big-endian,
// in a block whose size is fixed when it is made (seconds × 176 400 bytes).

#include "logic/sound/SampleRate.h"

#include <QByteArray>
#include <QtEndian>

class SampleBuffer {
public:
    static constexpr double kSampleRate = Sound::kSampleRate;
    static constexpr int kBytesPerSample = 4;

    SampleBuffer() = default;
    explicit SampleBuffer(qsizetype sizeInBytes) : m_bytes(sizeInBytes, '\0') {}
    // A buffer for a note of `seconds` seconds: seconds × 44 100 × 4 bytes, taken in double precision.
    static SampleBuffer forSeconds(double seconds) { return SampleBuffer(qsizetype(seconds * kSampleRate * kBytesPerSample)); }

    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    const QByteArray& bytes() const { return m_bytes; }

    void setSingleBE(qsizetype offset, float value) { qToBigEndian(value, m_bytes.data() + offset); }
    float singleBE(qsizetype offset) const { return qFromBigEndian<float>(m_bytes.constData() + offset); }
    // Sample i, as a float.
    float sample(qsizetype i) const { return singleBE(i * kBytesPerSample); }
    char* data() { return m_bytes.data(); }

private:
    QByteArray m_bytes;
};
