// How each declared field type is read from JSON, written to the state dump and copied by
// Instantiate (see engine/core/reflect.h for the field declarations themselves), and the
// registration of a component type. Included by the files that register component types and by
// the loaders; everything else needs only engine/core/reflect.h. Like reflect.h it names the JSON
// types only.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/reflect.h"

namespace td {

// The few JSON operations the codecs need, defined once in reflect.cpp, so registering a
// component does not compile the JSON library into every file.
namespace jsonio {
// The codecs below make the matching test before they call a getter, so a wrong JSON type is
// reported through LoadContext::Fail. The code after each such test relies on Fail not returning.
bool IsNull(const Json& j);
bool IsBool(const Json& j);
bool IsInteger(const Json& j);
bool IsNumber(const Json& j);
bool IsString(const Json& j);
bool IsArray(const Json& j);
bool GetBool(const Json& j);
int64_t GetInteger(const Json& j);
uint64_t GetUnsigned(const Json& j);
float GetFloat(const Json& j);
double GetDouble(const Json& j);
std::string GetString(const Json& j);
size_t Size(const Json& j);
const Json& At(const Json& array, size_t i);
void SetNull(Json& out);
void SetBool(Json& out, bool v);
void SetInteger(Json& out, int64_t v);
void SetUnsigned(Json& out, uint64_t v);
void SetFloat(Json& out, double v);
void SetString(Json& out, const std::string& v);
// Makes out an empty array; Append adds a null element and returns it.
void MakeArray(Json& out);
Json& Append(Json& array);
}  // namespace jsonio

// bool needs its own codec because it is an integral type too; the integer codec below excludes
// it, so the two never compete.
template <>
struct FieldCodec<bool> {
    static void Load(bool& v, const Json& j, LoadContext& c) {
        if (!jsonio::IsBool(j)) c.Fail("expected true or false");
        v = jsonio::GetBool(j);
    }
    static void Dump(const bool& v, DumpContext&, Json& out) { jsonio::SetBool(out, v); }
    static void Copy(const bool& s, bool& d, const RemapContext&) { d = s; }
};

// Signed and unsigned types take separate paths so that a uint64_t above the int64_t range is not
// forced through a signed value. The cast to V keeps the low bits: 300 loaded into a uint8_t
// becomes 44.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static void Load(V& v, const Json& j, LoadContext& c) {
        if (!jsonio::IsInteger(j)) c.Fail("expected an integer");
        if constexpr (std::is_signed_v<V>)
            v = V(jsonio::GetInteger(j));
        else
            v = V(jsonio::GetUnsigned(j));
    }
    static void Dump(const V& v, DumpContext&, Json& out) {
        if constexpr (std::is_signed_v<V>)
            jsonio::SetInteger(out, int64_t(v));
        else
            jsonio::SetUnsigned(out, uint64_t(v));
    }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

// Types other than float are read through GetDouble, so a double field keeps its full precision.
// Dump widens a float to double, which loses nothing.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static void Load(V& v, const Json& j, LoadContext& c) {
        if (!jsonio::IsNumber(j)) c.Fail("expected a number");
        if constexpr (std::is_same_v<V, float>)
            v = jsonio::GetFloat(j);
        else
            v = V(jsonio::GetDouble(j));
    }
    static void Dump(const V& v, DumpContext&, Json& out) { jsonio::SetFloat(out, double(v)); }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

// An enum is stored as its number, not its name, so renumbering the enumerators changes what
// existing files mean. Load does not check that an enumerator has the value it reads.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
    static void Load(V& v, const Json& j, LoadContext& c) {
        if (!jsonio::IsInteger(j)) c.Fail("expected an integer");
        v = V(int(jsonio::GetInteger(j)));
    }
    static void Dump(const V& v, DumpContext&, Json& out) { jsonio::SetInteger(out, int(v)); }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static void Load(std::string& v, const Json& j, LoadContext& c) {
        if (!jsonio::IsString(j)) c.Fail("expected a string");
        v = jsonio::GetString(j);
    }
    static void Dump(const std::string& v, DumpContext&, Json& out) { jsonio::SetString(out, v); }
    static void Copy(const std::string& s, std::string& d, const RemapContext&) { d = s; }
};

namespace detail {
template <int N>
void LoadFloats(float* out, const Json& j, LoadContext& c) {
    // The length must match exactly: for N = 3, both [1, 2] and [1, 2, 3, 4] fail. Size is asked
    // only once j is known to be an array.
    if (!jsonio::IsArray(j) || jsonio::Size(j) != size_t(N))
        c.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        const Json& e = jsonio::At(j, size_t(i));
        if (!jsonio::IsNumber(e)) c.Fail("expected an array of " + std::to_string(N) + " numbers");
        out[i] = jsonio::GetFloat(e);
    }
}
template <int N>
void DumpFloats(const float* v, Json& out) {
    jsonio::MakeArray(out);
    for (int i = 0; i < N; ++i) jsonio::SetFloat(jsonio::Append(out), double(v[i]));
}
}  // namespace detail

// One template serves every vector length; it hands &v[0] on as a float array, which relies on glm
// keeping the components next to each other in order.
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static void Load(V& v, const Json& j, LoadContext& c) { detail::LoadFloats<N>(&v[0], j, c); }
    static void Dump(const V& v, DumpContext&, Json& out) { detail::DumpFloats<N>(&v[0], out); }
    static void Copy(const V& s, V& d, const RemapContext&) { d = s; }
};

// A rotation is written as three Euler angles. Several triples can describe the same rotation, so
// a dump may show other angles than the file that was loaded.
template <>
struct FieldCodec<glm::quat> {
    static void Load(glm::quat& v, const Json& j, LoadContext& c) {
        float e[3];
        detail::LoadFloats<3>(e, j, c);
        v = EulerToQuat({e[0], e[1], e[2]});
    }
    static void Dump(const glm::quat& v, DumpContext&, Json& out) {
        auto e = QuatToEuler(v);
        const float f[3] = {e.x, e.y, e.z};
        detail::DumpFloats<3>(f, out);
    }
    static void Copy(const glm::quat& s, glm::quat& d, const RemapContext&) { d = s; }
};

template <class T>
struct FieldCodec<Ref<T>> {
    // The path may name an object that does not exist yet, so only the JSON type is checked here
    // and the lookup waits in c.fixups. The fixup keeps the address of v and of the context, so
    // neither may move or die before it has run.
    static void Load(Ref<T>& v, const Json& j, LoadContext& c) {
        if (jsonio::IsNull(j)) {
            v.Reset();
            return;
        }
        if (!jsonio::IsString(j)) c.Fail("expected an object path");
        std::string path = jsonio::GetString(j);
        LoadContext* ctx = &c;
        // Copied now, because the context moves on to other fields before the fixup runs; tmp
        // brings them back so that an error names the right place.
        std::string where = c.objectPath, field = c.field;
        c.fixups.push_back([&v, ctx, path, where, field] {
            GameObject* go = ctx->resolvePath(path);
            LoadContext tmp{ctx->file, where, field, nullptr, {}};
            if (!go) tmp.Fail("no object at path '" + path + "'");
            // A reference to a GameObject or a plain Object takes the object at the path itself;
            // for other types the path names the object that carries the component.
            if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
                v = Ref<T>(go);
            } else {
                T* comp = go->GetComponent<T>();
                if (!comp) tmp.Fail("object '" + path + "' has no " + T::StaticTypeName());
                v = Ref<T>(comp);
            }
        });
    }
    // Without a pathOf function the dump can only tell that the reference is set, so it writes
    // true in place of a path.
    static void Dump(const Ref<T>& v, DumpContext& c, Json& out) {
        T* p = v.Get();
        if (!p)
            jsonio::SetNull(out);
        else if (c.pathOf)
            jsonio::SetString(out, c.pathOf(p));
        else
            jsonio::SetBool(out, true);
    }
    // Not a plain assignment like the simple codecs: the handle goes through the remap, so that a
    // reference within the copied objects can lead to the copy instead of the source.
    static void Copy(const Ref<T>& s, Ref<T>& d, const RemapContext& r) { d = Ref<T>::FromHandle(r.Remap(s.Handle())); }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static void Load(std::vector<E>& v, const Json& j, LoadContext& c) {
        if (!jsonio::IsArray(j)) c.Fail("expected an array");
        const size_t n = jsonio::Size(j);
        v.clear();
        // Sized once, before any element loads: a Ref element's fixup holds the address of v[i],
        // and growing the vector later would move it. Clearing first makes each element start from
        // its default instead of an old value.
        v.resize(n);
        std::string field = c.field;
        for (size_t i = 0; i < n; ++i) {
            // The index goes into error messages: the third element of points is reported as
            // points[2], and a vector inside it as points[2][0]. The plain name is put back after
            // the loop for the caller.
            c.field = field + "[" + std::to_string(i) + "]";
            FieldCodec<E>::Load(v[i], jsonio::At(j, i), c);
        }
        c.field = field;
    }
    static void Dump(const std::vector<E>& v, DumpContext& c, Json& out) {
        jsonio::MakeArray(out);
        for (auto& e : v) FieldCodec<E>::Dump(e, c, jsonio::Append(out));
    }
    static void Copy(const std::vector<E>& s, std::vector<E>& d, const RemapContext& r) {
        // Copied element by element so that references inside the vector are remapped; assigning
        // the whole vector would keep the source's handles.
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<E>::Copy(s[i], d[i], r);
    }
};

template <class T>
template <class C, class V>
FieldList<T>& FieldList<T>::operator()(const char* name, V C::*member) {
    // C may be a base of T, so a type can also list fields it inherits. The lambdas cast Component
    // down to T unchecked, so they may only be given components that really are a T.
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo f;
    f.name = name;
    f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
        FieldCodec<V>::Load(static_cast<T&>(c).*member, j, ctx);
    };
    f.dump = [member](const Component& c, DumpContext& ctx, Json& out) {
        FieldCodec<V>::Dump(static_cast<const T&>(c).*member, ctx, out);
    };
    f.copy = [member](const Component& s, Component& d, const RemapContext& r) {
        FieldCodec<V>::Copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, r);
    };
    // A name declared again replaces the earlier entry in its old position, so a type that runs
    // its base's declarations first can redefine one of them without listing it twice.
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
    // Registering the same type again changes nothing and still returns true.
    if (Find(std::type_index(typeid(T)))) return true;
    ComponentType t;
    t.name = T::StaticTypeName();
    t.type = typeid(T);
    t.create = [] { return std::unique_ptr<Component>(new T()); };
    // The list writes straight into t.fields, so DeclareFields has to run before Register takes t
    // away. It runs once per type and needs no instance.
    FieldList<T> list(t.fields);
    T::DeclareFields(list);
    Register(std::move(t));
    return true;
}

}  // namespace td
