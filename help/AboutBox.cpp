/*
 * Builds the about window at fixed design coordinates: the name, a version line, a plain-text
 * credits block, and two buttons. One button hands a mailto link to the platform and the other the
 * home page address, and each reports in a message when nothing could open it. The version field
 * holds a placeholder until the window is opened. Event_Open then replaces it with the long
 * version text and shrinks the font if that text is too wide.
 */
#include "help/AboutBox.h"

#include "orvanta_config.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "logic/update/UpdateDocument.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {
// The design's font sizes are in points of a 72-dpi screen, that is in pixels.
QFont arial(int pixels, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Where the desktop substitutes a wider face for Arial, steps the size down until the label's text
// fits its place instead of being cut off.
void fitWidth(QLabel* label)
{
    QFont font = label->font();
    // Shrinks one pixel at a time and stops at 8 pixels even if the text still does not fit. It
    // measures against the label's current width and text, so it must run after the label is
    // placed and its text is set.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(label->text()) > label->width()) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
    }
}
} // namespace

AboutBox::AboutBox() : AppWindow(QStringLiteral("About..."), 264, 258, false)
{
    setObjectName(QStringLiteral("AboutBox"));
    setTitleBarButtons();
    QWidget* w = client();

    StaticText1 = placeControl<QLabel>(w, w, "StaticText1", {20, 14, 224, 45});
    StaticText1->setFont(arial(30, true));
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setText(QStringLiteral("Orvanta"));

    StaticText3 = placeControl<QLabel>(w, w, "StaticText3", {72, 60, 51, 20});
    StaticText3->setFont(arial(12, true));
    StaticText3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StaticText3->setText(QStringLiteral("Version:"));
    // Fitted once here, since this label's text never changes.
    fitWidth(StaticText3);

    StaticText4 = placeControl<QLabel>(w, w, "StaticText4", {134, 60, 58, 20});
    StaticText4->setFont(arial(12, true));
    StaticText4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Plain text, so a version string is never read as markup.
    StaticText4->setTextFormat(Qt::PlainText);
    StaticText4->setText(QStringLiteral("0.0.0"));

    StaticText2 = placeControl<QLabel>(w, w, "StaticText2", {80, 81, 104, 87}, false);
    StaticText2->setAlignment(Qt::AlignCenter);
    StaticText2->setWordWrap(true);
    StaticText2->setTextFormat(Qt::PlainText);
    // The \n breaks set the lines; word wrap only splits a line wider than the 104-pixel box.
    StaticText2->setText(QStringLiteral("Written by\nOrvanta Team\n\nSenior beta tester\nOrvanta Players"));

    PushButton1 = placeControl<QPushButton>(w, w, "PushButton1", {72, 180, 120, 21});
    PushButton1->setText(QStringLiteral("Email Author"));
    PushButton2 = placeControl<QPushButton>(w, w, "PushButton2", {72, 217, 120, 21});
    PushButton2->setText(QStringLiteral("Visit Web Site"));

    connect(PushButton1, &QPushButton::clicked, this, &AboutBox::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &AboutBox::PushButton2_Action);
}

void AboutBox::Event_Open() { StaticText4_Open(); }

void AboutBox::StaticText4_Open()
{
    // Replaces the "0.0.0" placeholder, then fits again, because the full version can be wider
    // than the 58-pixel field.
    StaticText4->setText(UpdateDocument::longVersionText());
    fitWidth(StaticText4);
}

void AboutBox::PushButton1_Action()
{
    QUrl mail;
    // A URL with the mailto scheme and the configured address as its path.
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(QStringLiteral(ORVANTA_AUTHOR_MAIL));
    if (!Platform::openAddress(mail))
        Platform::message(this, QStringLiteral("The mail program could not be opened."));
}

void AboutBox::PushButton2_Action()
{
    // The platform's openAddress reports false when nothing opened the page, and then a message
    // tells the user.
    if (!Platform::openAddress(QUrl(QStringLiteral(ORVANTA_HOME_URL))))
        Platform::message(this, QStringLiteral("The web browser could not be opened."));
}
