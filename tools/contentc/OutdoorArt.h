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
// "fallen" (leaves on the ground), "house", "sunbeams", "baize" (a card table),
// and for close views "foliage" (leaf clusters with fruit), "tufts" (grass),
// "trunk" (a tree trunk with limbs), "ladder", "pots" (flower pots) and
// "dish" (a plate or bowl).
// Paints `op` and returns true when its kind is one of these; returns false,
// painting nothing, for any other kind. Throws ContentError on bad values.
bool PaintOutdoor(cairo_t* cr, const Json& op, int width, int height, const std::string& where,
                  Rng& rng);

} // namespace Tovo::Content
