/*
 * Plays one clip at a time from a list, turning elapsed time into poses and events on the object.
 * Play picks an entry and rewinds the cursor; Advance then steps the cursor, applies the tracks
 * and sends the events. The path list may change at any time, so lookups and steps first call
 * EnsureClips. m_serial rises at every start, stop, end and reload, which lets Advance notice that
 * a callback changed playback.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace td {

void Animation::Awake() {
    if (!m_registered) {
        m_registered = true;
        AnimatorSystem::Of(World::Current()).Register(this);
    }
    EnsureClips();
}

void Animation::OnEnable() {
    if (playAutomatically) Play();
}

void Animation::EnsureClips() {
    if (m_loadedPaths == clips) return;
    m_loadedPaths = clips;
    m_entries.clear();
    m_playing = -1;
    ++m_serial;
    for (auto& path : clips) {
        Entry e;
        if (auto asset = AnimationClip::Load(path))
            e.data = asset->data;
        else
            LogError(Describe() + ": animation clip '" + path + "' was not found or is broken");
        // A clip that failed to load still gets an entry, with null data, so that m_entries and
        // clips keep the same indices.
        m_entries.push_back(std::move(e));
    }
}

int Animation::FindClip(const std::string& name) {
    EnsureClips();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].data && (m_entries[i].data->name == name || clips[i] == name)) return int(i);
    return -1;
}

bool Animation::Play() {
    EnsureClips();
    if (!clip.empty()) return Play(clip);
    for (auto& e : m_entries)
        if (e.data) return Play(e.data->name);
    return false;
}

bool Animation::Play(const std::string& name) {
    int i = FindClip(name);
    if (i < 0) {
        if (std::find(m_reported.begin(), m_reported.end(), name) == m_reported.end()) {
            m_reported.push_back(name);
            LogWarning(Describe() + ": no animation clip '" + name + "'");
        }
        return false;
    }
    m_playing = i;
    SeekCursor(m_cursor, m_entries[size_t(i)].data->loop, 0);
    ++m_serial;
    return true;
}

void Animation::Stop() {
    m_playing = -1;
    ++m_serial;
}

bool Animation::IsPlaying(const std::string& name) const {
    if (m_playing < 0) return false;
    const Entry& e = m_entries[size_t(m_playing)];
    return e.data->name == name || clips[size_t(m_playing)] == name;
}

std::string Animation::currentClip() const {
    return m_playing < 0 ? std::string() : m_entries[size_t(m_playing)].data->name;
}

float Animation::normalizedTime() const {
    return float(m_cursor.passes) + m_cursor.u;
}

void Animation::Update(float dt) {
    Advance(dt);
}

void Animation::Advance(float dt) {
    EnsureClips();
    if (m_playing < 0) return;
    const size_t index = size_t(m_playing);
    const std::shared_ptr<const ClipData> data = m_entries[index].data;  // alive through callbacks
    // A negative, infinite or NaN dt counts as 0. With dt 0.1, speed 2 and length 0.5 the cursor
    // moves 0.2 / 0.5 = 0.4 of a pass.
    const float scaled = (std::isfinite(dt) && dt > 0 ? dt : 0) * (speed > 0 ? speed : 0);
    std::vector<const ClipEvent*> events;
    StepResult r = StepClip(*data, data->loop, m_cursor, scaled / data->length, nullptr, events);
    const unsigned serial = m_serial;
    if (!m_entries[index].bound) {
        BindTracks(gameObject(), *data, m_entries[index].bindings, [this] { return Describe(); });
        m_entries[index].bound = true;
    }
    const ObjectHandle self = Handle();
    const float u = m_cursor.u;
    for (size_t i = 0; i < data->tracks.size(); ++i) {
        ApplyTrack(data->tracks[i], m_entries[index].bindings[i], u);
        // Switching an object on or off can run code that destroys this player or restarts it, so
        // both are checked before m_entries is touched again.
        if (data->tracks[i].property == TrackProperty::Active &&
            (!HandleTable::Resolve(self) || m_serial != serial))
            return;
    }
    if (r == StepResult::Ended) {
        m_playing = -1;
        ++m_serial;
    }
    // Taken again because the end of a clip raises the serial itself; its last events still go
    // out. A handler that calls Play or Stop drops the events after it.
    const unsigned after = m_serial;
    for (const ClipEvent* ev : events) {
        if (!HandleTable::Resolve(self) || m_serial != after) break;
        DispatchAnimationEvent(gameObject(), *ev, [&] { return Describe() + " clip '" + data->name + "'"; });
    }
}

}  // namespace td
