#include "logic/metronome/TempoMap.h"

#include <QFile>

QString TempoMap::Error::text() const
{
    return line > 0 ? QStringLiteral("Line %1: %2").arg(line).arg(why) : why;
}

// A first draft: nothing is read yet.
std::optional<TempoMap> TempoMap::read(QByteArrayView, Error* error)
{
    if (error)
        *error = {0, QStringLiteral("Tempo maps cannot be read yet.")};
    return std::nullopt;
}

std::optional<TempoMap> TempoMap::readFile(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = {0, file.errorString()};
        return std::nullopt;
    }
    return read(file.readAll(), error);
}

int TempoMap::sectionNamed(QStringView label) const
{
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].label == label)
            return int(i);
    return -1;
}

std::int64_t TempoMap::barCount(int fromSection) const
{
    std::int64_t bars = 0;
    for (std::size_t i = std::size_t(std::max(fromSection, 0)); i < m_sections.size(); ++i)
        bars += m_sections[i].bars;
    return bars;
}

PlannedBar TempoMap::bar(std::int64_t, int) const { return {}; }
