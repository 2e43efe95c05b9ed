// Signed distance fields from anti-aliased coverage: the squared Euclidean distance transform
// of Felzenszwalb and Huttenlocher run on two grids (distance to ink from outside, distance to
// empty from inside), each seeded at partly covered pixels with the sub-pixel offset their
// coverage implies. Exact for straight edges to a fraction of a pixel, linear in the pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace td::ui {

// Turns a coverage bitmap (w x h, 0 = empty, 255 = full; `pitch` bytes per row) into a field of
// (w + 2 pad) x (h + 2 pad) bytes in `out`: 128 on the outline, larger inside, 128 / spread
// steps per pixel, clamped to 0..255. `scratch` is reused between calls.
struct DistanceFieldScratch {
    std::vector<float> outer, inner, f, d, z;
    std::vector<int> v;
};
void CoverageToDistanceField(const uint8_t* coverage, int w, int h, int pitch, int pad, float spread,
                             std::vector<uint8_t>& out, DistanceFieldScratch& scratch);

}  // namespace td::ui
