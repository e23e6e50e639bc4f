#include "logic/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

// A command is copied whole through the queue: it allocates nothing and owns nothing but its note.
static_assert(std::is_trivially_copyable_v<Rhythm>);

namespace {
constexpr std::int64_t kFramesPerMinute = std::int64_t(Mixer::kRate) * 60;

// A position in frames, rounded half up to a whole frame (negative ones too).
std::int64_t roundedFrames(long double frames)
{
    return std::int64_t(std::floor(frames + 0.5L));
}

// Floor division and modulo, for counts before a time line's zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}
} // namespace

std::int64_t Mixer::framesToBeat(std::int64_t k, int bpm)
{
    return (2 * k * kFramesPerMinute + bpm) / (2 * std::int64_t(bpm));
}

std::int64_t Mixer::framesToClick(std::int64_t k, int units, int bpm)
{
    constexpr std::int64_t kUnits = Rhythm::kBeatUnits;
    const std::int64_t at = k * kUnits + units;
    return (2 * at * kFramesPerMinute + kUnits * bpm) / (2 * kUnits * bpm);
}

std::int64_t Mixer::Note::end() const
{
    if (loop)
        return std::numeric_limits<std::int64_t>::max();
    return start + std::int64_t(std::ceil(double(samples.size()) / step));
}

Mixer::Mixer()
{
    for (Merged& set : m_mergedSets)
        m_freeSets.push(&set);
}

Mixer::~Mixer()
{
    while (auto command = m_commands.pop())
        delete command->note;
    if (Merged* merged = m_waiting.load())
        delete merged->note;
    collectGarbage();
    delete m_note;
}

// ---- The user-interface thread ----------------------------------------------------------------------

Mixer::Sound Mixer::keep(std::vector<float> samples)
{
    // A sound is kept for the mixer's life (the driver may be playing it), once: a sound given again
    // (the user going back and forth between sounds) is the copy kept already.
    for (const std::unique_ptr<std::vector<float>>& kept : m_samples)
        if (*kept == samples)
            return kept.get();
    m_samples.push_back(std::make_unique<std::vector<float>>(std::move(samples)));
    return m_samples.back().get();
}

void Mixer::setClick(std::vector<float> samples)
{
    m_askedBeatSounds.normal = keep(std::move(samples));
    m_click.store(m_askedBeatSounds.normal, std::memory_order_release);
    Command command{Command::BeatSounds};
    command.sounds = m_askedBeatSounds;
    pushCommand(command);
}

void Mixer::setAccent(std::vector<float> samples)
{
    m_askedBeatSounds.accent = keep(std::move(samples));
    Command command{Command::BeatSounds};
    command.sounds = m_askedBeatSounds;
    pushCommand(command);
}

void Mixer::setBeatSounds(std::vector<float> normal, std::vector<float> accent)
{
    m_askedBeatSounds = {keep(std::move(normal)), keep(std::move(accent))};
    m_click.store(m_askedBeatSounds.normal, std::memory_order_release);
    Command command{Command::BeatSounds};
    command.sounds = m_askedBeatSounds;
    pushCommand(command);
}

void Mixer::setSubdivisionSounds(std::vector<float> normal, std::vector<float> accent)
{
    Command command{Command::SubdivisionSounds};
    if (!normal.empty() || !accent.empty())
        command.sounds = {keep(std::move(normal)), keep(std::move(accent))};
    pushCommand(command);
}

void Mixer::setVolume(float gain)
{
    Command command{Command::Volume};
    command.gain = gain >= 0.0f ? std::min(gain, 1.0f) : 0.0f; // NaN too
    pushCommand(command);
}

void Mixer::setRhythm(const Rhythm& rhythm)
{
    m_askedRhythm = rhythm.normalised();
    Command command{Command::RhythmAtBar};
    command.rhythm = m_askedRhythm;
    pushCommand(command);
}

void Mixer::startTrain(int bpm, const Rhythm& rhythm, bool silent)
{
    m_askedRhythm = rhythm.normalised();
    Command command{Command::Start, nullptr, bpm, silent};
    command.rhythm = m_askedRhythm;
    pushCommand(command);
}

// First drafts: a plan plays its first bar's tempo and rhythm as a plain train; counts and time lines are
// not heard yet.
void Mixer::startPlan(std::shared_ptr<const BarPlan> plan, bool silent)
{
    const PlannedBar first = plan->bar(0);
    startTrain(std::max(int(first.beatTempo[0] + 0.5), 1), first.rhythm, silent);
}

void Mixer::setCountSounds(std::vector<std::vector<float>> counts)
{
    for (std::vector<float>& count : counts)
        keep(std::move(count));
}


void Mixer::startTrain(int bpm, int beatsPerBar, bool silent)
{
    startTrain(bpm, m_askedRhythm.withBeats(beatsPerBar), silent);
}

void Mixer::setBeatsPerBar(int beatsPerBar)
{
    m_askedRhythm = m_askedRhythm.withBeats(beatsPerBar);
    Command command{Command::RhythmNow};
    command.rhythm = m_askedRhythm;
    pushCommand(command);
}

void Mixer::pushCommand(const Command& command)
{
    collectGarbage();
    if (!m_merging && m_commands.push(command)) {
        ++m_queued;
        return;
    }
    // The queue is full (the driver has not come for its commands in a long while), or commands wait
    // merged already: this one joins them, so that none overtakes another.
    Merged* merged = m_waiting.exchange(nullptr, std::memory_order_acq_rel);
    if (!merged && m_merging) {
        // The driver took the waiting set, after the commands queued before it: the queue again.
        m_merging = false;
        if (m_commands.push(command)) {
            ++m_queued;
            return;
        }
    }
    if (!merged) {
        const std::optional<Merged*> free = m_freeSets.pop();
        if (!free) {
            // Every set is with the driver's thread, which gives each back as soon as it has applied it.
            m_droppedCommands.fetch_add(1, std::memory_order_relaxed);
            delete command.note;
            return;
        }
        merged = *free;
        *merged = Merged{};
        merged->after = m_queued;
        m_merging = true;
    }
    merge(*merged, command);
    m_waiting.store(merged, std::memory_order_release);
}

void Mixer::merge(Merged& into, const Command& command)
{
    switch (command.kind) {
    case Command::PlayNote:
    case Command::Quiet:
        delete into.note; // cut before it was heard
        into.hasNote = true;
        into.note = command.note;
        break;
    case Command::Stop:
        into.stop = true;
        into.start = false;
        into.retempoBpm = 0;
        // What a stopped train is asked to play comes with its next Start.
        into.hasRhythmNow = false;
        into.hasRhythmAtBar = false;
        break;
    case Command::Start:
        into.start = true;
        into.startBpm = command.value;
        into.startSilent = command.flag;
        into.startRhythm = command.rhythm;
        into.hasRhythmNow = false;
        into.hasRhythmAtBar = false;
        into.retempoBpm = 0;
        into.silent = -1;
        break;
    case Command::Retempo:
        // A new tempo for a train that starts in the same set is its tempo; a stopped train has none.
        if (into.start)
            into.startBpm = command.value;
        else if (!into.stop)
            into.retempoBpm = command.value;
        break;
    case Command::RhythmNow:
        // A train that starts in the same set starts with it (its next beat is its first); a new bar
        // now replaces one waiting for its bar line.
        into.hasRhythmAtBar = false;
        if (into.start)
            into.startRhythm = command.rhythm;
        else if (!into.stop) {
            into.hasRhythmNow = true;
            into.rhythmNow = command.rhythm;
        }
        break;
    case Command::RhythmAtBar:
        if (into.start || !into.stop) {
            into.hasRhythmAtBar = true;
            into.rhythmAtBar = command.rhythm;
        }
        break;
    case Command::Silent:
        if (into.start)
            into.startSilent = command.flag;
        else
            into.silent = command.flag ? 1 : 0;
        break;
    case Command::Volume:
        into.hasVolume = true;
        into.volume = command.gain;
        break;
    case Command::BeatSounds:
        into.hasBeatSounds = true;
        into.beatSounds = command.sounds;
        break;
    case Command::SubdivisionSounds:
        into.hasSubdivisionSounds = true;
        into.subdivisionSounds = command.sounds;
        break;
    }
}

void Mixer::playNote(std::vector<float> samples, double sampleRate, bool loop)
{
    const double step = sampleRate > 0 ? sampleRate / kRate : 1.0;
    const bool loops = loop && !samples.empty();
    pushCommand({Command::PlayNote, new Note{std::move(samples), step, 0, loops}});
}

void Mixer::quiet() { pushCommand({Command::Quiet}); }

void Mixer::retempo(int bpm) { pushCommand({Command::Retempo, nullptr, bpm}); }

void Mixer::setSilent(bool silent) { pushCommand({Command::Silent, nullptr, 0, silent}); }

void Mixer::stopTrain() { pushCommand({Command::Stop}); }

void Mixer::collectGarbage()
{
    while (auto note = m_spent.pop())
        delete *note;
}

// ---- The driver's thread ----------------------------------------------------------------------------

void Mixer::applyCommands()
{
    bool any = false;
    auto takeOne = [&] {
        const std::optional<Command> command = m_commands.pop();
        if (!command)
            return false;
        apply(*command);
        ++m_taken;
        any = true;
        return true;
    };
    for (;;) {
        while (takeOne()) {
        }
        Merged* merged = m_waiting.exchange(nullptr, std::memory_order_acq_rel);
        if (!merged)
            break;
        // Every command queued before the set is seen by now; the set comes after them.
        while (m_taken < merged->after && takeOne()) {
        }
        applyMerged(*merged);
        m_freeSets.push(merged);
        any = true;
    }
    if (any)
        m_settled = m_position;
}

void Mixer::applyMerged(Merged& merged)
{
    if (merged.hasNote)
        apply({Command::PlayNote, merged.note});
    merged.note = nullptr;
    if (merged.stop)
        apply({Command::Stop});
    if (merged.hasRhythmNow) {
        Command command{Command::RhythmNow};
        command.rhythm = merged.rhythmNow;
        apply(command);
    }
    if (merged.start) {
        Command command{Command::Start, nullptr, merged.startBpm, merged.startSilent};
        command.rhythm = merged.startRhythm;
        apply(command);
    }
    if (merged.hasRhythmAtBar) {
        Command command{Command::RhythmAtBar};
        command.rhythm = merged.rhythmAtBar;
        apply(command);
    }
    if (merged.retempoBpm > 0)
        apply({Command::Retempo, nullptr, merged.retempoBpm});
    if (merged.silent >= 0)
        apply({Command::Silent, nullptr, 0, merged.silent != 0});
    if (merged.hasVolume) {
        Command command{Command::Volume};
        command.gain = merged.volume;
        apply(command);
    }
    if (merged.hasBeatSounds) {
        Command command{Command::BeatSounds};
        command.sounds = merged.beatSounds;
        apply(command);
    }
    if (merged.hasSubdivisionSounds) {
        Command command{Command::SubdivisionSounds};
        command.sounds = merged.subdivisionSounds;
        apply(command);
    }
}

void Mixer::apply(const Command& command)
{
    const std::int64_t now = m_position;
    switch (command.kind) {
    case Command::PlayNote:
    case Command::Quiet:
        if (m_note && !m_spent.push(m_note))
            delete m_note;
        m_note = command.note;
        if (m_note)
            m_note->start = now;
        break;
    case Command::Start:
        keepTails();
        ++m_trainStarts;
        m_train.running = true;
        m_train.silent = command.flag;
        m_train.anchor = now;
        m_train.bpm = std::max(command.value, 1);
        m_train.firstCount = 0;
        m_train.now = {0, 0, 0, command.rhythm};
        m_train.before = m_train.now;
        m_train.next.reset();
        m_train.timeline.reset();
        break;
    case Command::Retempo: {
        if (!m_train.running)
            break;
        keepTails();
        const std::int64_t k = lastBeatAtOrBefore(now);
        const std::int64_t last = beatFrame(k);
        const std::int64_t count = m_train.firstCount + k;
        const int bpm = std::max(command.value, 1);
        // A tempo asked for here leaves a shared time line: the train goes on as a plain one.
        m_train.timeline.reset();
        if (last + framesToBeat(1, bpm) >= now) {
            m_train.anchor = last;
            m_train.firstCount = count;
        } else {
            // The new period has passed since the last beat already: the next beat sounds at once.
            m_train.anchor = now;
            m_train.firstCount = count + 1;
        }
        m_train.bpm = bpm;
        break;
    }
    case Command::RhythmNow: {
        if (!m_train.running)
            break;
        keepTails();
        // The next beat keeps its place in the bar when the new bar still holds it; otherwise it
        // starts a bar.
        const std::int64_t count = nextCount();
        const BeatPlace next = placeOf(count - m_train.firstCount);
        const Bars last = barsFor(count - 1);
        if (next.place < command.rhythm.beats)
            m_train.now = {count, next.bar, next.place, command.rhythm};
        else
            m_train.now = {count, next.bar + 1, 0, command.rhythm};
        m_train.before = last;
        m_train.next.reset();
        break;
    }
    case Command::RhythmAtBar: {
        if (!m_train.running)
            break;
        keepTails();
        const std::int64_t count = nextCount();
        const BeatPlace next = placeOf(count - m_train.firstCount);
        if (next.place == 0)
            m_train.next = Bars{count, next.bar, 0, command.rhythm};
        else
            m_train.next = Bars{count + next.rhythm->beats - next.place, next.bar + 1, 0, command.rhythm};
        break;
    }
    case Command::Silent:
        keepTails();
        m_train.silent = command.flag;
        break;
    case Command::Stop:
        keepTails();
        m_train.running = false;
        m_train.timeline.reset();
        break;
    case Command::Volume: m_volume = command.gain; break;
    case Command::BeatSounds:
        keepTails();
        m_beatSounds = command.sounds;
        break;
    case Command::SubdivisionSounds:
        keepTails();
        m_subdivisionSounds = command.sounds;
        break;
    }
}

std::int64_t Mixer::nextCount()
{
    std::int64_t k = lastBeatAtOrBefore(m_position);
    if (beatFrame(k) < m_position)
        ++k;
    const std::int64_t count = m_train.firstCount + k;
    // A rhythm that waited for its bar line and has begun by now is the current one.
    if (m_train.next && m_train.next->base < count) {
        m_train.before = m_train.now;
        m_train.now = *m_train.next;
        m_train.next.reset();
    }
    return count;
}

const Mixer::Bars& Mixer::barsFor(std::int64_t count) const
{
    if (m_train.next && count >= m_train.next->base)
        return *m_train.next;
    if (count >= m_train.now.base)
        return m_train.now;
    return m_train.before;
}

Mixer::BeatPlace Mixer::placeOf(std::int64_t k) const
{
    BeatPlace p;
    p.count = m_train.firstCount + k;
    const Bars& bars = barsFor(p.count);
    const int beats = std::max(bars.rhythm.beats, 1);
    const std::int64_t index = bars.place + (p.count - bars.base);
    const std::int64_t bar = index >= 0 ? index / beats : -((beats - 1 - index) / beats);
    p.bar = bars.bar + bar;
    p.place = int(index - bar * beats);
    p.rhythm = &bars.rhythm;
    p.level = bars.rhythm.level(p.place);
    return p;
}

Mixer::Sound Mixer::pick(const SoundPair& pair, BeatLevel level)
{
    if (level == BeatLevel::Silent)
        return nullptr;
    if (BeatLevels::usesAccentSound(level) && pair.accent && !pair.accent->empty())
        return pair.accent;
    return pair.normal && !pair.normal->empty() ? pair.normal : nullptr;
}

Mixer::Sound Mixer::subdivisionSound(BeatLevel level) const
{
    const bool own = (m_subdivisionSounds.normal && !m_subdivisionSounds.normal->empty())
                     || (m_subdivisionSounds.accent && !m_subdivisionSounds.accent->empty());
    if (!own)
        return pick(m_beatSounds, level);
    if (Sound sound = pick(m_subdivisionSounds, level))
        return sound;
    // Only an accent variant given: it serves every level.
    return level == BeatLevel::Silent ? nullptr : m_subdivisionSounds.accent;
}

std::int64_t Mixer::longestSound() const
{
    std::size_t longest = 0;
    for (Sound s : {m_beatSounds.normal, m_beatSounds.accent, m_subdivisionSounds.normal, m_subdivisionSounds.accent})
        if (s)
            longest = std::max(longest, s->size());
    return std::int64_t(longest);
}

template <typename Each>
void Mixer::forEachClick(std::int64_t from, std::int64_t to, Each&& each) const
{
    const std::int64_t earliest = std::max(from, m_train.from);
    for (std::int64_t k = lastBeatAtOrBefore(from);; ++k) {
        const std::int64_t start = beatFrame(k);
        if (start >= to)
            break;
        // A Start waiting for the session's bar: nothing before its first beat.
        if (m_train.timeline && double(k) < m_train.timeline->firstBeat)
            continue;
        const BeatPlace beat = placeOf(k);
        const bool silent = m_train.silent || beat.level == BeatLevel::Silent;
        if (start >= earliest) {
            Click click{start, silent ? nullptr : pick(m_beatSounds, beat.level), BeatLevels::gain(beat.level)};
            each(click, true, beat);
        }
        if (silent)
            continue;
        const Rhythm& rhythm = *beat.rhythm;
        const BeatLevel level = rhythm.subdivisionLevel;
        const Sound sound = subdivisionSound(level);
        if (!sound)
            continue;
        for (int j = 1; j < rhythm.subdivisions; ++j) {
            const std::int64_t at = clickFrame(k, rhythm.subdivisionAt(j));
            if (at >= to)
                break;
            if (at >= earliest)
                each(Click{at, sound, BeatLevels::gain(level)}, false, beat);
        }
    }
}

void Mixer::keepTails()
{
    const std::int64_t now = m_position;
    // The tails that have ended go; nothing before `now` is rendered again.
    int kept = 0;
    for (int i = 0; i < m_tailCount; ++i)
        if (m_tails[std::size_t(i)].end() > now)
            m_tails[std::size_t(kept++)] = m_tails[std::size_t(i)];
    m_tailCount = kept;
    if (m_train.running && !m_train.silent) {
        forEachClick(now - longestSound(), now, [&](const Click& click, bool, const BeatPlace&) {
            if (!click.sound || click.end() <= now)
                return;
            if (m_tailCount == kMostTails) {
                std::move(m_tails.begin() + 1, m_tails.end(), m_tails.begin());
                --m_tailCount;
            }
            m_tails[std::size_t(m_tailCount++)] = click;
        });
    }
    m_train.from = now;
}

std::int64_t Mixer::beatFrame(std::int64_t k) const
{
    if (const auto& line = m_train.timeline)
        return line->at
               + roundedFrames((static_cast<long double>(k) - line->beat) * kFramesPerMinute / line->bpm);
    return m_train.anchor + framesToBeat(k, m_train.bpm);
}

std::int64_t Mixer::clickFrame(std::int64_t k, int units) const
{
    if (const auto& line = m_train.timeline) {
        const long double at = static_cast<long double>(k) + static_cast<long double>(units) / Rhythm::kBeatUnits;
        return line->at + roundedFrames((at - line->beat) * kFramesPerMinute / line->bpm);
    }
    return m_train.anchor + framesToClick(k, units, m_train.bpm);
}

double Mixer::tempoOf(std::int64_t) const
{
    return m_train.timeline ? m_train.timeline->bpm : double(m_train.bpm);
}

std::int64_t Mixer::lastBeatAtOrBefore(std::int64_t frame) const
{
    if (const auto& line = m_train.timeline) {
        // The session's beats go back before the line's frame too.
        const long double beats = line->beat + static_cast<long double>(frame - line->at) * line->bpm / kFramesPerMinute;
        std::int64_t k = std::int64_t(std::floor(beats));
        while (beatFrame(k + 1) <= frame)
            ++k;
        while (beatFrame(k) > frame)
            --k;
        return k;
    }
    if (frame <= m_train.anchor)
        return 0;
    std::int64_t k = (frame - m_train.anchor) * m_train.bpm / kFramesPerMinute;
    while (beatFrame(k + 1) <= frame)
        ++k;
    while (k > 0 && beatFrame(k) > frame)
        --k;
    return k;
}

void Mixer::followTimeline(std::int64_t from, double beat, double bpm, double firstBeat)
{
    if (!m_train.running || !(bpm > 0) || !std::isfinite(beat) || !std::isfinite(bpm) || std::isnan(firstBeat))
        return;
    // Applied like a command at the frame about to be rendered: the clicks before ring on as they were.
    rewindTo(from);
    keepTails();
    nextCount(); // a rhythm whose bar line has passed is the current one
    const Rhythm rhythm = m_train.now.rhythm;
    const bool waiting = m_train.next.has_value();
    const Rhythm later = waiting ? m_train.next->rhythm : rhythm;
    m_train.timeline = Train::Timeline{from, beat, bpm, firstBeat};
    m_train.firstCount = 0;
    // The session's beat b is place b mod beats of bar floor(b / beats).
    m_train.now = {0, 0, 0, rhythm};
    m_train.before = m_train.now;
    m_train.next.reset();
    if (waiting) {
        // A rhythm asked for at the bar line takes the session's next one.
        std::int64_t k = lastBeatAtOrBefore(m_position);
        if (beatFrame(k) < m_position)
            ++k;
        const int beats = std::max(rhythm.beats, 1);
        const std::int64_t bar = floorDiv(k + beats - 1, beats);
        m_train.next = Bars{bar * beats, bar, 0, later};
    }
    m_settled = m_position;
}

void Mixer::rewindTo(std::int64_t frame)
{
    frame = std::clamp(frame, m_settled, m_position);
    if (frame == m_position)
        return;
    forgetFrom(frame);
    m_position = frame;
}

void Mixer::forgetFrom(std::int64_t frame)
{
    if (m_forgetWaiting)
        m_forgetWaiting = std::min(*m_forgetWaiting, frame);
    else if (!m_beats.push({BeatEvent::Forget, frame, false}))
        m_forgetWaiting = frame;
}

bool Mixer::sayForget()
{
    if (m_forgetWaiting && m_beats.push({BeatEvent::Forget, *m_forgetWaiting, false}))
        m_forgetWaiting.reset();
    return !m_forgetWaiting;
}

void Mixer::publishBeat(const BeatEvent& beat)
{
    // No beat goes before the note that voids the beats it replaces.
    if (!sayForget() || !m_beats.push(beat))
        m_droppedBeats.fetch_add(1, std::memory_order_relaxed);
}

void Mixer::skipTo(std::int64_t frame)
{
    if (frame > m_position)
        m_position = frame;
}

namespace {
void addClick(float* out, std::int64_t from, int frames, std::int64_t start, const std::vector<float>& sound,
              float gain)
{
    const std::int64_t begin = std::max(start, from);
    const std::int64_t end = std::min(start + std::int64_t(sound.size()), from + frames);
    const float* s = sound.data() + (begin - start);
    float* o = out + (begin - from);
    for (std::int64_t n = end - begin; n > 0; --n)
        *o++ += *s++ * gain;
}
} // namespace

void Mixer::render(float* out, int frames)
{
    std::fill(out, out + frames, 0.0f);
    sayForget();
    const std::int64_t from = m_position;
    const std::int64_t to = from + frames;

    // The clicks first, at the volume; then the note.
    for (int i = 0; i < m_tailCount; ++i) {
        const Click& tail = m_tails[std::size_t(i)];
        addClick(out, from, frames, tail.start, *tail.sound, tail.gain);
    }
    if (m_train.running) {
        forEachClick(from - longestSound(), to, [&](const Click& click, bool isBeat, const BeatPlace& beat) {
            if (isBeat && click.start >= from)
                publishBeat({BeatEvent::Beat, click.start, beat.place == 0, beat.bar, beat.place, beat.level, false,
                             false, tempoOf(beat.count - m_train.firstCount)});
            if (click.sound)
                addClick(out, from, frames, click.start, *click.sound, click.gain);
        });
    }
    if (m_volume != 1.0f)
        for (int i = 0; i < frames; ++i)
            out[i] *= m_volume;

    if (m_note && m_note->end() > from && m_note->start < to) {
        const std::vector<float>& s = m_note->samples;
        for (std::int64_t f = std::max(from, m_note->start); f < to; ++f) {
            auto i = std::size_t(double(f - m_note->start) * m_note->step);
            if (m_note->loop)
                i %= s.size();
            else if (i >= s.size())
                break;
            out[f - from] += s[i];
        }
    }

    for (int i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    m_position = to;
}

std::int64_t Mixer::ringingUntil(std::int64_t frame) const
{
    std::int64_t until = frame;
    for (int i = 0; i < m_tailCount; ++i)
        until = std::max(until, m_tails[std::size_t(i)].end());
    return until;
}

bool Mixer::soundingAfter(std::int64_t frame) const
{
    if (m_train.running || (m_note && m_note->end() > frame))
        return true;
    return ringingUntil(frame) > frame;
}

bool Mixer::onlySilenceFrom(std::int64_t frame) const { return frame >= m_settled && !soundingAfter(frame); }
