/*
 * Saves and loads the Link choice as "key=value" lines through SettingsFile. The constructor reads
 * the file once. Every setter funnels into setSettings, which clamps the offset, ignores an
 * unchanged value, rewrites the whole file and then emits changed.
 */
#include "logic/sound/LinkChoice.h"

#include "logic/text/SettingsFile.h"
#include "logic/text/TextNumbers.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {
const QString kLink = QStringLiteral("link");
const QString kStartStopSync = QStringLiteral("start-stop-sync");
const QString kLatencyOffset = QStringLiteral("latency-offset-ms");

} // namespace

QStringList LinkChoice::lines(const LinkSettings& s)
{
    return {
        kLink + u'=' + SettingsFile::onOffText(s.enabled),
        kStartStopSync + u'=' + SettingsFile::onOffText(s.startStopSync),
        kLatencyOffset + u'=' + QString::number(s.latencyOffsetMs),
    };
}

LinkSettings LinkChoice::parse(const QStringList& lines)
{
    const QHash<QString, QString> values = SettingsFile::keyValues(lines);
    LinkSettings s;
    if (const std::optional<bool> on = SettingsFile::onOff(values.value(kLink)))
        s.enabled = *on;
    if (const std::optional<bool> on = SettingsFile::onOff(values.value(kStartStopSync)))
        s.startStopSync = *on;
    // An offset that reads as a number but lies out of range is clamped, not dropped: 250 becomes
    // 100.
    if (const std::optional<int> ms = wholeNumber(values.value(kLatencyOffset), 4, true))
        s.latencyOffsetMs = std::clamp(*ms, LinkSettings::kLeastOffsetMs, LinkSettings::kMostOffsetMs);
    return s;
}

LinkChoice::LinkChoice(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    const SettingsFile::ReadResult read = SettingsFile::read(path);
    // Any read status other than Read keeps every default.
    if (read.status == SettingsFile::ReadResult::Read)
        m_settings = parse(read.lines);
}

QString LinkChoice::defaultPath() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

void LinkChoice::setSettings(LinkSettings settings)
{
    // The clamp comes before the comparison, so asking for 150 while 100 is held counts as no
    // change.
    settings.latencyOffsetMs = std::clamp(settings.latencyOffsetMs, LinkSettings::kLeastOffsetMs, LinkSettings::kMostOffsetMs);
    if (settings == m_settings)
        return;
    m_settings = settings;
    // An empty path keeps the settings in memory only, and a failed write still keeps them and
    // emits changed.
    if (!m_path.isEmpty()) {
        QString error;
        if (!SettingsFile::write(m_path, lines(m_settings), &error))
            emit saveFailed(m_path, error);
    }
    emit changed();
}

void LinkChoice::setEnabled(bool on)
{
    // Each setter copies the current settings and changes one field, so clamping, comparison and
    // saving happen only in setSettings.
    LinkSettings s = m_settings;
    s.enabled = on;
    setSettings(s);
}

void LinkChoice::setStartStopSync(bool on)
{
    LinkSettings s = m_settings;
    s.startStopSync = on;
    setSettings(s);
}

void LinkChoice::setLatencyOffsetMs(int ms)
{
    LinkSettings s = m_settings;
    s.latencyOffsetMs = ms;
    setSettings(s);
}
