#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The desktop as other programs see it, through the X tools the tests use.
namespace DesktopTools {

// Runs a program to its end; its trimmed standard output, or an empty string when it failed.
QString output(const QString &program, const QStringList &arguments);
// Runs xdotool with the arguments and waits for it; true when it succeeded.
bool xdotool(const QStringList &arguments);
// What another program reads from the clipboard (xclip -o), as plain text or
// as the given type ("TARGETS" lists the types); "<nothing>" when it is not offered.
QString clipboardText(const QString &target = QString());
// Another program (xclip) puts the text on the clipboard and serves exactly
// one request for it: returns once someone has read it, false if nobody did
// within the limit.
bool copyReadOnce(const QString &text, int timeoutMilliseconds = 60000);
// Whether a mapped window with exactly this title exists.
bool hasVisibleWindow(const QString &title);

}
