/*
 * Maps the built-in sound names to their captions and resources, and decodes those sounds on first
 * use. Every lookup goes through indexOf over kSounds. sound reuses Click's cached pair for entry
 * 0 and decodes each other entry once, under its own once_flag. counts decodes the spoken counts 1
 * … Rhythm::kMostBeats once.
 */
#include "logic/sound/ClickSounds.h"

#include "logic/metronome/Rhythm.h"
#include "logic/sound/Click.h"


#include <algorithm>
#include <array>
#include <mutex>

namespace {

struct BuiltIn {
    const char* name;
    const char* caption;
    const char* normal; // the resources, made by scripts/make-click.py
    const char* accent;
};
constexpr std::array<BuiltIn, 5> kSounds{{
    {"woodblock", "Woodblock", ":/Click.wav", ":/Accent.wav"},
    {"rim", "Rim", ":/Rim.wav", ":/RimAccent.wav"},
    {"clave", "Clave", ":/Clave.wav", ":/ClaveAccent.wav"},
    {"hihat", "Hi-hat", ":/HiHat.wav", ":/HiHatAccent.wav"},
    {"beep", "Beep", ":/Beep.wav", ":/BeepAccent.wav"},
}};

// Linear, case-sensitive match on the name; -1 when none matches.
int indexOf(const QString& name)
{
    for (std::size_t i = 0; i < kSounds.size(); ++i)
        if (name == QLatin1String(kSounds[i].name))
            return int(i);
    return -1;
}

} // namespace

QStringList ClickSounds::names()
{
    QStringList names;
    for (const BuiltIn& sound : kSounds)
        names << QLatin1String(sound.name);
    return names;
}

QString ClickSounds::caption(const QString& name)
{
    const int at = indexOf(name);
    // An unknown name is shown as it is.
    return at >= 0 ? QLatin1String(kSounds[std::size_t(at)].caption) : name;
}

bool ClickSounds::isBuiltIn(const QString& name) { return indexOf(name) >= 0; }

ClickSounds::Pair ClickSounds::sound(const QString& name)
{
    // An unknown name (-1) becomes 0, the woodblock, so it gets the default sound.
    const int at = std::max(indexOf(name), 0);
    if (at == 0) // the wood block is the click the metronome decodes anyway
        return {&Click::sound(), &Click::accentSound()};
    // Each sound decoded on its first use, and kept for the run.
    struct Decoded {
        std::once_flag once;
        std::vector<float> normal, accent;
    };
    // Each entry has its own once_flag, so each sound decodes independently, and the static
    // vectors keep the returned pointers valid for the run.
    static std::array<Decoded, kSounds.size()> decoded;
    Decoded& d = decoded[std::size_t(at)];
    std::call_once(d.once, [&] {
        d.normal = Click::loadResource(kSounds[std::size_t(at)].normal, "click sound");
        d.accent = Click::loadResource(kSounds[std::size_t(at)].accent, "accent sound");
    });
    return {&d.normal, &d.accent};
}

const std::vector<std::vector<float>>& ClickSounds::counts()
{
    static const std::vector<std::vector<float>> decoded = [] {
        std::vector<std::vector<float>> counts;
        for (int n = 1; n <= Rhythm::kMostBeats; ++n) {
            // Names ":/count-1.wav" onward, so counts[i] holds the count for beat i + 1.
            const QByteArray name = QStringLiteral(":/count-%1.wav").arg(n).toLatin1();
            counts.push_back(Click::loadResource(name.constData(), "spoken count"));
        }
        return counts;
    }();
    return decoded;
}
