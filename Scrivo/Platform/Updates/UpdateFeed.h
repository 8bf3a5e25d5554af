#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

// The update feed: one small JSON object naming the newest release,
//   {"version": "1.2.0", "releasePage": "https://halvern.com/scrivo/releases/1.2.0"}
// Other members are ignored, so the feed can grow without breaking older copies.
struct UpdateFeed
{
    QVersionNumber version;
    QUrl releasePage;

    // The feed, or what is wrong with it in *problem.
    static std::optional<UpdateFeed> parse(const QByteArray &json, QString *problem);
};
