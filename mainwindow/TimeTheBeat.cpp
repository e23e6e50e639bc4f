/*
 * Start queues one later call of Run on the event loop, and further Starts before it runs fold
 * into that same call.
 */
#include "mainwindow/TimeTheBeat.h"

#include <QMetaObject>

void TimeTheBeat::Start()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &TimeTheBeat::runPending, Qt::QueuedConnection);
}

void TimeTheBeat::runPending()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (Run)
        Run();
}
