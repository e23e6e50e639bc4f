#pragma once
// What the desktop provides, behind one replaceable object: dialogs, the beep, opening addresses,
// page setup and printing, and the preferences folder. Windows call the free functions below; tests
// install a double (FakePlatform in tests/support/TestSupport.h) so nothing blocks on a modal dialog or
// opens a browser.

#include <QString>
#include <QUrl>

class QWidget;
class QPrinter;

namespace Platform {

// The three-button question dialog of the update check.
struct Question {
    QString title;
    QString message;
    QString explanation;
    QString alternateCaption; // the third button, shown only when not empty
};
enum class Answer { Action, Cancel, Alternate };

class Services {
public:
    virtual ~Services() = default;
    // A modal message box with one OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // OK and Cancel, caution icon, Cancel the default. True for OK.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The question dialog: action (default), cancel and an optional alternate button; question icon.
    virtual Answer ask(QWidget* parent, const Question& question) = 0;
    virtual void beep() = 0;
    // Opens a web page or mail link with the desktop's handler. False when nothing could open it.
    virtual bool openAddress(const QUrl& address) = 0;
    // Shows the page-setup dialog, starting from `printer`; true when the user accepted it.
    virtual bool pageSetupDialog(QWidget* parent, QPrinter& printer) = 0;
    // Shows the print dialog; true when the user chose to print.
    virtual bool printDialog(QWidget* parent, QPrinter& printer) = 0;
    // The desktop's dialogs to pick a file to open, or to name one to save (`suggested` fills it; `filter`
    // as QFileDialog takes it: "Sound files (*.wav *.flac)"). Empty when the user cancelled; a double that
    // answers nothing cancels.
    virtual QString openFileName(QWidget*, const QString& /*caption*/, const QString& /*filter*/) { return {}; }
    virtual QString saveFileName(QWidget*, const QString& /*caption*/, const QString& /*suggested*/,
                                 const QString& /*filter*/)
    {
        return {};
    }
    // A line of text asked for (a name), `suggested` in the field. Empty when the user cancelled; a double
    // that answers nothing cancels.
    virtual QString askText(QWidget*, const QString& /*title*/, const QString& /*label*/, const QString& /*suggested*/)
    {
        return {};
    }
};

// The services in force: the real desktop ones unless a test installed others.
Services& services();
// Installs `replacement` (not owned) in place of the current services; nullptr restores the real ones.
void setServices(Services* replacement);

inline void message(QWidget* parent, const QString& text) { services().message(parent, text); }
inline bool confirm(QWidget* parent, const QString& text) { return services().confirm(parent, text); }
inline Answer ask(QWidget* parent, const Question& q) { return services().ask(parent, q); }
inline void beep() { services().beep(); }
inline bool openAddress(const QUrl& address) { return services().openAddress(address); }
inline QString openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return services().openFileName(parent, caption, filter);
}
inline QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    return services().saveFileName(parent, caption, suggested, filter);
}
inline QString askText(QWidget* parent, const QString& title, const QString& label, const QString& suggested)
{
    return services().askText(parent, title, label, suggested);
}

} // namespace Platform
