#pragma once

#include "Importer.h"
#include "Raster.h"

#include <string>

namespace Tovo::Content {

// Background painters for harbour and ship scenes: "sky", "sea", "town",
// "stones", "planks", "piles", "crate", "barrel", "boat", "rope", "coil",
// "lighthouse", "net", "porthole", "mirrorframe", "lifebuoy", "roof", "basket",
// "lamppost", "birds", "bollard" and "books" (see content/README.md for their keys).
// Returns false for any other kind, so that the caller can try its other
// painters. Throws ContentError naming `where` for a malformed op.
bool PaintHarbour(cairo_t* cr, const Json& op, int width, int height, const std::string& where,
                  Rng& rng);

} // namespace Tovo::Content
