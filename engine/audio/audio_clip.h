// AudioClip: a packaged sound (asset kind "audio", files ".wav" and ".ogg"), decoded once when
// it is loaded into the form the mixer plays, so starting it later costs no decoding. Clips are
// shared: sources and caches hold std::shared_ptr<AudioClip>.
//
// As a component field a clip is written as its asset path ("Sound/button") and loaded through
// the asset database when a scene or template is built.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_backend.h"

namespace td {

class AudioClip : public Asset {
  public:
    const char* Kind() const override { return "audio"; }

    // Decodes WAV or Ogg bytes for the current mixer; nullptr with the reason in error when they
    // cannot be decoded.
    static std::shared_ptr<AudioClip> FromMemory(const std::string& name, std::string_view bytes,
                                                 std::string* error = nullptr);

    // The last part of its asset path ("button" for "Sound/button").
    const std::string& name() const { return m_name; }
    // Seconds.
    float length() const { return m_data ? float(m_data->length) : 0.0f; }
    int frequency() const { return m_data ? m_data->frequency : 0; }
    int channels() const { return m_data ? m_data->channels : 0; }
    int samples() const { return m_data ? m_data->frames : 0; }
    const SoundData* data() const { return m_data.get(); }

  private:
    std::string m_name;
    std::unique_ptr<SoundData> m_data;
};

// A clip field of a component: the asset path in files, the shared clip in memory.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
    // Defined in audio_clip.cpp, so this header needs only the JSON type names.
    static void Load(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext& c);
    static void Dump(const std::shared_ptr<AudioClip>& v, DumpContext&, Json& out);
    static void Copy(const std::shared_ptr<AudioClip>& s, std::shared_ptr<AudioClip>& d,
                     const RemapContext&) {
        d = s;
    }
};

}  // namespace td
