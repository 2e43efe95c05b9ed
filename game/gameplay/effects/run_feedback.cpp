/*
 * Draws short-lived feedback with plain scene objects: floating values, slot labels, a colour
 * flash, an eye shake, squashes, confetti and coins. The calls that start an effect place objects
 * or store its settings and age; Tick then moves, fades and retires them, so it has to run each
 * frame with the frame time and the eye. Both kinds of text are built by LayOut from glyph meshes.
 * Finished texts wait in m_idleTexts and finished pieces stay in their lists with live off, ready
 * for MakeText and TakePiece to use again.
 */
#include "game/gameplay/effects/run_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/gameobject.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace td {

namespace {

constexpr const char* kGlow = "Bundles/Look/Glow";  // unlit, blended
constexpr const char* kFlat = "Bundles/Look/Flat";  // unlit, opaque
constexpr float kRise = 1.1f;                       // how far a value floats up, times its size
// Pulls on coins only; confetti has its own weaker pull in Tick.
constexpr float kGravity = 9.f;

// Celebrate picks a colour with i % 5, so that number has to follow the length of this table.
const glm::vec4 kConfetti[] = {{1.0f, 0.35f, 0.45f, 1},
                               {1.0f, 0.82f, 0.2f, 1},
                               {0.3f, 0.8f, 1.0f, 1},
                               {0.45f, 0.95f, 0.45f, 1},
                               {0.8f, 0.5f, 1.0f, 1}};
const glm::vec4 kCoin{1.0f, 0.78f, 0.15f, 1};
const glm::vec4 kOutline{0.08f, 0.09f, 0.16f, 1};

// The mesh of one character of a value, and how much room it takes (digits are 0.92 apart; a
// minus sign is narrow, so "-20" reads as one word).
std::string GlyphMesh(const std::string& ch) {
    if (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') return "builtin:digit:" + ch;
    return "builtin:glyph:" + ch;
}
float Advance(const std::string& ch) {
    if (ch == "-") return 0.62f;
    if (ch == "+" || ch == "×" || ch == "÷") return 0.86f;
    return 0.92f;
}
// The text cut into characters (UTF-8).
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        // The lead byte gives the length: 0xxxxxxx is one byte, 110xxxxx two, the rest count as
        // three. "×5" is the bytes C3 97 35 and gives "×" and "5".
        size_t n = (uint8_t(text[i]) & 0x80) == 0 ? 1 : (uint8_t(text[i]) & 0xE0) == 0xC0 ? 2 : 3;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// The sign is the plain letter x for multiply; a sign not listed gets the divide colour.
glm::vec4 RunFeedback::OperationColor(char sign) {
    switch (sign) {
        case '+':
            return {1.0f, 0.80f, 0.18f, 1};  // gold
        case 'x':
            return {0.35f, 1.0f, 0.45f, 1};  // fresh green
        case '-':
            return {1.0f, 0.22f, 0.22f, 1};
        default:
            return {0.95f, 0.25f, 0.55f, 1};  // divide: a deeper red
    }
}

// Multiply and divide swap the ASCII sign for a two-byte one: '/' with "2" gives "÷2". An unknown
// sign leaves the operand bare.
std::string RunFeedback::OperationText(char sign, const std::string& operand) {
    switch (sign) {
        case '+':
            return "+" + operand;
        case 'x':
            return "×" + operand;
        case '-':
            return "-" + operand;
        case '/':
            return "÷" + operand;
        default:
            return operand;
    }
}

float RunFeedback::Rand(float lo, float hi) {
    // Scales one draw linearly: the generator's lowest value gives lo, its highest gives hi.
    return lo + (hi - lo) * float(m_rng() - m_rng.min()) / float(m_rng.max() - m_rng.min());
}

GameObject* RunFeedback::Root() {
    // Made on first use, and again if the reference no longer yields an object.
    if (!m_root.Get()) m_root = Ref<GameObject>(GameObject::Create("Feedback"));
    return m_root.Get();
}

void RunFeedback::LayOut(GameObject* root, const std::string& text, const glm::vec4& color, float size) {
    std::vector<std::string> chars = Characters(text);
    float width = 0;
    for (auto& c : chars) width += Advance(c);
    // Each character is a glyph with a dark copy just behind it, a little larger: its outline.
    size_t needed = chars.size() * 2;
    // The loop below relies on Create adding each new glyph to this same list; that growth is what
    // ends it.
    auto& kids = root->children();
    while (kids.size() < needed) {
        GameObject* g = GameObject::Create("Glyph", root->transform());
        auto* r = g->AddComponent<MeshRenderer>();
        r->material = kGlow;
    }
    std::vector<float> centres;
    // Centres the text on its root. "-20" is 0.62 + 0.92 + 0.92 = 2.46 wide, so it starts at -1.23
    // and its centres are -0.92, -0.15 and 0.77.
    float x = -width * 0.5f;
    for (auto& c : chars) {
        centres.push_back(x + Advance(c) * 0.5f);
        x += Advance(c);
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        GameObject* g = kids[i].get();
        // Glyphs left over from a longer text are hidden and kept for the next long one.
        bool used = i < needed;
        if (g->activeSelf() != used) g->SetActive(used);
        if (!used) continue;
        size_t k = i / 2;
        bool outline = i % 2 == 1;
        auto* r = g->GetComponent<MeshRenderer>();
        r->mesh = GlyphMesh(chars[k]);
        // Writing the whole colour also undoes the alpha that an earlier fade left on a reused
        // glyph.
        r->color = outline ? kOutline : color;
        g->transform()->SetLocalPosition({centres[k], 0, outline ? 0.06f : 0.f});
        g->transform()->SetLocalScale(outline ? glm::vec3(1.12f, 1.12f, 1.f) : glm::vec3(1));
    }
    // Only the root is scaled, so the spacing above stays in unscaled units; Tick reads this scale
    // back as the value's size.
    root->transform()->SetLocalScale(glm::vec3(size));
}

GameObject* RunFeedback::MakeText(const std::string& text, const glm::vec4& color, float size) {
    GameObject* root = nullptr;
    // Idle entries whose object is gone are dropped on the way to a usable one.
    while (!m_idleTexts.empty() && !root) {
        root = m_idleTexts.back().Get();
        m_idleTexts.pop_back();
    }
    if (!root) root = GameObject::Create("Value", Root()->transform());
    root->SetActive(true);
    LayOut(root, text, color, size);
    return root;
}

void RunFeedback::FloatValue(const std::string& text, const glm::vec4& color, const glm::vec3& at,
                             float size) {
    GameObject* obj = MakeText(text, color, size);
    obj->transform()->SetPosition(at);
    Floater& f = m_floaters.emplace_back(Floater{Ref<GameObject>(obj), text, color, 0, {}});
    // Collected once, after the layout, so that Tick can fade the glyphs without searching for
    // them each frame.
    for (MeshRenderer* r : obj->GetComponentsInChildren<MeshRenderer>()) f.renderers.emplace_back(r);
}

void RunFeedback::ShowLabel(int slot, const std::string& text, const glm::vec4& color, const glm::vec3& at,
                            float size) {
    if (slot < 0) return;
    // Slots are list indices: slot 3 on an empty list makes four entries, and only the fourth gets
    // an object here.
    if (size_t(slot) >= m_labels.size()) m_labels.resize(size_t(slot) + 1);
    Label& l = m_labels[size_t(slot)];
    if (!l.obj.Get()) l.obj = Ref<GameObject>(GameObject::Create("Label", Root()->transform()));
    GameObject* go = l.obj.Get();
    if (!go->activeSelf()) go->SetActive(true);
    // Laid out again only when it reads differently.
    if (text != l.text || color != l.color || std::fabs(size - l.size) > 1e-3f * std::max(1.f, size)) {
        LayOut(go, text, color, size);
        l.text = text;
        l.color = color;
        l.size = size;
    }
    go->transform()->SetPosition(at);
}

void RunFeedback::HideLabels() {
    for (Label& l : m_labels) {
        if (GameObject* go = l.obj.Get(); go && go->activeSelf()) go->SetActive(false);
        // With the stored text gone, the next ShowLabel of a non-empty text lays it out again.
        l.text.clear();
    }
}

void RunFeedback::HideLabel(int slot) {
    if (slot < 0 || size_t(slot) >= m_labels.size()) return;
    Label& l = m_labels[size_t(slot)];
    if (GameObject* go = l.obj.Get(); go && go->activeSelf()) go->SetActive(false);
    l.text.clear();
}

// Gives text only while the label is showing; a hidden, lost or unknown slot gives an empty
// string.
std::string RunFeedback::LabelText(int slot) const {
    if (slot < 0 || size_t(slot) >= m_labels.size()) return "";
    const Label& l = m_labels[size_t(slot)];
    GameObject* go = l.obj.Get();
    return go && go->activeSelf() ? l.text : "";
}

void RunFeedback::Flash(const glm::vec4& color) {
    m_flashColor = color;
    // Restarts the fade; a flash still running is replaced, not blended.
    m_flashAge = 0;
}

float RunFeedback::flashAlpha() const {
    if (m_flashAge >= kFlashSeconds) return 0;
    float t = m_flashAge / kFlashSeconds;
    // Fades with the square of the time left: an alpha of 0.8 is down to 0.2 halfway through.
    return m_flashColor.a * (1 - t) * (1 - t);
}

void RunFeedback::Shake(float amplitude, float seconds) {
    // A weaker shake does not calm a stronger one still running, but the time restarts: 0.3 under
    // way plus a new 0.1 for 0.5 s shakes at 0.3 for 0.5 s.
    m_shakeAmplitude = std::max(m_shakeLeft > 0 ? m_shakeAmplitude : 0.f, amplitude);
    // Tick divides by this, so it must not be zero.
    m_shakeSeconds = std::max(seconds, 1e-3f);
    m_shakeLeft = m_shakeSeconds;
}

void RunFeedback::Squash(Transform* t, float amount) {
    if (!t) return;
    for (auto& s : m_squashes)
        if (s.t.Get() == t) {
            // One entry per transform: two would write the same scale in turn each frame.
            s.age = 0;
            s.amount = amount;
            return;
        }
    m_squashes.push_back({Ref<Transform>(t), 0, amount});
}

// The reference points into the list, and taking another piece of the same kind may grow that list
// and invalidate it. Finish setting up one piece before taking the next.
RunFeedback::Piece& RunFeedback::TakePiece(bool coin) {
    auto& list = coin ? m_coins : m_confetti;
    for (auto& p : list)
        if (!p.live && p.obj.Get()) return p;
    GameObject* go = GameObject::Create(coin ? "Coin" : "Confetti", Root()->transform());
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = coin ? "builtin:cylinder" : "builtin:box";
    r->material = coin ? "" : kFlat;
    list.push_back({Ref<GameObject>(go)});
    return list.back();
}

void RunFeedback::Celebrate(const glm::vec3& at, float spread, int coins) {
    const int confetti = 70;
    for (int i = 0; i < confetti; ++i) {
        Piece& p = TakePiece(false);
        GameObject* go = p.obj.Get();
        go->SetActive(true);
        // A wider burst also starts higher: spread 2 puts pieces up to 2 to each side and 3.5 to
        // 5.5 above the point.
        go->transform()->SetPosition(
            at + glm::vec3(Rand(-spread, spread), Rand(2.5f, 4.5f) + spread * 0.5f, Rand(-spread, spread)));
        go->transform()->SetLocalScale({0.09f, 0.012f, 0.05f});
        go->GetComponent<MeshRenderer>()->color = kConfetti[i % 5];
        p.velocity = {Rand(-0.8f, 0.8f), Rand(-0.5f, 0.5f), Rand(-0.8f, 0.8f)};
        // Degrees per second; Tick turns them into radians.
        p.spin = {Rand(-400, 400), Rand(-400, 400), Rand(-400, 400)};
        p.age = 0;
        p.life = Rand(2.2f, 3.2f);
        p.live = true;
    }
    for (int i = 0; i < coins; ++i) {
        Piece& p = TakePiece(true);
        GameObject* go = p.obj.Get();
        go->SetActive(true);
        go->transform()->SetPosition(at + glm::vec3(Rand(-0.3f, 0.3f), 0.3f, Rand(-0.3f, 0.3f)));
        go->transform()->SetLocalScale({0.16f, 0.02f, 0.16f});
        go->transform()->SetLocalEulerAngles({90, 0, 0});
        go->GetComponent<MeshRenderer>()->color = kCoin;
        float a = Rand(0, 6.2832f);
        // Outward speed grows with the spread but never drops below the base range: spread 4 gives
        // 2 to 4.4.
        float out = Rand(1.0f, 2.2f) * std::max(1.f, spread * 0.5f);
        // The angle sends the coin out in the ground plane, y throws it up. At 6 upward against a
        // pull of 9 it peaks about 2 above its start after 0.67 s.
        p.velocity = {std::cos(a) * out, Rand(5.f, 7.5f), std::sin(a) * out};
        p.spin = {Rand(200, 500), Rand(-100, 100), 0};
        p.age = 0;
        p.life = Rand(1.4f, 1.9f);
        p.live = true;
    }
}

int RunFeedback::piecesFlying() const {
    int n = 0;
    for (auto* list : {&m_confetti, &m_coins})
        for (auto& p : *list) n += p.live ? 1 : 0;
    return n;
}

void RunFeedback::Tick(float dt, Camera* eye) {
    Transform* eyeT = eye ? eye->transform() : nullptr;
    // Without an eye, texts face along the world axes, the flash pane is hidden and a shake only
    // runs out.
    glm::quat facing = eyeT ? eyeT->rotation() : glm::quat(1, 0, 0, 0);

    // Every floating value and label turns to the eye, as SetRotation(facing) would turn it; they
    // share a parent (the feedback's root), so the local rotation that does so is worked out
    // once for as long as that parent's pose stays the same.
    const Transform* facedParent = nullptr;
    uint64_t facedStamp = 0;
    glm::quat localFacing;
    // The local rotation that turns t to the eye (its parent's pose just checked).
    auto turnFor = [&](Transform* t) -> const glm::quat& {
        Transform* par = t->parent();
        if (!par) return facing;
        const uint64_t stamp = par->worldStamp();
        if (par != facedParent || stamp != facedStamp) {
            // World rotation is parent times local, so the parent's part is taken out first. Under
            // a parent turned 90 degrees about y, an unrotated facing needs -90 degrees.
            localFacing = glm::inverse(par->rotation()) * facing;
            facedParent = par;
            facedStamp = stamp;
        }
        // Returned by reference, and a call for another parent overwrites it, so callers use it at
        // once.
        return localFacing;
    };
    auto face = [&](Transform* t) { t->SetLocalRotation(turnFor(t)); };

    // Floating values: up, a little larger, then gone.
    for (auto& f : m_floaters) {
        GameObject* go = f.obj.Get();
        f.age += dt;
        if (!go) continue;
        float t = std::min(1.f, f.age / kFloatSeconds);
        Transform* tr = go->transform();
        float size = tr->localScale().x;
        const glm::vec3 at = tr->position();
        // Its turn is worked out before it rises: a child's move changes no pose above it, so the
        // parent's pose its position was just read from is the one the turn is for, and it is
        // not walked up to again.
        const glm::quat& turn = turnFor(tr);
        // Spreads the rise over the lifetime: a value of size 2 climbs about 2.2 in all.
        tr->SetPosition(at + glm::vec3(0, kRise * size * dt / kFloatSeconds, 0));
        tr->SetLocalRotation(turn);
        // Nothing shows, hides or adds a glyph of a floating value until it is put away, and
        // nothing else colours its glyphs: an alpha already written is not written again.
        if (go->activeInHierarchy()) {
            // Opaque for the first 60 percent of the lifetime, then a straight fade: t = 0.8 gives
            // 0.5.
            const float alpha = t < 0.6f ? 1.f : 1.f - (t - 0.6f) / 0.4f;
            if (!(alpha == f.shownAlpha)) {
                f.shownAlpha = alpha;
                for (auto& r : f.renderers)
                    if (MeshRenderer* m = r.Get()) m->color.a = alpha;
            }
        }
    }
    // Retired after the walk, since erasing inside it would upset the iteration. Only objects that
    // still exist go back to the idle list.
    std::erase_if(m_floaters, [this](Floater& f) {
        if (f.age < kFloatSeconds && f.obj.Get()) return false;
        if (GameObject* go = f.obj.Get()) {
            go->SetActive(false);
            m_idleTexts.push_back(f.obj);
        }
        return true;
    });

    for (Label& l : m_labels)
        if (GameObject* go = l.obj.Get(); go && go->activeSelf()) face(go->transform());

    // The flash: a tinted pane just in front of the eye.
    m_flashAge += dt;
    float alpha = flashAlpha();
    if (alpha > 0 && eyeT) {
        if (!m_flash.Get()) {
            GameObject* pane = GameObject::Create("Flash");
            auto* r = pane->AddComponent<MeshRenderer>();
            r->mesh = "builtin:quad";
            r->material = kGlow;
            m_flash = Ref<GameObject>(pane);
        }
        GameObject* pane = m_flash.Get();
        // Attaches a new pane, and moves an old one over when a different eye is passed in.
        if (pane->transform()->parent() != eyeT) pane->transform()->SetParent(eyeT, false);
        // Beyond the near plane, or the pane would be clipped away.
        float d = eye->nearClipPlane * 1.5f;
        // The view is 2·d·tan(fov/2) high at distance d, plus a 20 percent margin. A near plane of
        // 0.1 and 60 degrees give d = 0.15 and h of about 0.21.
        float h = 2.f * d * std::tan(glm::radians(eye->fieldOfView) * 0.5f) * 1.2f;
        pane->transform()->SetLocalPosition({0, 0, d});
        pane->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        // In a view taller than wide the pane stays square.
        pane->transform()->SetLocalScale({h * std::max(1.f, eye->aspect()), h, 1});
        pane->GetComponent<MeshRenderer>()->color = {m_flashColor.r, m_flashColor.g, m_flashColor.b, alpha};
        if (!pane->activeSelf()) pane->SetActive(true);
    } else if (GameObject* pane = m_flash.Get(); pane && pane->activeSelf()) {
        pane->SetActive(false);
    }

    // The shake moves the eye inside its camera rig, never the rig itself.
    if (m_shakeLeft > 0 && eyeT && eyeT->parent()) {
        m_shakeLeft = std::max(0.f, m_shakeLeft - dt);
        // The swing shrinks evenly with the time left: amplitude 0.2 is 0.1 at half time.
        float a = m_shakeAmplitude * (m_shakeLeft / m_shakeSeconds);
        // The last step writes exactly zero, which puts the eye back in its rig.
        glm::vec3 offset = m_shakeLeft > 0 ? glm::vec3(Rand(-a, a), Rand(-a, a), 0) : glm::vec3(0);
        eyeT->SetLocalPosition(offset);
        // Kept for Clear, which is not given the eye.
        m_shaken = Ref<Transform>(eyeT);
    } else if (m_shakeLeft > 0) {
        // With no eye, or an eye without a parent, nothing is moved but the time still runs out.
        m_shakeLeft = std::max(0.f, m_shakeLeft - dt);
    }

    // Squashes: flat and wide, then a springy return.
    for (auto& s : m_squashes) {
        s.age += dt;
        Transform* t = s.t.Get();
        if (!t) continue;
        const float len = 0.45f;
        float k = std::min(1.f, s.age / len);
        // A damped swing: it starts at the full amount and first crosses zero at k of about 0.17,
        // after which the object is briefly taller than normal.
        float wobble = s.amount * std::exp(-5.f * k) * std::cos(k * 9.f);
        // The curve has not quite reached zero at the end, so the last write is forced to a scale
        // of exactly 1.
        if (k >= 1) wobble = 0;
        // Scales are written around 1, not around the transform's former scale, so squash only
        // objects whose resting scale is 1. An amount of 0.3 starts near 1.18 wide and 0.7 high.
        t->SetLocalScale({1 + wobble * 0.6f, 1 - wobble, 1 + wobble * 0.6f});
    }
    // The 0.45 has to match len above; a shorter time here would drop the entry before its final
    // scale is written.
    std::erase_if(m_squashes, [](const Squashing& s) { return s.age >= 0.45f || !s.t.Get(); });

    // Confetti flutters down, coins fly and fall.
    for (auto* list : {&m_confetti, &m_coins})
        for (auto& p : *list) {
            if (!p.live) continue;
            GameObject* go = p.obj.Get();
            p.age += dt;
            if (!go || p.age >= p.life) {
                // Frees the piece for TakePiece; its entry stays in the list.
                p.live = false;
                if (go) go->SetActive(false);
                continue;
            }
            bool coin = list == &m_coins;
            p.velocity.y -= (coin ? kGravity : 1.2f) * dt;
            if (!coin) p.velocity.y = std::max(p.velocity.y, -1.4f);  // paper drifts
            Transform* t = go->transform();
            glm::vec3 pos = t->position() + p.velocity * dt;
            // The floor is at world height 0.01. A landed piece loses its sideways speed too, and
            // goes on spinning there until its life ends.
            if (pos.y < 0.01f) {
                pos.y = 0.01f;
                p.velocity = glm::vec3(0);
            }
            t->SetPosition(pos);
            // Multiplied on the right, so the piece turns about its own axes; 400 degrees per
            // second over 0.02 s is 8 degrees.
            t->SetRotation(t->rotation() * glm::quat(glm::radians(p.spin * dt)));
        }
}

void RunFeedback::Clear() {
    for (auto& f : m_floaters)
        if (GameObject* go = f.obj.Get()) {
            go->SetActive(false);
            m_idleTexts.push_back(f.obj);
        }
    m_floaters.clear();
    for (auto* list : {&m_confetti, &m_coins})
        for (auto& p : *list) {
            p.live = false;
            if (GameObject* go = p.obj.Get()) go->SetActive(false);
        }
    // The entries are dropped mid-swing, so the resting scale has to be written here.
    for (auto& s : m_squashes)
        if (Transform* t = s.t.Get()) t->SetLocalScale(glm::vec3(1));
    m_squashes.clear();
    HideLabels();
    // Far beyond kFlashSeconds, so flashAlpha gives 0 until the next Flash.
    m_flashAge = 1e9f;
    if (GameObject* pane = m_flash.Get()) pane->SetActive(false);
    // Has to come before m_shakeLeft is zeroed, as it tells whether the eye may still be off
    // centre.
    if (Transform* eye = m_shaken.Get(); eye && m_shakeLeft > 0) eye->SetLocalPosition(glm::vec3(0));
    m_shakeLeft = 0;
}

}  // namespace td
