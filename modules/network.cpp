// The update check's network access (update/NetworkModule.h), built as orvanta-network.so.
#include "update/NetworkModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// get returns a QNetworkReply as a QIODevice, and these helpers cast the handle back to reach the
// reply's methods.
const QNetworkReply* reply(const QIODevice* request) { return static_cast<const QNetworkReply*>(request); }

QObject* newManager(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    // Redirects are followed except those that go from HTTPS to HTTP.
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}

QIODevice* get(QObject* manager, const QUrl& address)
{
    return static_cast<QNetworkAccessManager*>(manager)->get(QNetworkRequest(address));
}

bool isFinished(const QIODevice* request) { return reply(request)->isFinished(); }
// Gives 0 when the reply has no status yet, because an invalid QVariant converts to 0.
int httpStatus(const QIODevice* request) { return reply(request)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
// QNetworkReply::NetworkError as a plain int, where 0 means no error.
int error(const QIODevice* request) { return int(reply(request)->error()); }
QUrl url(const QIODevice* request) { return reply(request)->url(); }
QList<QPair<QByteArray, QByteArray>> headers(const QIODevice* request) { return reply(request)->rawHeaderPairs(); }
void abort(QIODevice* request) { static_cast<QNetworkReply*>(request)->abort(); }

// The version comes first, and the functions follow in the order of NetworkModuleApi's fields.
const NetworkModuleApi kApi{NetworkModuleApi::kVersion, newManager, get, isFinished, httpStatus, error, url, headers, abort};
} // namespace

// C linkage and default visibility keep this name unmangled and exported, so it can be looked up
// in the loaded library. The table it points to is static and lasts as long as the library.
extern "C" __attribute__((visibility("default"))) const NetworkModuleApi* orvanta_network_module() { return &kApi; }
