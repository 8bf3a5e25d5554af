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

private:
    std::vector<std::unique_ptr<QProcess>> m_owners;
};
