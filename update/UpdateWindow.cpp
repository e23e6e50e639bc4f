/*
 * Checks for an update over the network module and reports the outcome. Event_Open loads the
 * module, makes the manager once and starts a GET of the server address plus kDocumentPath.
 * readReply gathers the body into m_body up to kMaxReplyBytes, and replyFinished, or a full body,
 * calls deliver. deliver captures the reply's status, error, address and headers, ends the request
 * through stopRequest, then hands over to hp_Error or hp_PageReceived. transferTimer is restarted
 * by the start, by headers and by every piece of data; if it runs out, the request ends as a
 * timeout error.
 */
#include "update/UpdateWindow.h"

#include "update/UpdateCheckWindow.h"
#include "orvanta_config.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "update/NetworkModule.h"
#include "logic/update/UpdateDocument.h"

#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
// A function-local static shared by every UpdateWindow and outliving them; empty means the build's
// ORVANTA_UPDATE_SERVER.
QString& serverOverride()
{
    static QString address;
    return address;
}

QString textOf(const QByteArray& body) { return QString::fromUtf8(body); }
} // namespace

UpdateWindow::UpdateWindow() : AppWindow(QStringLiteral("Update"), 300, 120, false)
{
    setObjectName(QStringLiteral("updateWindow"));
    // A dialog frame with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    QWidget* w = client();

    StaticText1 = placeControl<QLabel>(w, w, "StaticText1", {20, 19, 266, 20}, false);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12); // the design's points are screen pixels
    StaticText1->setFont(font);
    StaticText1->setTextFormat(Qt::PlainText);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StaticText1->setText(QStringLiteral("Checking for updates..."));

    ProgressBar1 = placeControl<QProgressBar>(w, w, "ProgressBar1", {20, 46, 260, 12}, false);
    // Starts as a plain 0 to 100 bar; Event_Open turns it into a busy indicator.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // Shows no text, so a screen reader has only this to say what it measures.
    ProgressBar1->setAccessibleName(QStringLiteral("Update check progress"));

    PushButton1 = placeControl<QPushButton>(w, w, "PushButton1", {208, 80, 72, 20});
    PushButton1->setText(QStringLiteral("Cancel"));
    PushButton1->setDefault(true);


    transferTimer = new QTimer(this);
    transferTimer->setObjectName(QStringLiteral("transferTimer"));
    transferTimer->setSingleShot(true);
    transferTimer->setInterval(kTransferTimeoutMs);

    connect(PushButton1, &QPushButton::clicked, this, &UpdateWindow::PushButton1_Action);
    connect(transferTimer, &QTimer::timeout, this, &UpdateWindow::transferTimedOut);
}

// Ends any request still running, so no reply signal reaches a destroyed window.
UpdateWindow::~UpdateWindow() { stopRequest(); }

QString UpdateWindow::serverAddress()
{
    return serverOverride().isEmpty() ? QStringLiteral(ORVANTA_UPDATE_SERVER) : serverOverride();
}

void UpdateWindow::setServerAddress(const QString& address) { serverOverride() = address; }

void UpdateWindow::Event_Open()
{
    // A 0 to 0 range makes the bar a busy indicator while the request runs.
    ProgressBar1->setRange(0, 0);

    // The network libraries are loaded with the first check, not at start.
    QString why;
    m_network = NetworkModule::api(&why);
    if (!m_network) {
        // Told once the window shows, so the message has a window to belong to.
        QTimer::singleShot(0, this, [this, why] {
            QPointer<UpdateWindow> self(this);
            Platform::message(this, QStringLiteral("The update check is not available: the program's network "
                                                   "module could not be loaded.\n\n%1").arg(why));
            if (self)
                close();
        });
    } else {
        // The manager is made once, owned by this window and reused by later checks.
        if (!hp) {
            // Follows a redirect to the same or a safer scheme only: never from https down to http.
            hp = m_network->newManager(this);
            hp->setObjectName(QStringLiteral("hp"));
        }
        QString server = serverAddress();
        // Every trailing slash is dropped, because kDocumentPath begins with one; a server ending
        // in "//" still gives a single slash.
        while (server.endsWith(QLatin1Char('/')))
            server.chop(1);
        // Empties the body left by an earlier request.
        m_body.clear();
        m_reply = m_network->get(hp, QUrl(server + QLatin1String(kDocumentPath)));
        connect(m_reply, &QIODevice::readyRead, this, &UpdateWindow::readReply);
        // Connected by name, because the reply is known here only as a QIODevice.
        connect(m_reply, SIGNAL(finished()), this, SLOT(replyFinished()));
        // A server that accepts the request and never answers would otherwise keep the window waiting.
        connect(m_reply, SIGNAL(metaDataChanged()), transferTimer, SLOT(start()));
        // Starting the timer with the request makes a server that never sends headers time out
        // too.
        transferTimer->start();
    }

    // The self-test window closes once the check begins.
    if (UpdateCheckWindow* test = UpdateCheckWindow::existing())
        test->close();
}

void UpdateWindow::Event_Close() { stopRequest(); }

void UpdateWindow::PushButton1_Action() { close(); }

void UpdateWindow::keyPressEvent(QKeyEvent* event)
{
    // Cancel is both the default and the cancel button.
    switch (event->key()) {
    // Escape, Return and Enter all press Cancel, which closes the window.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PushButton1->click();
        return;
    default:
        AppWindow::keyPressEvent(event);
    }
}

QIODevice* UpdateWindow::readCurrentReply()
{
    QIODevice* reply = m_reply;
    // Signals from an earlier reply, or arriving after stopRequest cleared m_reply, are ignored.
    if (!reply || reply != sender())
        return nullptr;
    // Reads no more than fits: with 1,048,000 bytes held, room is 576. At zero room nothing is
    // read and the rest stays unread in the reply.
    const qint64 room = kMaxReplyBytes - m_body.size();
    if (room > 0)
        m_body += reply->read(room);
    return reply;
}

void UpdateWindow::readReply()
{
    QIODevice* reply = readCurrentReply();
    // Any data from the current reply restarts the 30-second wait.
    if (reply)
        transferTimer->start();
    // Once the body is full and more is waiting, the request ends now with what was read, rather
    // than waiting for it to finish.
    if (reply && m_body.size() >= kMaxReplyBytes && reply->bytesAvailable() > 0) {
        // Too long for an update document: what came so far is all that is looked at.
        deliver(reply);
    }
}

void UpdateWindow::replyFinished()
{
    if (QIODevice* reply = readCurrentReply())
        deliver(reply);
}

// Ends the request and hands its outcome to the handlers.
void UpdateWindow::deliver(QIODevice* reply)
{
    // Everything is captured before stopRequest, because it clears m_body and hands the reply to
    // deleteLater.
    const int status = m_network->httpStatus(reply);
    // The error is read only for a finished reply, so a reply cut short at the size limit counts
    // as no error.
    const int error = m_network->isFinished(reply) ? m_network->error(reply) : int(QNetworkReply::NoError);
    const QUrl address = m_network->url(reply);
    const auto headers = m_network->headers(reply);
    const QByteArray body = m_body;
    stopRequest();

    if (error != int(QNetworkReply::NoError))
        hp_Error(status != 0 ? status : error);
    else
        hp_PageReceived(address, status, headers, body);
}

void UpdateWindow::transferTimedOut()
{
    // Does nothing if the request ended before the timer ran out.
    if (!m_reply)
        return;
    stopRequest();
    hp_Error(int(QNetworkReply::TimeoutError));
}

void UpdateWindow::stopRequest()
{
    transferTimer->stop();
    QIODevice* reply = m_reply;
    m_reply = nullptr;
    m_body.clear();
    if (!reply)
        return;
    // Both the window's and the timer's connections go before abort, so the finished signal that
    // an abort may raise reaches neither.
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, nullptr, transferTimer, nullptr);
    if (!m_network->isFinished(reply))
        m_network->abort(reply);
    // Deleted later, not now, because stopRequest can run inside a slot called by this same reply.
    reply->deleteLater();
}

void UpdateWindow::hp_PageReceived(const QUrl&, int httpStatus, const QList<QPair<QByteArray, QByteArray>>&,
                                   const QByteArray& body)
{
    using namespace UpdateDocument;
    // An empty body closes the window without a message.
    if (body.isEmpty()) {
        close();
        return;
    }
    const QString source = textOf(body);
    // An error page or anything else that is not an update document.
    if ((httpStatus != 0 && (httpStatus < 200 || httpStatus > 299)) || !hasElement(source, QStringLiteral("CurrentVersion"))) {
        hp_Error(httpStatus);
        return;
    }

    const QString version = returnValue(source, QStringLiteral("CurrentVersion"));
    const QString description = returnValue(source, QStringLiteral("Description"));
    // Free only when the value is exactly "Yes".
    const bool free = returnValue(source, QStringLiteral("Free")) == QLatin1String("Yes");
    const QString download = returnValue(source, QStringLiteral("DownloadURLOSX"));

    ProgressBar1->hide();

    if (isCurrent(version, runningVersion())) {
        StaticText1->setText(QStringLiteral("This version is current."));
        // Repainted at once, so the new text shows before the message appears.
        StaticText1->repaint();
        if (!automaticCheck) {
            QPointer<UpdateWindow> self(this);
            Platform::message(this, QStringLiteral("You are using the current version. No update is available."));
            if (!self)
                return;
        }
        close();
        return;
    }
    askUpgrade(version, description, download, free);
}

void UpdateWindow::askUpgrade(const QString& version, const QString& description, const QString& downloadAddress,
                              bool free)
{
    using namespace UpdateDocument;
    Platform::Question question;
    question.title = upgradeTitle();
    question.message = upgradeMessage(version, shortVersionText(), free);
    question.explanation = description;
    question.alternateCaption = QStringLiteral("Go to Website");

    QPointer<UpdateWindow> self(this);
    const Platform::Answer answer = Platform::ask(this, question);
    // Returns without touching the window if it was destroyed while the question was open.
    if (!self)
        return;

    switch (answer) {
    case Platform::Answer::Cancel:
        close();
        break;
    case Platform::Answer::Action: {
        // The address comes from the network: only a web page goes to the browser.
        const QUrl address(downloadAddress);
        if (isWebAddress(address)) {
            if (!Platform::openAddress(address))
                Platform::message(this, QStringLiteral("The web browser could not be opened to download the update."));
        } else {
            Platform::message(this, QStringLiteral("The download address sent by the website is not a web page address, "
                                                   "so it was not opened."));
        }
        if (self)
            close();
        break;
    }
    // After the home page is opened the update window stays open, unlike the other two answers.
    case Platform::Answer::Alternate:
        if (!Platform::openAddress(QUrl(QStringLiteral(ORVANTA_HOME_URL))))
            Platform::message(this, QStringLiteral("The web browser could not be opened."));
        break;
    }
}

void UpdateWindow::hp_Error(int code)
{
    // Beeps, shows the message for the code and then closes the window if it still exists.
    Platform::beep();
    QPointer<UpdateWindow> self(this);
    Platform::message(this, UpdateDocument::communicationErrorMessage(code));
    if (self)
        close();
}
