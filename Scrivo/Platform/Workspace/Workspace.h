#pragma once

class QUrl;

// Opening things with the user's default handlers.
namespace Workspace {

// Hands the URL to the desktop's default handler for its scheme (xdg-open on
// most desktops) and returns at once; false when no handler could be started.
bool openURL(const QUrl &url);

}
