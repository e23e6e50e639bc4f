#pragma once
// The update document published on the maker's server, read by plain text search, and the running
// program's version it is compared with. No widgets here: the update window routes its events to these.

#include <QString>
#include <QUrl>

namespace UpdateDocument {

// "<name>" and "</name>".
QString startTag(const QString& name);
QString endTag(const QString& name);

// The raw text between the first start tag of `name` and the first end tag after it, neither decoded
// nor trimmed. Empty when the start tag or the end tag after it is missing.
QString returnValue(const QString& source, const QString& name);
// True when `source` holds a start tag of `name` followed by its end tag.
bool hasElement(const QString& source, const QString& name);

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The running program's version, set at build time.
Version runningVersion();
// The version texts shown to the user: the short one in the upgrade question, the long one in the
// about box and the self-test window.
QString shortVersionText();
QString longVersionText();

// True when `documentVersion` ("major.minor.patch") names `running`: each "."-separated field is read
// as the number it starts with (0 when none or missing) and compared in order. A higher or a lower
// number is another version.
bool isCurrent(const QString& documentVersion, const Version& running);

// The question put when another version is available.
QString upgradeTitle();
QString upgradeMessage(const QString& documentVersion, const QString& runningShortVersion, bool free);

// The message of a failed check, `code` being the transport error or the HTTP status.
QString communicationErrorMessage(int code);

// True for an address that may be handed to the web browser: a valid http or https address with a host.
bool isWebAddress(const QUrl& address);

} // namespace UpdateDocument
