/*
 * Draws one beat of the Rhythm window's bar as a clickable cell and builds the text that names a
 * level. showBeat stores the beat's number, level and group mark, sets the accessible name and
 * tooltip, and asks for a repaint; paintEvent then lays out three rows from the font's line height
 * (number on top, the level's letter at the bottom, a rounded well between) and stands a bar in
 * the well whose height and colour come from two tables indexed by the level. sizeHint derives the
 * cell's size from the same font metrics, so the cell grows with the font.
 */
#include "rhythm/BeatCell.h"


#include <QPainter>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace {
// How full the cell's bar stands, and its colour, for each level (accent first).
constexpr double kHeights[BeatLevels::kCount] = {1.0, 0.78, 0.56, 0.3, 0.0};
// Both tables are indexed by int(BeatLevel) and must stay in the level order with kCount entries;
// the last level has height 0, which paintEvent draws as a dash instead of a bar.
const QColor kColours[BeatLevels::kCount] = {QColor(214, 40, 30), QColor(232, 128, 20), QColor(40, 110, 200),
                                             QColor(120, 160, 205), QColor(150, 150, 150)};
} // namespace

// StrongFocus lets Tab reach each cell, so Space can step its level and the focus frame in
// paintEvent can show.
BeatCell::BeatCell(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QString BeatCell::levelText(BeatLevel level)
{
    if (level == BeatLevel::Silent)
        return BeatLevels::caption(level);
    // A negative gain is written with the Unicode minus sign and its rounded magnitude, so -12.4
    // dB gives "−12"; zero or a positive gain is written as a plain rounded number.
    const double db = BeatLevels::gainDb(level);
    const QString number = db < 0 ? QStringLiteral("\u2212") + QString::number(std::lround(-db)) : QString::number(std::lround(db));
    return QStringLiteral("%1 (%2 dB)").arg(BeatLevels::caption(level), number);
}

void BeatCell::showBeat(int beat, int beats, BeatLevel level, bool startsGroup)
{
    m_beat = beat;
    m_level = level;
    // The bar's first beat never gets the group mark, even when the caller says it starts a group.
    m_startsGroup = startsGroup && beat > 0;
    setAccessibleName(QStringLiteral("Beat %1 of %2, %3").arg(beat + 1).arg(beats).arg(BeatLevels::name(level)));
    setToolTip(levelText(level));
    update();
}

QSize BeatCell::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Wide enough for the widest two-digit number or a W plus 16 px of margin, and at least 2.5
    // lines; with a 16 px line the hint is at least 40 × 80.
    const int width = std::max(metrics.horizontalAdvance(QStringLiteral("12")), metrics.horizontalAdvance(u'W')) + 16;
    return {std::max(width, metrics.height() * 5 / 2), metrics.height() * 5};
}

void BeatCell::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const QRect whole = rect().adjusted(3, 2, -3, -2);
    // The beat's number on top, the level's letter below, the bar between.
    const QRect number(whole.left(), whole.top(), whole.width(), line);
    // With an 80 px tall cell and 16 px lines: whole spans 2 to 77, the number row ends at 17, the
    // letter row starts at 62, and the well starts at 20 and is 62 − 17 − 6 = 39 px tall, leaving
    // a 3 px gap on each side.
    const QRect letter(whole.left(), whole.bottom() - line + 1, whole.width(), line);
    const QRect well(whole.left() + 2, number.bottom() + 3, whole.width() - 4, letter.top() - number.bottom() - 6);
    const QColor text = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    g.setPen(text);
    g.drawText(number, Qt::AlignCenter, QString::number(m_beat + 1));
    QFont bold = font();
    bold.setBold(true);
    g.setFont(bold);
    g.drawText(letter, Qt::AlignCenter, BeatLevels::letter(m_level).toUpper());
    g.setFont(font());
    // The well, and the bar standing in it.
    g.setPen(QPen(palette().color(QPalette::Mid), 1));
    g.setBrush(palette().color(QPalette::Base));
    g.drawRoundedRect(QRectF(well).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const int index = int(m_level);
    // The bar fills its share of the well less a 2 px inset on each side: in the 39 px well above
    // a strong beat stands round(0.78 × 35) = 27 px.
    const int height = int(std::lround(kHeights[index] * (well.height() - 4)));
    if (height > 0) {
        g.setPen(Qt::NoPen);
        g.setBrush(isEnabled() ? kColours[index] : palette().color(QPalette::Disabled, QPalette::WindowText));
        // The bar is anchored to the well's floor, 2 px in from its sides and bottom, so only its
        // top edge moves with the level.
        g.drawRoundedRect(QRectF(well.left() + 2, well.bottom() - 1 - height, well.width() - 4, height), 2, 2);
    } else {
        // A silent beat: a dash at the floor of the well.
        g.setPen(QPen(kColours[index], 2));
        g.drawLine(QPointF(well.left() + 5, well.bottom() - 3), QPointF(well.right() - 5, well.bottom() - 3));
    }
    // A group's first beat: a mark at its left edge.
    if (m_startsGroup) {
        g.setPen(QPen(text, 2));
        // The mark is drawn at x = 1, on the cell's own left edge, between the well's top and
        // bottom.
        g.drawLine(QPointF(1, well.top()), QPointF(1, well.bottom()));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &g, this);
    }
}
