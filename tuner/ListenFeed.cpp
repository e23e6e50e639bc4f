/*
 * Turns tuner readings into lines of text for the headless feed. run starts a TunerEngine on the
 * default sound input inside a console event loop. Each needle reading that is not stale, has a
 * frequency, and comes at least kLineSeconds after the last printed line is formatted by line,
 * written to standard output and flushed at once. Input state reports go to standard error.
 */
#include "tuner/ListenFeed.h"

#include "logic/text/TextNumbers.h"
#include "logic/tuner/TunerEngine.h"
#include "sound/SoundModule.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>

namespace ListenFeed {

QString line(double seconds, double frequency, const TunerTuning& tuning)
{
    const TunerTarget note = tuning.nearest(frequency);
    if (!note.isValid())
        return {};
    // Rounding comes before the sign test, so a tiny offset prints unsigned. For example, -0.004
    // rounds to -0.0, which compares equal to 0 and prints as "0.00" rather than "-0.00", while
    // 0.005 becomes 0.01 and prints as "+0.01".
    const double hundredths = std::round(note.cents * 100) / 100;
    return fixedText(seconds, 3) + u'\t' + note.name + u'\t' + fixedText(frequency, 3) + u'\t'
           + (hundredths > 0 ? QStringLiteral("+") : QString()) + fixedText(hundredths == 0 ? 0.0 : hundredths, 2);
}

int run(int argc, char** argv, const TunerTuning& tuning)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));

    TunerEngine engine(SoundModule::newInput());
    double lastLine = -1;
    QObject::connect(&engine, &TunerEngine::needleChanged, &engine, [&](double time, double frequency, bool stale) {
        // lastLine is -1 until the first line is printed, so the first reading always passes. The
        // 1e-9 allowance lets a reading that comes exactly 0.025 s after the last line through
        // despite floating-point rounding.
        if (stale || frequency <= 0 || (lastLine >= 0 && time - lastLine < kLineSeconds - 1e-9))
            return;
        const QString text = line(time, frequency, tuning);
        if (text.isEmpty())
            return;
        lastLine = time;
        std::fputs(qPrintable(text + u'\n'), stdout);
        std::fflush(stdout);
    });
    QObject::connect(&engine, &TunerEngine::inputStateChanged, &engine,
                     [](AudioSource::State state, const QString& detail) {
                         std::fprintf(stderr, "orvanta: %s\n", qPrintable(TunerEngine::describe(state, detail)));
                     });
    engine.start();
    return QCoreApplication::exec();
}

} // namespace ListenFeed
