#pragma once
// The beat thread: a cooperative task whose run handler runs on the user-interface thread once the
// handler that started it has returned. A start while a run is still pending needs no second run.

#include <QObject>

#include <functional>

class DeferredRun : public QObject {
    Q_OBJECT
public:
    explicit DeferredRun(QObject* parent = nullptr) : QObject(parent) {}

    std::function<void()> Run;

    void Start();
    bool isPending() const { return m_pending; }
    // Runs a pending run now (tests, and anyone who must not wait for the event loop).
    void runPending();

private:
    bool m_pending = false;
};
