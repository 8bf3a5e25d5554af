#pragma once

#include <QMimeData>

// What this process offers on the clipboard, counting the requests other
// programs make for its data: for any type, and for its text.
class CountedMimeData : public QMimeData
{
public:
    mutable int requests = 0;
    mutable int textRequests = 0;

protected:
    QVariant retrieveData(const QString &type, QMetaType preferred) const override;
};
