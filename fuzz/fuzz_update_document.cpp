// The update document as the update window reads a reply: the body decoded as UTF-8, the four elements
// taken by text search, the version compared with the running one, the question built and the
// download address checked. Nothing may crash, and an element's value is a piece of the document.
#include "logic/update/UpdateDocument.h"

#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace UpdateDocument;
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool hasVersion = hasElement(source, QStringLiteral("CurrentVersion"));

    const QString version = returnValue(source, QStringLiteral("CurrentVersion"));
    const QString description = returnValue(source, QStringLiteral("Description"));
    const bool free = returnValue(source, QStringLiteral("Free")) == QLatin1String("Yes");
    const QString download = returnValue(source, QStringLiteral("DownloadURLOSX"));
    if (!version.isEmpty() && !hasVersion)
        std::abort();
    for (const QString* value : {&version, &description, &download})
        if (!value->isEmpty() && !source.contains(*value))
            std::abort();

    const bool current = isCurrent(version, runningVersion());
    if (!current) {
        const QString message = upgradeMessage(version, shortVersionText(), free);
        if (!message.contains(version))
            std::abort();
    }
    const QUrl address(download);
    if (isWebAddress(address) && address.host().isEmpty())
        std::abort();
    return 0;
}
