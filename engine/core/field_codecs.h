// How each declared field type is read from JSON, written to the state dump and copied by
// Instantiate (see engine/core/reflect.h for the field declarations themselves), and the
// registration of a component type. Included by the files that register component types and by
// the loaders; everything else needs only engine/core/reflect.h.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"

namespace td {

template <>
struct FieldCodec<bool> {
    static void Load(bool& v, const Json& j, LoadContext& c) {
        if (!j.is_boolean()) c.Fail("expected true or false");
        v = j.get<bool>();
    }
    static Json Dump(const bool& v, DumpContext&) { return v; }
    static void Copy(const bool& s, bool& d, const RemapContext&) { d = s; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static void Load(V& v, const Json& j, LoadContext& c) {
        if (!j.is_number_integer()) c.Fail("expected an integer");
        v = j.get<V>();
    }
    static Json Dump(const V& v, DumpContext&) { return v; }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static void Load(V& v, const Json& j, LoadContext& c) {
        if (!j.is_number()) c.Fail("expected a number");
        v = j.get<V>();
    }
    static Json Dump(const V& v, DumpContext&) { return v; }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
    static void Load(V& v, const Json& j, LoadContext& c) {
        if (!j.is_number_integer()) c.Fail("expected an integer");
        v = V(j.get<int>());
    }
    static Json Dump(const V& v, DumpContext&) { return int(v); }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static void Load(std::string& v, const Json& j, LoadContext& c) {
        if (!j.is_string()) c.Fail("expected a string");
        v = j.get<std::string>();
    }
    static Json Dump(const std::string& v, DumpContext&) { return v; }
    static void Copy(const std::string& s, std::string& d, const RemapContext&) { d = s; }
};

namespace detail {
template <int N>
void LoadFloats(float* out, const Json& j, LoadContext& c) {
    if (!j.is_array() || j.size() != size_t(N)) c.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!j[size_t(i)].is_number()) c.Fail("expected an array of " + std::to_string(N) + " numbers");
        out[i] = j[size_t(i)].get<float>();
    }
}
}  // namespace detail

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static void Load(V& v, const Json& j, LoadContext& c) { detail::LoadFloats<N>(&v[0], j, c); }
    static Json Dump(const V& v, DumpContext&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

template <>
struct FieldCodec<glm::quat> {
    static void Load(glm::quat& v, const Json& j, LoadContext& c) {
        float e[3];
        detail::LoadFloats<3>(e, j, c);
        v = EulerToQuat({e[0], e[1], e[2]});
    }
    static Json Dump(const glm::quat& v, DumpContext&) {
        auto e = QuatToEuler(v);
        return Json::array({e.x, e.y, e.z});
    }
    static void Copy(const glm::quat& s, glm::quat& d, const RemapContext&) { d = s; }
};

template <class T>
struct FieldCodec<Ref<T>> {
    static void Load(Ref<T>& v, const Json& j, LoadContext& c) {
        if (j.is_null()) {
            v.Reset();
            return;
        }
        if (!j.is_string()) c.Fail("expected an object path");
        std::string path = j.get<std::string>();
        LoadContext* ctx = &c;
        std::string where = c.objectPath, field = c.field;
        c.fixups.push_back([&v, ctx, path, where, field] {
            GameObject* go = ctx->resolvePath(path);
            LoadContext tmp{ctx->file, where, field, nullptr, {}};
            if (!go) tmp.Fail("no object at path '" + path + "'");
            if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
                v = Ref<T>(go);
            } else {
                T* comp = go->GetComponent<T>();
                if (!comp) tmp.Fail("object '" + path + "' has no " + T::StaticTypeName());
                v = Ref<T>(comp);
            }
        });
    }
    static Json Dump(const Ref<T>& v, DumpContext& c) {
        T* p = v.Get();
        if (!p) return nullptr;
        return c.pathOf ? Json(c.pathOf(p)) : Json(true);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, const RemapContext& r) { d = Ref<T>::FromHandle(r.Remap(s.Handle())); }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static void Load(std::vector<E>& v, const Json& j, LoadContext& c) {
        if (!j.is_array()) c.Fail("expected an array");
        v.clear();
        v.resize(j.size());
        std::string field = c.field;
        for (size_t i = 0; i < j.size(); ++i) {
            c.field = field + "[" + std::to_string(i) + "]";
            FieldCodec<E>::Load(v[i], j[i], c);
        }
        c.field = field;
    }
    static Json Dump(const std::vector<E>& v, DumpContext& c) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldCodec<E>::Dump(e, c));
        return a;
    }
    static void Copy(const std::vector<E>& s, std::vector<E>& d, const RemapContext& r) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<E>::Copy(s[i], d[i], r);
    }
};

template <class T>
template <class C, class V>
FieldList<T>& FieldList<T>::operator()(const char* name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo f;
    f.name = name;
    f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
        FieldCodec<V>::Load(static_cast<T&>(c).*member, j, ctx);
    };
    f.dump = [member](const Component& c, DumpContext& ctx) {
        return FieldCodec<V>::Dump(static_cast<const T&>(c).*member, ctx);
    };
    f.copy = [member](const Component& s, Component& d, const RemapContext& r) {
        FieldCodec<V>::Copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, r);
    };
    for (auto& existing : m_out)
        if (existing.name == f.name) {
            existing = std::move(f);
            return *this;
        }
    m_out.push_back(std::move(f));
    return *this;
}

template <class T>
bool ComponentRegistry::Add() {
    ComponentType t;
    t.name = T::StaticTypeName();
    t.type = typeid(T);
    t.create = [] { return std::unique_ptr<Component>(new T()); };
    FieldList<T> list(t.fields);
    T::DeclareFields(list);
    Register(std::move(t));
    return true;
}

#define TD_REGISTER_COMPONENT(Type) \
    [[maybe_unused]] static const bool td_registered_##Type = ::td::ComponentRegistry::Add<Type>()

}  // namespace td
