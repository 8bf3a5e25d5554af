// The update feed as a server might send it: anything is refused or
// accepted without harm, and what is accepted is a version and an https page.
#include "Platform/Updates/UpdateFeed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    QString problem;
    const std::optional<UpdateFeed> feed = UpdateFeed::parse(json, &problem);
    if (!feed) {
        if (problem.isEmpty())
            std::abort();
        return 0;
    }
    if (feed->version.isNull() || feed->releasePage.scheme() != QLatin1String("https")
        || feed->releasePage.host().isEmpty())
        std::abort();
    return 0;
}
