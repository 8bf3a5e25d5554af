/*
 * Maps the configured edition name to the enum, after checking it at compile time so that a
 * misspelt name stops the build.
 */
#include "Edition.h"

#include "BuildConfig.h"

#include <string_view>

namespace {
constexpr std::string_view configured = BuildConfig::defaultEdition;
static_assert(configured == "direct" || configured == "store", "SCRIVO_EDITION must be \"direct\" or \"store\"");
}

Edition buildEdition()
{
    return configured == "store" ? Edition::store : Edition::direct;
}
