#pragma once

#include "Importer.h"
#include "Raster.h"

#include <string>

namespace Tovo::Content {

// Background painters for outdoor and garden scenes and the card table (see
// content/README.md):
// "gardensky" (sky with soft clouds and sun), "hills", "grass", "hedge",
// "tree", "fence", "path", "shedwall" (boards with battens), "tiles"
// (terrace), "cloth" (table cloth), "bunting", "lanterns", "awning",
// "fallen" (leaves on the ground), "house", "sunbeams" and "baize" (a card table).
// Paints `op` and returns true when its kind is one of these; returns false,
// painting nothing, for any other kind. Throws ContentError on bad values.
bool PaintOutdoor(cairo_t* cr, const Json& op, int width, int height, const std::string& where,
                  Rng& rng);

} // namespace Tovo::Content
