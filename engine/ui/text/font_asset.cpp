/*
 * Imports a font file as its raw bytes plus its family name, after a trial opening with FreeType.
 * InstallFontAssets ties the import to the two file extensions; a file that cannot be read, is not
 * a font or has no outlines ends in an exception that names it.
 */
#include "engine/ui/text/font_asset.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace td::ui {
namespace {

std::shared_ptr<td::Asset> ImportFont(const std::string& file, const std::string&) {
    std::string bytes;
    if (!td::AssetDatabase::ReadFile(file, bytes)) throw std::runtime_error("cannot read '" + file + "'");
    // Open it once here, so a broken file is reported with its name when it is loaded rather
    // than as boxes later.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType cannot be initialised");
    FT_Face face = nullptr;
    FT_Error err = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()),
                                      0, &face);
    std::string family;
    // The name belongs to the face, so it is copied before FT_Done_Face frees it.
    if (err == 0 && face->family_name) family = face->family_name;
    bool scalable = err == 0 && FT_IS_SCALABLE(face);
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Thrown only now, with the face and the library already released, so a rejected file leaks
    // neither.
    if (err != 0) throw std::runtime_error("'" + file + "' is not a font FreeType can read (error " + std::to_string(err) + ")");
    if (!scalable) throw std::runtime_error("'" + file + "' has no outlines (a bitmap-only font cannot be scaled)");
    auto asset = std::make_shared<FontAsset>();
    asset->bytes = std::make_shared<const std::string>(std::move(bytes));
    asset->familyName = family;
    return asset;
}

}  // namespace

void InstallFontAssets() { td::AssetDatabase::RegisterKind("font", {".ttf", ".otf"}, ImportFont); }

}  // namespace td::ui
