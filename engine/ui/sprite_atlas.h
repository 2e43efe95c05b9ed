// SpriteAtlas: packs the sprites the UI draws into a few large RGBA pages, so that a screen of
// images needs one texture and one draw call. Pages start at 1024 x 1024 and double (up to
// 4096) when full, keeping what they hold where it is; a sprite too large for a page gets one of
// its own. Each sprite is copied with a 2-pixel border of its own edge pixels, so filtering
// never bleeds a neighbour in. Sprites are packed the first time they are drawn; the renderer
// re-uploads a page whose generation changed.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/image.h"
#include "engine/render/sprite.h"

namespace td::ui {

class SpriteAtlas {
  public:
    struct Page {
        Image image;
        uint64_t generation = 1;
        // Shelf packing: rows of the height of their tallest sprite.
        struct Shelf {
            int y = 0, height = 0, x = 0;
        };
        std::vector<Shelf> shelves;
        int used = 0;  // height taken by shelves
    };

    static SpriteAtlas& Shared();

    // Makes sure the sprite is on a page; returns its page (-1 when it has no pixels).
    int Pack(Sprite& sprite);
    // Texture coordinates of a point of the sprite given in its pixels (0..size).
    glm::vec2 UV(const Sprite& sprite, glm::vec2 spritePixel) const;
    const std::vector<std::unique_ptr<Page>>& pages() const { return m_pages; }
    void Clear();

    static constexpr int kStartSize = 1024;
    static constexpr int kMaxSize = 4096;
    static constexpr int kPad = 2;

  private:
    bool PlaceOn(Page& page, int w, int h, glm::ivec2& at);
    static void Grow(Page& page);
    std::vector<std::unique_ptr<Page>> m_pages;
    // Where each packed sprite's pixels start on its page (by the sprite's image id).
    struct Spot {
        int page;
        glm::ivec2 at;
    };
    std::unordered_map<uint64_t, Spot> m_spots;
};

}  // namespace td::ui
