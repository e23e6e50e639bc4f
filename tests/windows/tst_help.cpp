// The help window, the page setup kept for the run, and printing the help sheet by sheet.
#include "app/App.h"
#include "help/Help.h"
#include "logic/help/HelpPageLayout.h"
#include "help/HelpPrinting.h"
#include "support/TestSupport.h"

#include <QMenuBar>
#include <QPageSize>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

namespace {

// A paint device that keeps every text drawn on it, sheet by sheet, with its place, font and colour.
class RecordingEngine final : public QPaintEngine {
public:
    // One record per text item: the sheet it fell on, its position after the painter's full
    // transform, its string, font and pen colour.
    struct Text {
        int sheet;
        // Already mapped through combinedTransform, so at 300 dpi a point at 72 points from the
        // top reads 300 here.
        QPointF at; // device units
        QString text;
        QFont font;
        QColor color;
    };
    // Filled in drawing order; tests search it by string and filter it by sheet.
    QList<Text> texts;
    // Starts at 1 and only moves when a test's new-sheet callback increments it, so texts drawn
    // after the callback carry the next sheet's number.
    int sheet = 1;

    // Claims every feature, so QPainter sends text items here as they are rather than turning them
    // into paths, which would never reach drawTextItem.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Pixmaps and state changes are dropped; only text is kept.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The painter's pen colour is read at draw time, because updateState records nothing.
        texts.append({sheet, painter()->combinedTransform().map(p), item.text(), item.font(), painter()->pen().color()});
    }
    Type type() const override { return QPaintEngine::User; }
};

// Reports a page of the given size in points as a 300 dpi device, so painting in points lands at
// known device coordinates.
class RecordingSheets final : public QPaintDevice {
public:
    static constexpr int kDpi = 300;
    // The size is in points; for A4 (595 × 842) the device is int(595 × 300 / 72) = 2479 units
    // wide.
    explicit RecordingSheets(QSizeF pagePoints) : m_page(pagePoints) {}
    // Returns the shared mutable engine, because paintEngine is const and the tests read the
    // engine's records afterwards.
    QPaintEngine* paintEngine() const override { return &engine; }
    // Converts points to device units: 40 points become 40 × 300 / 72 ≈ 166.67.
    qreal toDevice(qreal points) const { return points * kDpi / 72.0; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return int(toDevice(m_page.width()));
        case PdmHeight: return int(toDevice(m_page.height()));
        // Millimetres come from points (1 pt = 25.4 / 72 mm) and are truncated, so A4's 595 points
        // give 209.
        case PdmWidthMM: return int(m_page.width() * 25.4 / 72);
        case PdmHeightMM: return int(m_page.height() * 25.4 / 72);
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return kDpi;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // Anything not listed falls through to 0.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSizeF m_page;
};

// The text without its line breaks, spaces and hyphens (pdftotext joins a word hyphenated at a line's end),
// ligatures ("ff" set as one glyph) spelled out.
QString squeezed(const QString& text)
{
    // NFKC turns a ligature glyph into its letters, and simplified plus the two removals drop all
    // spacing, so text laid out on different lines still compares equal.
    return text.normalized(QString::NormalizationForm_KC).simplified().remove(u' ').remove(u'-');
}

// QPageSize::sizePoints is whole points, so A4 comes out as exactly 595 × 842.
QSizeF paper(QPageSize::PageSizeId id) { return QSizeF(QPageSize(id).sizePoints()); }

// A document of `count` numbered paragraphs in the help window's styling, each of `sentences` sentences
// (long paragraphs run over several lines, so that sheets break inside them).
std::unique_ptr<QTextDocument> paragraphs(int count, int sentences = 1)
{
    // Every sentence carries its paragraph and sentence numbers, so a line lost or doubled across
    // a sheet break changes the compared text.
    QString html;
    for (int i = 1; i <= count; ++i) {
        html += QStringLiteral("<p>Paragraph %1:").arg(i);
        for (int k = 1; k <= sentences; ++k)
            html += QStringLiteral(" the quick brown fox jumps over the lazy dog, tuning string %1.%2").arg(i).arg(k);
        html += QStringLiteral("</p>");
    }
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(html);
    return document;
}

// Page 0 extracts the whole PDF; a positive page restricts -f and -l to that one page; "-" sends
// the text to standard output.
QString pdfText(const QString& pdf, int page = 0)
{
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << pdf << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    // A run over 30 seconds or a non-zero exit yields an empty string, which then fails the
    // caller's footer match.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Counts the "/MediaBox" entries in the raw file as the number of pages.
int pdfPages(const QByteArray& pdf) { return int(pdf.count("/MediaBox")); }

// Text items are placed to a fraction of a device unit.
bool near(QPointF a, QPointF b) { return qAbs(a.x() - b.x()) < 0.1 && qAbs(a.y() - b.y()) < 0.1; }

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
    CleanPreferences prefs;
    // The PDFs written by the print tests go here and disappear together with the test object.
    QTemporaryDir out;

private slots:
    void cleanup()
    {
        // The help window's menus are top-level widgets that go with it: delete it on its own first.
        delete Help::existing();
        resetProgram();
    }

    void helpWindow()
    {
        // Created first so the help window has the program's menu bar to show.
        App::instance(); // the program, whose menu bar its windows show
        Help& help = Help::ref();
        QVERIFY(help.isVisible());
        QCOMPARE(help.windowTitle(), QStringLiteral("Help"));
        QCOMPARE(help.client()->size(), QSize(350, 348));
        // Equal minimum and maximum sizes make the window fixed-size; it has no minimise or
        // maximise buttons either.
        QVERIFY(help.minimumSize() == help.maximumSize());
        QVERIFY(!(help.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(help.menuBar()->actions().size() > 0);
        QCOMPARE(help.EditField1->geometry(), QRect(20, 19, 310, 309));
        QVERIFY(help.EditField1->isReadOnly());
        QCOMPARE(help.EditField1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!help.EditField1->font().bold());

        // The 17 paragraphs of the help, about 5 100 characters, printing mentioned in its own words.
        QStringList paragraphs;
        for (QTextBlock b = help.EditField1->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().trimmed().isEmpty())
                paragraphs << b.text();
        // Empty blocks between paragraphs are skipped, so only text-bearing blocks count towards
        // the 17.
        QCOMPARE(paragraphs.size(), 17);
        const qsizetype length = paragraphs.join(QStringLiteral("\n\n")).size();
        QVERIFY2(length > 4800 && length < 5600, qPrintable(QString::number(length)));
        // The sixteenth paragraph, at index 15, is the one that speaks about printing.
        QCOMPARE(paragraphs.at(15).left(37), QStringLiteral("This Help information can be printed."));
        // Asking again returns the same window rather than a second one.
        QCOMPARE(&Help::ref(), &help);
    }

    void layout_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QRectF>("column");
        QTest::addColumn<qreal>("footer");
        QTest::addColumn<qreal>("lastFooter");
        // Without a stored setup the footers stand 40 and 24 points above the bottom of the paper, with one
        // 52 and 36; the column keeps 36 points off each side.
        QTest::newRow("A4, no setup") << paper(QPageSize::A4) << false << QRectF(36, 36, 523, 758) << 802.0 << 818.0;
        // A stored setup raises the footers by 12 points: 842 − 52 = 790 and 842 − 36 = 806; the
        // column bottom (36 + 746 = 782) stays 8 points above the first.
        QTest::newRow("A4, setup") << paper(QPageSize::A4) << true << QRectF(36, 36, 523, 746) << 790.0 << 806.0;
        // Letter is 612 × 792: the column is 612 − 72 = 540 wide, and its bottom at 36 + 708 = 744
        // lies 8 points above the footer at 792 − 40 = 752.
        QTest::newRow("Letter, no setup") << paper(QPageSize::Letter) << false << QRectF(36, 36, 540, 708) << 752.0 << 768.0;
        QTest::newRow("Letter, setup") << paper(QPageSize::Letter) << true << QRectF(36, 36, 540, 696) << 740.0 << 756.0;
        // Landscape Letter given directly as 792 × 612: footers at 612 − 52 = 560 and 612 − 36 =
        // 576.
        QTest::newRow("Letter landscape, setup") << QSizeF(792, 612) << true << QRectF(36, 36, 720, 516) << 560.0 << 576.0;
    }
    void layout()
    {
        QFETCH(QSizeF, page);
        QFETCH(bool, stored);
        QFETCH(QRectF, column);
        QFETCH(qreal, footer);
        QFETCH(qreal, lastFooter);
        const HelpPageLayout layout{page, stored};
        QCOMPARE(layout.textColumn(), column);
        QCOMPARE(layout.footerBaseline(false), footer);
        QCOMPARE(layout.footerBaseline(true), lastFooter);
        // For A4 that is 595 − 36 = 559 points.
        QCOMPARE(layout.usableWidth(), page.width() - 36);

        // Drawn where the layout says, in Courier 10 point bold black, whichever the path.
        RecordingSheets device(page);
        QPainter painter(&device);
        auto text = paragraphs(1);
        // The new-sheet callback here only returns true; one paragraph fits on one sheet, so the
        // callback is not expected to run.
        const QList<PrintedSheet> sheets = printSheets(painter, [] { return true; }, *text, layout, QStringLiteral("9:41, 5/3/24"));
        painter.end();
        QCOMPARE(sheets.size(), 1);
        // The only sheet is also the last, so its footer sits on the lower baseline, 818 points on
        // A4 without a setup.
        QCOMPARE(sheets[0].footerBaseline, lastFooter);
        const auto& texts = device.engine.texts;
        const auto pageLabel = std::find_if(texts.begin(), texts.end(), [](auto& t) { return t.text == u"page 1"; });
        const auto stamp = std::find_if(texts.begin(), texts.end(), [](auto& t) { return t.text == u"9:41, 5/3/24"; });
        QVERIFY(pageLabel != texts.end() && stamp != texts.end());
        // The page label starts 40 points from the left and the time stamp 100 points from the
        // left, both on the last-sheet baseline, compared in device units.
        QVERIFY(near(pageLabel->at, QPointF(device.toDevice(40), device.toDevice(lastFooter))));
        QVERIFY(near(stamp->at, QPointF(device.toDevice(100), device.toDevice(lastFooter))));
        QCOMPARE(pageLabel->font.family(), QStringLiteral("Courier"));
        QCOMPARE(pageLabel->font.pointSizeF(), 10.0);
        QVERIFY(pageLabel->font.bold() && stamp->font.bold());
        QCOMPARE(pageLabel->color, QColor(Qt::black));
    }

    // One sheet for a short text; n numbered sheets for a long one, no line lost, doubled or cut in half.
    void sheets_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<int>("paragraphCount");
        QTest::addColumn<int>("sentences");
        QTest::addColumn<bool>("many");
        QTest::newRow("one page") << paper(QPageSize::A4) << 3 << 1 << false;
        // 150 one-line paragraphs overflow a single A4 sheet.
        QTest::newRow("many pages") << paper(QPageSize::A4) << 150 << 1 << true;
        // Sheets that break inside paragraphs: the line before the break must not reappear on the next sheet.
        QTest::newRow("A5, long paragraphs") << paper(QPageSize::A5) << 17 << 9 << true;
        const QSizeF a4 = paper(QPageSize::A4);
        // transposed swaps width and height, giving A4 landscape, 842 × 595.
        QTest::newRow("A4 landscape, long paragraphs") << a4.transposed() << 17 << 9 << true;
    }
    void sheets()
    {
        QFETCH(QSizeF, page);
        QFETCH(int, paragraphCount);
        QFETCH(int, sentences);
        QFETCH(bool, many);
        const HelpPageLayout layout{page, false};
        // The device is sized from the layout's page rather than from the row's size directly.
        RecordingSheets device(layout.page);
        QPainter painter(&device);
        int newSheets = 0;
        auto text = paragraphs(paragraphCount, sentences);
        // The callback runs once between two sheets: it moves the engine to the next sheet number
        // and counts the breaks, so three sheets give two calls.
        const QList<PrintedSheet> sheets = printSheets(painter, [&] { ++device.engine.sheet; ++newSheets; return true; },
                                                       *text, layout, QStringLiteral("stamp"));
        painter.end();

        QCOMPARE(sheets.size() > 1, many);
        QCOMPARE(newSheets, sheets.size() - 1);
        QString drawn, listed;
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            const bool last = i == sheets.size() - 1;
            QCOMPARE(sheets[i].number, int(i) + 1);
            // The last sheet's footer is usableHeight, and earlier sheets sit 16 points higher; on
            // A4 without a setup that is 818 and 802, as in the layout rows.
            QCOMPARE(sheets[i].footerBaseline, last ? layout.usableHeight() : layout.usableHeight() - 16);
            listed += sheets[i].lines.join(u' ');
            int footers = 0;
            for (const auto& t : device.engine.texts) {
                if (t.sheet != i + 1)
                    continue;
                // Footer items are recognised by text; the page label must be that sheet's own
                // number.
                if (t.text == HelpPageLayout::pageLabel(int(i) + 1) || t.text == u"stamp") {
                    // Only the y coordinate is checked: the footer lies on the baseline recorded
                    // for that sheet.
                    QVERIFY(near(t.at, QPointF(t.at.x(), device.toDevice(sheets[i].footerBaseline))));
                    ++footers;
                    continue;
                }
                // Everything else is body text, collected in drawing order to be compared with the
                // document.
                drawn += t.text;
                // Every text line lies whole inside the column of its sheet.
                QVERIFY2(t.at.y() > device.toDevice(36) && t.at.y() < device.toDevice(layout.textColumn().bottom()),
                         qPrintable(t.text));
            }
            // Each sheet carries exactly two footer items, its page label and the stamp.
            QCOMPARE(footers, 2);
        }
        const QString expected = squeezed(text->toPlainText());
        // The drawn text and the sheets' own line lists must both equal the document once spacing
        // is removed, so any line missing, repeated or split across sheets shows up as a
        // difference.
        QCOMPARE(squeezed(drawn), expected);
        QCOMPARE(squeezed(listed), expected);
    }

    void pageSetupText_data()
    {
        QTest::addColumn<QPageLayout>("layout");
        QTest::newRow("A4 portrait") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 20, 30, 40));
        QTest::newRow("Letter landscape") << QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF());
        QTest::newRow("custom") << QPageLayout(QPageSize(QSizeF(300, 500), QPageSize::Point), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5));
    }
    void pageSetupText()
    {
        QFETCH(QPageLayout, layout);
        // Writing a layout to text and reading it back must keep its paper rectangle, orientation,
        // margins and page size id.
        const std::optional<QPageLayout> back = HelpPrinting::pageLayoutFromText(HelpPrinting::pageSetupText(layout));
        QVERIFY(back);
        QCOMPARE(back->fullRectPoints(), layout.fullRectPoints());
        QCOMPARE(back->orientation(), layout.orientation());
        QCOMPARE(back->margins(QPageLayout::Point), layout.margins(QPageLayout::Point));
        QCOMPARE(back->pageSize().id(), layout.pageSize().id());
    }

    void unusablePageSetupText()
    {
        QVERIFY(!HelpPrinting::pageLayoutFromText(QString()));
        // Text without the needed values, or with a negative width, gives no layout rather than a
        // guessed one.
        QVERIFY(!HelpPrinting::pageLayoutFromText(QStringLiteral("paper=A4")));
        QVERIFY(!HelpPrinting::pageLayoutFromText(QStringLiteral("width=-5;height=800")));
    }

    void pageSetupDialog_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("kept");
        QTest::newRow("cancelled, none stored") << QString() << false << true;
        QTest::newRow("cancelled, one stored") << HelpPrinting::pageSetupText(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, {})) << false << true;
        QTest::newRow("accepted") << QString() << true << false;
        QTest::newRow("accepted over a stored one") << HelpPrinting::pageSetupText(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, {})) << true << false;
    }
    void pageSetupDialog()
    {
        QFETCH(QString, before);
        QFETCH(bool, accept);
        QFETCH(bool, kept);
        FakePlatform platform;
        platform.pageSetupAnswer = accept;
        QSizeF offered;
        // The fake dialog records the paper it was offered, then switches to Letter landscape,
        // which is only kept if the dialog is accepted.
        platform.onPageSetupDialog = [&](QPrinter& printer) {
            offered = printer.pageLayout().fullRectPoints().size();
            printer.setPageSize(QPageSize(QPageSize::Letter));
            printer.setPageOrientation(QPageLayout::Landscape);
        };
        App& app = App::instance();
        app.PageSetup = before;
        app._FilePageSetup_Action();
        QCOMPARE(platform.pageSetups, 1);
        if (!before.isEmpty()) // the dialog starts from the stored setup
            QCOMPARE(offered, QSizeF(QPageSize(QPageSize::A5).sizePoints()));
        if (kept) {
            QCOMPARE(app.PageSetup, before);
        } else {
            const auto layout = HelpPrinting::pageLayoutFromText(app.PageSetup);
            QVERIFY(layout);
            // The accepted Letter landscape is stored as text and reads back as 792 × 612 points.
            QCOMPARE(layout->fullRectPoints().size(), QSize(792, 612));
        }
    }

    void cancelledPrintPrintsNothing()
    {
        FakePlatform platform;
        const QString pdf = out.filePath(QStringLiteral("cancelled.pdf"));
        // printAnswer is not set here; the checks require that no PDF appears, no help window
        // opens and no message is shown.
        platform.onPrintDialog = [&](QPrinter& printer) { printer.setOutputFileName(pdf); };
        App::instance()._FilePrintHelp_Action();
        QCOMPARE(platform.printDialogs, 1);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!Help::existing());
        QVERIFY(platform.messages.isEmpty());
    }

    // Print Help with the help window closed opens it and prints every line of its text exactly once, on
    // numbered pages, on the paper of the stored setup.
    void printHelp_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QByteArray>("mediaBox");
        QTest::newRow("no setup") << QString() << QByteArray();
        QTest::newRow("Letter setup") << HelpPrinting::pageSetupText(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, {}))
                                      << QByteArray("/MediaBox [0 0 612.000000 792.000000]");
        QTest::newRow("A5 setup") << HelpPrinting::pageSetupText(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, {}))
                                  << QByteArray("/MediaBox [0 0 420.000000 595.000000]");
        QTest::newRow("A4 landscape setup") << HelpPrinting::pageSetupText(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, {}))
                                            << QByteArray("/MediaBox [0 0 842.000000 595.000000]");
    }
    void printHelp()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, mediaBox);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: scripts/install-deps.sh installs it (poppler-utils)");
        FakePlatform platform;
        platform.printAnswer = true;
        // Each row writes its own file, named from the data tag with spaces turned to hyphens.
        const QString pdf = out.filePath(QStringLiteral("help-%1.pdf").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        platform.onPrintDialog = [&](QPrinter& printer) { printer.setOutputFileName(pdf); };
        App::instance().PageSetup = setup;
        // The window must be closed beforehand, so that printing is seen to open it.
        QVERIFY(!Help::existing());

        App::instance()._FilePrintHelp_Action();

        QVERIFY(Help::existing() && Help::existing()->isVisible());
        QVERIFY(platform.messages.isEmpty());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (!mediaBox.isEmpty())
            QVERIFY(bytes.contains(mediaBox));
        const int pages = pdfPages(bytes);
        QVERIFY(pages >= 1);

        QString body;
        // Each page must end its text with "page N" followed by the stamp; the stamp must contain
        // a comma, and the match is removed so that only body text is compared.
        const QRegularExpression footer(QStringLiteral("^page (\\d+)\\s+(.+)$"), QRegularExpression::MultilineOption);
        for (int page = 1; page <= pages; ++page) {
            QString text = pdfText(pdf, page);
            const QRegularExpressionMatch match = footer.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(text.right(200)));
            // Page numbers must run 1, 2, 3 … in the PDF's page order.
            QCOMPARE(match.captured(1).toInt(), page);
            QVERIFY(match.captured(2).contains(u','));
            text.remove(match.capturedStart(), match.capturedLength());
            body += text;
        }
        const QString help = Help::existing()->EditField1->toPlainText();
        const QString got = squeezed(body), want = squeezed(help);
        qsizetype at = 0;
        // Finds the first differing character so the failure message shows 100 characters of both
        // texts around it.
        while (at < got.size() && at < want.size() && got[at] == want[at])
            ++at;
        QVERIFY2(got == want, qPrintable(QStringLiteral("differs at %1: printed \"%2\", help \"%3\"")
                                             .arg(at).arg(got.mid(at - 40, 100), want.mid(at - 40, 100))));
    }

    void printerFailureIsReported()
    {
        FakePlatform platform;
        platform.printAnswer = true;
        // A folder that does not exist makes the printer fail to open, so painting cannot begin.
        platform.onPrintDialog = [&](QPrinter& printer) { printer.setOutputFileName(out.filePath(QStringLiteral("no/such/folder/help.pdf"))); };
        // The expected Qt warning is declared so it does not count as a failure; the program must
        // report the failure in exactly one message.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        App::instance()._FilePrintHelp_Action();
        QCOMPARE(platform.messages.size(), 1);
        QVERIFY(platform.messages[0].contains(QStringLiteral("could not be printed")));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
