#pragma once
// For fuzz targets of the settings files: a preferences folder of their own, and the fuzzer's input
// put into a file there, since the program reads these files by path.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace FuzzFiles {

// Points the preferences folder at a fresh temporary folder, in memory where the system offers one
// (saves wait for the disk otherwise); call once, from LLVMFuzzerInitialize.
inline void usePrivatePreferences()
{
    QByteArray folder = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp";
    folder += "/orvanta-fuzz-XXXXXX";
    if (!::mkdtemp(folder.data()))
        std::abort();
    ::setenv("XDG_CONFIG_HOME", folder.constData(), 1);
    static QString made = QString::fromLocal8Bit(folder);
    std::atexit([] { QDir(made).removeRecursively(); });
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
}

// Writes `size` bytes at `data` to `path`, replacing what was there.
inline void put(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
}

} // namespace FuzzFiles
