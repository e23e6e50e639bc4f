/*
 * Draws a horizontal tuning meter from -50 to +50 cents whose needle glides toward the latest
 * reading, and reports that reading to accessibility tools and a spoken readout. setReading clamps
 * the value to the scale and starts a frame timer. On each tick, step() moves the shown position a
 * fixed fraction of the remaining gap, and paintEvent draws the scale, the in-tune band and the
 * needle at that shown position. clearReading hides the needle. Every change of reading is also
 * passed to a ReadingSpeaker, whose last told text is the accessible value. The first meter built
 * installs the accessibility factory for the whole process.
 */
#include "tuner/CentsMeter.h"

#include "platform/Controls.h"
#include "logic/tuner/TunerTexts.h"
#include "tuner/ReadingSpeaker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Gives screen readers a value interface: the Value text is the spoken reading, and the number is
// the target in cents, or 0 without a reading, within -50 to 50.
class CentsMeterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit CentsMeterAccessible(CentsMeter* meter) : QAccessibleWidget(meter, QAccessible::Indicator) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return meter()->spokenReading();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return meter()->hasReading() ? meter()->targetCents() : 0.0; }
    // Writes are ignored, because the value comes only from readings.
    void setCurrentValue(const QVariant&) override {} // it shows what is heard
    QVariant maximumValue() const override { return 50.0; }
    QVariant minimumValue() const override { return -50.0; }
    QVariant minimumStepSize() const override { return 0.1; }

private:
    CentsMeter* meter() const { return static_cast<CentsMeter*>(widget()); }
};

QAccessibleInterface* centsMeterAccessible(const QString& className, QObject* object)
{
    // Returns nullptr for every other class, so Qt falls back to its other factories.
    if (className == QLatin1String("CentsMeter") && object && object->isWidgetType())
        return new CentsMeterAccessible(static_cast<CentsMeter*>(object));
    return nullptr;
}
} // namespace

CentsMeter::CentsMeter(QWidget* parent)
    : QWidget(parent), m_timer(new QTimer(this)),
      m_speaker(new ReadingSpeaker(this, [this] { return m_hasReading ? m_target : 0.0; }))
{
    // A function-local static runs the lambda once, so only the first meter installs the factory.
    static const bool accessible = [] {
        QAccessible::installFactory(&centsMeterAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("CentsMeter"));
    setAccessibleName(QStringLiteral("Tuning meter"));
    m_timer->setInterval(kFrameMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &CentsMeter::step);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_speaker->startFrom(TunerTexts::meterWithoutReading());
}

QString CentsMeter::spokenReading() const { return m_speaker->told(); }

void CentsMeter::setReading(double cents, bool stale, const QString& note)
{
    const double clamped = std::clamp(cents, -50.0, 50.0);
    // The first reading after none is placed directly; later readings glide from wherever the
    // needle is.
    if (!m_hasReading)
        m_shown = clamped; // the first reading appears in place
    m_hasReading = true;
    m_stale = stale;
    m_target = clamped;
    // Uses the same 0.01 threshold as step(), so a target that is nearly reached never starts the
    // timer.
    if (std::abs(m_target - m_shown) > 0.01 && !m_timer->isActive())
        m_timer->start();
    update();
    // The spoken text uses the unclamped cents, and in-tune is judged on them too.
    speak(TunerTexts::meterReading(note, cents, std::abs(cents) <= kInTuneCents, stale));
}

void CentsMeter::clearReading()
{
    m_hasReading = false;
    m_stale = false;
    // The next setReading then jumps straight to its value, because m_hasReading is false.
    m_timer->stop();
    update();
    speak(TunerTexts::meterWithoutReading());
}

void CentsMeter::speak(const QString& text) { m_speaker->say(text); }

void CentsMeter::step()
{
    // Each tick closes the fixed fraction kGlide of the gap, so the needle slows as it nears the
    // target; with a fraction of 0.25, a 20-cent gap shrinks to 15 and then 11.25.
    m_shown += (m_target - m_shown) * kGlide;
    if (std::abs(m_target - m_shown) <= 0.01) {
        m_shown = m_target;
        m_timer->stop();
    }
    update();
}

void CentsMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(20, 20, 20));
    const double margin = 24;
    const double left = margin, right = width() - margin, baseline = height() - 34;
    // Maps -50 cents to left and +50 to right, so 0 cents falls in the middle.
    auto x = [&](double cents) { return left + (cents + 50) / 100 * (right - left); };

    // In-tune band.
    p.fillRect(QRectF(x(-kInTuneCents), 10, x(kInTuneCents) - x(-kInTuneCents), baseline - 10), QColor(0, 150, 60));
    // Scale: a tick every 5 cents, long ones every 10, numbers every 10.
    QFont font = p.font();
    font.setPointSize(11);
    font.setBold(true);
    p.setFont(font);
    for (int c = -50; c <= 50; c += 5) {
        const bool major = c % 10 == 0;
        p.setPen(QPen(Qt::white, major ? 2.5 : 1.2));
        p.drawLine(QPointF(x(c), baseline), QPointF(x(c), baseline - (major ? 22 : 12)));
        if (major) {
            const QString label = c > 0 ? QStringLiteral("+%1").arg(c) : QString::number(c);
            p.drawText(QRectF(x(c) - 20, baseline + 4, 40, 24), Qt::AlignHCenter | Qt::AlignTop, label);
        }
    }
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(left, baseline), QPointF(right, baseline));

    if (!m_hasReading)
        return;
    const bool inTune = std::abs(m_target) <= kInTuneCents;
    // Grey for a stale reading overrides the in-tune colour, and in-tune is judged on the target,
    // not on the gliding position.
    QColor colour = m_stale ? QColor(110, 110, 110) : inTune ? QColor(80, 255, 120) : QColor(255, 200, 0);
    p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x(m_shown), 8), QPointF(x(m_shown), baseline));
}
