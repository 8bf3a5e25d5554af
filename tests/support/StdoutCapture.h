#pragma once

#include <QStringList>
#include <QTemporaryFile>

// Collects what the code under test prints on standard output, for as long
// as it lives. If the test fails meanwhile, the collected text is passed on
// to standard error so the failure report is not swallowed.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    QStringList lines();

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};
