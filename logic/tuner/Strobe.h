#pragma once
// The strobe's drift: a band of stripes that moves one stripe width a second for each cent the note is
// off, to the right when it is sharp and to the left when it is flat, and stands still in tune. So a tenth
// of a cent is a tenth of a stripe a second: slow, but plainly moving. Beyond ±kFastestCents the band moves
// at that deviation's speed: a faster drift would, at the screen's frame rate, seem to stand or turn back
// (a stripe moving most of its width between two frames); the needle and the cents show how far off it is.
// A faded reading, or none, freezes the band where it stands.
//
// The phase is where the band stands, in stripe widths (0 ≤ phase < 1, growing to the right), as a
// function of the readings and the moments they came: each reading carries on from where the band was.

class StrobeDrift {
public:
    static constexpr double kStripesPerSecondPerCent = 1.0;
    static constexpr double kFastestCents = 15.0;

    // Stripe widths a second for a deviation of `cents` (positive: to the right).
    static double speed(double cents);

    // A reading at `now` (seconds on any steady clock): `cents` off; a reading that is not `current`
    // (faded) stops the band.
    void setReading(double cents, bool current, double now);
    // No reading: the band stops where it is.
    void stop(double now);

    double phaseAt(double now) const;
    double currentSpeed() const { return m_speed; }
    bool moving() const { return m_speed != 0; }

private:
    double m_phase = 0; // at m_time
    double m_time = 0;
    double m_speed = 0;
};
