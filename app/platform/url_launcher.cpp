/*
 * Opens links in the system's handler after checking those that came from a server: web links need
 * a host, telephone and mail links pass by scheme, and the rest is refused.
 */
#include "url_launcher.h"

#include <QDesktopServices>
#include <QUrl>

namespace UrlLauncher {

bool isSafeServerLink(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !parsed.host().isEmpty();
    return scheme == u"tel" || scheme == u"mailto";
}

bool open(const QString &url, bool fromServer)
{
    if (fromServer && !isSafeServerLink(url))
        return false;
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace UrlLauncher
