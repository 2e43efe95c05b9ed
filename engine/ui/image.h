// Image: draws a sprite in the element's rectangle, tinted by its colour.
//
//   Simple   the sprite stretched over the rectangle (preserveAspect: fitted inside it,
//            centred, keeping the sprite's proportions)
//   Sliced   9-slice: the sprite's borders keep their size (1 sprite pixel = 1 canvas unit,
//            shrunk together when the rectangle is smaller than the borders), the middle stretches
//   Filled   a part of the sprite, fillAmount (0..1) of it: Horizontal from the left (origin 0)
//            or right (1), Vertical from the bottom (0) or top (1), Radial360 round the centre
//            starting at the bottom (0), right (1), top (2) or left (3), clockwise or not
//
// An image without a sprite (none named, or a name with no sprite behind it) draws nothing and
// keeps its size; it still stops presses when raycastTarget is on. The sprite is named by its
// asset path (the field "sprite"), so copies and layout files share the one loaded sprite.
#pragma once
#include <memory>
#include <string>

#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace td::ui {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

class Image : public Graphic {
    TD_COMPONENT(Image, Graphic)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("sprite", &Image::sprite)("type", &Image::type)("fillMethod", &Image::fillMethod)(
            "fillOrigin", &Image::fillOrigin)("fillAmount", &Image::fillAmount)("fillClockwise", &Image::fillClockwise)(
            "preserveAspect", &Image::preserveAspect);
    }

    std::string sprite;  // asset path, "" for none
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // The sprite named by `sprite`, or nullptr.
    Sprite* GetSprite() const;
    void SetSprite(const std::shared_ptr<Sprite>& s);
    void SetSprite(const std::string& path) { sprite = path; }
    // The rectangle takes the sprite's size in pixels (canvas units); nothing without a sprite.
    void SetNativeSize();

    void Populate(UiMesh& mesh, const Rect& local, const UiXform& xform) override;

  private:
    mutable std::shared_ptr<Sprite> m_sprite;
    mutable std::string m_resolved;
    mutable bool m_resolvedOnce = false;
};

}  // namespace td::ui
