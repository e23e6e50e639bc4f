/*
 * Start queues runPending once; m_pending merges repeated starts and is cleared before Run, so Run
 * may restart.
 */
#include "mainwindow/DeferredRun.h"

#include <QMetaObject>

void DeferredRun::Start()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &DeferredRun::runPending, Qt::QueuedConnection);
}

void DeferredRun::runPending()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (Run)
        Run();
}
