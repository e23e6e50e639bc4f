/*
 * Draws the strobe band and gives it a voice. setReading and clearReading store the reading, pass
 * the spoken words to the ReadingSpeaker, and tell the StrobeDrift the reading and the time. The
 * paint asks the drift for the phase at the current clock time to place the stripes, and animate
 * starts or stops the frame timer. A factory, installed once per process, gives each view an
 * accessible indicator whose value is the last told words.
 */
#include "tuner/StrobeView.h"

#include "logic/tuner/TunerTexts.h"
#include "tuner/CentsMeter.h"
#include "tuner/ReadingSpeaker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace {
class StrobeAccessible : public QAccessibleWidget {
public:
    explicit StrobeAccessible(StrobeView* view) : QAccessibleWidget(view, QAccessible::Indicator) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<StrobeView*>(widget())->spokenReading();
        return QAccessibleWidget::text(t);
    }
};

// Qt offers every accessible object to each installed factory. Returning null for anything but a
// StrobeView widget leaves those objects to other factories or to Qt's default.
QAccessibleInterface* strobeAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("StrobeView") && object && object->isWidgetType())
        return new StrobeAccessible(static_cast<StrobeView*>(object));
    return nullptr;
}
} // namespace

StrobeView::StrobeView(QWidget* parent)
    : QWidget(parent), m_timer(new QTimer(this)), m_speaker(new ReadingSpeaker(this, [this] { return m_cents; }))
{
    // The function-local static runs the lambda once per process, so a second view does not
    // install the factory again.
    static const bool accessible = [] {
        QAccessible::installFactory(&strobeAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("StrobeView"));
    setAccessibleName(QStringLiteral("Strobe"));
    m_started.start();
    m_timer->setInterval(kFrameMilliseconds);
    m_timer->setTimerType(Qt::PreciseTimer);
    // A tick only schedules a repaint. The motion comes from phaseAt(now()) in the paint, so a
    // late or skipped tick does not slow the drift.
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The paint fills its whole rectangle first, so Qt need not clear the background before each
    // frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_speaker->startFrom(TunerTexts::meterWithoutReading());
}

QString StrobeView::spokenReading() const { return m_speaker->told(); }

double StrobeView::now() const { return m_clock ? m_clock() : m_started.nsecsElapsed() / 1e9; }

void StrobeView::setReading(double cents, bool stale, const QString& spoken)
{
    m_hasReading = true;
    m_stale = stale;
    m_cents = cents;
    m_speaker->say(spoken);
    // The drift is told whether the reading is fresh and when it came. animate then asks the drift
    // whether the band moves, to decide about the timer.
    m_drift.setReading(cents, !stale, now());
    animate();
    update();
}

void StrobeView::clearReading(const QString& spoken)
{
    m_hasReading = false;
    m_stale = false;
    m_cents = 0;
    m_speaker->say(spoken);
    m_drift.stop(now());
    animate();
    update();
}

void StrobeView::animate()
{
    // The timer runs only while all three hold: hiding the view, clearing the reading or a band
    // standing still each stop it.
    const bool run = isVisible() && m_hasReading && m_drift.moving();
    if (run && !m_timer->isActive())
        m_timer->start();
    else if (!run)
        m_timer->stop();
}

void StrobeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    animate();
}

void StrobeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    animate();
}

void StrobeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(20, 20, 20));
    const QRectF band = QRectF(rect()).adjusted(24, 10, -24, -10);
    p.setPen(QPen(Qt::white, 2));
    p.drawRect(band);
    if (!m_hasReading)
        return;
    const bool inTune = std::abs(m_cents) <= CentsMeter::kInTuneCents;
    const QColor light = m_stale ? QColor(110, 110, 110) : inTune ? QColor(80, 255, 120) : QColor(255, 200, 0);
    // Stripes scale with the font, as the rest of the window does on a large-text desktop.
    const double width = kStripeWidth * std::max(1.0, fontInfo().pixelSize() / 13.0);
    // The offset is the phase in pixels. At a 13 px font the width is 40, so a phase of 0.25
    // shifts the stripes by 10 px; at a 26 px font the width becomes 80. The max keeps smaller
    // fonts at 40.
    const double offset = m_drift.phaseAt(now()) * width;
    p.save();
    p.setClipRect(band.adjusted(2, 2, -2, -2));
    // Starting one width left of the band keeps its left edge covered whatever the offset. Each
    // step paints only the light half of a stripe, and the dark half is the background. The clip
    // keeps the stripes inside the white frame.
    for (double x = band.left() - width + offset; x < band.right(); x += width)
        p.fillRect(QRectF(x, band.top(), width / 2, band.height()), light);
    p.restore();
    // The centre mark: where a stripe stands still when the note is in tune.
    p.setPen(QPen(Qt::white, 3));
    const double centre = band.center().x();
    p.drawLine(QPointF(centre, band.top() - 8), QPointF(centre, band.top() + 6));
    p.drawLine(QPointF(centre, band.bottom() - 6), QPointF(centre, band.bottom() + 8));
}
