// Not a benchmark: where the beats of practice plans land in their click track (scripts/
// measure-plans.sh). Each plan is rendered as an export renders it; the onsets found in the track are
// compared with the positions the timing rule gives (each run of bars from the frame the bar before it
// ended, its beats' periods summed from there, unrounded), and with the continuous time line that does
// not round at run boundaries. Prints the worst error in samples per plan, and how many bar lines
// (tempo steps and section changes among them) fall on their exact whole frame.
#include "logic/metronome/BarPlan.h"
#include "logic/sound/ClickTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr long double kFramesPerMinute = 44100.0L * 60.0L;

class ListPlan : public BarPlan {
public:
    std::vector<PlannedBar> bars;
    PlannedBar bar(std::int64_t n) const override { return bars[std::size_t(n)]; }
    std::int64_t barCount() const override { return std::int64_t(bars.size()); }
};

PlannedBar barOf(int beats, double bpm, bool startsRun, int section = -1)
{
    PlannedBar bar;
    bar.rhythm = Rhythm::standard(beats);
    bar.setTempo(bpm);
    bar.startsRun = startsRun;
    bar.section = section;
    return bar;
}

// A count-in bar, then the trainer 100-120 by 5 every 2 bars, holding 120 for two more bars.
ListPlan trainer()
{
    ListPlan plan;
    PlannedBar count = barOf(4, 100, true);
    count.voice = PlannedBar::Voice::CountClick;
    plan.bars.push_back(count);
    for (int n = 0; n < 12; ++n)
        plan.bars.push_back(barOf(4, std::min(100 + n / 2 * 5, 120), n % 2 == 0 && n <= 8));
    return plan;
}

// 120 to 140 over 4 bars of 4, beat by beat on a straight line, then 4 bars at 140.
ListPlan gradual()
{
    ListPlan plan;
    for (int n = 0; n < 8; ++n) {
        PlannedBar bar = barOf(4, 140, n == 0 || n == 4);
        if (n < 4)
            for (int i = 0; i < 4; ++i)
                bar.beatTempo[std::size_t(i)] = 120.0 + 20.0 * double(4 * n + i) / 16.0;
        plan.bars.push_back(bar);
    }
    return plan;
}

// Two sections: 4 bars of 3 at 96, then 4 bars of 7 at 132.5.
ListPlan sections()
{
    ListPlan plan;
    for (int n = 0; n < 4; ++n)
        plan.bars.push_back(barOf(3, 96, n == 0, 0));
    for (int n = 0; n < 4; ++n)
        plan.bars.push_back(barOf(7, 132.5, n == 0, 1));
    return plan;
}

struct Figures {
    std::size_t found = 0, expected = 0;
    long double worstRule = 0, worstContinuous = 0;
    int barLines = 0, barLinesExact = 0;
};

Figures measure(const BarPlan& plan)
{
    // A click whose onset is plain: a spike, then a quiet ring.
    std::vector<float> click(300, 0.01f);
    click.front() = 1.0f;
    const ClickTrack::Sounds sounds{click, click, click, click};
    const std::vector<float> track = ClickTrack::render(plan, plan.barCount(), sounds, 1.0f);
    std::vector<std::int64_t> onsets;
    for (std::size_t f = 0; f < track.size(); ++f)
        if (track[f] > 0.05f && (f == 0 || track[f - 1] <= 0.05f))
            onsets.push_back(std::int64_t(f));

    Figures fig;
    fig.found = onsets.size();
    std::int64_t runStart = 0;  // a whole frame: where the bar before the run ended
    long double inRun = 0;      // unrounded frames from the run's first bar line
    long double continuous = 0; // unrounded frames from the start, never rounded
    std::size_t k = 0;
    for (std::int64_t n = 0; n < plan.barCount(); ++n) {
        const PlannedBar bar = plan.bar(n);
        if (bar.startsRun && n > 0) {
            runStart += std::int64_t(std::floor(inRun + 0.5L));
            inRun = 0;
        }
        for (int i = 0; i < bar.rhythm.beats; ++i, ++k) {
            const long double at = runStart + inRun;
            if (k < onsets.size()) {
                const long double onset = onsets[k];
                fig.worstRule = std::max(fig.worstRule, std::fabs(onset - at));
                fig.worstContinuous = std::max(fig.worstContinuous, std::fabs(onset - continuous));
                if (i == 0) {
                    ++fig.barLines;
                    fig.barLinesExact += onsets[k] == std::int64_t(std::floor(at + 0.5L));
                }
            }
            inRun += kFramesPerMinute / bar.beatTempo[std::size_t(i)];
            continuous += kFramesPerMinute / bar.beatTempo[std::size_t(i)];
        }
    }
    fig.expected = k;
    return fig;
}

} // namespace

int main()
{
    const std::pair<const char*, ListPlan> plans[] = {
        {"trainer 100-120/2 by 5, count-in", trainer()},
        {"gradual 120-140 over 4 bars", gradual()},
        {"two sections, 3 at 96 then 7 at 132.5", sections()},
    };
    int status = 0;
    for (const auto& [name, plan] : plans) {
        const Figures fig = measure(plan);
        std::printf("%-40s onsets %zu of %zu  worst vs the rule %.3Lf samples  vs a never-rounded line %.3Lf  "
                    "bar lines exact %d of %d\n",
                    name, fig.found, fig.expected, fig.worstRule, fig.worstContinuous, fig.barLinesExact, fig.barLines);
        if (fig.found != fig.expected || fig.worstRule > 1 || fig.barLinesExact != fig.barLines)
            status = 1;
    }
    return status;
}
