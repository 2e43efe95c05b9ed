#include "game/gameplay/war/ball_roster.h"

#include <cstring>
#include <glm/mat4x4.hpp>
#include <memory>

#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "game/gameplay/balls/ball.h"

namespace td {

namespace {

// Far enough that its squared distance never wins, small enough that squaring stays finite.
constexpr float kFar = 1e18f;

uint64_t g_epoch = 0;

std::vector<std::unique_ptr<BallRoster>>& Rosters() {
    static std::vector<std::unique_ptr<BallRoster>> rosters;
    return rosters;
}

struct Keyed {
    ObjectHandle father;
    BallRoster* roster;
};
std::vector<Keyed>& Index() {
    static std::vector<Keyed> index;
    return index;
}

BallRoster* Find(ObjectHandle father) {
    for (auto& k : Index())
        if (k.father == father) return k.roster;
    return nullptr;
}

}  // namespace

BallRoster& BallRoster::Of(GameObject* father) {
    BallRoster* roster = Find(father->Handle());
    if (!roster) {
        // Parents that no longer exist leave their rosters behind; drop them before adding one.
        auto& index = Index();
        auto& all = Rosters();
        for (size_t i = 0; i < index.size();) {
            if (!HandleTable::Resolve(index[i].father)) {
                for (size_t j = 0; j < all.size(); ++j)
                    if (all[j].get() == index[i].roster) {
                        all.erase(all.begin() + long(j));
                        break;
                    }
                index.erase(index.begin() + long(i));
            } else {
                ++i;
            }
        }
        all.push_back(std::make_unique<BallRoster>());
        roster = all.back().get();
        roster->m_father = father->Handle();
        index.push_back({father->Handle(), roster});
    }
    if (roster->m_frame != Time::frameCount() || roster->m_epoch != g_epoch) roster->Refresh(father);
    return *roster;
}

void BallRoster::Touch() {
    ++g_epoch;
}

void BallRoster::Moved(const Ball* ball, const glm::vec3& pos) {
    Transform* parent = ball->transform()->parent();
    if (!parent) return;
    BallRoster* roster = Find(parent->gameObject()->Handle());
    if (!roster || roster->m_frame != Time::frameCount() || roster->m_epoch != g_epoch) return;
    auto it = roster->m_slots.find(ball);
    if (it == roster->m_slots.end()) return;
    size_t i = size_t(it->second);
    if (roster->m_x[i] == kFar) return;  // not targetable: stays far away
    roster->m_x[i] = pos.x;
    roster->m_y[i] = pos.y;
    roster->m_z[i] = pos.z;
}

void BallRoster::ResetForTests() {
    Index().clear();
    Rosters().clear();
    ++g_epoch;
}

void BallRoster::Rebuild(GameObject* father) {
    const auto& children = father->children();
    size_t n = children.size();
    m_children.resize(n);
    m_balls.resize(n);
    m_refs.resize(n);
    m_slots.clear();
    for (size_t i = 0; i < n; ++i) {
        GameObject* go = children[i].get();
        Ball* ball = go->GetComponent<Ball>();
        m_children[i] = go->Handle();
        m_balls[i] = ball;
        m_refs[i] = Ref<Ball>(ball);
        if (ball) m_slots[ball] = int(i);
    }
    m_x.assign(n, kFar);
    m_y.assign(n, kFar);
    m_z.assign(n, kFar);
}

void BallRoster::Refresh(GameObject* father) {
    m_frame = Time::frameCount();
    m_epoch = g_epoch;
    const auto& children = father->children();
    bool same = children.size() == m_children.size();
    for (size_t i = 0; same && i < children.size(); ++i) same = children[i]->Handle() == m_children[i];
    if (!same) Rebuild(father);
    // A figure is where its parent's matrix puts its local position: one matrix for the side.
    glm::mat4 toWorld = father->transform()->localToWorldMatrix();
    bool fatherActive = father->activeInHierarchy();
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject* go = children[i].get();
        Ball* ball = m_balls[i];
        bool targetable =
            fatherActive && ball && go->activeSelf() && !go->IsDestroying() && !ball->IsDestroying();
        if (targetable) {
            glm::vec4 p = toWorld * glm::vec4(go->transform()->localPosition(), 1.f);
            m_x[i] = p.x;
            m_y[i] = p.y;
            m_z[i] = p.z;
        } else {
            m_x[i] = m_y[i] = m_z[i] = kFar;
        }
    }
}

int BallRoster::Nearest(const glm::vec3& from, int count, float maxDistance) const {
    const int n = count < size() ? count : size();
    if (n <= 0) return -1;
    if (int(m_scratch.size()) < n) m_scratch.resize(size_t(n));
    // Squared distances are never negative, so their bit patterns order like the values: the
    // minimum is found with integer compares, which the compiler turns into vector code, and a
    // second pass finds the first entry holding it (the first in list order on a tie, exactly
    // what a front-to-back scan with a strict "closer than" keeps).
    const float limit = maxDistance * maxDistance;
    uint32_t best;
    std::memcpy(&best, &limit, sizeof best);
    const uint32_t limitBits = best;
    const float* __restrict xs = m_x.data();
    const float* __restrict ys = m_y.data();
    const float* __restrict zs = m_z.data();
    uint32_t* __restrict d2s = m_scratch.data();
    for (int i = 0; i < n; ++i) {
        float dx = xs[i] - from.x, dy = ys[i] - from.y, dz = zs[i] - from.z;
        float d2 = dx * dx + dy * dy + dz * dz;
        uint32_t bits;
        std::memcpy(&bits, &d2, sizeof bits);
        d2s[i] = bits;
        best = bits < best ? bits : best;
    }
    if (best >= limitBits) return -1;
    for (int i = 0; i < n; ++i)
        if (d2s[i] == best) return i;
    return -1;
}

}  // namespace td
