/*
 * Turns sound files into AudioClips and moves clip fields between JSON and memory. The importer
 * reads a file's bytes and hands them to FromMemory, which lets the mixer's current backend decode
 * them. The field codec asks the asset database for a clip by path on loading and writes the path
 * back on dumping.
 */
#include "engine/audio/audio_clip.h"

#include <nlohmann/json.hpp>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/install.h"
#include "engine/core/log.h"

namespace td {
namespace {

// Asset paths carry no extension, so the last path component is the clip's name.
std::string LastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<Asset> ImportAudio(const std::string& file, const std::string& assetPath) {
    std::string bytes, why;
    if (!AssetDatabase::ReadFile(file, bytes, &why)) {
        LogError("audio: cannot read '" + file + "': " + why);
        return nullptr;
    }
    std::string error;
    auto clip = AudioClip::FromMemory(LastComponent(assetPath), bytes, &error);
    if (!clip) LogError("audio: cannot decode '" + file + "': " + error);
    return clip;
}

}  // namespace

void AddAudioAssetKind() {
    AssetDatabase::RegisterKind("audio", {".wav", ".ogg"}, ImportAudio);
}

std::shared_ptr<AudioClip> AudioClip::FromMemory(const std::string& name, std::string_view bytes,
                                                 std::string* error) {
    std::string why;
    // Asking for the backend opens the audio output if none is open yet, so loading a clip can do
    // that before anything plays.
    auto data = AudioMixer::backend().Decode(bytes, why);
    if (!data) {
        if (error) *error = why;
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->m_name = name;
    clip->m_data = std::move(data);
    return clip;
}

void FieldCodec<std::shared_ptr<AudioClip>>::Load(std::shared_ptr<AudioClip>& v, const Json& j,
                                                  LoadContext& c) {
    // Null is a valid value and leaves the field empty, while a path that finds no clip fails.
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) c.Fail("expected the asset path of an audio clip");
    v = AssetDatabase::Load<AudioClip>(j.get<std::string>());
    if (!v) c.Fail("no audio clip at '" + j.get<std::string>() + "'");
}

void FieldCodec<std::shared_ptr<AudioClip>>::Dump(const std::shared_ptr<AudioClip>& v, DumpContext&,
                                                  Json& out) {
    // A clip with an empty path is written by its name.
    if (!v)
        out = nullptr;
    else
        out = v->path.empty() ? Json(v->name()) : Json(v->path);
}

}  // namespace td
