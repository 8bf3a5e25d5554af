#include "CountedMimeData.h"

QVariant CountedMimeData::retrieveData(const QString &type, QMetaType preferred) const
{
    if (type == QLatin1String("text/plain"))
        ++textRequests;
    return QMimeData::retrieveData(type, preferred);
}
