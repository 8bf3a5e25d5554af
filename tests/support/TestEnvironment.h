#pragma once

#include <QApplication>
#include <QString>
#include <QtTest>

// Every test process gets its own HOME and XDG folders, so nothing reads or
// writes the developer's own settings or history, and a table capture budget
// that no busy machine runs out of.
namespace TestEnvironment {
void isolate();
QString root();
QString binaryPath(const QString &name);
QString sourcePath(const QString &relative);
}

#define SCRIVO_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment::isolate();                                                                \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
