#pragma once
// The four waveform generators. Each overwrites every whole sample of the buffer with one waveform at
// full amplitude, starting at phase zero; no envelope, no band-limiting.

class SampleBuffer;

enum class Waveform { Sine, Square, Triangle, Sawtooth };

void GenerateSine(double frequency, SampleBuffer& buffer);
void GenerateSquare(double frequency, SampleBuffer& buffer);
void GenerateTriangle(double frequency, SampleBuffer& buffer);
void GenerateSawtooth(double frequency, SampleBuffer& buffer);
void generate(Waveform waveform, double frequency, SampleBuffer& buffer);

namespace Synthesis {
// The same samples computed one at a time straight from their definition, without the fast path:
// what the generators are checked against.
void generateReference(Waveform waveform, double frequency, SampleBuffer& buffer);
} // namespace Synthesis
