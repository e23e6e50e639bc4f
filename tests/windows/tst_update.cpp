// The update check: reading the update document, comparing versions, and the whole check against a
// local HTTP server started by the test.
#include "update/UpdateCheckWindow.h"
#include "orvanta_config.h"
#include "support/TestSupport.h"
#include "logic/update/UpdateDocument.h"
#include "update/UpdateWindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace UpdateDocument;

namespace {

// Builds a complete HTTP/1.1 response whose Content-Length matches the body, with Connection:
// close so the client sees the reply end when the server disconnects. The reason phrase defaults
// to "OK", so callers using other status codes pass their own phrase; for example, httpReply(404,
// "x", "Not Found") starts "HTTP/1.1 404 Not Found" and carries Content-Length: 1.
QByteArray httpReply(int status, const QByteArray& body, const QByteArray& reason = "OK")
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Builds an update document with the four tags the check reads. The placeholders are filled in the
// order version, description, free, download, so %2 is the description even though it is the last
// parameter. Values go in without XML escaping, so tests can put raw markup in the description.
QByteArray document(const QString& version, const QString& free = QStringLiteral("Yes"),
                    const QString& download = QStringLiteral("https://downloads.example.org/orvanta.tar.gz"),
                    const QString& description = QStringLiteral("Faster tune-up."))
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<Update>\n<CurrentVersion>%1</CurrentVersion>\n"
                          "<Description>%2</Description>\n<Free>%3</Free>\n<DownloadURLOSX>%4</DownloadURLOSX>\n</Update>\n")
        .arg(version, description, free, download)
        .toUtf8();
}

// The version string of the build under test, for documents that should report exactly the running
// version.
QString running() { return QStringLiteral(ORVANTA_VERSION_STRING); }

// Returns the running version with one field shifted: field 0 is major, 1 is minor and 2 is patch,
// and field must be one of these. For a running 2.5.7, versionWith(1, 1) gives "2.6.7" and
// versionWith(0, -1) gives "1.5.7".
QString versionWith(int field, int delta)
{
    int v[3] = {ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR, ORVANTA_VERSION_PATCH};
    v[field] += delta;
    return QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
}

// The message of a failed check.
QString communicationError(int code)
{
    // Tests pass QNetworkReply error values as the code.
    return QStringLiteral("There was a communication error with the website. Please try again later. (Code: %1)").arg(code);
}

// A one-page HTTP server on 127.0.0.1: answers every request with `response`, or holds the request
// until release() when `hold` is set.
class LocalServer : public QTcpServer {
public:
    // Written back to every client, so it must be set before the request arrives.
    QByteArray response;
    // When set, requests are collected but left unanswered until release(), so a test can act
    // while the check is still waiting.
    bool hold = false;
    // Everything received from all clients, appended in arrival order; tests read it for the GET
    // line or to know the request has reached the server.
    QByteArray request;
    // Counts accepted sockets that reached the disconnected state, whichever side closed them.
    int disconnects = 0;

    LocalServer()
    {
        // Port 0 lets the system pick a free port, which address() reads back through
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, because one newConnection signal can stand for
            // several.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // Kept so release() can answer held sockets later; each QPointer turns null if its
                // socket is deleted.
                m_clients << socket;
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++disconnects; });
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    request += socket->readAll();
                    // Answers only once the blank line that ends the headers has arrived, because
                    // a request can come in several readyRead chunks.
                    if (request.contains("\r\n\r\n") && !hold)
                        answer(socket);
                });
            }
        });
    }
    // The base address given to UpdateWindow::setServerAddress; the check adds its own path, as
    // the GET line checked in check() shows.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    void release()
    {
        // Skips sockets that are already deleted or no longer connected, so a release after a
        // cancel sends nothing to a closed client.
        for (const auto& socket : std::as_const(m_clients))
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                answer(socket);
    }

private:
    void answer(QTcpSocket* socket)
    {
        socket->write(response);
        // disconnectFromHost closes only after pending data is written, so the client receives the
        // whole reply and then the close.
        socket->disconnectFromHost();
    }
    QList<QPointer<QTcpSocket>> m_clients;
};

// Also notes what the update window showed when the message came.
class WatchingPlatform : public FakePlatform {
public:
    // Stays empty if no update window existed when the message came.
    QString labelAtMessage;
    // Starts true, so a test that expects false proves the bar was found hidden at message time.
    bool progressVisibleAtMessage = true;
    void message(QWidget* parent, const QString& text) override
    {
        // message() receives only the parent widget, so the update window is found through
        // existing().
        if (UpdateWindow* w = UpdateWindow::existing()) {
            labelAtMessage = w->StaticText1->text();
            progressVisibleAtMessage = w->ProgressBar1->isVisible();
        }
        // Still passes the message on, so it is recorded in the fake's list of messages.
        FakePlatform::message(parent, text);
    }
};

} // namespace

// Each private slot is one test or one data table. cleanup() runs after every test, so windows and
// the server address set by one row do not reach the next.
class TestUpdate : public QObject {
    Q_OBJECT

    // Starts the check the way the user does: the self-test window's button.
    QPointer<UpdateWindow> startCheck(const QString& server)
    {
        // The address is static state on UpdateWindow, which is why cleanup() clears it.
        UpdateWindow::setServerAddress(server);
        // Clicking the self-test window's button opens the update window and starts the request,
        // so existing() can be read right after.
        UpdateCheckWindow::ref().PushButton1->click();
        // Returned as a QPointer so callers can detect when the window deletes itself after the
        // check.
        return UpdateWindow::existing();
    }

private slots:
    void cleanup()
    {
        resetProgram();
        // buildSettings expects an empty address to read back as the built-in server.
        UpdateWindow::setServerAddress(QString());
    }

    // The rows pin down a raw substring search: the value is the text between the first start tag
    // and the first end tag after it, with no trimming or entity decoding, and it is empty when
    // either tag is missing.
    void returnValue_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "<a><Free>Yes</Free></a>" << "Free" << "Yes";
        QTest::newRow("raw text, not trimmed or decoded") << "<Description> a &amp; <b>b</b>\n</Description>"
                                                          << "Description" << " a &amp; <b>b</b>\n";
        QTest::newRow("empty value") << "<Free></Free>" << "Free" << "";
        QTest::newRow("first of two") << "<Free>1</Free><Free>2</Free>" << "Free" << "1";
        // The earlier end tag is ignored because the search for the end tag starts after the start
        // tag.
        QTest::newRow("end tag before start tag") << "</Free>x<Free>Yes</Free>" << "Free" << "Yes";
        QTest::newRow("no start tag") << "<Description>x</Description>" << "Free" << "";
        // The result is empty even though an end tag appears earlier in the source.
        QTest::newRow("no end tag after the start") << "</Free><Free>Yes" << "Free" << "";
        QTest::newRow("start tag ends the source") << "<Free>" << "Free" << "";
        QTest::newRow("empty source") << "" << "Free" << "";
        QTest::newRow("name is case-sensitive") << "<free>Yes</free>" << "Free" << "";
    }
    void returnValue()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(UpdateDocument::returnValue(source, name), value);
        // Also pins down the tag builders that the search uses.
        QCOMPARE(startTag(name), "<" + name + ">");
        QCOMPARE(endTag(name), "</" + name + ">");
    }

    // Only equality counts as current, so a server version above the running one is also not
    // current. The first three dot-separated fields are read as integers.
    void isCurrent_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("current");
        // Compared with version 2.5.7.
        QTest::newRow("equal") << "2.5.7" << true;
        QTest::newRow("older major") << "1.5.7" << false;
        QTest::newRow("newer major") << "3.5.7" << false;
        QTest::newRow("older minor") << "2.4.7" << false;
        QTest::newRow("newer minor") << "2.6.7" << false;
        QTest::newRow("older patch") << "2.5.6" << false;
        QTest::newRow("newer patch") << "2.5.8" << false;
        QTest::newRow("newer major, older rest") << "3.0.0" << false;
        // Text after the patch number is dropped before comparing.
        QTest::newRow("text after the number") << "2.5.7 beta" << true;
        QTest::newRow("leading zeros and blanks") << " 02.05.07" << true;
        // A field without a number reads as 0, giving 2.0.7, which differs from 2.5.7.
        QTest::newRow("non-numeric field") << "2.x.7" << false;
        // The missing patch reads as 0, so 2.5.0 is compared with 2.5.7.
        QTest::newRow("missing patch") << "2.5" << false;
        QTest::newRow("empty") << "" << false;
        // Fields past the third are not compared.
        QTest::newRow("more fields") << "2.5.7.1" << true;
    }
    void isCurrent()
    {
        QFETCH(QString, document);
        QFETCH(bool, current);
        QCOMPARE(UpdateDocument::isCurrent(document, {2, 5, 7}), current);
    }

    // Fields that are missing or hold no number count as 0.
    void isCurrentZeroFields()
    {
        // "x.y.z" reads as 0.0.0 and "3" as 3.0.0, and each matches.
        QVERIFY(UpdateDocument::isCurrent(QStringLiteral("x.y.z"), {0, 0, 0}));
        QVERIFY(UpdateDocument::isCurrent(QStringLiteral("3"), {3, 0, 0}));
    }

    // The free flag changes only the wording, "free upgrade ... this update" against "paid upgrade
    // ... the trial version". The offered version comes first and the running one second, in
    // brackets.
    void upgradeMessage_data()
    {
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("message");
        QTest::newRow("free") << true
                              << "Version 2.0.1 is now available. (You are using version 1.0.0.) This is a free upgrade. "
                                 "Would you like to automatically download this update (using your web browser)?";
        QTest::newRow("paid") << false
                              << "Version 2.0.1 is now available. (You are using version 1.0.0.) This is a paid upgrade. "
                                 "Would you like to automatically download the trial version (using your web browser)?";
    }
    void upgradeMessage()
    {
        QFETCH(bool, free);
        QFETCH(QString, message);
        QCOMPARE(UpdateDocument::upgradeMessage(QStringLiteral("2.0.1"), QStringLiteral("1.0.0"), free), message);
    }

    // Only http and https addresses with a host count as web addresses, whatever their letter
    // case; every other scheme and every plain path is refused.
    void webAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://downloads.example.org/orvanta.tar.gz" << true;
        QTest::newRow("http, upper case") << "HTTP://example.org/x" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("local path") << "/usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "orvanta-helper://run" << false;
        // The scheme is right but the host is empty, so it fails.
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(isWebAddress(QUrl(address)), web);
    }

    // The configured update server must use https and must be the address in use when none is set.
    void buildSettings()
    {
        QVERIFY(QStringLiteral(ORVANTA_UPDATE_SERVER).startsWith(QLatin1String("https://")));
        QCOMPARE(UpdateWindow::serverAddress(), QStringLiteral(ORVANTA_UPDATE_SERVER));
    }

    // What the window does with each reply, answered each way.
    void check_data()
    {
        // response is the whole HTTP reply sent by the server, and answer is the button the fake
        // platform returns to any question.
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question"); // empty: none asked
        // messages are those shown, in order; opened are the URLs handed to the browser, compared
        // in fully encoded form.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("staysOpen");
        // Across the rows, a beep comes only with a communication error message.
        QTest::addColumn<int>("beeps");

        const QString current = QStringLiteral("You are using the current version. No update is available.");
        const QString download = QStringLiteral("https://downloads.example.org/orvanta.tar.gz");
        // newer is one minor step above the running version and older one major step below; each
        // differs from it, so each prompts.
        const QString newer = versionWith(1, 1);
        const QString older = versionWith(0, -1);
        // The expected question text for an offered version, always set against the running
        // version.
        auto ask = [](const QString& version, bool free) { return UpdateDocument::upgradeMessage(version, running(), free); };
        const int action = int(Platform::Answer::Action), cancel = int(Platform::Answer::Cancel),
                  alternate = int(Platform::Answer::Alternate);
        const QString notOpened =
            QStringLiteral("The download address sent by the website is not a web page address, so it was not opened.");

        QTest::newRow("current") << httpReply(200, document(running())) << action << QString() << QStringList{current}
                                 << QStringList{} << false << 0;
        QTest::newRow("newer, free, download") << httpReply(200, document(newer)) << action << ask(newer, true)
                                               << QStringList{} << QStringList{download} << false << 0;
        QTest::newRow("newer, paid, cancel") << httpReply(200, document(newer, "No")) << cancel << ask(newer, false)
                                             << QStringList{} << QStringList{} << false << 0;
        // Lower-case "yes" counts as paid, since the expected question uses free = false; "Go to
        // Website" opens the home page and leaves the window open.
        QTest::newRow("older, go to website") << httpReply(200, document(older, "yes")) << alternate << ask(older, false)
                                              << QStringList{} << QStringList{ORVANTA_HOME_URL} << true << 0;
        // A reply holding only CurrentVersion counts as paid, and its download address, which is
        // not a web address, is refused after Download with the notOpened message.
        QTest::newRow("newer patch, paid when Free is missing")
            << httpReply(200, "<CurrentVersion>" + versionWith(2, 1).toUtf8() + "</CurrentVersion>") << action
            << ask(versionWith(2, 1), false) << QStringList{notOpened} << QStringList{} << false << 0;
        // The download address is opened unchanged, with its percent escapes and query kept as
        // written.
        QTest::newRow("download address opened as written")
            << httpReply(200, document(newer, "Yes", "https://example.org/get%20it?v=2&os=linux")) << action
            << ask(newer, true) << QStringList{} << QStringList{"https://example.org/get%20it?v=2&os=linux"} << false << 0;
        // Each of these addresses still leads to the question, but Download then shows notOpened
        // and opens nothing.
        for (const char* hostile : {"file:///etc/passwd", "javascript:alert(1)", "orvanta-helper://run", "/usr/bin/xterm"})
            QTest::addRow("hostile download address %s", hostile)
                << httpReply(200, document(newer, "Yes", QString::fromLatin1(hostile))) << action << ask(newer, true)
                << QStringList{notOpened} << QStringList{} << false << 0;
        // An empty 200 body ends the check with no question, message or beep.
        QTest::newRow("empty body") << httpReply(200, "") << action << QString() << QStringList{} << QStringList{} << false
                                    << 0;
        // A status other than 200 gives the communication error with the HTTP status as its code,
        // even when the body holds a valid document, as the 500 row shows.
        QTest::newRow("error page") << httpReply(404, "<html><body>Not Found</body></html>", "Not Found") << action
                                    << QString() << QStringList{communicationErrorMessage(404)} << QStringList{} << false
                                    << 1;
        QTest::newRow("server error with a document") << httpReply(500, document(newer), "Internal Server Error") << action
                                                      << QString() << QStringList{communicationErrorMessage(500)}
                                                      << QStringList{} << false << 1;
        // A 200 reply without an update document is reported with code 200.
        QTest::newRow("not an update document") << httpReply(200, "<html>Welcome</html>") << action << QString()
                                                << QStringList{communicationErrorMessage(200)} << QStringList{} << false
                                                << 1;

        // The filler is twice the reply limit, so only the first kMaxReplyBytes are read: a
        // document at the start still reads as current, and one after the filler is never seen.
        const QByteArray filler(2 * UpdateWindow::kMaxReplyBytes, 'x');
        QTest::newRow("oversized, document at the start") << httpReply(200, document(running()) + filler) << action
                                                          << QString() << QStringList{current} << QStringList{} << false
                                                          << 0;
        QTest::newRow("oversized, document past the limit") << httpReply(200, filler + document(running())) << action
                                                            << QString() << QStringList{communicationErrorMessage(200)}
                                                            << QStringList{} << false << 1;
    }
    void check()
    {
        QFETCH(QByteArray, response);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, opened);
        QFETCH(bool, staysOpen);
        QFETCH(int, beeps);

        FakePlatform platform;
        // Every question gets the row's answer without a dialog being shown.
        platform.askAnswer = Platform::Answer(answer);
        LocalServer server;
        server.response = response;
        // The window exists as soon as the click returns; the reply then arrives through the event
        // loop.
        QPointer<UpdateWindow> window = startCheck(server.address());
        QVERIFY(window);
        // Waits until the check finishes or the window deletes itself; the null test keeps
        // isChecking from being called on a deleted window.
        QTRY_VERIFY(!window || !window->isChecking());

        // The check fetches this fixed path from the given server over HTTP/1.1.
        QVERIFY(server.request.startsWith("GET /Updates/orvanta.xml HTTP/1.1\r\n"));
        if (question.isEmpty()) {
            QVERIFY(platform.questions.isEmpty());
        } else {
            QCOMPARE(platform.questions.size(), 1);
            const Platform::Question& q = platform.questions.first();
            QCOMPARE(q.title, QStringLiteral("New version available!"));
            QCOMPARE(q.message, question);
            QCOMPARE(q.alternateCaption, QStringLiteral("Go to Website"));
        }
        QCOMPARE(platform.messages, messages);
        QStringList openedTexts;
        for (const QUrl& url : std::as_const(platform.opened))
            openedTexts << url.toString(QUrl::FullyEncoded);
        QCOMPARE(openedTexts, opened);
        QCOMPARE(platform.beeps, beeps);
        // A window that stays open is closed with its button, so the final wait sees it deleted.
        if (staysOpen) {
            QVERIFY(window && window->isVisible());
            window->PushButton1->click();
        }
        // Every row must end with both the update window and the self-test window gone.
        QTRY_VERIFY(!window);
        QVERIFY(!UpdateCheckWindow::existing());
    }

    // The explanation is the description exactly as it stands between its tags.
    void descriptionIsTheExplanation()
    {
        FakePlatform platform;
        LocalServer server;
        // Markup, an entity and a newline in the description show that it arrives untouched; one
        // major version up makes the check ask the question.
        server.response = httpReply(200, document(versionWith(0, 1), "Yes", "https://example.org/",
                                                  "Fixes <b>bold</b> &amp; more.\nSecond line"));
        QPointer<UpdateWindow> window = startCheck(server.address());
        // Waits because the reply arrives through the event loop.
        QTRY_COMPARE(platform.questions.size(), 1);
        QCOMPARE(platform.questions.first().explanation, QStringLiteral("Fixes <b>bold</b> &amp; more.\nSecond line"));
    }

    // The real question dialog shows the message and the explanation as plain text, so a document's
    // markup or links never turn into live rich text.
    void questionDialogIsPlainText()
    {
        int labelsWithMarkup = 0;
        QList<Qt::TextFormat> formats;
        // The zero-interval timer fires inside the message box's own modal loop, inspects the box,
        // then rejects it so Platform::ask returns without a user.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text().contains(QLatin1String("<a href"))) {
                    ++labelsWithMarkup;
                    formats << label->textFormat();
                }
            // Rejecting the box is read as Cancel, as the next line expects.
            box->reject();
        });
        Platform::Question q{QStringLiteral("New version available!"), QStringLiteral("<a href=\"file:///\">message</a>"),
                             QStringLiteral("<a href=\"file:///\">explanation</a>"), QStringLiteral("Go to Website")};
        QCOMPARE(Platform::ask(nullptr, q), Platform::Answer::Cancel);
        // Both the message and the explanation must show up as labels, and both must use
        // PlainText.
        QCOMPARE(labelsWithMarkup, 2);
        QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    }

    // The message comes while the window still shows the result, before it closes.
    void currentVersionShownInWindow()
    {
        WatchingPlatform platform;
        LocalServer server;
        server.response = httpReply(200, document(running()));
        QPointer<UpdateWindow> window = startCheck(server.address());
        // Right after the click, the window shows the waiting text and a busy bar.
        QCOMPARE(window->StaticText1->text(), QStringLiteral("Checking for updates..."));
        QCOMPARE(window->ProgressBar1->maximum(), 0); // indeterminate while waiting
        QTRY_COMPARE(platform.messages.size(), 1);
        // At message time the label already shows the result and the bar is hidden, so the message
        // comes before the window closes.
        QCOMPARE(platform.labelAtMessage, QStringLiteral("This version is current."));
        QVERIFY(!platform.progressVisibleAtMessage);
        QTRY_VERIFY(!window);
    }

    void automaticCheckSkipsTheMessage()
    {
        FakePlatform platform;
        LocalServer server;
        // Holding the reply leaves time to set automaticCheck before the result is handled.
        server.hold = true;
        server.response = httpReply(200, document(running()));
        QPointer<UpdateWindow> window = startCheck(server.address());
        window->automaticCheck = true;
        QTRY_VERIFY(!server.request.isEmpty());
        server.release();
        QTRY_VERIFY(!window);
        // With automaticCheck set, a current version shows no message and the window still closes.
        QVERIFY(platform.messages.isEmpty());
    }

    void refusedConnection()
    {
        FakePlatform platform;
        quint16 port;
        {
            // The probe takes a free port and releases it at the end of the block, so nothing is
            // listening there when the check connects and the connection is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QPointer<UpdateWindow> window = startCheck(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QTRY_VERIFY(!window);
        // A refused connection gives one beep and a communication error carrying the QNetworkReply
        // code.
        QCOMPARE(platform.beeps, 1);
        QCOMPARE(platform.messages, QStringList{communicationError(QNetworkReply::ConnectionRefusedError)});
    }

    // A server that accepts the request and never answers: after the transfer timeout the request ends
    // and the communication error is shown. The timer is checked and fired, not waited for.
    void unansweredRequestTimesOut()
    {
        FakePlatform platform;
        LocalServer server;
        server.hold = true;
        QPointer<UpdateWindow> window = startCheck(server.address());
        QTRY_VERIFY(!server.request.isEmpty());
        QVERIFY(window->isChecking());
        // While waiting, the transfer timer is a running single-shot timer of 30000 ms.
        QTimer* timer = window->transferTimer;
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 30000);

        // Stopping the timer and calling its slot directly simulates expiry without waiting 30
        // seconds, and the timer cannot then fire a second time.
        timer->stop();
        window->transferTimedOut();
        QTRY_VERIFY(!window);
        QCOMPARE(platform.beeps, 1);
        QCOMPARE(platform.messages, QStringList{communicationError(QNetworkReply::TimeoutError)});
        // One disconnect shows that the held connection was closed.
        QTRY_COMPARE(server.disconnects, 1); // the request was given up, not left open
    }

    // Cancel ends the request at once; the reply that comes later is never acted on.
    void cancelBeforeTheReply_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelBeforeTheReply()
    {
        QFETCH(bool, byKey);
        FakePlatform platform;
        LocalServer server;
        server.hold = true;
        server.response = httpReply(200, document(versionWith(0, 1)));
        QPointer<UpdateWindow> window = startCheck(server.address());
        QTRY_VERIFY(!server.request.isEmpty());
        QVERIFY(window->isChecking());
        // Escape and the button are both expected to cancel the same way.
        if (byKey)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->PushButton1->click();
        // Right after cancelling, the window is hidden or already deleted.
        QVERIFY(!window || !window->isVisible());
        // release() answers only sockets that are still connected.
        server.release(); // the reply comes after Cancel
        QTRY_COMPARE(server.disconnects, 1);
        QTRY_VERIFY(!window);
        // The late reply produces no question, message or beep.
        QVERIFY(platform.questions.isEmpty());
        QVERIFY(platform.messages.isEmpty());
        QCOMPARE(platform.beeps, 0);
    }
};

// Creates the application object that the widgets need and runs every private slot; the moc
// include is needed because Q_OBJECT sits in this file.
QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
