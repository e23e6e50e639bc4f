#pragma once
// The tuner's meter: a scale from -50 to +50 cents, wide and high-contrast so it reads from a music
// stand, with a green band for "in tune" (within ±2 cents) and a needle that glides to each new reading.
// A stale reading (the note has faded) is drawn grey; with no reading the needle is not drawn.
// To assistive technology it is an indicator named "Tuning meter" whose value is the reading in cents and
// reads as the note and how far off it is ("A4, 3 cents sharp"); a change of that text is announced, at
// most a few times a second (tuner/ReadingSpeaker).

#include <QTimer>
#include <QWidget>

class ReadingSpeaker;

class CentsMeter : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInTuneCents = 2.0;
    static constexpr int kFrameMilliseconds = 16;
    // Share of the remaining way the needle moves per frame.
    static constexpr double kGlide = 0.35;

    explicit CentsMeter(QWidget* parent = nullptr);

    // The reading to show, in cents (clamped to ±50 for drawing), from `note`; `stale` dims it.
    void setReading(double cents, bool stale, const QString& note = {});
    void clearReading();
    // The reading in words, as assistive technology is given it.
    QString spokenReading() const;
    ReadingSpeaker* speaker() const { return m_speaker; }

    bool hasReading() const { return m_hasReading; }
    bool isStale() const { return m_stale; }
    double targetCents() const { return m_target; }
    double shownCents() const { return m_shown; }
    QTimer* glideTimer() const { return m_timer; }
    // One frame of the glide (what the timer runs).
    void step();

    QSize sizeHint() const override { return {480, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void speak(const QString& text);

    QTimer* m_timer;
    ReadingSpeaker* m_speaker;
    bool m_hasReading = false;
    bool m_stale = false;
    double m_target = 0;
    double m_shown = 0;
};
