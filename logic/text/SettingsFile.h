#pragma once
// Reading and writing the program's small settings files (the instrument data file, the offset file and
// the LucyTuning file) line by line, all by the same rules:
// - lines end in LF, CR LF or CR; a final line end does not start another line; a leading UTF-8 byte
//   order mark is dropped;
// - each line is decoded on its own: as UTF-8 when it is valid UTF-8, otherwise as Latin-1, so one stray
//   line never changes how the others read;
// - only regular files up to kMaxBytes are read, so a FIFO or a device at the path cannot hold up the
//   program and a huge file is refused with a reason;
// - files are written as UTF-8 with LF line ends, whole and atomically.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QHash>

#include <chrono>
#include <optional>


namespace SettingsFile {

// The largest settings file read; a bigger one is refused with a reason.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

// The lines of a file's bytes, without their line ends, each decoded on its own.
QStringList splitLines(const QByteArray& bytes);

struct ReadResult {
    enum Status { Missing, Read, Failed };
    Status status = Missing;
    QStringList lines;
    QString error; // why it failed, for the user
};
// Missing when `path` is empty or names nothing; Failed, with the reason, when it is not a regular file,
// is bigger than kMaxBytes or cannot be read.
ReadResult read(const QString& path);

// The bytes of a file holding `lines`, each followed by LF.
QByteArray format(const QStringList& lines);

// Writes `lines` to `path`, replacing the old file only once the new one is complete. False, with the
// reason in `error`, when it could not be written; the old file is then untouched.
bool write(const QString& path, const QStringList& lines, QString* error = nullptr);

// Removes the temporary files that an interrupted write of a settings file named in `fileNames` left in
// `folder` ("<name>.XXXXXX"), when they were last changed at least `age` ago (a younger one may belong
// to a write still under way in another copy of the program). Returns how many were removed.
int removeStaleTemporaryFiles(const QString& folder, const QStringList& fileNames,
                              std::chrono::seconds age = std::chrono::seconds(60));

// The choices' files (the rhythm's, the practice set-up's, Link's) hold "key=value" lines. Their values,
// a key to a value (the key trimmed; a line without "=" or with no key is nothing; a key given twice
// keeps its last value).
QHash<QString, QString> keyValues(const QStringList& lines);
// "on" and "off" (and "1" and "0", read too) as those files write a switch.
std::optional<bool> onOff(const QString& text);
QString onOffText(bool on);

// The folder that holds the program's settings files (~/.config/Orvanta), created when missing. Empty
// when it cannot be made.
QString folder();
// Full path of the settings file `name` in that folder; empty when there is no folder.
QString pathFor(const QString& name);

} // namespace SettingsFile
