/*
 * Mixes a metronome's clicks and one note into mono float buffers, with two threads taking part.
 * The user-interface thread turns each setter into a Command and pushes it onto m_commands. When
 * that queue is full, or sets already wait, it folds commands into a pooled Merged set handed over
 * through m_waiting. The driver's thread takes both in applyCommands before it renders, applies
 * each at the current frame, and keeps clicks still ringing as tails so that no change cuts a
 * sound. Beat times come from a plain tempo and anchor, a followed session time line, or a BarPlan
 * whose bars are worked out into a small ring of PlanBars; render sums clicks and note and
 * publishes beat events, sending a Forget first after any rewind.
 */
#include "logic/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

// A command is copied whole through the queue: it allocates nothing and owns nothing but its note.
static_assert(std::is_trivially_copyable_v<Rhythm>);

namespace {
// Frames in one minute at kRate; every beat length is this divided by a tempo in beats per minute.
constexpr std::int64_t kFramesPerMinute = std::int64_t(Mixer::kRate) * 60;

// A position in frames, rounded half up to a whole frame (negative ones too).
std::int64_t roundedFrames(long double frames)
{
    // Adding a half before flooring rounds ties upward: 2.5 gives 3 and -2.5 gives -2.
    return std::int64_t(std::floor(frames + 0.5L));
}

// Floor division and modulo, for counts before a time line's zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Expects b > 0. For a = -1 and b = 4 the negative branch gives -((3 + 1) / 4) = -1, and a =
    // -5 gives -2, where plain division would give 0 and -1.
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}
} // namespace

std::int64_t Mixer::framesToBeat(std::int64_t k, int bpm)
{
    // k beats at bpm take k·F/bpm frames, with F = kFramesPerMinute, rounded half up in integers
    // as (2kF + bpm) / (2·bpm). No error builds up beat to beat, because every beat is counted
    // from the same anchor.
    return (2 * k * kFramesPerMinute + bpm) / (2 * std::int64_t(bpm));
}

std::int64_t Mixer::framesToClick(std::int64_t k, int units, int bpm)
{
    constexpr std::int64_t kUnits = Rhythm::kBeatUnits;
    // The position in kBeatUnits per beat, so a subdivision lands exactly on the same grid as
    // whole beats.
    const std::int64_t at = k * kUnits + units;
    // The same half-up rounding as framesToBeat, over kUnits·bpm: at·F/(kUnits·bpm) to the nearest
    // frame.
    return (2 * at * kFramesPerMinute + kUnits * bpm) / (2 * kUnits * bpm);
}

namespace {
// The bar held within its ranges, without allocating (the driver's thread asks for bars).
PlannedBar heldInRange(PlannedBar bar)
{
    Rhythm& r = bar.rhythm;
    // Each field is forced into range, so that later indexing by beat and subdivision stays inside
    // the arrays.
    r.beats = std::clamp(r.beats, Rhythm::kFewestBeats, Rhythm::kMostBeats);
    r.subdivisions = std::clamp(r.subdivisions, 1, Rhythm::kMostSubdivisions);
    r.swing = std::clamp(r.swing, Rhythm::kLeastSwing, Rhythm::kMostSwing);
    for (BeatLevel& level : r.levels)
        if (int(level) < 0 || int(level) >= BeatLevels::kCount)
            level = BeatLevel::Normal;
    if (int(r.subdivisionLevel) < 0 || int(r.subdivisionLevel) >= BeatLevels::kCount)
        r.subdivisionLevel = BeatLevel::Soft;
    for (double& tempo : bar.beatTempo)
        tempo = tempo >= 1 ? std::min(tempo, Mixer::kMostBpm) : 1; // NaN too
    // The gain multiplies every click of the bar, so a NaN would silence it; NaN is taken as full
    // gain.
    bar.gain = std::isnan(bar.gain) ? 1.0f : std::clamp(bar.gain, 0.0f, 1.0f);
    return bar;
}

// The bar's one whole tempo, or 0 when its beats differ or it is fractional.
int wholeTempo(const PlannedBar& bar)
{
    const double tempo = bar.beatTempo[0];
    // Only the bar's own beats are compared: tempos 120, 120, 120 give 120, while 120, 121 or
    // 120.5 give 0, and 0 sends clickFrame to the fractional sum.
    for (int i = 1; i < bar.rhythm.beats; ++i)
        if (bar.beatTempo[std::size_t(i)] != tempo)
            return 0;
    return tempo == std::floor(tempo) ? int(tempo) : 0;
}

long double framesOfBeats(const PlannedBar& bar, int beats)
{
    long double sum = 0;
    for (int i = 0; i < beats; ++i)
        sum += static_cast<long double>(kFramesPerMinute) / bar.beatTempo[std::size_t(i)];
    return sum;
}
} // namespace

// A plan's first bar opens a run at the plan's start frame; runBeats and runSum are left as
// PlanBar holds them.
Mixer::PlanBar Mixer::PlanBar::first(const BarPlan& plan, std::int64_t at)
{
    PlanBar b;
    b.start = at;
    b.runStart = at;
    b.bar = heldInRange(plan.bar(0));
    b.wholeBpm = wholeTempo(b.bar);
    // The bar ends where a beat after its last would fall: beat index beats, no units.
    b.end = b.clickFrame(b.bar.rhythm.beats, 0);
    return b;
}

Mixer::PlanBar Mixer::PlanBar::following(const BarPlan& plan) const
{
    PlanBar b;
    b.n = n + 1;
    // Beats are counted across the whole plan, so firstBeat is the plan-wide count of this bar's
    // first beat.
    b.firstBeat = firstBeat + bar.rhythm.beats;
    b.start = end;
    b.bar = heldInRange(plan.bar(b.n));
    const int whole = wholeTempo(b.bar);
    // A run at one whole tempo that goes on at another counts again from this bar line.
    if (b.bar.startsRun || (wholeBpm > 0 && whole != wholeBpm)) {
        b.runStart = b.start;
        b.wholeBpm = whole;
    } else {
        b.runStart = runStart;
        // Both offsets go forward in every run: runBeats serves whole runs and runSum fractional
        // ones.
        b.runBeats = runBeats + bar.rhythm.beats;
        b.runSum = runSum + framesOfBeats(bar, bar.rhythm.beats);
        b.wholeBpm = whole == wholeBpm ? whole : 0;
    }
    b.end = b.clickFrame(b.bar.rhythm.beats, 0);
    return b;
}

// Frame of units past beat index beat of this bar, where beat may equal rhythm.beats for the bar
// line.
std::int64_t Mixer::PlanBar::clickFrame(int beat, int units) const
{
    if (wholeBpm > 0)
        return runStart + framesToClick(runBeats + beat, units, wholeBpm);
    // Fractional run: the beats before this bar, plus this bar's beats before beat, rounded to a
    // frame only at the end.
    long double at = runSum + framesOfBeats(bar, std::min(beat, bar.rhythm.beats));
    if (units != 0)
        at += static_cast<long double>(units) / Rhythm::kBeatUnits * kFramesPerMinute
              / bar.beatTempo[std::size_t(std::min(beat, bar.rhythm.beats - 1))];
    return runStart + roundedFrames(at);
}

std::int64_t Mixer::Note::end() const
{
    // A looping note never ends, so render and soundingAfter keep it until another note replaces
    // it.
    if (loop)
        return std::numeric_limits<std::int64_t>::max();
    // step is source samples per output frame: 1000 samples recorded at twice kRate have step 2
    // and last 500 frames, rounded up.
    return start + std::int64_t(std::ceil(double(samples.size()) / step));
}

Mixer::Mixer()
{
    // Every Merged set starts in the free pool; pushCommand takes them and applyCommands gives
    // them back.
    for (Merged& set : m_mergedSets)
        m_freeSets.push(&set);
}

Mixer::~Mixer()
{
    // Notes still in the queue, in a waiting set or spent were never taken by the driver or never
    // collected, so they are deleted here.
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
    // The sounds are owned through unique_ptr, so the vectors never move: the raw pointers handed
    // out stay valid while m_samples grows.
    m_samples.push_back(std::make_unique<std::vector<float>>(std::move(samples)));
    return m_samples.back().get();
}

void Mixer::setClick(std::vector<float> samples)
{
    m_askedBeatSounds.normal = keep(std::move(samples));
    // The normal click is also stored atomically, with release ordering, for readers on other
    // threads.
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
    // With both empty, no sounds are kept; subdivisionSound then sees no sound of its own and
    // falls back to the beat sounds.
    if (!normal.empty() || !accent.empty())
        command.sounds = {keep(std::move(normal)), keep(std::move(accent))};
    pushCommand(command);
}

void Mixer::setVolume(float gain)
{
    Command command{Command::Volume};
    // Clamped to [0, 1]; a NaN fails the comparison and becomes 0, silence.
    command.gain = gain >= 0.0f ? std::min(gain, 1.0f) : 0.0f; // NaN too
    pushCommand(command);
}

void Mixer::setRhythm(const Rhythm& rhythm)
{
    // The rhythm is kept so that later calls that give only a beat count, such as setBeatsPerBar
    // and the two-argument startTrain, change it rather than a default.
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
    // Every Start, of a train or a plan, gets the next sequence number; startPlan compares plans
    // against the last one applied.
    command.sequence = ++m_startsAsked;
    pushCommand(command);
}

void Mixer::startPlan(std::shared_ptr<const BarPlan> plan, bool silent)
{
    if (!plan)
        return;
    // A plan lives until the driver has applied a later Start: until then it may be playing it, or
    // rendering it again. The plans of Starts before the last one applied go now.
    const std::uint64_t applied = m_startsApplied.load(std::memory_order_acquire);
    // The plan whose sequence equals the applied one stays, as the driver may still be playing it.
    std::erase_if(m_plans, [&](const KeptPlan& kept) { return kept.sequence < applied; });
    Command command{Command::Start, nullptr, 0, silent};
    command.sequence = ++m_startsAsked;
    const auto given = std::find_if(m_plans.begin(), m_plans.end(), [&](const KeptPlan& kept) { return kept.plan == plan; });
    if (given != m_plans.end())
        given->sequence = command.sequence;
    else
        m_plans.push_back({command.sequence, plan});
    command.plan = plan.get();
    // The first bar's rhythm goes along, so that merge can turn the Start into a plain train of
    // that rhythm if a Retempo or RhythmNow drops the plan before it is applied.
    command.rhythm = heldInRange(plan->bar(0)).rhythm;
    pushCommand(command);
}

void Mixer::setCountSounds(std::vector<std::vector<float>> counts)
{
    CountSounds set{};
    // Counts past the set's size are ignored; empty ones stay null and beatSound then uses the
    // normal beat sound for that place.
    for (std::size_t i = 0; i < std::min(counts.size(), set.size()); ++i)
        if (!counts[i].empty())
            set[i] = keep(std::move(counts[i]));
    // Identical sets are shared, so repeated calls do not grow m_countSets; each set lives as long
    // as the mixer, since the driver holds a plain pointer to it.
    auto kept = std::find_if(m_countSets.begin(), m_countSets.end(),
                             [&](const std::unique_ptr<CountSounds>& s) { return *s == set; });
    if (kept == m_countSets.end()) {
        m_countSets.push_back(std::make_unique<CountSounds>(set));
        kept = m_countSets.end() - 1;
    }
    Command command{Command::Counts};
    command.counts = kept->get();
    pushCommand(command);
}


void Mixer::startTrain(int bpm, int beatsPerBar, bool silent)
{
    startTrain(bpm, m_askedRhythm.withBeats(beatsPerBar), silent);
}

void Mixer::setBeatsPerBar(int beatsPerBar)
{
    m_askedRhythm = m_askedRhythm.withBeats(beatsPerBar);
    // RhythmNow changes the bar from the next beat, whereas setRhythm's RhythmAtBar waits for the
    // bar line.
    Command command{Command::RhythmNow};
    command.rhythm = m_askedRhythm;
    pushCommand(command);
}

void Mixer::pushCommand(const Command& command)
{
    // Frees the notes the driver has finished with, on this thread, before a new note may be
    // allocated.
    collectGarbage();
    if (!m_merging && m_commands.push(command)) {
        // m_queued counts queue pushes; a new Merged set records it in after, so the driver
        // applies every earlier command before the set.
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
        // A free set is one the driver has applied and given back; the set taken here is cleared
        // of its old contents.
        const std::optional<Merged*> free = m_freeSets.pop();
        if (!free) {
            // Every set is with the driver's thread, which gives each back as soon as it has applied it.
            m_droppedCommands.fetch_add(1, std::memory_order_relaxed);
            // The command reaches no one, so the note it carries would otherwise never be freed.
            delete command.note;
            return;
        }
        merged = *free;
        *merged = Merged{};
        merged->after = m_queued;
        m_merging = true;
    }
    merge(*merged, command);
    // Published with release ordering so the driver's acquire exchange sees every field written by
    // merge.
    m_waiting.store(merged, std::memory_order_release);
}

// Folds one command into a set so that applying the set has the same result as applying the
// commands in order, keeping only the latest of each kind.
void Mixer::merge(Merged& into, const Command& command)
{
    switch (command.kind) {
    case Command::PlayNote:
    case Command::Quiet:
        delete into.note; // cut before it was heard
        into.hasNote = true;
        into.note = command.note;
        break;
    // A Stop cancels a Start pending in the same set; a Start after it sets start again while stop
    // stays, so applyMerged stops and then starts.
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
        into.startPlan = command.plan;
        into.startSequence = command.sequence;
        into.hasRhythmNow = false;
        into.hasRhythmAtBar = false;
        into.retempoBpm = 0;
        into.silent = -1;
        break;
    case Command::Retempo:
        // A new tempo for a train that starts in the same set is its tempo (a plan ends on its first
        // beat: a plain train of its first bar's rhythm); a stopped train has none.
        if (into.start) {
            into.startBpm = command.value;
            into.startPlan = nullptr;
        }
        else if (!into.stop)
            into.retempoBpm = command.value;
        break;
    case Command::RhythmNow:
        // A train that starts in the same set starts with it (its next beat is its first); a new bar
        // now replaces one waiting for its bar line.
        into.hasRhythmAtBar = false;
        if (into.start) {
            if (into.startPlan) // the plan ends on its first beat, which takes the beat's tempo
                into.startBpm = std::max(int(std::lround(heldInRange(into.startPlan->bar(0)).beatTempo[0])), 1);
            into.startPlan = nullptr;
            into.startRhythm = command.rhythm;
        } else if (!into.stop) {
            into.hasRhythmNow = true;
            into.rhythmNow = command.rhythm;
        }
        break;
    case Command::RhythmAtBar:
        // A rhythm for the bar line is dropped only when a Stop is the last word, since a stopped
        // train has no bar line.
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
    case Command::Counts: into.counts = command.counts; break;
    }
}

void Mixer::playNote(std::vector<float> samples, double sampleRate, bool loop)
{
    // A source rate of 0 or below is played one sample per frame.
    const double step = sampleRate > 0 ? sampleRate / kRate : 1.0;
    // An empty note never loops, so render's modulo by the sample count is never by zero.
    const bool loops = loop && !samples.empty();
    pushCommand({Command::PlayNote, new Note{std::move(samples), step, 0, loops}});
}

void Mixer::quiet() { pushCommand({Command::Quiet}); }

void Mixer::retempo(int bpm) { pushCommand({Command::Retempo, nullptr, bpm}); }

void Mixer::setSilent(bool silent) { pushCommand({Command::Silent, nullptr, 0, silent}); }

void Mixer::stopTrain() { pushCommand({Command::Stop}); }

// Deletes notes the driver has pushed onto m_spent; it runs only on this thread, from pushCommand
// and the destructor.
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
        // Drains every command queued so far.
        while (takeOne()) {
        }
        Merged* merged = m_waiting.exchange(nullptr, std::memory_order_acq_rel);
        if (!merged)
            break;
        // Every command queued before the set is seen by now; the set comes after them.
        while (m_taken < merged->after && takeOne()) {
        }
        applyMerged(*merged);
        // The set goes back to the pool; its note was moved out by applyMerged, so clearing it
        // later deletes nothing that plays.
        m_freeSets.push(merged);
        any = true;
    }
    if (any) {
        // Every applied change makes the current position settled: followTimeline never rewinds
        // before it, and markPlan saves a bar from around it.
        m_settled = m_position;
        markPlan();
    }
}

// Replays a set in a fixed order: the note, Stop before Start so that a stop then start restarts,
// and a bar-line rhythm after Start so it is placed on the new train.
void Mixer::applyMerged(Merged& merged)
{
    if (merged.hasNote)
        apply({Command::PlayNote, merged.note});
    // The note now belongs to the driver (or is null), so the set no longer holds it.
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
        command.plan = merged.startPlan;
        command.sequence = merged.startSequence;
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
    if (merged.counts) {
        Command command{Command::Counts};
        command.counts = merged.counts;
        apply(command);
    }
}

void Mixer::apply(const Command& command)
{
    const std::int64_t now = m_position;
    // A plan that has ended by now stops the train before the command acts, so the command never
    // meets a plan past its end.
    settlePlan();
    switch (command.kind) {
    case Command::PlayNote:
    case Command::Quiet:
        // The old note goes back to the user-interface thread for deletion; only when m_spent is
        // full is it deleted here.
        if (m_note && !m_spent.push(m_note))
            delete m_note;
        m_note = command.note;
        if (m_note)
            m_note->start = now;
        break;
    case Command::Start:
        // Keeps what the old train is still ringing as tails before its timing is replaced.
        keepTails();
        ++m_trainStarts;
        // Lets startPlan on the other thread let go of plans of earlier Starts.
        m_startsApplied.store(command.sequence, std::memory_order_release);
        m_train.running = true;
        m_train.silent = command.flag;
        m_train.anchor = now;
        m_train.bpm = std::max(command.value, 1);
        m_train.firstCount = 0;
        m_train.now = {0, 0, 0, command.rhythm};
        m_train.before = m_train.now;
        m_train.next.reset();
        m_train.timeline.reset();
        m_train.plan = command.plan;
        m_planHigh = -1;
        m_hasPlanMark = false;
        if (m_train.plan) {
            if (const PlanBar* first = planBar(0))
                m_train.bpm = std::max(int(std::lround(first->bar.beatTempo[0])), 1);
            else // a plan of no bars ends where it starts
                settlePlan();
        }
        break;
    case Command::Retempo: {
        if (!m_train.running)
            break;
        keepTails();
        // The last beat at or before now, its frame and its running count; the new tempo is
        // measured from it.
        const std::int64_t k = lastBeatAtOrBefore(now);
        const std::int64_t last = beatFrame(k);
        const std::int64_t count = m_train.firstCount + k;
        const int bpm = std::max(command.value, 1);
        // A tempo asked for here ends a plan or leaves a shared time line: the train goes on as a plain one.
        if (m_train.plan)
            leavePlan(bpm);
        m_train.timeline.reset();
        // For example, a last beat at frame 1000, now at 30000 and a new period of 24000 frames:
        // 25000 < 30000, so the anchor moves to now with the next count.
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
        if (m_train.plan)
            leavePlan(0);
        // The next beat keeps its place in the bar when the new bar still holds it; otherwise it
        // starts a bar.
        const std::int64_t count = nextCount();
        // The next beat's count and place under the current bars, and the bars of the beat before
        // it, kept as before for earlier counts.
        const BeatPlace next = placeOf(count - m_train.firstCount);
        const Bars last = barsFor(count - 1);
        // For example, a next beat at place 3 going into a 3-beat rhythm is not inside it, so it
        // begins bar + 1 at place 0.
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
        if (m_train.plan)
            leavePlan(0);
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
        m_train.plan = nullptr;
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
    case Command::Counts:
        keepTails();
        m_counts = command.counts;
        break;
    }
}

// Stops a plan's train once its last bar has ended by the current position, keeping its final
// clicks ringing as tails.
void Mixer::settlePlan()
{
    if (!m_train.running || !m_train.plan || !planEndedBy(m_position))
        return;
    keepTails();
    m_train.running = false;
    m_train.plan = nullptr;
}

void Mixer::leavePlan(int bpm)
{
    const std::int64_t now = m_position;
    // The plan's last beat at or before now becomes count k of a plain train anchored on its
    // frame, at its bar and place.
    const std::int64_t k = lastBeatAtOrBefore(now);
    const PlanBar bar = *planBarOfBeat(k);
    const int i = int(k - bar.firstBeat);
    const std::int64_t last = bar.clickFrame(i, 0);
    if (bpm <= 0) // the beat's tempo goes on
        bpm = std::max(int(std::lround(bar.bar.beatTempo[std::size_t(i)])), 1);
    m_train.plan = nullptr;
    m_train.bpm = bpm;
    m_train.firstCount = k;
    m_train.anchor = last;
    m_train.now = {k, bar.n, i, bar.bar.rhythm};
    m_train.before = m_train.now;
    m_train.next.reset();
    if (last + framesToBeat(1, bpm) < now) {
        // One period of the plain tempo has passed since the last beat, not yet the plan's next beat:
        // the beats count from the plan's next one, so none is lost.
        m_train.anchor = bar.clickFrame(i + 1, 0);
        m_train.firstCount = k + 1;
    }
}

const Mixer::PlanBar* Mixer::planBar(std::int64_t n) const
{
    const BarPlan* plan = m_train.plan;
    // A negative count is a plan without end, so only negative bar numbers are refused for it.
    const std::int64_t count = plan->barCount();
    if (n < 0 || (count >= 0 && n >= count))
        return nullptr;
    // A ring of kPlanBars PlanBars; bars m_planLow to m_planHigh are held, and each fill
    // overwrites the slot n mod kPlanBars.
    auto slot = [&](std::int64_t i) -> PlanBar& { return m_planBars[std::size_t(i % kPlanBars)]; };
    if (m_planHigh < 0 || n < m_planLow) {
        // Worked out again from the mark, or from the plan's start: every bar depends on the ones before it.
        if (m_hasPlanMark && m_planMark.n <= n) {
            slot(m_planMark.n) = m_planMark;
            m_planLow = m_planHigh = m_planMark.n;
        } else {
            slot(0) = PlanBar::first(*plan, m_train.anchor);
            m_planLow = m_planHigh = 0;
        }
    }
    // Reaching bar n from the lowest held one costs one following call per bar; markPlan keeps
    // that start close.
    while (m_planHigh < n) {
        const PlanBar next = slot(m_planHigh).following(*plan);
        slot(++m_planHigh) = next;
        // The window's low end follows its high end, so it never names a slot that has been
        // overwritten.
        m_planLow = std::max(m_planLow, m_planHigh - kPlanBars + 1);
    }
    return &slot(n);
}

void Mixer::markPlan()
{
    if (!m_train.running || !m_train.plan)
        return;
    // Saves the bar holding the earliest frame still to be worked out again: clicks are gathered
    // from longestSound before a frame, and no rewind goes before m_settled.
    if (const PlanBar* bar = planBarAt(m_settled - longestSound())) {
        m_planMark = *bar;
        m_hasPlanMark = true;
    }
}

const Mixer::PlanBar* Mixer::planBarAt(std::int64_t frame) const
{
    // Starts from the lowest held bar (building bar 0 first when none is held); returns null only
    // when the plan has no bars.
    const PlanBar* bar = planBar(m_planHigh >= 0 ? m_planLow : 0);
    if (!bar)
        return nullptr;
    if (frame < bar->start)
        bar = planBar(m_hasPlanMark && m_planMark.start <= frame ? m_planMark.n : 0);
    else
        for (std::int64_t n = m_planHigh; n > bar->n; --n)
            if (const PlanBar* later = planBar(n); later->start <= frame) {
                bar = later;
                break;
            }
    // Walks forward to the bar whose end lies past the frame; past the plan's end it stays on the
    // last bar.
    while (frame >= bar->end) {
        const PlanBar* next = planBar(bar->n + 1);
        if (!next)
            break;
        bar = next;
    }
    return bar;
}

const Mixer::PlanBar* Mixer::planBarOfBeat(std::int64_t k) const
{
    const PlanBar* bar = planBar(m_planHigh >= 0 ? m_planLow : 0);
    if (!bar)
        return nullptr;
    // The same search as planBarAt, with beat counts in place of frames.
    if (k < bar->firstBeat)
        bar = planBar(m_hasPlanMark && m_planMark.firstBeat <= k ? m_planMark.n : 0);
    else
        for (std::int64_t n = m_planHigh; n > bar->n; --n)
            if (const PlanBar* later = planBar(n); later->firstBeat <= k) {
                bar = later;
                break;
            }
    while (k >= bar->firstBeat + bar->bar.rhythm.beats) {
        const PlanBar* next = planBar(bar->n + 1);
        if (!next)
            break;
        bar = next;
    }
    return bar;
}

bool Mixer::planEndedBy(std::int64_t frame) const
{
    const std::int64_t count = m_train.plan->barCount();
    // A plan without end never ends; a plan of no bars has ended at once.
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    const PlanBar* bar = planBarAt(frame);
    return bar->n == count - 1 && frame >= bar->end;
}

// Count of the next beat, or of a beat exactly at the current position; as a side effect it makes
// a waiting bar-line rhythm current once its first beat is behind that count.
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

// Three sets of bars cover the counts: next from its base on, now from its own base, and before
// for every earlier count.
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
    // Floor division, so counts before the base land in earlier bars: base 10 at bar 2 place 1
    // with 4 beats, and count 8, gives index -1, bar 1, place 3.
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
    // An accent level takes the accent sound when one is given, and otherwise falls back to the
    // normal sound.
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
    // With sounds of their own, subdivisions never borrow the beat sounds.
    if (Sound sound = pick(m_subdivisionSounds, level))
        return sound;
    // Only an accent variant given: it serves every level.
    return level == BeatLevel::Silent ? nullptr : m_subdivisionSounds.accent;
}

Mixer::Sound Mixer::beatSound(bool spoken, int place, BeatLevel level) const
{
    // A spoken count replaces the beat sound at its place, when a non-empty one is given there.
    if (spoken && m_counts && place >= 0 && std::size_t(place) < m_counts->size())
        if (const Sound count = (*m_counts)[std::size_t(place)]; count && !count->empty())
            return count;
    return pick(m_beatSounds, level);
}

// The longest sound in frames; a click can ring at most this long, so clicks starting that far
// before a frame are all that can reach it.
std::int64_t Mixer::longestSound() const
{
    std::size_t longest = 0;
    for (Sound s : {m_beatSounds.normal, m_beatSounds.accent, m_subdivisionSounds.normal, m_subdivisionSounds.accent})
        if (s)
            longest = std::max(longest, s->size());
    // Count sounds play only in plans and in spoken count-ins, so only then do they lengthen the
    // reach.
    const bool countsWait = m_train.timeline && m_train.timeline->countVoice == LinkCountVoice::Spoken;
    if (m_counts && (m_train.plan || countsWait))
        for (Sound s : *m_counts)
            if (s)
                longest = std::max(longest, s->size());
    return std::int64_t(longest);
}

template <typename Each>
void Mixer::forEachClick(std::int64_t from, std::int64_t to, Each&& each) const
{
    if (m_train.plan) {
        forEachPlanClick(from, to, each);
        return;
    }
    // Clicks before m_train.from were moved into tails by keepTails; skipping them keeps each from
    // sounding twice.
    const std::int64_t earliest = std::max(from, m_train.from);
    // Counts go up from the beat at or before from, and stop at the first beat starting at or
    // after to.
    for (std::int64_t k = lastBeatAtOrBefore(from);; ++k) {
        const std::int64_t start = beatFrame(k);
        if (start >= to)
            break;
        BeatPlace beat = placeOf(k);
        beat.tempo = tempoOf(k);
        // A Start waiting for the session's bar: nothing before its first beat, or a count-in.
        if (m_train.timeline && double(k) < m_train.timeline->firstBeat) {
            const LinkCountVoice voice = m_train.timeline->countVoice;
            if (voice == LinkCountVoice::None || start < earliest || k <= m_train.timeline->heardThrough)
                continue;
            beat.level = BeatLevel::Accent;
            beat.countIn = true;
            const Sound sound = m_train.silent ? nullptr : beatSound(voice == LinkCountVoice::Spoken, beat.place, beat.level);
            each(Click{start, sound, BeatLevels::gain(BeatLevel::Accent)}, true, beat);
            continue;
        }
        const bool silent = m_train.silent || beat.level == BeatLevel::Silent;
        // A session's beat heard already before the line moved back is not heard again.
        if (start >= earliest && !(m_train.timeline && k <= m_train.timeline->heardThrough)) {
            Click click{start, silent ? nullptr : pick(m_beatSounds, beat.level), BeatLevels::gain(beat.level)};
            each(click, true, beat);
        }
        // A silent beat, or a silent train, has no subdivisions either.
        if (silent)
            continue;
        const Rhythm& rhythm = *beat.rhythm;
        const BeatLevel level = rhythm.subdivisionLevel;
        const Sound sound = subdivisionSound(level);
        if (!sound)
            continue;
        // Subdivision 0 is the beat itself; only those after it are given, each placed in
        // kBeatUnits by subdivisionAt.
        for (int j = 1; j < rhythm.subdivisions; ++j) {
            const std::int64_t at = clickFrame(k, rhythm.subdivisionAt(j));
            if (at >= to)
                break;
            if (at >= earliest)
                each(Click{at, sound, BeatLevels::gain(level)}, false, beat);
        }
    }
}

template <typename Each>
void Mixer::forEachPlanClick(std::int64_t from, std::int64_t to, Each&& each) const
{
    const std::int64_t earliest = std::max(from, m_train.from);
    // Every clip starts in the bar holding from; planBarAt gives null only for a plan of no bars.
    const PlanBar* first = planBarAt(from);
    if (!first)
        return;
    for (std::int64_t n = first->n;; ++n) {
        const PlanBar* found = planBar(n);
        if (!found || found->start >= to)
            break;
        const PlanBar bar = *found; // the cache may move on while its clicks are given
        const PlannedBar& planned = bar.bar;
        const Rhythm& rhythm = planned.rhythm;
        for (int i = 0; i < rhythm.beats; ++i) {
            const std::int64_t start = bar.clickFrame(i, 0);
            // Beats only go later, so the first one at or after to ends the whole walk.
            if (start >= to)
                return;
            BeatPlace beat;
            beat.count = bar.firstBeat + i;
            beat.bar = bar.n;
            beat.place = i;
            beat.rhythm = &rhythm;
            beat.level = planned.countIn() ? BeatLevel::Accent : rhythm.level(i);
            beat.tempo = planned.beatTempo[std::size_t(i)];
            beat.muted = planned.muted;
            beat.countIn = planned.countIn();
            beat.section = planned.section;
            beat.barInSection = planned.barInSection;
            // A muted bar still gives its beats, as events, but with no sound.
            const bool heard = !m_train.silent && !planned.muted && beat.level != BeatLevel::Silent;
            const Sound sound = heard ? beatSound(planned.voice == PlannedBar::Voice::CountSpoken, i, beat.level) : nullptr;
            if (start >= earliest)
                each(Click{start, sound, BeatLevels::gain(beat.level) * planned.gain}, true, beat);
            // A count-in bar has no subdivisions.
            if (!heard || planned.countIn())
                continue;
            const BeatLevel level = rhythm.subdivisionLevel;
            const Sound subSound = subdivisionSound(level);
            if (!subSound)
                continue;
            for (int j = 1; j < rhythm.subdivisions; ++j) {
                const std::int64_t at = bar.clickFrame(i, rhythm.subdivisionAt(j));
                if (at >= to)
                    break;
                if (at >= earliest)
                    each(Click{at, subSound, BeatLevels::gain(level) * planned.gain}, false, beat);
            }
        }
    }
}

void Mixer::keepTails()
{
    const std::int64_t now = m_position;
    // The tails that have ended go; nothing before `now` is rendered again.
    int kept = 0;
    // Compacts the array in place, keeping tails in their order.
    for (int i = 0; i < m_tailCount; ++i)
        if (m_tails[std::size_t(i)].end() > now)
            m_tails[std::size_t(kept++)] = m_tails[std::size_t(i)];
    m_tailCount = kept;
    if (m_train.running && !m_train.silent) {
        // Clicks that began up to longestSound ago and still ring go to tails, to ring on whatever
        // changes next.
        forEachClick(now - longestSound(), now, [&](const Click& click, bool, const BeatPlace&) {
            if (!click.sound || click.end() <= now)
                return;
            // At kMostTails the first, earliest kept tail is dropped to make room.
            if (m_tailCount == kMostTails) {
                std::move(m_tails.begin() + 1, m_tails.end(), m_tails.begin());
                --m_tailCount;
            }
            m_tails[std::size_t(m_tailCount++)] = click;
        });
    }
    // Later walks skip clicks before now; they are tails already.
    m_train.from = now;
}

std::int64_t Mixer::beatFrame(std::int64_t k) const
{
    if (m_train.plan)
        return clickFrame(k, 0);
    if (const auto& line = m_train.timeline)
        return line->at
               + roundedFrames((static_cast<long double>(k) - line->beat) * kFramesPerMinute / line->bpm);
    return m_train.anchor + framesToBeat(k, m_train.bpm);
}

std::int64_t Mixer::clickFrame(std::int64_t k, int units) const
{
    if (m_train.plan) {
        const PlanBar* bar = planBarOfBeat(std::max<std::int64_t>(k, 0));
        if (!bar || k >= bar->firstBeat + bar->bar.rhythm.beats) // past the plan's end
            return std::numeric_limits<std::int64_t>::max();
        return bar->clickFrame(int(k - bar->firstBeat), units);
    }
    if (const auto& line = m_train.timeline) {
        const long double at = static_cast<long double>(k) + static_cast<long double>(units) / Rhythm::kBeatUnits;
        return line->at + roundedFrames((at - line->beat) * kFramesPerMinute / line->bpm);
    }
    return m_train.anchor + framesToClick(k, units, m_train.bpm);
}

// One tempo serves every beat outside a plan: the time line's, or the plain train's.
double Mixer::tempoOf(std::int64_t) const
{
    return m_train.timeline ? m_train.timeline->bpm : double(m_train.bpm);
}

std::int64_t Mixer::lastBeatAtOrBefore(std::int64_t frame) const
{
    if (m_train.plan) {
        const PlanBar* bar = planBarAt(frame);
        if (!bar)
            return 0;
        // Scans the bar's beats from its last down; a frame before the bar's first beat still
        // gives that first beat.
        int i = bar->bar.rhythm.beats - 1;
        while (i > 0 && bar->clickFrame(i, 0) > frame)
            --i;
        return bar->firstBeat + i;
    }
    if (const auto& line = m_train.timeline) {
        // The session's beats go back before the line's frame too.
        const long double beats = line->beat + static_cast<long double>(frame - line->at) * line->bpm / kFramesPerMinute;
        std::int64_t k = std::int64_t(std::floor(beats));
        // The floor of the estimate can be off by one, since beatFrame rounds; these loops settle
        // it on the exact beat.
        while (beatFrame(k + 1) <= frame)
            ++k;
        while (beatFrame(k) > frame)
            --k;
        return k;
    }
    if (frame <= m_train.anchor)
        return 0;
    // An estimate; the loops below adjust it for rounding and never go below beat 0.
    std::int64_t k = (frame - m_train.anchor) * m_train.bpm / kFramesPerMinute;
    while (beatFrame(k + 1) <= frame)
        ++k;
    while (k > 0 && beatFrame(k) > frame)
        --k;
    return k;
}

void Mixer::followTimeline(std::int64_t from, double beat, double bpm, double firstBeat, LinkCountVoice countVoice)
{
    // A time line must have a positive, finite tempo and a finite beat; the first beat may be
    // infinite but not NaN.
    if (!m_train.running || !(bpm > 0) || !std::isfinite(beat) || !std::isfinite(bpm) || std::isnan(firstBeat))
        return;
    // Applied like a command at the frame about to be rendered: the clicks before ring on as they were.
    rewindTo(from);
    settlePlan();
    if (!m_train.running)
        return;
    keepTails();
    if (m_train.plan)
        leavePlan(0);
    nextCount(); // a rhythm whose bar line has passed is the current one
    // A session's beat heard already on the line followed so far is not sounded again when the phase
    // moves back (a nudge of the session or of the latency offset); the rest of its subdivisions follow
    // the new line.
    std::int64_t heardThrough = std::numeric_limits<std::int64_t>::min();
    if (const auto& line = m_train.timeline) {
        // The last beat before the current position counts as heard if it was placed on this line
        // since it was taken up and it sounded, either past the first beat or as a count-in;
        // otherwise the earlier mark stands.
        const std::int64_t heard = lastBeatAtOrBefore(m_position - 1);
        const bool sounded = double(heard) >= line->firstBeat || line->countVoice != LinkCountVoice::None;
        if (beatFrame(heard) >= line->since && sounded)
            heardThrough = heard;
        else
            heardThrough = line->heardThrough;
    }
    const Rhythm rhythm = m_train.now.rhythm;
    const bool waiting = m_train.next.has_value();
    const Rhythm later = waiting ? m_train.next->rhythm : rhythm;
    // since records the frame the line was taken up at, for the heard-through test the next time.
    m_train.timeline = Train::Timeline{from, beat, bpm, firstBeat, countVoice, m_position, heardThrough};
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
        // Rounds the next beat up to a bar line: k = 9 with 4 beats gives floorDiv(12, 4) = 3,
        // base 12; k = 8 gives bar 2, base 8.
        const std::int64_t bar = floorDiv(k + beats - 1, beats);
        m_train.next = Bars{bar * beats, bar, 0, later};
    }
    // The new line counts as an applied change: no later rewind goes before it.
    m_settled = m_position;
    markPlan();
}

void Mixer::rewindTo(std::int64_t frame)
{
    // No rewind goes before the last applied change nor past the rendered end.
    frame = std::clamp(frame, m_settled, m_position);
    if (frame == m_position)
        return;
    // Beat events from the frame on are voided before the frames are rendered again.
    forgetFrom(frame);
    m_position = frame;
}

void Mixer::forgetFrom(std::int64_t frame)
{
    // A Forget that could not be sent waits and covers the earliest frame asked for.
    if (m_forgetWaiting)
        m_forgetWaiting = std::min(*m_forgetWaiting, frame);
    else if (!m_beats.push({BeatEvent::Forget, frame, false}))
        m_forgetWaiting = frame;
}

// Sends a waiting Forget if the queue has room; returns true when none waits.
bool Mixer::sayForget()
{
    if (m_forgetWaiting && m_beats.push({BeatEvent::Forget, *m_forgetWaiting, false}))
        m_forgetWaiting.reset();
    return !m_forgetWaiting;
}

// Sends a beat event to m_beats for readers elsewhere, counting it in m_droppedBeats when it
// cannot be sent.
void Mixer::publishBeat(const BeatEvent& beat)
{
    // No beat goes before the note that voids the beats it replaces.
    if (!sayForget() || !m_beats.push(beat))
        m_droppedBeats.fetch_add(1, std::memory_order_relaxed);
}

void Mixer::skipTo(std::int64_t frame)
{
    // Only moves forward; frames skipped are never rendered.
    if (frame > m_position)
        m_position = frame;
}

namespace {
void addClick(float* out, std::int64_t from, int frames, std::int64_t start, const std::vector<float>& sound,
              float gain)
{
    // The overlap of the sound's frames with the buffer's: a sound at 90 of 50 frames into a
    // buffer at 100 of 64 frames adds its samples 10 to 49 to outputs 0 to 39; with no overlap n
    // is at most 0 and nothing is added.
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
    // A Forget left waiting goes before this buffer's beat events.
    sayForget();
    const std::int64_t from = m_position;
    const std::int64_t to = from + frames;

    // The clicks first, at the volume; then the note.
    for (int i = 0; i < m_tailCount; ++i) {
        const Click& tail = m_tails[std::size_t(i)];
        addClick(out, from, frames, tail.start, *tail.sound, tail.gain);
    }
    if (m_train.running) {
        // Starts longestSound before the buffer so clicks begun earlier but after m_train.from
        // still ring into it.
        forEachClick(from - longestSound(), to, [&](const Click& click, bool isBeat, const BeatPlace& beat) {
            // Only beats starting in this buffer are published; earlier ones were published when
            // their buffer was rendered.
            if (isBeat && click.start >= from)
                publishBeat({BeatEvent::Beat, click.start, beat.place == 0, beat.bar, beat.place, beat.level, beat.muted,
                             beat.countIn, beat.tempo, beat.section, beat.barInSection});
            if (click.sound)
                addClick(out, from, frames, click.start, *click.sound, click.gain);
        });
    }
    // The volume scales the clicks only; the note, added below, keeps its own level.
    if (m_volume != 1.0f)
        for (int i = 0; i < frames; ++i)
            out[i] *= m_volume;

    if (m_note && m_note->end() > from && m_note->start < to) {
        const std::vector<float>& s = m_note->samples;
        for (std::int64_t f = std::max(from, m_note->start); f < to; ++f) {
            // Nearest-lower sample at the note's step, without interpolation.
            auto i = std::size_t(double(f - m_note->start) * m_note->step);
            if (m_note->loop)
                i %= s.size();
            else if (i >= s.size())
                break;
            out[f - from] += s[i];
        }
    }

    // The sum of clicks and note is limited to [-1, 1].
    for (int i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    m_position = to;
}

// The last frame any tail, or an ended plan's final clicks, still sounds at, or frame itself when
// nothing rings.
std::int64_t Mixer::ringingUntil(std::int64_t frame) const
{
    std::int64_t until = frame;
    for (int i = 0; i < m_tailCount; ++i)
        until = std::max(until, m_tails[std::size_t(i)].end());
    // A plan that has ended rings out like a stopped train.
    if (m_train.running && m_train.plan && !m_train.silent && planEndedBy(frame))
        forEachClick(frame - longestSound(), frame, [&](const Click& click, bool, const BeatPlace&) {
            if (click.sound)
                until = std::max(until, click.end());
        });
    return until;
}

bool Mixer::soundingAfter(std::int64_t frame) const
{
    // A running train sounds on, unless it is a plan that has ended by then and only rings out.
    if (m_train.running && !(m_train.plan && planEndedBy(frame)))
        return true;
    if (m_note && m_note->end() > frame)
        return true;
    return ringingUntil(frame) > frame;
}

// Answers only for frames at or after the last applied change, since earlier ones may still be
// rendered again differently.
bool Mixer::onlySilenceFrom(std::int64_t frame) const { return frame >= m_settled && !soundingAfter(frame); }
