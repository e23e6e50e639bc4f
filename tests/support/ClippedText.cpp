/*
 * Scans a window's labels, buttons, group boxes and menu bars for captions wider (or, for wrapped
 * labels, taller) than their widget, measuring each text with the widget's own font metrics plus
 * the room its style takes. onScreen() limits the scan to widgets that are shown and overlap the
 * window, and describe() formats each finding as one line. The result is empty when everything
 * fits.
 */
#include "support/ClippedText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace {
QString describe(const QWidget& control, const QString& text, int needs, int has)
{
    // Newlines become spaces so a multi-line caption still yields a single line of report.
    return QStringLiteral("%1: \"%2\" needs %3 px, has %4 px")
        .arg(control.objectName(), QString(text).replace(u'\n', u' '))
        .arg(needs)
        .arg(has);
}

// Controls a window places outside its visible area on purpose (focus sinks) are not captions.
bool onScreen(const QWidget& control, const QWidget& window)
{
    if (!control.isVisibleTo(&window))
        return false;
    // Maps the widget's origin into window coordinates; any overlap with the window, even partial,
    // counts as on screen.
    const QRect place(control.mapTo(&window, QPoint(0, 0)), control.size());
    return window.rect().intersects(place);
}
} // namespace

QStringList clippedCaptions(const QWidget& window)
{
    QStringList found;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // Rich text, or text with '<' that Qt might take for markup, is not measured, since plain
        // font metrics would not match how it is drawn.
        if (!onScreen(*label, window) || label->text().isEmpty() || label->textFormat() == Qt::RichText
            || label->text().contains(u'<'))
            continue;
        // The usable width is the contents rectangle shrunk by the label's margin on every side.
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        if (label->wordWrap()) {
            // A wrapping label never runs out of width, only of height: the height it needs at its
            // current width is compared with the height it has.
            const int needs = label->heightForWidth(label->width());
            if (needs > label->height())
                found << describe(*label, label->text(), needs, label->height()) + QStringLiteral(" (height)");
            continue;
        }
        // A label tied to a control draws "&B" as an underlined B.
        const QSize needs = label->fontMetrics().size(label->buddy() ? Qt::TextShowMnemonic : 0, label->text());
        if (needs.width() > room.width())
            found << describe(*label, label->text(), needs.width(), room.width());
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!onScreen(*button, window) || button->text().isEmpty())
            continue;
        // A push button's caption needs its frame (a few pixels each side); a check box or radio button
        // needs its indicator and the spacing after it.
        const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
        const QStyle* style = button->style();
        // The 8 px covers a push button's frame; radio buttons and check boxes instead add their
        // style's indicator width and label spacing.
        int needs = text + 8;
        if (qobject_cast<const QRadioButton*>(button))
            needs = text + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
                    + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        else if (qobject_cast<const QCheckBox*>(button))
            needs = text + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                    + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        if (needs > button->width())
            found << describe(*button, button->text(), needs, button->width());
    }
    for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (!onScreen(*box, window) || box->title().isEmpty())
            continue;
        // 16 px leaves room around the title in the box's frame.
        const int needs = box->fontMetrics().horizontalAdvance(box->title()) + 16;
        if (needs > box->width())
            found << describe(*box, box->title(), needs, box->width());
    }
    // A menu bar too narrow for its menus hides the last ones behind a » button.
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>()) {
        if (!onScreen(*bar, window))
            continue;
        const QWidget* more = bar->findChild<QWidget*>(QStringLiteral("qt_menubar_ext_button"));
        // When the overflow button is shown, usable space ends at its left edge; otherwise the
        // whole bar is usable.
        const QRect room = more && !more->isHidden() ? QRect(0, 0, more->x(), bar->height()) : bar->rect();
        for (QAction* menu : bar->actions()) {
            const QRect place = bar->actionGeometry(menu);
            if (menu->isVisible() && !room.contains(place))
                found << describe(*bar, menu->text(), place.right() + 1, room.width()) + QStringLiteral(" (menu)");
        }
    }
    return found;
}
