#pragma once

#include <QMimeData>

// What this process offers on the clipboard, counting the requests other
// programs make for its text.
class CountedMimeData : public QMimeData
{
public:
    mutable int textRequests = 0;

protected:
    QVariant retrieveData(const QString &type, QMetaType preferred) const override;
};
