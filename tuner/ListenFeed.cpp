#include "tuner/ListenFeed.h"

#include "logic/notes/PitchReference.h"
#include "logic/text/TextNumbers.h"
#include "logic/tuner/TunerEngine.h"
#include "logic/tuner/TunerNotes.h"
#include "sound/SoundModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ListenFeed {

bool requested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--listen") == 0)
            return true;
    return false;
}

QString line(double seconds, double frequency, int reference)
{
    const TunerNotes::NearestNote note = TunerNotes::nearestNote(frequency, reference);
    const double tenths = std::round(note.cents * 10) / 10;
    return fixedText(seconds, 3) + u'\t' + note.name + u'\t' + fixedText(frequency, 2) + u'\t'
           + (tenths > 0 ? QStringLiteral("+") : QString()) + fixedText(tenths == 0 ? 0.0 : tenths, 1);
}

int run(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    QCommandLineParser parser;
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Print what the tuner hears, one reading a line, until interrupted."));
    const QCommandLineOption reference(QStringLiteral("reference"),
                                       QStringLiteral("The pitch of A4 in Hz, 398 to 445 (default 440)."),
                                       QStringLiteral("HZ"), QStringLiteral("440"));
    parser.addOptions({listen, reference});
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "orvanta: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    int a4 = 0;
    if (!PitchReference::read(parser.value(reference), &a4)) {
        std::fprintf(stderr, "orvanta: %s\n", qPrintable(PitchReference::message()));
        return 2;
    }

    TunerEngine engine(SoundModule::newInput());
    double lastLine = -1;
    QObject::connect(&engine, &TunerEngine::needleChanged, &engine, [&](double time, double frequency, bool stale) {
        if (stale || frequency <= 0 || (lastLine >= 0 && time - lastLine < kLineSeconds - 1e-9))
            return;
        lastLine = time;
        std::fputs(qPrintable(line(time, frequency, a4) + u'\n'), stdout);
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
