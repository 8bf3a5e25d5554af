#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivo"));
    QApplication::setOrganizationDomain(QStringLiteral("halvern.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.halvern.scrivo"));
    // A tray utility keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    return app.exec();
}
