#include "engine/ui/text/distance_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace td::ui {
namespace {

constexpr float kFar = 1e20f;

// One dimension of the transform over n samples spaced `stride` apart in grid: each sample
// becomes min over q of (p - q)^2 + grid[q], the lower envelope of parabolas rooted at q.
void Transform1d(float* grid, int n, int stride, DistanceFieldScratch& s) {
    float* f = s.f.data();
    float* d = s.d.data();
    float* z = s.z.data();
    int* v = s.v.data();
    for (int q = 0; q < n; ++q) f[q] = grid[q * stride];
    const float inf = std::numeric_limits<float>::infinity();
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        const float fq = f[q] + float(q) * float(q);
        float x;
        for (;;) {
            const int r = v[k];
            x = (fq - f[r] - float(r) * float(r)) / float(2 * (q - r));
            if (x > z[k]) break;
            --k;  // z[0] is -inf, so this stops at the first parabola
        }
        ++k;
        v[k] = q;
        z[k] = x;
        z[k + 1] = inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < float(q)) ++k;
        float dq = float(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
    for (int q = 0; q < n; ++q) grid[q * stride] = d[q];
}

void Transform2d(std::vector<float>& grid, int w, int h, DistanceFieldScratch& s) {
    for (int x = 0; x < w; ++x) Transform1d(grid.data() + x, h, w, s);
    for (int y = 0; y < h; ++y) Transform1d(grid.data() + size_t(y) * w, w, 1, s);
}

}  // namespace

void CoverageToDistanceField(const uint8_t* coverage, int w, int h, int pitch, int pad, float spread,
                             std::vector<uint8_t>& out, DistanceFieldScratch& s) {
    const int fw = w + 2 * pad, fh = h + 2 * pad;
    const size_t n = size_t(fw) * fh;
    s.outer.assign(n, kFar);
    s.inner.assign(n, 0.f);
    const int longest = std::max(fw, fh);
    s.f.resize(longest);
    s.d.resize(longest);
    s.z.resize(longest + 1);
    s.v.resize(longest);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = coverage + size_t(y) * pitch;
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y + pad) * fw + (x + pad);
            uint8_t c = row[x];
            if (c == 0) continue;
            if (c == 255) {
                s.outer[i] = 0;
                s.inner[i] = kFar;
                continue;
            }
            // A partly covered pixel holds the edge: its centre is (0.5 - coverage) pixels
            // outside it (negative: inside).
            float a = float(c) / 255.f;
            float o = std::max(0.f, 0.5f - a), in = std::max(0.f, a - 0.5f);
            s.outer[i] = o * o;
            s.inner[i] = in * in;
        }
    }
    Transform2d(s.outer, fw, fh, s);
    Transform2d(s.inner, fw, fh, s);
    out.resize(n);
    const float scale = 128.f / spread;
    for (size_t i = 0; i < n; ++i) {
        float dist = std::sqrt(s.outer[i]) - std::sqrt(s.inner[i]);  // > 0 outside
        float value = 128.f - dist * scale;
        out[i] = uint8_t(std::clamp(std::lround(value), 0L, 255L));
    }
}

}  // namespace td::ui
