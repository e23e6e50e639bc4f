// The about box and the self-test window: the running version, the two links, and starting the check.
#include "help/AboutBox.h"
#include "update/UpdateCheckWindow.h"
#include "orvanta_config.h"
#include "support/TestSupport.h"
#include "update/UpdateWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    // Resets the program between rows and clears the server address that returnStartsTheCheck
    // sets.
    void cleanup()
    {
        resetProgram();
        UpdateWindow::setServerAddress(QString());
    }

    void versionLabels_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("about box") << "AboutBox";
        QTest::newRow("self test") << "selfTest";
    }
    void versionLabels()
    {
        QFETCH(QString, window);
        // Both windows show the version, each in its own label.
        const QLabel* label = window == QLatin1String("AboutBox") ? AboutBox::ref().StaticText4 : UpdateCheckWindow::ref().StaticText2;
        QCOMPARE(label->text(), QStringLiteral(ORVANTA_VERSION_STRING));
    }

    void links_data()
    {
        QTest::addColumn<bool>("mail");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("messages");
        const QString mail = QStringLiteral("mailto:" ORVANTA_AUTHOR_MAIL);
        QTest::newRow("Email Author") << true << true << mail << QStringList{};
        QTest::newRow("Visit Web Site") << false << true << ORVANTA_HOME_URL << QStringList{};
        // When opening fails, the address is still requested once, and the message names the
        // program that could not be opened.
        QTest::newRow("no mail program") << true << false << mail
                                         << QStringList{QStringLiteral("The mail program could not be opened.")};
        QTest::newRow("no browser") << false << false << ORVANTA_HOME_URL
                                    << QStringList{QStringLiteral("The web browser could not be opened.")};
    }
    void links()
    {
        QFETCH(bool, mail);
        QFETCH(bool, opens);
        QFETCH(QString, address);
        QFETCH(QStringList, messages);
        // Installs itself as the platform services for this row and removes itself when the row
        // ends.
        FakePlatform platform;
        platform.openAnswer = opens;
        AboutBox& box = AboutBox::ref();
        // PushButton1 is the mail link, PushButton2 the web site.
        QTest::mouseClick(mail ? box.PushButton1 : box.PushButton2, Qt::LeftButton);
        // Exactly one address is asked for, whether or not it opens.
        QCOMPARE(platform.opened, QList<QUrl>{QUrl(address)});
        QCOMPARE(platform.messages, messages);
    }

    // Return starts the check wherever the focus is: the update window opens modally and the
    // self-test window closes.
    void returnStartsTheCheck_data()
    {
        QTest::addColumn<bool>("onButton");
        QTest::newRow("window") << false;
        QTest::newRow("button") << true;
    }
    void returnStartsTheCheck()
    {
        QFETCH(bool, onButton);
        FakePlatform platform;
        // Port 0 lets the system pick a free port; with no reply the update window stays in its
        // checking state.
        QTcpServer server; // takes the request and never answers
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        UpdateWindow::setServerAddress(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));

        // The QPointer turns null once the self-test window is deleted, which the check below
        // waits for.
        QPointer<UpdateCheckWindow> test = &UpdateCheckWindow::ref();
        QVERIFY(test->PushButton1->isDefault());
        // Return goes either to the default button or to the window itself; both must start the
        // check.
        QTest::keyClick(onButton ? static_cast<QWidget*>(test->PushButton1) : test.data(), Qt::Key_Return);

        QPointer<UpdateWindow> update = UpdateWindow::existing();
        QVERIFY(update);
        QVERIFY(update->isModal());
        QVERIFY(update->isChecking());
        // The self-test window closes asynchronously, so QTRY_VERIFY polls until it has been
        // deleted.
        QTRY_VERIFY(!test);
        // Starting the check must show no message.
        QVERIFY(platform.messages.isEmpty());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
