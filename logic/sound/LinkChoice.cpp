#include "logic/sound/LinkChoice.h"

#include "logic/text/SettingsFile.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {
const QString kLink = QStringLiteral("link");
const QString kStartStopSync = QStringLiteral("start-stop-sync");
const QString kLatencyOffset = QStringLiteral("latency-offset-ms");

std::optional<bool> onOff(const QString& text)
{
    const QString t = text.trimmed();
    if (t == u"on" || t == u"1")
        return true;
    if (t == u"off" || t == u"0")
        return false;
    return std::nullopt;
}

// A whole number written plainly, with its sign ("-20", "15"), nothing else.
std::optional<int> signedNumber(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype digitsFrom = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    if (t.size() <= digitsFrom || t.size() > digitsFrom + 4)
        return std::nullopt;
    if (!std::all_of(t.begin() + digitsFrom, t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return t.toInt();
}

QString onOffText(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }
} // namespace

QStringList LinkChoice::lines(const LinkSettings& s)
{
    return {
        kLink + u'=' + onOffText(s.enabled),
        kStartStopSync + u'=' + onOffText(s.startStopSync),
        kLatencyOffset + u'=' + QString::number(s.latencyOffsetMs),
    };
}

LinkSettings LinkChoice::parse(const QStringList& lines)
{
    QHash<QString, QString> values;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1));
    }
    LinkSettings s;
    if (const std::optional<bool> on = onOff(values.value(kLink)))
        s.enabled = *on;
    if (const std::optional<bool> on = onOff(values.value(kStartStopSync)))
        s.startStopSync = *on;
    if (const std::optional<int> ms = signedNumber(values.value(kLatencyOffset)))
        s.latencyOffsetMs = std::clamp(*ms, LinkSettings::kLeastOffsetMs, LinkSettings::kMostOffsetMs);
    return s;
}

LinkChoice::LinkChoice(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    const SettingsFile::ReadResult read = SettingsFile::read(path);
    if (read.status == SettingsFile::ReadResult::Read)
        m_settings = parse(read.lines);
}

QString LinkChoice::defaultPath() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

void LinkChoice::setSettings(LinkSettings settings)
{
    settings.latencyOffsetMs = std::clamp(settings.latencyOffsetMs, LinkSettings::kLeastOffsetMs, LinkSettings::kMostOffsetMs);
    if (settings == m_settings)
        return;
    m_settings = settings;
    if (!m_path.isEmpty()) {
        QString error;
        if (!SettingsFile::write(m_path, lines(m_settings), &error))
            emit saveFailed(m_path, error);
    }
    emit changed();
}

void LinkChoice::setEnabled(bool on)
{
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
