# The outside libraries of the web build (WebAssembly, WebGL 2). scripts/web builds them once from
# Debian's source packages into one prefix (TD_WEB_PREFIX); here each gets the target name the
# desktop's find_package gives it, so the modules link the same names on both.
set(TD_WEB_PREFIX "${CMAKE_SOURCE_DIR}/.cache/web/prefix" CACHE PATH "Where scripts/web installed the web's libraries")
if(NOT EXISTS "${TD_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${TD_WEB_PREFIX}: run scripts/web deps first")
endif()
set(inc "${TD_WEB_PREFIX}/include")
set(lib "${TD_WEB_PREFIX}/lib")

# td_web_library(TARGET [LIBS file...] [INCLUDES dir...] [DEFINES def...])
function(td_web_library target)
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  foreach(f ${W_LIBS})
    if(NOT f MATCHES "::" AND NOT EXISTS "${f}")
      message(FATAL_ERROR "${target}: ${f} is missing; run scripts/web deps")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${W_LIBS}"
    INTERFACE_INCLUDE_DIRECTORIES "${W_INCLUDES}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${W_INCLUDES}"
    INTERFACE_COMPILE_DEFINITIONS "${W_DEFINES}")
endfunction()

td_web_library(glm::glm INCLUDES ${inc})
td_web_library(nlohmann_json::nlohmann_json INCLUDES ${inc})
# spdlog and fmt as header-only libraries: no compiled spdlog to carry into the page.
td_web_library(spdlog::spdlog INCLUDES ${inc} DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
td_web_library(CLI11::CLI11 INCLUDES ${inc})
td_web_library(SQLite::SQLite3 LIBS ${lib}/libsqlite3.a INCLUDES ${inc})
td_web_library(Freetype::Freetype LIBS ${lib}/libfreetype.a INCLUDES ${inc}/freetype2)
td_web_library(PkgConfig::GLU LIBS ${lib}/libGLU.a INCLUDES ${inc})
td_web_library(PkgConfig::HARFBUZZ LIBS ${lib}/libharfbuzz.a INCLUDES ${inc}/harfbuzz)
td_web_library(PkgConfig::FRIBIDI LIBS ${lib}/libfribidi.a INCLUDES ${inc}/fribidi DEFINES FRIBIDI_LIB_STATIC)
td_web_library(SDL2::SDL2 LIBS ${lib}/libSDL2.a INCLUDES ${inc}/SDL2 ${inc})
td_web_library(SDL2_mixer::SDL2_mixer LIBS ${lib}/libSDL2_mixer.a SDL2::SDL2 INCLUDES ${inc}/SDL2 ${inc})
set(BULLET_LIBRARIES ${lib}/libBulletDynamics.a ${lib}/libBulletCollision.a ${lib}/libLinearMath.a)
set(BULLET_INCLUDE_DIRS ${inc}/bullet)
# GLES 3 comes with the compiler; the page asks the browser for WebGL 2 when it links.
set(TD_GL_LIBS "")

# The C++ of the game throws and catches (reading files, JSON): keep exceptions working.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Headers the web's older C++ library lacks (cmake/web_compat), searched before the library's own.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web_compat)
# That compiler finds the coroutine machinery under std::experimental and says so at every coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A coroutine handing over to the next (symmetric transfer) is a tail call: WebAssembly's
# tail calls are needed (current Chrome, Firefox and Safari have them).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
