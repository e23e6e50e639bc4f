/*
 * Reads values out of the update document by plain text search and compares its version with the
 * running one. It also builds the messages of the update window. No XML parser is used, so only
 * tags written exactly as "<name>" and "</name>" are found.
 */
#include "logic/update/UpdateDocument.h"

#include "orvanta_config.h"
#include "logic/text/TextNumbers.h"

#include <QStringList>

namespace UpdateDocument {

QString startTag(const QString& name) { return QLatin1Char('<') + name + QLatin1Char('>'); }

QString endTag(const QString& name) { return QStringLiteral("</") + name + QLatin1Char('>'); }

QString returnValue(const QString& source, const QString& name)
{
    const QString start = startTag(name);
    const qsizetype p = source.indexOf(start);
    if (p < 0)
        return {};
    const qsizetype c = p + start.size();
    // The end tag is sought only after the start tag. In "<version>2.1.0</version>" the value is
    // "2.1.0"; a start tag with attributes is not found at all.
    const qsizetype q = source.indexOf(endTag(name), c);
    if (q < 0)
        return {};
    return source.mid(c, q - c);
}

bool hasElement(const QString& source, const QString& name)
{
    const QString start = startTag(name);
    const qsizetype p = source.indexOf(start);
    return p >= 0 && source.indexOf(endTag(name), p + start.size()) >= 0;
}

Version runningVersion() { return {ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR, ORVANTA_VERSION_PATCH}; }

// Both version texts come from the same build string.
QString shortVersionText() { return QStringLiteral(ORVANTA_VERSION_STRING); }

QString longVersionText() { return QStringLiteral(ORVANTA_VERSION_STRING); }

bool isCurrent(const QString& documentVersion, const Version& running)
{
    const QStringList fields = documentVersion.split(QLatin1Char('.'));
    const int wanted[3] = {running.major, running.minor, running.patch};
    for (int i = 0; i < 3; ++i) {
        const double field = i < fields.size() ? numericValue(fields.at(i)) : 0.0;
        if (field != double(wanted[i]))
            return false;
    }
    return true;
}

QString upgradeTitle() { return QStringLiteral("New version available!"); }

QString upgradeMessage(const QString& documentVersion, const QString& runningShortVersion, bool free)
{
    QString text = QStringLiteral("Version ") + documentVersion + QStringLiteral(" is now available. ") +
                   QStringLiteral("(You are using version ") + runningShortVersion + QStringLiteral(".) ");
    // Only the last sentence differs: a free upgrade offers this update, a paid one the trial
    // version.
    if (free)
        text += QStringLiteral("This is a free upgrade. ") + QStringLiteral("Would you like to automatically download ") +
                QStringLiteral("this update (using your web browser)?");
    else
        text += QStringLiteral("This is a paid upgrade. ") + QStringLiteral("Would you like to automatically download ") +
                QStringLiteral("the trial version (using your web browser)?");
    return text;
}

QString communicationErrorMessage(int code)
{
    return QStringLiteral("There was a communication error ") + QStringLiteral("with the website. Please try ") +
           QStringLiteral("again later. (Code: ") + QString::number(code) + QLatin1Char(')');
}

bool isWebAddress(const QUrl& address)
{
    // The scheme is lower-cased first, so "HTTPS" passes. An address without a host, such as a
    // file address, does not.
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !address.host().isEmpty();
}

} // namespace UpdateDocument
