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
