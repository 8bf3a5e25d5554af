/*
 * Points file descriptor 1 at a temporary file and reads that file back on demand; stdio is
 * flushed before each switch and each read, so that buffered text lands on the right side.
 */
#include "StdoutCapture.h"

#include <QtTest>

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    if (!m_file.open())
        qFatal("StdoutCapture: no temporary file");
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(int(m_file.handle()), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    if (QTest::currentTestFailed()) {
        const QByteArray text = lines().join(QLatin1Char('\n')).toUtf8();
        std::fprintf(stderr, "%s\n", text.constData());
    }
}

QStringList StdoutCapture::lines()
{
    std::fflush(stdout);
    // Opened separately, because reading through m_file would move the file offset that descriptor
    // 1 writes at.
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(reader.readAll()).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}
