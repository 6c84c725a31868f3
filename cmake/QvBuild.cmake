# Compiler set-up shared by every target: ccache, warnings, sanitizers,
# precompiled Qt headers and the source globbing of the layer libraries.

find_program(QV_CCACHE ccache)
if(QV_CCACHE)
  # Paths below the source tree are hashed relative to it, so a fresh clone in another folder
  # (as CI makes) still hits the cache; precompiled headers need the sloppiness settings.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_NOHASHDIR=1"
      "${QV_CCACHE}")
endif()

# A fast linker where one is installed: the sanitizer build links large executables.
find_program(QV_MOLD mold)
if(QV_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all the sanitizers' stack traces need; full debug info triples the
  # object files and the link time.
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
endif()

# qv_enable_automoc(<target> <sources...>)
# Runs the meta-object compiler only for targets whose sources declare Qt objects.
function(qv_enable_automoc target)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.(h|cpp)$")
      file(STRINGS "${f}" hits REGEX "Q_OBJECT|Q_GADGET")
      if(hits)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# The Qt headers that nearly every translation unit includes, compiled once per target.
set(QV_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QByteArray>
  <QtCore/QList>
  <QtCore/QHash>
  <QtCore/QVariant>
  <QtCore/QDateTime>
  <QtCore/QFile>
  <QtCore/QDir>
  <QtCore/QXmlStreamReader>
  <QtGui/QColor>
  <QtGui/QPainter>
  <QtGui/QImage>
  <vector>
  <memory>
  <string>
  <functional>
  <algorithm>
)

# qv_glob_sources(<var> <dir>... [EXCLUDE_UI] [ONLY_UI])
# Collects the .cpp and .h files of the given folders (recursively).
function(qv_glob_sources var)
  cmake_parse_arguments(G "EXCLUDE_UI;ONLY_UI" "" "" ${ARGN})
  set(all)
  foreach(dir IN LISTS G_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND all ${found})
  endforeach()
  if(G_EXCLUDE_UI)
    list(FILTER all EXCLUDE REGEX "/ui/")
  endif()
  if(G_ONLY_UI)
    list(FILTER all INCLUDE REGEX "/ui/")
  endif()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# qv_add_layer(<name> SOURCES ... LIBS ...)
# A static library of one layer; an interface library while the layer has no sources yet.
function(qv_add_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  set(cpp ${L_SOURCES})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${L_LIBS})
    target_precompile_headers(${name} PRIVATE ${QV_PCH_HEADERS})
    qv_enable_automoc(${name} ${L_SOURCES})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()
