/*
 * Carries out the header's stream rules on a few timestamps and flags. request() and
 * streamStarted() stamp the last request that applyNow() measures stalls from, and request() also
 * sets the landing distance that rewrite() adds to the read frame.
 */
#include "logic/sound/StreamDecisions.h"

#include <algorithm>

void StreamDecisions::streamStarted(Time now)
{
    m_lastRequest = now;
    m_idle = false;
}

bool StreamDecisions::applyNow(Time now, bool streamReady) const
{
    return streamReady && now - m_lastRequest < kStallTime;
}

StreamDecisions::Change StreamDecisions::change(bool clockKnown, bool onlySilenceFromHeard)
{
    return clockKnown && onlySilenceFromHeard ? Change::FromFrameHeard : Change::Rewrite;
}

StreamDecisions::Rewrite StreamDecisions::rewrite(std::int64_t read, std::int64_t written) const
{
    const std::int64_t from = read + m_landingFrames;
    // Example: read 10 000, landing 441 and written 10 300 give from 10 441 with skip true, since
    // nothing is written there yet.
    return {from, from > written};
}

StreamDecisions::Request StreamDecisions::request(Time now, std::size_t frames)
{
    if (now - m_lastRequest > kReopenAfter)
        return Request::Reopen;
    m_lastRequest = now;
    // Example: a request of 1 024 frames lands changes 1 024 past the read frame; 100 frames gives
    // 441, and 8 192 gives 2 205.
    m_landingFrames = std::clamp<std::int64_t>(std::int64_t(frames), kMarginFrames, kMostLandingFrames);
    return Request::Write;
}

bool StreamDecisions::closeWhenIdle(Time now, bool sounding)
{
    if (sounding) {
        m_idle = false;
        return false;
    }
    if (!m_idle) {
        m_idle = true;
        m_idleSince = now;
        return false;
    }
    return now - m_idleSince > kIdleClose;
}

void StreamDecisions::connectionFailed(Time now)
{
    m_failed = true;
    m_failedAt = now;
}

bool StreamDecisions::connectWaits(Time now) const { return m_failed && now - m_failedAt < kRetryInterval; }
