/*
 * Turns an image's sprite, fill settings and rectangle into textured quads or a fan. Populate
 * resolves the sprite, packs it into the shared atlas, fits the rectangle and then takes one of
 * four paths: nine quads, one whole quad, one cut quad or a radial fan. Positions are worked out
 * in canvas units and go through xform on their way to the mesh, while texture positions are
 * worked out in sprite pixels and mapped by the atlas.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "engine/core/gameobject.h"
#include "engine/ui/sprite_atlas.h"

namespace td::ui {

Sprite* Image::GetSprite() const {
    // The path is compared at each call, so writing the field directly is noticed; a missing
    // sprite is kept as null and not looked up again until the path changes.
    if (!m_resolvedOnce || m_resolved != sprite) {
        m_resolvedOnce = true;
        m_resolved = sprite;
        m_sprite = sprite.empty() ? nullptr : Sprites::Find(sprite);
    }
    return m_sprite.get();
}

void Image::SetSprite(const std::shared_ptr<Sprite>& s) {
    m_sprite = s;
    sprite = s ? s->path : "";
    m_resolved = sprite;
    m_resolvedOnce = true;
}

void Image::SetNativeSize() {
    Sprite* s = GetSprite();
    if (!s) return;
    if (auto* rt = GetComponent<RectTransform>()) {
        // With both anchors in one point sizeDelta is the size itself, not an addition to a
        // stretched box.
        rt->anchorMax = rt->anchorMin;
        rt->sizeDelta = s->size();
    }
}

namespace {

// The point on the rectangle's edge in the direction of the angle from its centre.
glm::vec2 EdgePoint(const Rect& r, float radians) {
    glm::vec2 c = r.center(), h = r.size() * 0.5f;
    glm::vec2 d{std::cos(radians), std::sin(radians)};
    // A ray along one axis never meets the sides across the other, so that distance becomes huge
    // and min picks the real one. With half size 50 x 25 at 45 degrees, ty = 35.4 wins and the
    // offset is (25, 25).
    float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e30f;
    return c + d * std::min(tx, ty);
}

}  // namespace

void Image::Populate(UiMesh& mesh, const Rect& local, const UiXform& xform) {
    Sprite* s = GetSprite();
    const glm::vec4 color = DrawColor();
    if (!s || color.a <= 0) return;
    SpriteAtlas& atlas = SpriteAtlas::Shared();
    int page = atlas.Pack(*s);
    if (page < 0) return;
    mesh.UsePage(page);
    const uint32_t col = PackColor(color);
    const glm::vec2 spriteSize = s->size();
    Rect r = local;
    if (preserveAspect && spriteSize.x > 0 && spriteSize.y > 0 && type != ImageType::Sliced) {
        glm::vec2 size = r.size();
        float k = std::min(size.x / spriteSize.x, size.y / spriteSize.y);
        glm::vec2 fitted = spriteSize * k;
        glm::vec2 c = r.center();
        r = {c - fitted * 0.5f, c + fitted * 0.5f};
    }
    auto uv = [&](glm::vec2 spritePixel) { return atlas.UV(*s, spritePixel); };

    if (type == ImageType::Sliced && s->hasBorder()) {
        glm::vec2 size = r.size();
        float bl = s->border.x, bb = s->border.y, br = s->border.z, bt = s->border.w;
        // Borders that do not fit shrink together.
        float kx = (bl + br) > size.x && (bl + br) > 0 ? size.x / (bl + br) : 1.f;
        // Borders 20 + 20 in a width of 30 give kx = 0.75, 15 units each, and an empty middle; the
        // texture cuts below stay unscaled.
        float ky = (bb + bt) > size.y && (bb + bt) > 0 ? size.y / (bb + bt) : 1.f;
        float xs[4] = {r.min.x, r.min.x + bl * kx, r.max.x - br * kx, r.max.x};
        float ys[4] = {r.min.y, r.min.y + bb * ky, r.max.y - bt * ky, r.max.y};
        float us[4] = {0, bl, spriteSize.x - br, spriteSize.x};
        float vs[4] = {0, bb, spriteSize.y - bt, spriteSize.y};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                mesh.Quad(xform.Apply({xs[i], ys[j]}), xform.Apply({xs[i + 1], ys[j + 1]}), uv({us[i], vs[j]}),
                          uv({us[i + 1], vs[j + 1]}), col);
        return;
    }

    if (type != ImageType::Filled || fillAmount >= 1.f) {
        mesh.Quad(xform.Apply(r.min), xform.Apply(r.max), uv({0, 0}), uv(spriteSize), col);
        return;
    }
    float amount = std::clamp(fillAmount, 0.f, 1.f);
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        Rect part = r;
        glm::vec2 t0{0}, t1{1};
        if (fillOrigin == 1) {
            // At width 200, amount 0.25 and origin 1 the quad covers the last 50 units and the
            // texture from 0.75 on.
            part.min[axis] = r.max[axis] - r.size()[axis] * amount;
            t0[axis] = 1 - amount;
        } else {
            part.max[axis] = r.min[axis] + r.size()[axis] * amount;
            t1[axis] = amount;
        }
        mesh.Quad(xform.Apply(part.min), xform.Apply(part.max), uv(spriteSize * t0), uv(spriteSize * t1), col);
        return;
    }
    // Radial: a fan from the centre over the swept part of the edge.
    constexpr float kPi = 3.14159265358979f;
    const float startAngles[4] = {-kPi / 2, 0, kPi / 2, kPi};
    float a0 = startAngles[std::clamp(fillOrigin, 0, 3)];
    float sweep = amount * 2 * kPi * (fillClockwise ? -1.f : 1.f);
    // Centre, start, up to four corners and end make seven points at most.
    glm::vec2 pts[8], uvs[8];
    int n = 0;
    auto add = [&](glm::vec2 p) {
        glm::vec2 t = (p - r.min) / glm::max(r.size(), glm::vec2(1e-6f));
        pts[n] = xform.Apply(p);
        uvs[n] = uv(spriteSize * t);
        ++n;
    };
    add(r.center());
    add(EdgePoint(r, a0));
    // Corners passed on the way, in sweep order.
    glm::vec2 h = r.size() * 0.5f;
    float cornerAngles[4] = {std::atan2(h.y, h.x), std::atan2(h.y, -h.x), std::atan2(-h.y, -h.x), std::atan2(-h.y, h.x)};
    struct Hit {
        float along;
        float angle;
    } hits[4];
    int nh = 0;
    for (float ca : cornerAngles) {
        float d = ca - a0;
        if (fillClockwise) d = -d;
        while (d <= 0) d += 2 * kPi;
        while (d > 2 * kPi) d -= 2 * kPi;
        // d lies in (0, 2 pi], so a corner exactly at the start counts as a full turn and drops
        // out; the strict test leaves a corner at the end to the final add.
        if (d < std::abs(sweep)) hits[nh++] = {d, ca};
    }
    for (int i = 1; i < nh; ++i)  // at most four: an insertion sort
        for (int j = i; j > 0 && hits[j].along < hits[j - 1].along; --j) std::swap(hits[j], hits[j - 1]);
    for (int i = 0; i < nh; ++i) add(EdgePoint(r, hits[i].angle));
    add(EdgePoint(r, a0 + sweep));
    if (fillClockwise) {
        // Keep the fan counter-clockwise (culling is off, but keep winding consistent).
        std::reverse(pts + 1, pts + n);
        std::reverse(uvs + 1, uvs + n);
    }
    mesh.Fan(pts, uvs, n, col);
}

}  // namespace td::ui
