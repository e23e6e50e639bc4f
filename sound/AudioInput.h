#pragma once
// Listening: the default sound input as a stream of mono float samples at 44 100 Hz, for the tuner.
//
// AudioSource is what a listener is given; AudioInput is the real one, a PulseAudio record stream on
// libpulse's asynchronous API with a threaded main loop of its own. Opening, reopening and closing run
// on that loop's thread, never on the caller's. Without a sound server it waits for one; without an input
// device, or when the input is refused, it says so and opens the stream once a device appears. Samples
// and states reach the listener on the loop's thread. Nothing is written to disk.

#include "logic/sound/SampleRate.h"
#include "logic/sound/AudioSource.h"

#include <QString>

#include <cstddef>
#include <memory>

class AudioInput : public AudioSource {
public:
    // How long to wait before trying again after the input was refused or the server went away.
    static constexpr int kRetryMilliseconds = 2000;
    // Samples per delivery asked of the server (11.6 ms, one hop of the detector): a note's first
    // reading waits for no more than one hop of input beyond the hop that gives it.
    static constexpr unsigned kFragmentFrames = 512;

    AudioInput();
    ~AudioInput() override;
    void start(Listener* listener) override;
    // Returns at once; the stream, the connection and the loop's thread are closed on a closing thread
    // of the program's, which ends when nothing is left to close.
    void stop() override;

    // Waits until every input stopped so far has closed and the closing thread has ended and been joined
    // (tests, measurements; the program waits the same way as it ends).
    static void waitForClosings();
    // Closing threads that exist (running, or ended and not yet joined): never more than one.
    static int closingThreads();

    struct Pulse; // the loop, the context and the stream, shared with the loop's callbacks

private:
    std::shared_ptr<Pulse> m_pulse;
};
