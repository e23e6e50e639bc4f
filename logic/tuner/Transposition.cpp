#include "logic/tuner/Transposition.h"

const QList<Transposition>& Transposition::all()
{
    // The common instruments of each: clarinet and trumpet in B♭ read a major second above what sounds;
    // alto saxophone in E♭ a major sixth; horn in F a fifth; clarinet in A a minor third; alto flute in
    // G a fourth; trumpet in D sounds a major second above what it reads.
    static const QList<Transposition> list = {
        {QStringLiteral("C"), QStringLiteral("Concert pitch"), 0},
        {QStringLiteral("Bb"), QStringLiteral("B\u266D instrument"), 2},
        {QStringLiteral("Eb"), QStringLiteral("E\u266D instrument"), 9},
        {QStringLiteral("F"), QStringLiteral("F instrument"), 7},
        {QStringLiteral("A"), QStringLiteral("A instrument"), 3},
        {QStringLiteral("G"), QStringLiteral("G instrument"), 5},
        {QStringLiteral("D"), QStringLiteral("D instrument"), -2},
    };
    return list;
}

std::optional<Transposition> Transposition::named(QStringView text)
{
    QString name = text.trimmed().toString();
    name.replace(QChar(0x266D), QLatin1Char('b'));
    name.replace(QStringLiteral("-flat"), QStringLiteral("b"), Qt::CaseInsensitive);
    for (const Transposition& t : all())
        if (name.compare(t.name, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}
