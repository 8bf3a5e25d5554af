// scrivo-screencapture -i [-x] PATH: lets the user pick a screen region and
// writes it to PATH as a PNG. Exit 0 with the file written; 1 when the user
// backs out (nothing on standard error, no file); 2 with a message on
// standard error for anything else.

#include "CaptureArguments.h"
#include "ExitStatus.h"
#include "PortalScreenshot.h"
#include "RegionPicker.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <xcb/xcb.h>

namespace {

// A backed-out run must leave standard error empty, so Qt's own notices are
// held back and shown only with a failure.
QByteArray heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    heldMessages += message.toLocal8Bit() + '\n';
    if (type == QtFatalMsg) {
        std::fputs(heldMessages.constData(), stderr);
        std::abort();
    }
}

void printError(const QString &message)
{
    std::fprintf(stderr, "scrivo-screencapture: %s\n", message.toLocal8Bit().constData());
}

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
}

bool checkX11Display(QString *errorMessage)
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        *errorMessage = QStringLiteral("No display to pick a region on: neither DISPLAY nor WAYLAND_DISPLAY is set.");
        return false;
    }
    // Qt would abort without a display; find out first and say so.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool connected = connection && !xcb_connection_has_error(connection);
    if (connection)
        xcb_disconnect(connection);
    if (!connected) {
        *errorMessage = QStringLiteral("Cannot connect to the X display \"%1\".").arg(QString::fromLocal8Bit(display));
        return false;
    }
    return true;
}

template<typename Picker>
int runPicker(QCoreApplication &app, Picker &picker)
{
    int status = ExitStatus::failed;
    QString message;
    QObject::connect(&picker, &Picker::finished, &app, [&](int exitStatus, const QString &errorMessage) {
        status = exitStatus;
        message = errorMessage;
        app.quit();
    });
    if (picker.start(&message))
        app.exec();
    if (status == ExitStatus::failed)
        printError(message);
    if (status != ExitStatus::cancelled)
        std::fputs(heldMessages.constData(), stderr);
    return status;
}

}

int main(int argc, char **argv)
{
    QStringList argumentList;
    for (int i = 1; i < argc; ++i)
        argumentList.append(QString::fromLocal8Bit(argv[i]));
    CaptureArguments arguments;
    QString errorMessage;
    if (!arguments.parse(argumentList, &errorMessage)) {
        printError(errorMessage);
        std::fputs(CaptureArguments::usage().toLocal8Bit().constData(), stderr);
        return ExitStatus::failed;
    }

    qInstallMessageHandler(holdMessage);
    // Qt sees no arguments of ours: a path such as "-reverse" is not its option.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};

    if (isWaylandSession()) {
        QCoreApplication app(qtArgc, qtArgv);
        PortalScreenshot picker(arguments.outputPath());
        return runPicker(app, picker);
    }

    if (!checkX11Display(&errorMessage)) {
        printError(errorMessage);
        return ExitStatus::failed;
    }
    // The X11 picker works on the X server itself, whatever platform is set.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(qtArgc, qtArgv);
    RegionPicker picker(arguments.outputPath(), arguments.playSound());
    return runPicker(app, picker);
}
