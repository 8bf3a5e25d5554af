#pragma once

// The two ways Scrivo is distributed. The direct edition updates itself
// through its own update feed; the store edition leaves updates to the store
// and asks for a rating now and then instead.
enum class Edition {
    direct,
    store,
};

// The edition this build was configured as (SCRIVO_EDITION).
Edition buildEdition();
