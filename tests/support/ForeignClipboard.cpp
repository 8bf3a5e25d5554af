#include "ForeignClipboard.h"

#include "Platform/Pasteboard/Pasteboard.h"

#include <QElapsedTimer>
#include <QtTest>

void ForeignClipboard::clear()
{
    for (auto &owner : m_owners) {
        owner->kill();
        owner->waitForFinished(10000);
    }
    m_owners.clear();
}

bool ForeignClipboard::copy(const QByteArray &bytes, const QString &type)
{
    const quint64 before = Pasteboard::general().changeCount();
    auto owner = std::make_unique<QProcess>();
    owner->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                           QStringLiteral("clipboard"), QStringLiteral("-t"), type, QStringLiteral("-i")});
    if (!owner->waitForStarted(10000))
        return false;
    owner->write(bytes);
    owner->closeWriteChannel();
    m_owners.push_back(std::move(owner));
    QElapsedTimer elapsed;
    elapsed.start();
    while (Pasteboard::general().changeCount() == before && elapsed.elapsed() < 30000)
        QTest::qWait(20);
    return Pasteboard::general().changeCount() != before;
}

bool ForeignClipboard::copyText(const QString &text)
{
    return copy(text.toUtf8()) && Pasteboard::general().string() == text;
}
