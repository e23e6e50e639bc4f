#include "tuner/ListenFeed.h"

#include "logic/text/TextNumbers.h"
#include "logic/tuner/TunerEngine.h"
#include "logic/tuner/TunerNotes.h"
#include "sound/SoundModule.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>

namespace ListenFeed {

QString line(double seconds, double frequency, int reference)
{
    const TunerNotes::NearestNote note = TunerNotes::nearestNote(frequency, reference);
    const double tenths = std::round(note.cents * 10) / 10;
    return fixedText(seconds, 3) + u'\t' + note.name + u'\t' + fixedText(frequency, 2) + u'\t'
           + (tenths > 0 ? QStringLiteral("+") : QString()) + fixedText(tenths == 0 ? 0.0 : tenths, 1);
}

int run(int argc, char** argv, int reference)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));

    TunerEngine engine(SoundModule::newInput());
    double lastLine = -1;
    QObject::connect(&engine, &TunerEngine::needleChanged, &engine, [&](double time, double frequency, bool stale) {
        if (stale || frequency <= 0 || (lastLine >= 0 && time - lastLine < kLineSeconds - 1e-9))
            return;
        lastLine = time;
        std::fputs(qPrintable(line(time, frequency, reference) + u'\n'), stdout);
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
