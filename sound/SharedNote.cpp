/*
 * Records which owner last played or quietened a note and when it ends, in one shared instance,
 * and signals every such taking through takenBy.
 */
#include "sound/SharedNote.h"

SharedNote& SharedNote::instance()
{
    static SharedNote note;
    return note;
}

void SharedNote::taken(const void* owner, double seconds)
{
    m_owner = owner;
    m_until = std::chrono::steady_clock::now()
              + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    emit takenBy(owner);
}

std::chrono::steady_clock::time_point SharedNote::othersUntil(const void* owner) const
{
    return owner == m_owner ? std::chrono::steady_clock::time_point{} : m_until;
}
