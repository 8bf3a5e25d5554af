/*
 * Passes the URL to Qt's desktop services and returns their verdict unchanged.
 */
#include "Workspace.h"

#include <QDesktopServices>
#include <QUrl>

namespace Workspace {

bool openURL(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

}
