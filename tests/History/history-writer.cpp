// Test helper: saves numbered entries ("<prefix>-0", "<prefix>-1", ...) into
// the history store at the given path, one after another, through the
// application's own save, until it is killed. Each save prints its outcome
// line, so whoever reads our output knows which entries were reported saved.
#include "AppDelegate.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: history-writer STORE-PATH PREFIX\n");
        return 2;
    }
    AppDelegate delegate(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    for (qint64 i = 0;; ++i)
        delegate.saveItem(prefix + QLatin1Char('-') + QString::number(i));
}
