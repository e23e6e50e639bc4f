#pragma once
// Doubles and helpers shared by the test programs.

#include "support/LogicSupport.h"
#include "platform/Platform.h"
#include "logic/sound/SampleBuffer.h"
#include "sound/SoundOutput.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QList>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// Records what the program asked of the desktop and answers as scripted.
class FakePlatform : public Platform::Services {
public:
    FakePlatform() { Platform::setServices(this); }
    ~FakePlatform() override { Platform::setServices(nullptr); }

    QStringList messages;
    QStringList confirmations;
    QList<Platform::Question> questions;
    QList<QUrl> opened;
    int beeps = 0;
    int pageSetups = 0;
    int printDialogs = 0;

    bool confirmAnswer = false;
    Platform::Answer askAnswer = Platform::Answer::Cancel;
    bool openAnswer = true;
    bool pageSetupAnswer = false;
    bool printAnswer = false;
    // Called when the print dialog would show, to set up the printer (an output file, say).
    std::function<void(QPrinter&)> onPrintDialog;
    std::function<void(QPrinter&)> onPageSetupDialog;
    // The file dialogs: each asked is recorded by its caption; the answer is the file named here (empty:
    // cancelled).
    QStringList fileDialogs;
    QString fileAnswer;
    // The text asked for: each question is recorded by its title; the answers are taken in turn (none
    // left: cancelled).
    QStringList textDialogs;
    QStringList textAnswers;

    void message(QWidget*, const QString& text) override { messages << text; }
    bool confirm(QWidget*, const QString& text) override
    {
        confirmations << text;
        return confirmAnswer;
    }
    Platform::Answer ask(QWidget*, const Platform::Question& q) override
    {
        questions << q;
        return askAnswer;
    }
    void beep() override { ++beeps; }
    bool openAddress(const QUrl& address) override
    {
        opened << address;
        return openAnswer;
    }
    bool pageSetupDialog(QWidget*, QPrinter& printer) override
    {
        ++pageSetups;
        if (onPageSetupDialog)
            onPageSetupDialog(printer);
        return pageSetupAnswer;
    }
    bool printDialog(QWidget*, QPrinter& printer) override
    {
        ++printDialogs;
        if (onPrintDialog)
            onPrintDialog(printer);
        return printAnswer;
    }
    QString openFileName(QWidget*, const QString& caption, const QString&) override
    {
        fileDialogs << caption;
        return fileAnswer;
    }
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        fileDialogs << caption;
        return fileAnswer;
    }
    QString askText(QWidget*, const QString& title, const QString&, const QString&) override
    {
        textDialogs << title;
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    }
};

// Records every note handed to the sound output.
class RecordingOutput : public SoundOutput {
public:
    struct Played {
        QByteArray bytes;
        double sampleRate = 0;
    };
    static inline QList<Played> played;
    static inline int quiets = 0;
    static void clear()
    {
        played.clear();
        quiets = 0;
    }

    void Play(const SampleBuffer& buffer, qsizetype bytes) override { played.append({buffer.bytes().left(bytes), m_sampleRate}); }
    void Quiet() override { ++quiets; }

    // Makes the program's output a RecordingOutput from now on.
    static void install()
    {
        clear();
        SoundOutput::setFactory([] { return std::make_unique<RecordingOutput>(); });
    }
};

// What the windows announce to assistive technology while one of these lives (value changes with their
// value), in order; the announcer is put back when it goes.
class RecordedAnnouncements {
public:
    RecordedAnnouncements();
    ~RecordedAnnouncements();
    RecordedAnnouncements(const RecordedAnnouncements&) = delete;
    RecordedAnnouncements& operator=(const RecordedAnnouncements&) = delete;
    // Stops recording; the events stay.
    void stop();
    QList<QAccessibleEvent*> events;
};

// Closes the window of class T when it exists, as the user would, and lets it be destroyed.
template <typename T>
void closeWindow()
{
    if (T* window = T::existing()) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Closes and destroys every window, drops App and forgets the directives read:
// a fresh program.
void resetProgram();
