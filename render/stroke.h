#pragma once

#include "render/path.h"

namespace render {

// The area a pen of the given width covers along the path, as polygons to
// fill with the non-zero rule: one quadrilateral per segment with butt ends,
// and a round join at every corner (a closed contour also at its first
// point), inside the circle and at most 1/64 pixel from it. Every polygon is wound the same way, so overlaps add up instead of
// cancelling. Points closer than a millionth of a pixel count as one; a
// width that is not positive and finite gives an empty path.
Path StrokePath(const Path& path, double width);

}  // namespace render
