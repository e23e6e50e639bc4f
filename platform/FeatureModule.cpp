#include "platform/FeatureModule.h"

#include "orvanta_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

#include <mutex>

namespace FeatureModule {
namespace {
// Modules loaded so far, by file name. Never unloaded: what they made (windows, printers, requests)
// may outlive any one use.
QHash<QString, void*>& handles()
{
    static QHash<QString, void*> loaded;
    return loaded;
}

QHash<QString, QString>& unavailable()
{
    static QHash<QString, QString> reasons;
    return reasons;
}

// Loads `fileName` from the first folder that has it; nothing, with the reason in `error`, otherwise.
void* open(const QString& fileName, QString* error)
{
    QStringList tried;
    for (const QString& folder : folders()) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile()) {
            tried << QDir::toNativeSeparators(path);
            continue;
        }
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            *error = QString::fromLocal8Bit(dlerror());
        return handle;
    }
    *error = QStringLiteral("%1 was not found in %2.").arg(fileName, tried.join(QStringLiteral(", ")));
    return nullptr;
}
} // namespace

QStringList folders()
{
    // Found once (on the interface thread, the first time), read by any thread after.
    static const QStringList found = [] {
    QStringList result;
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (programFolder.isEmpty())
        return result;
    result << programFolder;
    const QString installed = QDir::cleanPath(programFolder + u'/' + QStringLiteral(ORVANTA_MODULE_FOLDER));
    if (installed != programFolder)
        result << installed;
    return result;
    }();
    return found;
}

void* entry(const QString& fileName, const char* symbol, void* linkedIn, QString* error)
{
    // The sound module is loaded on a thread of its own.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    if (const auto reason = unavailable().constFind(fileName); reason != unavailable().cend()) {
        if (error)
            *error = *reason;
        return nullptr;
    }
    if (linkedIn)
        return linkedIn;
    QString why;
    void* handle = handles().value(fileName);
    if (!handle) {
        // A failure is not kept: the module may be there at the next try (a package installed meanwhile).
        handle = open(fileName, &why);
        if (handle)
            handles().insert(fileName, handle);
    }
    void* found = handle ? dlsym(handle, symbol) : nullptr;
    if (handle && !found)
        why = QStringLiteral("%1 is not a module of this program.").arg(fileName);
    if (!found && error)
        *error = why;
    return found;
}

void makeUnavailable(const QString& fileName, const QString& reason)
{
    if (reason.isEmpty())
        unavailable().remove(fileName);
    else
        unavailable().insert(fileName, reason);
}

} // namespace FeatureModule
