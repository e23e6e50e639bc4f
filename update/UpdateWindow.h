#pragma once
// The update check: asks the maker's server for the update document, compares its version with the
// running one and either confirms that this version is current or offers the other one for download.
// Opened modally from the self-test window, which it closes; the request belongs to the window and
// ends with it.

#include "frame/AppWindow.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>

class QLabel;
struct NetworkModuleApi;
class QIODevice;
class QProgressBar;
class QPushButton;
class QTimer;

class UpdateWindow : public AppWindow, public SingleWindow<UpdateWindow> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    // The most of a reply that is read; the rest is dropped unread.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    // How long the request may wait for the server without receiving anything before it gives up.
    static constexpr int kTransferTimeoutMs = 30000;
    // Where the update document lies on the server.
    static constexpr const char* kDocumentPath = "/Updates/orvanta.xml";

    UpdateWindow();
    ~UpdateWindow() override;

    QLabel* StaticText1;
    QProgressBar* ProgressBar1;
    QPushButton* PushButton1;
    // The network access manager, made by the network module at the first check.
    QObject* hp = nullptr;
    // Runs while the request waits for the server; restarted by every part of the reply that arrives.
    QTimer* transferTimer;

    // When true, a current version closes the window without the confirming message.
    bool automaticCheck = false;

    // The server asked for the update document (scheme, host and port); the build's setting unless
    // replaced. An empty address puts the build's setting back.
    static QString serverAddress();
    static void setServerAddress(const QString& address);

    void askUpgrade(const QString& version, const QString& description, const QString& downloadAddress, bool free);

    void Event_Open() override;
    void Event_Close() override;
    void PushButton1_Action();
    void hp_PageReceived(const QUrl& address, int httpStatus, const QList<QPair<QByteArray, QByteArray>>& headers,
                         const QByteArray& body);
    void hp_Error(int code);
    // The server sent nothing for kTransferTimeoutMs: the request ends as a communication error.
    void transferTimedOut();

    // True while the request is under way.
    bool isChecking() const { return !m_reply.isNull(); }

private slots:
    void replyFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the current reply up to the size limit; nullptr when the signal came from another reply.
    QIODevice* readCurrentReply();
    void readReply();
    void deliver(QIODevice* reply);
    void stopRequest();

    const NetworkModuleApi* m_network = nullptr;
    QPointer<QIODevice> m_reply;
    QByteArray m_body;
};
