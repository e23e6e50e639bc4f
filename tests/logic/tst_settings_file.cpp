// The one reader and writer of the settings files: line ends and decoding line by line, what kinds of
// file it reads, and removing what an interrupted write left behind.
#include "logic/text/SettingsFile.h"
#include "support/LogicSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestSettingsFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString place(const QString& name) const { return m_dir.filePath(name); }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private slots:
    void splitLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF, CR LF and CR") << QByteArray("a\nb\r\nc\rd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("final line end starts no line") << QByteArray("a\r\n") << QStringList{"a"};
        QTest::newRow("empty lines kept") << QByteArray("a\n\r\n\rb\n") << QStringList{"a", "", "", "b"};
        QTest::newRow("byte order mark dropped") << QByteArray("\xEF\xBB\xBF#Tone1 1\n") << QStringList{"#Tone1 1"};
        // One line in Latin-1 leaves the UTF-8 lines around it as they are.
        QTest::newRow("UTF-8 and Latin-1 lines")
            << QByteArray("Geige \xC3\xBC\tA4\nViol\xE3o\tE2*\n\xC3\xA9t\xC3\xA9\n")
            << QStringList{QStringLiteral("Geige ü\tA4"), QStringLiteral("Violão\tE2*"), QStringLiteral("été")};
        QTest::newRow("cut UTF-8 sequence is Latin-1")
            << QByteArray("ok \xC3\nnext") << QStringList{QStringLiteral("ok Ã"), QStringLiteral("next")};
        QTest::newRow("empty") << QByteArray() << QStringList{};
        // Only the mark that opens the file is dropped; one inside a line is text (a zero-width no-break space).
        QTest::newRow("byte order marks inside lines kept")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a\n\xEF\xBB\xBF\xEF\xBB\xBF" "1\n")
            << QStringList{QStringLiteral("\uFEFFa"), QStringLiteral("\uFEFF\uFEFF1")};
    }
    void splitLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(SettingsFile::splitLines(bytes), lines);
    }

    void writesUtf8WithLineFeeds()
    {
        const QString path = place(QStringLiteral("written.txt"));
        const QStringList lines{QStringLiteral("Geige ü"), QString(), QStringLiteral("Violão")};
        QVERIFY(SettingsFile::write(path, lines));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Geige \xC3\xBC\n\nViol\xC3\xA3o\n"));
        const SettingsFile::ReadResult back = SettingsFile::read(path);
        QCOMPARE(back.status, SettingsFile::ReadResult::Read);
        QCOMPARE(back.lines, lines);
    }

    // What is saved reads back the same, a line that begins with a zero-width no-break space (U+FEFF,
    // the byte order mark's character) too, the first line included.
    void linesBeginningWithTheMarkReadBackTheSame()
    {
        const QString path = place(QStringLiteral("marks.txt"));
        const QStringList lines{QStringLiteral("\uFEFF4"), QStringLiteral("\uFEFF\uFEFF1"), QStringLiteral("RB3")};
        QVERIFY(SettingsFile::write(path, lines));
        const SettingsFile::ReadResult back = SettingsFile::read(path);
        QCOMPARE(back.status, SettingsFile::ReadResult::Read);
        QCOMPARE(back.lines, lines);
    }

    void readsOnlyRegularFilesOfSensibleSize()
    {
        QCOMPARE(SettingsFile::read(place(QStringLiteral("none.txt"))).status, SettingsFile::ReadResult::Missing);
        QCOMPARE(SettingsFile::read(QString()).status, SettingsFile::ReadResult::Missing);

        // A FIFO with no writer: opening it the ordinary way would wait for ever.
        const QString fifo = place(QStringLiteral("fifo.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        SettingsFile::ReadResult result = SettingsFile::read(fifo);
        QCOMPARE(result.status, SettingsFile::ReadResult::Failed);
        QVERIFY(!result.error.isEmpty());

        const QString folder = place(QStringLiteral("folder.txt"));
        QVERIFY(QDir().mkpath(folder));
        result = SettingsFile::read(folder);
        QCOMPARE(result.status, SettingsFile::ReadResult::Failed);
        QVERIFY(!result.error.isEmpty());

        // A sparse file one byte over the limit is refused with a reason; one at the limit is read.
        const QString big = place(QStringLiteral("big.txt"));
        writeBytes(big, QByteArray());
        QVERIFY(QFile::resize(big, SettingsFile::kMaxBytes + 1));
        result = SettingsFile::read(big);
        QCOMPARE(result.status, SettingsFile::ReadResult::Failed);
        QVERIFY(result.error.contains(QStringLiteral("too big")));
        QVERIFY(QFile::resize(big, SettingsFile::kMaxBytes));
        QCOMPARE(SettingsFile::read(big).status, SettingsFile::ReadResult::Read);

        // A link to a file that is gone is not a missing file: it is not quietly replaced.
        const QString link = place(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(place(QStringLiteral("gone.txt")), link));
        QCOMPARE(SettingsFile::read(link).status, SettingsFile::ReadResult::Failed);
    }

    void removesStaleTemporaryFilesOfItsOwnOnly()
    {
        QTemporaryDir folder;
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        auto make = [&](const QString& name, bool stale) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial");
            file.flush();
            if (stale)
                QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        };
        make(QStringLiteral("orvantadata.txt"), true);
        make(QStringLiteral("orvantadata.txt.aB3dE9"), true);
        make(QStringLiteral("orvanoffset.txt.Zz0123"), true);
        make(QStringLiteral("orvanlucy.txt.x1y2z3"), false); // a write under way elsewhere
        make(QStringLiteral("orvantadata.txt.bak"), true);    // not ours: other length
        make(QStringLiteral("notes.txt.aB3dE9"), true);       // not ours: other name
        const int removed = SettingsFile::removeStaleTemporaryFiles(
            folder.path(), {"orvantadata.txt", "orvanoffset.txt", "orvanlucy.txt"});
        QCOMPARE(removed, 2);
        QDir dir(folder.path());
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
                 (QStringList{"notes.txt.aB3dE9", "orvanlucy.txt.x1y2z3", "orvantadata.txt", "orvantadata.txt.bak"}));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
