#include "logic/metronome/PracticeChoice.h"

// A first draft: kept for the run only.
QStringList PracticeChoice::lines(const Settings&) { return {}; }

PracticeChoice::Settings PracticeChoice::parse(const QStringList&) { return {}; }

PracticeChoice::PracticeChoice(const QString& path, QObject* parent) : QObject(parent), m_path(path) {}

QString PracticeChoice::defaultPath() { return {}; }

void PracticeChoice::setSettings(const Settings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    emit changed();
}

void PracticeChoice::setSetup(const PracticeSetup& setup)
{
    Settings settings = m_settings;
    settings.setup = setup;
    setSettings(settings);
}
