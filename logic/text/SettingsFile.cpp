/*
 * Reads, formats and writes the line-based settings files, and reads their key=value lines and
 * on/off switches. read() checks what the path names on the opened descriptor itself, caps the
 * size twice and passes the bytes to splitLines(), which decodes each line with decodeLine().
 * format() is the inverse that write() hands to QSaveFile, and removeStaleTemporaryFiles() clears
 * what an interrupted save left next to the file. folder() and pathFor() give the paths, empty
 * when the folder cannot be made.
 */
#include "logic/text/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile {

namespace {

// Decodes the whole line as UTF-8 and, if any sequence in it is invalid, falls back to Latin-1,
// which maps each byte to one character and cannot fail.
QString decodeLine(QByteArrayView bytes)
{
    // A mark at the start of a line inside the file is text: the file's own mark is dropped before.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }


} // namespace

QStringList splitLines(const QByteArray& bytes)
{
    QByteArrayView all(bytes);
    // The file's own mark is stripped once, before splitting, so only the first line can lose one.
    if (all.startsWith("\xEF\xBB\xBF"))
        all = all.sliced(3);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = all.size();
    // A final line end leaves start equal to size, so it starts no empty last line. Example:
    // "a\r\n\nb\n" gives "a", "", "b".
    while (start < size) {
        qsizetype end = start;
        while (end < size && all[end] != '\n' && all[end] != '\r')
            ++end;
        lines << decodeLine(all.sliced(start, end - start));
        // One line end: CR LF, CR or LF.
        if (end + 1 < size && all[end] == '\r' && all[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

ReadResult read(const QString& path)
{
    ReadResult result;
    if (path.isEmpty())
        return result;
    const QByteArray name = QFile::encodeName(path);
    // Opened without blocking, so a FIFO with no writer cannot hold the program up; what the path names is
    // then checked on the open file itself.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) {
            // ENOENT through a link that exists but points nowhere is Failed, so only a path
            // naming nothing at all is Missing.
            result.status = QFileInfo(path).isSymLink() ? ReadResult::Failed : ReadResult::Missing;
            if (result.status == ReadResult::Failed)
                result.error = QStringLiteral("It is a link to a file that does not exist.");
            return result;
        }
        result.status = ReadResult::Failed;
        result.error = systemError(code);
        return result;
    }
    struct stat info {};
    // fstat on the descriptor checks the very file that was opened, not whatever the path names by
    // now.
    if (::fstat(fd, &info) != 0) {
        result.status = ReadResult::Failed;
        result.error = systemError(errno);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.status = ReadResult::Failed;
        result.error = S_ISDIR(info.st_mode) ? QStringLiteral("It is a folder, not a file.")
                                             : QStringLiteral("It is not an ordinary file.");
        return result;
    }
    // Example: a 20 971 520-byte file is reported as 20.0 MB against 16 MB; the C locale keeps "."
    // as the point.
    if (info.st_size > kMaxBytes) {
        ::close(fd);
        result.status = ReadResult::Failed;
        result.error = QStringLiteral("It is too big (%1 MB); a settings file holds at most %2 MB.")
                           .arg(QLocale::c().toString(double(info.st_size) / (1024 * 1024), 'f', 1))
                           .arg(kMaxBytes / (1024 * 1024));
        return result;
    }
    QFile file;
    // Once this succeeds, the QFile owns fd and closes it when it goes out of scope, so the
    // returns below do not call close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.status = ReadResult::Failed;
        result.error = file.errorString();
        return result;
    }
    // Read at most one byte past the limit: a file that grew since it was looked at is refused too.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.status = ReadResult::Failed;
        result.error = file.errorString();
        return result;
    }
    // Reached only when the file grew past kMaxBytes after fstat, so no size is given in the
    // message.
    if (bytes.size() > kMaxBytes) {
        result.status = ReadResult::Failed;
        result.error = QStringLiteral("It is too big; a settings file holds at most %1 MB.").arg(kMaxBytes / (1024 * 1024));
        return result;
    }
    result.status = ReadResult::Read;
    result.lines = splitLines(bytes);
    return result;
}

// Example: {"a", "b"} gives "a\nb\n", and {""} gives "\n", which splitLines reads back as one
// empty line; an empty list gives no bytes.
QByteArray format(const QStringList& lines)
{
    QByteArray bytes;
    // A first line that begins with U+FEFF gets the file's mark in front, so reading drops that one only.
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        bytes += "\xEF\xBB\xBF";
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

bool write(const QString& path, const QStringList& lines, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // pathFor() returns an empty path when folder() could not make the folder, hence this reason.
    if (path.isEmpty())
        return fail(QStringLiteral("The preferences folder could not be made."));
    // Checked before QSaveFile opens, so a folder at the path gets this reason rather than the
    // save file's error string.
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("A folder has the file's name."));
    // QSaveFile writes to a temporary file beside path and renames it over path only on commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = format(lines);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        // Cancelling keeps the partial temporary file from ever replacing the old one.
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

int removeStaleTemporaryFiles(const QString& folder, const QStringList& fileNames, std::chrono::seconds age)
{
    if (folder.isEmpty())
        return 0;
    // A temporary file is the settings file's name, a dot and six characters. Matched by hand: a name
    // filter would compile a regular expression at every start.
    const auto isTemporary = [&fileNames](const QString& entry) {
        return std::any_of(fileNames.begin(), fileNames.end(), [&entry](const QString& name) {
            // Example: name "tuning" (6 characters) matches "tuning.a1B2c3" (13): the length is 6
            // + 7, the prefix matches and the dot is at index 6; the six characters after the dot
            // are not checked.
            return entry.size() == name.size() + 7 && entry.startsWith(name) && entry.at(name.size()) == u'.';
        });
    };
    const QDir dir(folder);
    // A file modified after this moment is younger than age and kept; one exactly age old is
    // removed.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-age.count());
    int removed = 0;
    // NoSymLinks keeps links out of the list, so a link is never removed even when its name
    // matches.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!isTemporary(entry.fileName()) || entry.lastModified().toUTC() > before)
            continue;
        // A removal that fails is skipped and not counted.
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString folder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // mkpath also succeeds when the folder already exists, so an existing folder is returned as
    // is.
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    return path;
}

QString pathFor(const QString& name)
{
    const QString dir = folder();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

QHash<QString, QString> keyValues(const QStringList& lines)
{
    QHash<QString, QString> values;
    for (const QString& line : lines) {
        // Only the key is trimmed; the value keeps its blanks and every later "=". Example: " a =
        // b=c" gives key "a" and value " b=c", and "=x" is dropped because equals is 0.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && !line.left(equals).trimmed().isEmpty())
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1));
    }
    return values;
}

std::optional<bool> onOff(const QString& text)
{
    // Matching is case-sensitive: " on " gives true, and "ON" gives none.
    const QString t = text.trimmed();
    if (t == u"on" || t == u"1")
        return true;
    if (t == u"off" || t == u"0")
        return false;
    return std::nullopt;
}

QString onOffText(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

} // namespace SettingsFile
