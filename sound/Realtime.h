#pragma once
// Realtime scheduling for the sound driver's thread, so a busy machine cannot hold up a change the user
// makes: the thread asks for SCHED_FIFO at a modest priority (below the sound server's own threads).
// When the process may not set it itself, the system's RealtimeKit is asked over D-Bus, from a
// short-lived thread of its own, so neither the calling thread nor the interface waits for the answer.
// When neither can, the thread keeps its normal priority and nothing is said: the sound is the same,
// only a change may be heard a little later on a busy machine.

namespace Realtime {

constexpr int kPriority = 3;
// RealtimeKit grants realtime only to processes whose realtime threads are limited in the CPU time they
// may take without blocking: past it, the kernel sends SIGXCPU.
constexpr long kRtTimeLimitUsec = 200'000;

enum class Outcome {
    Direct,  // set by the thread itself
    Asked,   // RealtimeKit was asked; it answers later
    Refused, // neither: normal priority
};

// Makes the calling thread realtime, or asks for it.
Outcome promoteCallingThread();

} // namespace Realtime
