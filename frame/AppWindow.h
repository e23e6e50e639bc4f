#pragma once
// The frame every window of the program shares: a fixed client area in which controls are placed in
// window coordinates, an optional menu bar (the program's one ProgramMenu), Event_Open / Event_Close, and
// the one-window-per-class rule.

#include <QMainWindow>
#include <QPointer>

class ProgramMenu;

class AppWindow : public QMainWindow {
    Q_OBJECT
public:
    // A window whose client area is `width` × `height`, of fixed size, with the program's menu bar when
    // `withMenuBar`.
    AppWindow(const QString& title, int width, int height, bool withMenuBar);

    // The widget controls are placed on; its coordinates are the window coordinates of the designs.
    QWidget* client() const { return m_client; }

    // The title bar offers only the close button (and the minimise button when `minimise` is true).
    void setTitleBarButtons(bool minimise = false);

    // The top of the client area on the screen.
    int Top() const;
    void setTop(int top);

    virtual void Event_Open() {}
    virtual void Event_Close() {}

    // The menu bar that windows made with one show: the program's, which the program sets once at start
    // (nullptr: windows get none, as in tests that build a window alone).
    static void setProgramMenu(ProgramMenu* menu);

signals:
    // The window is closing, after its Event_Close (the program quits when the main window closes).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_client;
    bool m_closed = false;
};

// One window per class: the first ref() creates the window (shown unless its design is invisible)
// and runs its Event_Open; later calls reach the same window until it closes (closing destroys it),
// and the next ref() makes a fresh one.
template <typename T>
class SingleWindow {
public:
    static T& ref()
    {
        if (!s_window) {
            T* window = new T;
            window->setAttribute(Qt::WA_DeleteOnClose);
            s_window = window;
            window->Event_Open();
            if (T::kVisibleAtStart && s_window)
                window->show();
        }
        return *s_window;
    }
    // The window when it exists, without creating it.
    static T* existing() { return s_window.data(); }

private:
    static inline QPointer<T> s_window;
};
