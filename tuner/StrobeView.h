#pragma once
// The strobe: a wide band of black and white stripes that drifts right when the note is sharp and left
// when it is flat, one stripe width a second per cent (logic/tuner/Strobe), and stands still in tune;
// a tenth of a cent is a slow but plain drift. The stripes are drawn green within the meter's in-tune
// band, amber outside it, grey and still when the note has faded; with no note the band is empty.
// It repaints on a frame timer only while it is shown and the band moves: an idle strobe costs nothing.
// To assistive technology it is an indicator named "Strobe" that reads, and tells, the note and how far
// off it is, as the meter does.

#include "logic/tuner/Strobe.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ReadingSpeaker;

class StrobeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameMilliseconds = 16;
    // The width of one stripe (a light one and a dark one), in pixels at the font's normal size.
    static constexpr int kStripeWidth = 40;

    explicit StrobeView(QWidget* parent = nullptr);

    void setReading(double cents, bool stale, const QString& spoken);
    void clearReading(const QString& spoken);

    bool hasReading() const { return m_hasReading; }
    bool isStale() const { return m_stale; }
    double cents() const { return m_cents; }
    // Where the band stands now, in stripe widths (0 … 1, growing to the right).
    double phase() const { return m_drift.phaseAt(now()); }
    QString spokenReading() const;
    ReadingSpeaker* speaker() const { return m_speaker; }
    QTimer* frameTimer() const { return m_timer; }

    // Tests set the clock (seconds); the default is a steady clock from the view's making.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

    QSize sizeHint() const override { return {480, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double now() const;
    // Runs the frame timer while shown and the band moves.
    void animate();

    StrobeDrift m_drift;
    QTimer* m_timer;
    QElapsedTimer m_started;
    std::function<double()> m_clock;
    ReadingSpeaker* m_speaker;
    bool m_hasReading = false;
    bool m_stale = false;
    double m_cents = 0;
};
