#pragma once
// The update check's network access, in a module of its own (orvanta-network.so, built from
// modules/network.cpp) so that the program starts without the network libraries. The window sees a
// request as a QIODevice (its readyRead signal; its finished() and metaDataChanged() signals by name)
// and asks the module for the rest.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QIODevice;
class QObject;

struct NetworkModuleApi {
    static constexpr int kVersion = 1;
    int version;
    // A network access manager owned by `parent` that follows a redirect to the same or a safer scheme only.
    QObject* (*newManager)(QObject* parent);
    // Starts a GET of `address`; the request belongs to the manager.
    QIODevice* (*get)(QObject* manager, const QUrl& address);
    bool (*isFinished)(const QIODevice* request);
    // The HTTP status, 0 before the headers came.
    int (*httpStatus)(const QIODevice* request);
    // Qt's network error number (QNetworkReply::NetworkError), 0 for none.
    int (*error)(const QIODevice* request);
    QUrl (*url)(const QIODevice* request);
    QList<QPair<QByteArray, QByteArray>> (*headers)(const QIODevice* request);
    void (*abort)(QIODevice* request);
};

extern "C" const NetworkModuleApi* orvanta_network_module();

namespace NetworkModule {
inline const QString kFileName = QStringLiteral("orvanta-network.so");
// The module's functions; nothing, with the reason in `error`, when it cannot be loaded.
const NetworkModuleApi* api(QString* error);
} // namespace NetworkModule
