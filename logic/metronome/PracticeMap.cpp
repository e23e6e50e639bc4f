/*
 * Keeps the tempo map that a PracticeChoice names loaded, and builds the BarPlan a Start plays.
 * Changes flow one way: open, clear and startHere write to the choice, and the choice's changed
 * signal reaches choiceChanged. choiceChanged reads the map again only when the named path differs
 * from m_mapPath.
 */
#include "logic/metronome/PracticeMap.h"

#include "logic/metronome/Practice.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

PracticeMap::PracticeMap(PracticeChoice& choice, QObject* parent) : QObject(parent), m_choice(choice)
{
    // The connection is made before the first read so that later changes are followed; the call
    // then reads the map the saved choice names.
    connect(&m_choice, &PracticeChoice::changed, this, &PracticeMap::choiceChanged);
    choiceChanged();
}

void PracticeMap::choiceChanged()
{
    const QString path = m_choice.settings().mapPath;
    // Equal paths return here. open sets m_mapPath before writing the choice, so its own
    // setSettings call does not read the file a second time.
    if (path == m_mapPath)
        return;
    m_mapPath = path;
    m_loadError.clear();
    m_map.reset();
    m_chosenSection = -1;
    if (!path.isEmpty()) {
        TempoMap::Error error;
        // On failure m_map stays empty and the reason is kept for loadError.
        if (std::optional<TempoMap> read = TempoMap::readFile(path, &error))
            m_map = std::make_shared<const TempoMap>(std::move(*read));
        else
            m_loadError = error.text();
    }
    emit mapChanged();
}

bool PracticeMap::open(const QString& path, TempoMap::Error* error)
{
    TempoMap::Error why;
    std::optional<TempoMap> read = TempoMap::readFile(path, &why);
    if (!read) {
        if (error)
            *error = why;
        return false;
    }
    // The same file read again may have changed: the new reading is the map in use.
    m_mapPath = path;
    m_loadError.clear();
    m_map = std::make_shared<const TempoMap>(std::move(*read));
    m_chosenSection = -1;
    PracticeChoice::Settings settings = m_choice.settings();
    settings.mapPath = path;
    settings.fromSection.clear();
    m_choice.setSettings(settings);
    emit mapChanged();
    return true;
}

void PracticeMap::clear()
{
    PracticeChoice::Settings settings = m_choice.settings();
    settings.mapPath.clear();
    settings.fromSection.clear();
    m_choice.setSettings(settings); // choiceChanged() lets the map go
}

int PracticeMap::fromSection() const
{
    if (!m_map)
        return 0;
    const QString label = m_choice.settings().fromSection;
    // The section chosen here, which the label names too (a label may be missing, or given twice).
    if (m_chosenSection >= 0 && m_chosenSection < int(m_map->sections().size())
        && m_map->sections()[std::size_t(m_chosenSection)].label == label)
        return m_chosenSection;
    return label.isEmpty() ? 0 : std::max(m_map->sectionNamed(label), 0);
}

void PracticeMap::startHere(int section)
{
    if (!m_map || section < 0 || section >= int(m_map->sections().size()))
        return;
    m_chosenSection = section;
    PracticeChoice::Settings settings = m_choice.settings();
    settings.fromSection = m_map->sections()[std::size_t(section)].label;
    m_choice.setSettings(settings);
    emit jumpAsked();
}

std::shared_ptr<const BarPlan> PracticeMap::plan(int bpm, const Rhythm& rhythm, bool countIn) const
{
    PracticeSetup setup = m_choice.setup();
    if (!countIn)
        setup.countIn.bars = 0;
    // Bars muted at random are others at every Start.
    setup.gaps.seed = QRandomGenerator::global()->generate64();
    if (m_map)
        return std::make_shared<const PracticePlan>(m_map, fromSection(), setup);
    // Without a map, a plain set-up gives no plan and the caller plays the plain train.
    if (setup.plain())
        return nullptr;
    return std::make_shared<const PracticePlan>(bpm, rhythm, setup);
}
