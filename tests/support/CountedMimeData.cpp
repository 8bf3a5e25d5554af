/*
 * Counts each data request before QMimeData answers it; a text/plain request raises both counters.
 */
#include "CountedMimeData.h"

QVariant CountedMimeData::retrieveData(const QString &type, QMetaType preferred) const
{
    ++requests;
    if (type == QLatin1String("text/plain"))
        ++textRequests;
    return QMimeData::retrieveData(type, preferred);
}
