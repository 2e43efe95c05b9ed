/*
 * Turns a character code into a solid mesh through one process-wide FontState, which holds the
 * open font, the common scale and the finished entries. Lookup serves Get and Advance: on a miss
 * BuildGlyph opens the font if needed, flattens the outline, converts it to mesh units,
 * tessellates the flat cap and has BuildSolid add depth and walls. Failures are cached as text,
 * like successes. The state is shared without a lock, so calls belong on one thread. DecodeUtf8
 * stands apart and uses none of it.
 */
#include "engine/render/glyph_mesh.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <map>

namespace td {
namespace {

using Contour = std::vector<glm::dvec2>;

// ---- FreeType: the font and its outlines ----

struct FontState {
    std::string path = GlyphMeshes::kDefaultFontPath;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string openError;
    bool triedOpen = false;
    // Font units -> mesh units.
    double scale = 1;
    double midY = 0;

    // A null mesh means failure and error says why; a non-null mesh with no triangles is a valid
    // blank character.
    struct Entry {
        std::shared_ptr<const Mesh> mesh;
        float advance = 0;
        std::string error;
    };
    std::map<char32_t, Entry> cache;

    ~FontState() { Close(); }
    // The face goes first because FT_Done_FreeType also destroys the faces that still belong to
    // the library. Resetting triedOpen lets the next Open try again, with whatever path is set by
    // then.
    void Close() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        face = nullptr;
        library = nullptr;
        triedOpen = false;
        openError.clear();
    }
    bool Open() {
        if (triedOpen) return face != nullptr;
        triedOpen = true;
        if (FT_Init_FreeType(&library) != 0) {
            openError = "FreeType could not be initialised";
            library = nullptr;
            return false;
        }
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            openError = "cannot open the font '" + path + "'";
            face = nullptr;
            return false;
        }
        // One scale for every glyph: the digit "0" is kDigitHeight tall and centred on y = 0.
        if (FT_Load_Char(face, '0', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            openError = "the font '" + path + "' has no outline for the digit 0";
            FT_Done_Face(face);
            face = nullptr;
            return false;
        }
        FT_BBox box;
        FT_Outline_Get_BBox(&face->glyph->outline, &box);
        double h = double(box.yMax - box.yMin);
        if (h <= 0) {
            openError = "the font '" + path + "' has an empty digit 0";
            FT_Done_Face(face);
            face = nullptr;
            return false;
        }
        // With a "0" that reaches from -20 to 1480 font units, h is 1500, scale is 1/1500 and midY
        // is 730, so the digit lands on -0.5 to 0.5.
        scale = GlyphMeshes::kDigitHeight / h;
        midY = 0.5 * double(box.yMax + box.yMin);
        return true;
    }
};

FontState& Font() {
    static FontState s;
    return s;
}

// Collects the flattened contours of an outline (in font units).
struct Flattener {
    std::vector<Contour> contours;
    glm::dvec2 last{0};
    double tolerance = 1;

    static glm::dvec2 V(const FT_Vector* v) { return {double(v->x), double(v->y)}; }
    // Needs an open contour, so MoveTo has to come first; FT_Outline_Decompose starts each contour
    // with it. The point is remembered in last because the curve callbacks receive no start point.
    void Add(glm::dvec2 p) {
        contours.back().push_back(p);
        last = p;
    }
    static int MoveTo(const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        f->contours.emplace_back();
        f->Add(V(to));
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        static_cast<Flattener*>(user)->Add(V(to));
        return 0;
    }
    // Steps so that the chord error (bounded by the second difference over 8 n^2) stays
    // under the tolerance.
    int Steps(double secondDiff) const {
        // A secondDiff of 72 with a tolerance of 1 gives sqrt(9) = 3 steps. The clamp below gives
        // a curve that is really a straight line, where n is 0, its one step, and stops at 32 for
        // very large ones.
        double n = std::ceil(std::sqrt(secondDiff / (8 * tolerance)));
        return std::clamp(int(n), 1, 32);
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        glm::dvec2 p0 = f->last, c = V(control), p1 = V(to);
        int n = f->Steps(glm::length(p0 - 2.0 * c + p1));
        // Starts at 1 because p0 is already in the contour; the last step has t = 1 and lands on
        // p1.
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n, u = 1 - t;
            f->Add(u * u * p0 + 2 * u * t * c + t * t * p1);
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* c1v, const FT_Vector* c2v, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        glm::dvec2 p0 = f->last, c1 = V(c1v), c2 = V(c2v), p1 = V(to);
        // A cubic's second derivative is at most 6 times the larger of these two control point
        // differences, hence the factor passed to Steps.
        double dd = std::max(glm::length(p0 - 2.0 * c1 + c2), glm::length(c1 - 2.0 * c2 + p1));
        int n = f->Steps(6 * dd);
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n, u = 1 - t;
            f->Add(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p1);
        }
        return 0;
    }
};

// Drops repeated points (and the point that closes a contour onto its start) and contours
// too small to enclose anything.
void CleanContours(std::vector<Contour>& contours, double eps) {
    for (Contour& c : contours) {
        Contour out;
        for (const glm::dvec2& p : c)
            if (out.empty() || glm::distance(out.back(), p) > eps) out.push_back(p);
        while (out.size() > 1 && glm::distance(out.front(), out.back()) <= eps) out.pop_back();
        c = std::move(out);
    }
    contours.erase(
        std::remove_if(contours.begin(), contours.end(), [](const Contour& c) { return c.size() < 3; }),
        contours.end());
}

// Winding number of the contours around q.
int Winding(const std::vector<Contour>& contours, glm::dvec2 q) {
    // Counts the edges that cross the ray from q towards +X: upward ones with q on their left add
    // 1, downward ones with q on their right take 1 away. For the counter-clockwise unit square
    // and q = (0.5, 0.5), the right edge adds 1 and the left edge fails the side test, giving 1.
    int w = 0;
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            glm::dvec2 a = c[i], b = c[(i + 1) % c.size()];
            double side = (b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y);
            // An end level with q counts as below, and the other end must be strictly above, so a
            // ray through a vertex shared by two rising edges counts one crossing.
            if (a.y <= q.y) {
                if (b.y > q.y && side > 0) ++w;
            } else if (b.y <= q.y && side < 0) {
                --w;
            }
        }
    return w;
}

// ---- GLU tessellation of the caps ----

struct TessVertex {
    GLdouble xyz[3];
    uint32_t index;
};

// What the GLU callbacks fill in during one tessellation. points holds the contour points first
// and then the vertices GLU creates at intersections; triangles holds indices into points, three
// to a triangle.
struct TessState {
    std::vector<glm::dvec2> points;  // cap vertices, in order of index
    // GLU keeps the addresses of these vertices until the polygon ends, and a deque does not move
    // its elements on push_back as a vector would.
    std::deque<TessVertex> vertices;
    std::vector<uint32_t> triangles;
    GLenum error = 0;

    TessVertex* NewVertex(glm::dvec2 p) {
        points.push_back(p);
        vertices.push_back({{p.x, p.y, 0}, uint32_t(points.size() - 1)});
        return &vertices.back();
    }
};

void GLAPIENTRY TessBegin(GLenum, void*) {}
void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}  // its presence makes GLU emit plain triangles
void GLAPIENTRY TessEnd(void*) {}
void GLAPIENTRY TessVertexCb(void* vertex, void* poly) {
    static_cast<TessState*>(poly)->triangles.push_back(static_cast<TessVertex*>(vertex)->index);
}
// Called where contours cross or points coincide. The new vertex gets the next index, so both caps
// include it; the neighbours and weights go unused because only the position matters here.
void GLAPIENTRY TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* poly) {
    *out = static_cast<TessState*>(poly)->NewVertex({coords[0], coords[1]});
}
void GLAPIENTRY TessError(GLenum error, void* poly) {
    static_cast<TessState*>(poly)->error = error;
}

bool Tessellate(const std::vector<Contour>& contours, bool evenOdd, TessState& state, std::string* error) {
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        if (error) *error = "the GLU tessellator could not be created";
        return false;
    }
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertexCb));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&TessError));
    std::vector<std::vector<TessVertex*>> inputs;
    for (const Contour& c : contours) {
        inputs.emplace_back();
        for (const glm::dvec2& p : c) inputs.back().push_back(state.NewVertex(p));
    }
    gluTessBeginPolygon(tess, &state);
    for (auto& contour : inputs) {
        gluTessBeginContour(tess);
        for (TessVertex* v : contour) gluTessVertex(tess, v->xyz, v);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (state.error != 0) {
        if (error)
            *error = std::string("the tessellator failed: ") +
                     reinterpret_cast<const char*>(gluErrorString(state.error));
        return false;
    }
    state.triangles.resize(state.triangles.size() / 3 * 3);
    return true;
}

// ---- Building the solid ----

struct SolidBuilder {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    uint32_t Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        mesh->positions.push_back(p);
        mesh->normals.push_back(n);
        mesh->uvs.push_back(uv);
        return uint32_t(mesh->positions.size() - 1);
    }
    // The triangle wound to face `facing`. The tessellator may join three points of one
    // straight edge into a flat triangle; it is kept, as it keeps the solid closed.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, glm::vec3 facing) {
        if (a == b || b == c || a == c) return;
        const auto& p = mesh->positions;
        glm::vec3 f = glm::cross(p[b] - p[a], p[c] - p[a]);
        // Swapping two corners reverses the winding, so callers may pass them in either order; a
        // flat triangle has a zero product and stays as given.
        if (glm::dot(f, facing) < 0) std::swap(b, c);
        mesh->indices.insert(mesh->indices.end(), {a, b, c});
    }
};

std::shared_ptr<Mesh> BuildSolid(const std::vector<Contour>& contours, const TessState& caps, bool evenOdd,
                                 double halfWidth, double halfHeight) {
    SolidBuilder b;
    const float hz = GlyphMeshes::kDepth * 0.5f;
    auto uvOf = [&](glm::dvec2 p) {
        return glm::vec2(float(0.5 + 0.5 * p.x / halfWidth), float(0.5 + 0.5 * p.y / halfHeight));
    };
    // Caps: the front one at -Z faces the camera that looks down +Z.
    for (float side : {-1.f, 1.f}) {
        glm::vec3 n(0, 0, side);
        // The second cap's vertices follow the first's, so its triangle indices need this offset:
        // with 40 cap points it is 0, then 40.
        uint32_t base = uint32_t(b.mesh->positions.size());
        for (const glm::dvec2& p : caps.points) b.Vertex({float(p.x), float(p.y), side * hz}, n, uvOf(p));
        for (size_t t = 0; t + 2 < caps.triangles.size(); t += 3)
            b.Triangle(base + caps.triangles[t], base + caps.triangles[t + 1], base + caps.triangles[t + 2],
                       n);
    }
    // Walls: each edge's outward normal is the side of it that the fill rule leaves empty.
    auto inside = [&](glm::dvec2 q) {
        int w = Winding(contours, q);
        return evenOdd ? (w % 2) != 0 : w != 0;
    };
    const double probe = 1e-4;
    const double smoothCos = std::cos(glm::radians(35.0));
    for (const Contour& c : contours) {
        size_t n = c.size();
        std::vector<glm::dvec2> edgeNormal(n);
        for (size_t i = 0; i < n; ++i) {
            glm::dvec2 d = c[(i + 1) % n] - c[i];
            double len = glm::length(d);
            glm::dvec2 left = len > 0 ? glm::dvec2(-d.y, d.x) / len : glm::dvec2(0);
            glm::dvec2 mid = (c[i] + c[(i + 1) % n]) * 0.5;
            // Probing a short way off the middle of the edge works for outer contours and holes
            // alike, whichever way they run: if the left side is filled, the outside is on the
            // right.
            edgeNormal[i] = inside(mid + left * probe) ? -left : left;
        }
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            glm::dvec2 ne = edgeNormal[i];
            // Smooth across gentle bends (curves), keep corners sharp.
            glm::dvec2 prev = edgeNormal[(i + n - 1) % n], next = edgeNormal[j];
            // A bend of 20 degrees (cosine 0.94, above the limit of 0.82) gets the mean of both
            // normals, and the neighbouring wall computes the same one at this point; at a 90
            // degree corner each wall keeps its own.
            glm::dvec2 na = glm::dot(prev, ne) > smoothCos ? glm::normalize(prev + ne) : ne;
            glm::dvec2 nb = glm::dot(next, ne) > smoothCos ? glm::normalize(next + ne) : ne;
            glm::vec3 nA(float(na.x), float(na.y), 0), nB(float(nb.x), float(nb.y), 0);
            glm::vec3 a(float(c[i].x), float(c[i].y), 0), bp(float(c[j].x), float(c[j].y), 0);
            float u0 = 0, u1 = 1;
            // Each edge gets four vertices of its own, since a point on a sharp corner needs a
            // different normal for each wall.
            uint32_t af = b.Vertex(a + glm::vec3(0, 0, -hz), nA, {u0, 0});
            uint32_t bf = b.Vertex(bp + glm::vec3(0, 0, -hz), nB, {u1, 0});
            uint32_t bk = b.Vertex(bp + glm::vec3(0, 0, hz), nB, {u1, 1});
            uint32_t ak = b.Vertex(a + glm::vec3(0, 0, hz), nA, {u0, 1});
            glm::vec3 out(float(ne.x), float(ne.y), 0);
            b.Triangle(af, bf, bk, out);
            b.Triangle(af, bk, ak, out);
        }
    }
    b.mesh->RecalculateBounds();
    return b.mesh;
}

FontState::Entry BuildGlyph(FontState& font, char32_t cp) {
    FontState::Entry e;
    if (!font.Open()) {
        e.error = font.openError;
        return e;
    }
    FT_UInt index = FT_Get_Char_Index(font.face, FT_ULong(cp));
    if (index == 0 && cp != ' ') {
        e.error = "the font '" + font.path + "' has no glyph for U+" + [&] {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04X", unsigned(cp));
            return std::string(buf);
        }();
        return e;
    }
    if (FT_Load_Glyph(font.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        font.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        e.error = "the font '" + font.path + "' has no outline for this glyph";
        return e;
    }
    FT_GlyphSlot g = font.face->glyph;
    double advance = double(g->metrics.horiAdvance);
    e.advance = float(advance * font.scale);

    Flattener flat;
    // Flattening runs before the conversion, so the tolerance is turned into font units: at a
    // scale of 1/1500 it is 3.
    flat.tolerance = 0.002 / font.scale;  // 0.002 mesh units
    FT_Outline_Funcs funcs{};
    funcs.move_to = &Flattener::MoveTo;
    funcs.line_to = &Flattener::LineTo;
    funcs.conic_to = &Flattener::ConicTo;
    funcs.cubic_to = &Flattener::CubicTo;
    if (FT_Outline_Decompose(&g->outline, &funcs, &flat) != 0) {
        e.error = "the outline of the glyph could not be read";
        return e;
    }
    bool evenOdd = (g->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
    // Into mesh units: centred on the advance box and on the digits' middle.
    for (Contour& c : flat.contours)
        for (glm::dvec2& p : c)
            p = glm::dvec2((p.x - advance * 0.5) * font.scale, (p.y - font.midY) * font.scale);
    // The eps is in mesh units, so this has to follow the conversion above.
    CleanContours(flat.contours, 1e-6);
    if (flat.contours.empty()) {
        auto m = std::make_shared<Mesh>();
        e.mesh = m;
        return e;
    }
    TessState caps;
    std::string err;
    if (!Tessellate(flat.contours, evenOdd, caps, &err)) {
        e.error = err;
        return e;
    }
    // uvOf divides by this, so a glyph with no advance gets a small floor in place of 0.
    double halfWidth = std::max(advance * font.scale * 0.5, 1e-3);
    e.mesh = BuildSolid(flat.contours, caps, evenOdd, halfWidth, GlyphMeshes::kDigitHeight * 0.5);
    return e;
}

const FontState::Entry& Lookup(char32_t cp) {
    FontState& font = Font();
    auto it = font.cache.find(cp);
    if (it == font.cache.end()) it = font.cache.emplace(cp, BuildGlyph(font, cp)).first;
    return it->second;
}

}  // namespace

// The new file is opened by the next Lookup that misses, so a bad path shows up there and not
// here. Meshes already handed out live on through their shared pointers.
void GlyphMeshes::SetFontPath(const std::string& path) {
    FontState& font = Font();
    font.Close();
    font.cache.clear();
    font.path = path;
}

std::string GlyphMeshes::fontPath() {
    return Font().path;
}

std::shared_ptr<const Mesh> GlyphMeshes::Get(char32_t codepoint, std::string* error) {
    const FontState::Entry& e = Lookup(codepoint);
    if (!e.mesh && error) *error = e.error;
    return e.mesh;
}

float GlyphMeshes::Advance(char32_t codepoint) {
    return Lookup(codepoint).advance;
}

// Characters are built anew on the next request, but the font stays as it is: a failed open is not
// tried again until SetFontPath runs.
void GlyphMeshes::ClearCache() {
    Font().cache.clear();
}

// The length tells a decoded NUL (0 with length 1) from a failure (0 with length 0). The euro
// sign, bytes E2 82 AC, starts as 0x2, becomes 0x82 and ends as 0x20AC with length 3.
char32_t DecodeUtf8(const std::string& text, size_t* length) {
    if (length) *length = 0;
    if (text.empty()) return 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c0 = byte(0);
    size_t n = c0 < 0x80 ? 1 : (c0 >> 5) == 0x6 ? 2 : (c0 >> 4) == 0xE ? 3 : (c0 >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || text.size() < n) return 0;
    char32_t cp = n == 1 ? c0 : n == 2 ? (c0 & 0x1F) : n == 3 ? (c0 & 0x0F) : (c0 & 0x07);
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) >> 6) != 0x2) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if (length) *length = n;
    return cp;
}

}  // namespace td
