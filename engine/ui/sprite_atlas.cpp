/*
 * Packs sprite pixels into shared square RGBA pages and turns positions inside a sprite into
 * texture coordinates. Pack looks the image id up in m_spots first; otherwise it offers the sprite
 * to each page through PlaceOn, which may enlarge the page with Grow, and opens a new page last.
 * Pack has to run before UV, which relies on the page index Pack leaves in the sprite. UV divides
 * by the page's present size, so coordinates worked out before a Grow do not match the page after
 * it.
 */
#include "engine/ui/sprite_atlas.h"

#include <algorithm>
#include <cstring>

namespace td::ui {

SpriteAtlas& SpriteAtlas::Shared() {
    static SpriteAtlas atlas;
    return atlas;
}

void SpriteAtlas::Clear() {
    m_pages.clear();
    m_spots.clear();
}

void SpriteAtlas::Grow(Page& page) {
    Image bigger;
    bigger.width = page.image.width * 2;
    bigger.height = page.image.height * 2;
    bigger.rgba.assign(size_t(bigger.width) * bigger.height * 4, 0);
    // Row lengths differ between the two images, so rows are copied one by one. Every pixel keeps
    // its x and y, which keeps the places in m_spots and the shelves valid.
    for (int y = 0; y < page.image.height; ++y)
        std::memcpy(&bigger.rgba[size_t(y) * bigger.width * 4], &page.image.rgba[size_t(y) * page.image.width * 4],
                    size_t(page.image.width) * 4);
    page.image.width = bigger.width;
    page.image.height = bigger.height;
    page.image.rgba = std::move(bigger.rgba);
    ++page.generation;
}

bool SpriteAtlas::PlaceOn(Page& page, int w, int h, glm::ivec2& at) {
    for (;;) {
        // The first shelf that is tall enough and has width left takes the sprite: one 50 high
        // goes onto a shelf 54 high and leaves 4 rows unused.
        for (auto& s : page.shelves)
            if (h <= s.height && s.x + w <= page.image.width) {
                at = {s.x, s.y};
                s.x += w;
                return true;
            }
        if (page.used + h <= page.image.height && w <= page.image.width) {
            page.shelves.push_back({page.used, h, w});
            at = {0, page.used};
            page.used += h;
            return true;
        }
        if (page.image.width >= kMaxSize) return false;
        Grow(page);
    }
}

int SpriteAtlas::Pack(Sprite& sprite) {
    if (!sprite.pixels || sprite.pixels->width <= 0 || sprite.pixels->height <= 0) return -1;
    // The same pixels may already be packed for another Sprite object sharing them.
    if (auto it = m_spots.find(sprite.pixels->id); it != m_spots.end()) {
        sprite.atlasPage = it->second.page;
        return sprite.atlasPage;
    }
    const Image& src = *sprite.pixels;
    int w = src.width + 2 * kPad, h = src.height + 2 * kPad;
    glm::ivec2 at{0};
    int pageIndex = -1;
    for (size_t i = 0; i < m_pages.size() && pageIndex < 0; ++i)
        if (PlaceOn(*m_pages[i], w, h, at)) pageIndex = int(i);
    if (pageIndex < 0) {
        auto page = std::make_unique<Page>();
        int side = kStartSize;
        while (side < std::max(w, h) && side < kMaxSize) side *= 2;
        // A sprite 5000 wide gives w = 5004: doubling stops at 4096, and this makes the page 5004
        // square, which PlaceOn never grows.
        side = std::max(side, std::max(w, h));
        page->image.width = page->image.height = side;
        page->image.rgba.assign(size_t(side) * side * 4, 0);
        m_pages.push_back(std::move(page));
        pageIndex = int(m_pages.size()) - 1;
        // Both sides of the empty page are at least w and h, so this fits on the first shelf and
        // the result needs no check.
        PlaceOn(*m_pages.back(), w, h, at);
    }
    Page& page = *m_pages[size_t(pageIndex)];
    // Copy with the edge pixels repeated into the padding.
    for (int y = 0; y < h; ++y) {
        // For a source 10 rows high, y 0 to 2 read row 0 and y 11 to 13 read row 9.
        int sy = std::clamp(y - kPad, 0, src.height - 1);
        uint8_t* row = &page.image.rgba[(size_t(at.y + y) * page.image.width + at.x) * 4];
        for (int x = 0; x < w; ++x) {
            int sx = std::clamp(x - kPad, 0, src.width - 1);
            std::memcpy(row + x * 4, &src.rgba[(size_t(sy) * src.width + sx) * 4], 4);
        }
    }
    ++page.generation;
    m_spots[src.id] = Spot{pageIndex, at + glm::ivec2(kPad)};
    sprite.atlasPage = pageIndex;
    return pageIndex;
}

glm::vec2 SpriteAtlas::UV(const Sprite& sprite, glm::vec2 p) const {
    if (sprite.atlasPage < 0 || sprite.atlasPage >= int(m_pages.size()) || !sprite.pixels) return glm::vec2(0);
    const Page& page = *m_pages[size_t(sprite.atlasPage)];
    auto it = m_spots.find(sprite.pixels->id);
    glm::ivec2 at = it == m_spots.end() ? glm::ivec2(0) : it->second.at;
    return (glm::vec2(at) + p) / glm::vec2(page.image.width, page.image.height);
}

}  // namespace td::ui
