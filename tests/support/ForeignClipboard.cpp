#include "ForeignClipboard.h"

#include "Platform/Pasteboard/Pasteboard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>

namespace {

// The window that owns the clipboard now, as the X server says.
xcb_window_t clipboardOwner()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return XCB_NONE;
    xcb_connection_t *c = x11->connection();
    static const xcb_atom_t clipboard = [c] {
        const char name[] = "CLIPBOARD";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }();
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    free(reply);
    return owner;
}

}

void ForeignClipboard::clear()
{
    // A stopped process ends only once it runs again.
    if (m_frozen)
        thaw();
    const bool owned = m_ownerWindow != XCB_NONE && clipboardOwner() == m_ownerWindow;
    const quint64 before = Pasteboard::general().changeCount();
    for (auto &owner : m_owners) {
        owner->kill();
        owner->waitForFinished(10000);
    }
    m_owners.clear();
    m_newestOwnerOutput.clear();
    // The clipboard is nobody's once the X server has seen its owner go and
    // this process has heard of it, so that no news of it comes later.
    if (owned) {
        QElapsedTimer elapsed;
        elapsed.start();
        while ((clipboardOwner() == m_ownerWindow || Pasteboard::general().changeCount() == before)
               && elapsed.elapsed() < 10000)
            QTest::qWait(10);
    }
    m_ownerWindow = XCB_NONE;
}

bool ForeignClipboard::copy(const QByteArray &bytes, const QString &type)
{
    if (m_frozen)
        thaw();
    m_ownerWindow = XCB_NONE;
    const quint64 before = Pasteboard::general().changeCount();
    // The owner that was, perhaps a program just ended whose end the X server has not seen yet.
    const xcb_window_t previousOwner = clipboardOwner();
    auto owner = std::make_unique<QProcess>();
    owner->setProcessChannelMode(QProcess::MergedChannels);
    // Verbose: it says when it has served a request for its data.
    owner->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-verbose"), QStringLiteral("-selection"),
                                           QStringLiteral("clipboard"), QStringLiteral("-t"), type, QStringLiteral("-i")});
    if (!owner->waitForStarted(10000))
        return false;
    owner->write(bytes);
    owner->closeWriteChannel();
    m_owners.push_back(std::move(owner));
    m_newestOwnerOutput.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    auto taken = [&] {
        const xcb_window_t now = clipboardOwner();
        if (Pasteboard::general().changeCount() == before || now == XCB_NONE || now == previousOwner)
            return false;
        m_ownerWindow = now;
        return true;
    };
    while (!taken() && elapsed.elapsed() < 30000)
        QTest::qWait(20);
    return m_ownerWindow != XCB_NONE && m_ownerWindow != previousOwner;
}

bool ForeignClipboard::copyText(const QString &text)
{
    return copy(text.toUtf8()) && Pasteboard::general().string() == text;
}

int ForeignClipboard::requestsServed()
{
    if (m_owners.empty())
        return 0;
    m_newestOwnerOutput += m_owners.back()->readAll();
    // "Waiting for selection request number N" comes first with N = 1 and
    // again after every request served.
    return std::max(0, int(m_newestOwnerOutput.count("Waiting for selection request number")) - 1);
}

bool ForeignClipboard::freeze()
{
    m_frozen = !m_owners.empty() && ::kill(pid_t(ownerProcessId()), SIGSTOP) == 0;
    return m_frozen;
}

bool ForeignClipboard::thaw()
{
    if (!m_frozen)
        return false;
    m_frozen = false;
    return ::kill(pid_t(ownerProcessId()), SIGCONT) == 0;
}

qint64 ForeignClipboard::ownerProcessId() const
{
    return m_owners.empty() ? 0 : m_owners.back()->processId();
}
