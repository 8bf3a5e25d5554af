#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

// Another program (xclip) that takes the clipboard. The programs that own,
// or owned, it live as long as this object.
class ForeignClipboard
{
public:
    ~ForeignClipboard() { clear(); }
    // Ends the programs; the clipboard is then nobody's.
    void clear();

    // Offers the bytes as the given type and waits until this process has
    // seen the clipboard change.
    bool copy(const QByteArray &bytes, const QString &type = QStringLiteral("UTF8_STRING"));
    // As copy(), and this process reads back exactly the text.
    bool copyText(const QString &text);

    // How many requests for its data (not for its list of types) the newest
    // owner has served so far.
    int requestsServed();
    // Stops the newest owner (SIGSTOP), as a program that hangs: it keeps the
    // clipboard and answers nobody until it is let go on again (SIGCONT).
    bool freeze();
    bool thaw();
    qint64 ownerProcessId() const;

private:
    std::vector<std::unique_ptr<QProcess>> m_owners;
    QByteArray m_newestOwnerOutput;
    bool m_frozen = false;
    // The newest owner's window, once it has taken the clipboard.
    quint32 m_ownerWindow = 0;
};
