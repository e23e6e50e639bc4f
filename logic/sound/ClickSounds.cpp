#include "logic/sound/ClickSounds.h"

#include "logic/sound/Click.h"

// First draft: every name plays the woodblock until the other sounds are made.
QStringList ClickSounds::names()
{
    return {QStringLiteral("woodblock"), QStringLiteral("rim"), QStringLiteral("clave"), QStringLiteral("hihat"),
            QStringLiteral("beep")};
}

QString ClickSounds::caption(const QString& name)
{
    static const QStringList captions{QStringLiteral("Woodblock"), QStringLiteral("Rim"), QStringLiteral("Clave"),
                                      QStringLiteral("Hi-hat"), QStringLiteral("Beep")};
    const qsizetype at = names().indexOf(name);
    return at >= 0 ? captions[at] : name;
}

bool ClickSounds::isBuiltIn(const QString& name) { return names().contains(name); }

ClickSounds::Pair ClickSounds::sound(const QString&) { return {&Click::sound(), &Click::accentSound()}; }
