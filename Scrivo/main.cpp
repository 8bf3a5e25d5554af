#include "AppDelegate.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Logging/StandardOutput.h"
#include "Platform/Session/SessionCommitWatcher.h"
#include "Platform/Session/SignalPipe.h"
#include "Platform/Session/SingleInstance.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivo"));
    QApplication::setOrganizationDomain(QStringLiteral("halvern.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.halvern.scrivo"));
    // A tray utility keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    // Caught from before the instance can be found by others: a quit signal
    // sent as soon as it answers must not find the default action (death).
    SignalPipe quitSignals({SIGTERM, SIGINT});

    SingleInstance instance(SingleInstance::defaultFolder());
    QString message;
    switch (instance.claim(&message)) {
    case SingleInstance::Claim::primary:
        break;
    case SingleInstance::Claim::secondary:
        StandardOutput::printLine(message);
        return 0;
    case SingleInstance::Claim::failed:
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return 1;
    }

    AppDelegate delegate;
    QObject::connect(&delegate, &AppDelegate::terminated, &app, [] { QCoreApplication::exit(0); });
    instance.setActivationHandler([&delegate] { return delegate.anotherInstanceDidStart(); });

    // Termination by signal and by the session manager take the same path as Quit.
    QObject::connect(&quitSignals, &SignalPipe::received, &delegate, [&delegate](int) { delegate.terminate(); });
    SessionCommitWatcher session(&app, [&delegate](const std::function<bool()> &mayInteract) {
        return delegate.terminate(mayInteract);
    });

    MainQueue::async([&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
