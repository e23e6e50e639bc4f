/*
 * Implements the desktop side of Platform::Services with Qt message boxes, file and input dialogs,
 * the application beep and the desktop's URL handler, and picks which Services object the free
 * functions reach. services() returns the installed replacement when one is set, otherwise a
 * DesktopServices built on first use. The page-setup and print dialogs go through the printing
 * module's function table, so they answer false when that module cannot be loaded. Every dialog
 * here is modal and blocks in exec() until it closes.
 */
#include "platform/Platform.h"

#include "platform/PrintingModule.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QRegularExpression>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace Platform {
namespace {

class DesktopServices final : public Services {
public:
    void message(QWidget* parent, const QString& text) override
    {
        // The title is the program's display name, and plain text keeps any markup in `text`
        // showing literally.
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    bool confirm(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                        QMessageBox::Ok | QMessageBox::Cancel, parent);
        box.setTextFormat(Qt::PlainText);
        // Cancel is both the default and the escape button, so pressing Enter or Escape without
        // choosing returns false.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    }

    Answer ask(QWidget* parent, const Question& question) override
    {
        QMessageBox box(QMessageBox::Question, question.title, question.message, QMessageBox::NoButton, parent);
        box.setInformativeText(question.explanation);
        // The explanation may come from the network: show it as it stands, never as rich text with live links.
        if (!question.explanation.isEmpty())
            for (QLabel* label : box.findChildren<QLabel*>())
                if (label->text() == question.explanation)
                    label->setTextFormat(Qt::PlainText);
        box.setTextFormat(Qt::PlainText);
        // The action is the Ok button, made default below; Escape or closing the window ends on
        // the Cancel path.
        QPushButton* action = box.addButton(QMessageBox::Ok);
        box.addButton(QMessageBox::Cancel);
        QPushButton* alternate = nullptr;
        if (!question.alternateCaption.isEmpty())
            alternate = box.addButton(question.alternateCaption, QMessageBox::ActionRole);
        box.setDefaultButton(action);
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() == action)
            return Answer::Action;
        if (alternate && box.clickedButton() == alternate)
            return Answer::Alternate;
        // Reached for the Cancel button and for a box closed any other way.
        return Answer::Cancel;
    }

    void beep() override { QApplication::beep(); }

    bool openAddress(const QUrl& address) override { return QDesktopServices::openUrl(address); }

    // The printer came from the printing module, which therefore is loaded.
    bool pageSetupDialog(QWidget* parent, QPrinter& printer) override
    {
        // No reason is asked for: a module that cannot be loaded simply makes the dialog count as
        // not accepted.
        const PrintingModuleApi* api = PrintingModule::api(nullptr);
        return api && api->pageSetupDialog(parent, &printer);
    }

    bool printDialog(QWidget* parent, QPrinter& printer) override
    {
        const PrintingModuleApi* api = PrintingModule::api(nullptr);
        return api && api->printDialog(parent, &printer);
    }

    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }

    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) override
    {
        // A name typed without an extension takes the chosen filter's before the dialog asks whether to
        // replace a file of that name, so no file is replaced unasked.
        QFileDialog dialog(parent, caption, suggested, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const auto suffixOf = [](const QString& nameFilter) {
            // Takes the first "*.ext" pattern only: "Sound files (*.wav *.flac)" gives "wav",
            // while "All files (*)" gives an empty suffix, so nothing is added.
            const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(nameFilter);
            return match.hasMatch() ? match.captured(1) : QString();
        };
        dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
        // Keeps the default suffix in step whenever the user switches filters in the dialog.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&](const QString& nameFilter) { dialog.setDefaultSuffix(suffixOf(nameFilter)); });
        // value(0) gives an empty string even if the list of selected files is empty.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }

    QString askText(QWidget* parent, const QString& title, const QString& label, const QString& suggested) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, suggested, &ok);
        // An accepted empty entry also comes back empty, so callers cannot tell it from a cancel.
        return ok ? text : QString();
    }
};

DesktopServices& desktop()
{
    // Built on the first call, so it exists only once the real services are needed.
    static DesktopServices instance;
    return instance;
}

// Not owned; nullptr means the desktop services.
Services* current = nullptr;

} // namespace

Services& services() { return current ? *current : desktop(); }

void setServices(Services* replacement) { current = replacement; }

} // namespace Platform
