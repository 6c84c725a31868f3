# Compiler set-up shared by every target: ccache, the linker, warnings, sanitizers, unity
# batches (or precompiled Qt headers) and the source globbing of the layer libraries.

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
# Warnings as errors: for the checks before a change lands (`make check`), not for the ordinary
# build, which a newer compiler with new warnings must not break.
option(QV_WERROR "Treat compiler warnings as errors" OFF)
if(QV_WERROR)
  add_compile_options(-Werror)
endif()

if(QV_SANITIZE)
  # Without the null and alignment checks: AddressSanitizer already stops at a null access
  # with its stack, x86 reads misaligned data correctly, and the two checks together cost
  # a third of the compile time of the sanitized build (every pointer access is checked).
  # -Og keeps the optimisations that do not hinder debugging: the code under test runs
  # nearly as fast as with -O1 and compiles in two thirds of the time.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Og)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all the sanitizers' stack traces need; full debug info triples the
  # object files and the link time.
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
endif()

# qv_enable_automoc(<target> <sources...>)
# Runs the meta-object compiler for the headers that declare Qt objects, each on its own, and
# compiles its output as one translation unit. The compiler sees only the header, without the
# include paths: it then reads none of the headers the header includes, which gives the same
# code in a fiftieth of the time (with the include paths, the widget library's headers took
# two CPU-minutes). A source file that declares a Qt object itself falls back to AUTOMOC.
function(qv_enable_automoc target)
  set(headers)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.(h|cpp)$")
      file(STRINGS "${f}" hits REGEX "Q_OBJECT|Q_GADGET")
      if(hits AND f MATCHES "\\.cpp$")
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        return()
      elseif(hits)
        list(APPEND headers "${f}")
      endif()
    endif()
  endforeach()
  if(NOT headers)
    return()
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_moc")
  set(outputs)
  set(content "")
  foreach(h IN LISTS headers)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${h}")
    string(MAKE_C_IDENTIFIER "${rel}" id)
    set(out "${dir}/moc_${id}.cpp")
    add_custom_command(OUTPUT "${out}"
      COMMAND Qt6::moc -o "${out}" "${h}"
      DEPENDS "${h}" Qt6::moc
      COMMENT "Meta-object code of ${rel}"
      VERBATIM)
    list(APPEND outputs "${out}")
    string(APPEND content "#include \"moc_${id}.cpp\"\n")
  endforeach()
  file(CONFIGURE OUTPUT "${dir}/mocs.cpp" CONTENT "${content}" @ONLY)
  set_source_files_properties(${outputs} TARGET_DIRECTORY ${target}
                              PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
  set_source_files_properties("${dir}/mocs.cpp" TARGET_DIRECTORY ${target}
                              PROPERTIES OBJECT_DEPENDS "${outputs}")
  target_sources(${target} PRIVATE ${outputs} "${dir}/mocs.cpp")
endfunction()

# Unity build: the sources of each target are compiled in batches, one translation unit a
# batch, so the Qt and GoogleTest headers are parsed once a batch instead of once a file. The
# batch files include their sources by relative paths, so a fresh clone in another folder
# produces the same preprocessed text and still hits the compiler cache (CMake's own unity
# build includes absolute paths). File-local names must therefore be unique within a target:
# a clash is a compile error, mended by renaming. With QV_UNITY=OFF every file is its own
# translation unit and the Qt headers are precompiled instead.
option(QV_UNITY "Compile the sources of each target in batches" ON)
# Each batch compiles the inline Qt and container code its files use once: batches of 32 sources
# take a fifth less compile time than batches of 16 (430 against 350 CPU-seconds for the three
# libraries, sanitized), and the libraries still have twelve batches to share among the cores.
set(QV_UNITY_BATCH 32 CACHE STRING "Source files per unity batch")
# Test files are short and share heavy headers (GoogleTest, the widgets, the main window), so
# parsing those headers is most of a test batch's compile time: larger batches parse them less.
set(QV_TEST_UNITY_BATCH 32 CACHE STRING "Test files per unity batch")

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

# qv_speed_up_compile(<target> [BATCH <n>] <sources...>)
# Unity batches (of n files, QV_UNITY_BATCH by default) or precompiled headers, as QV_UNITY
# says; see above.
function(qv_speed_up_compile target)
  cmake_parse_arguments(U "" "BATCH" "" ${ARGN})
  set(cpp ${U_UNPARSED_ARGUMENTS})
  set(size ${QV_UNITY_BATCH})
  if(U_BATCH)
    set(size ${U_BATCH})
  endif()
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT QV_UNITY)
    target_precompile_headers(${target} PRIVATE ${QV_PCH_HEADERS})
    return()
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity")
  list(LENGTH cpp count)
  set(index 0)
  set(batch 0)
  set(content "")
  foreach(f IN LISTS cpp)
    file(RELATIVE_PATH rel "${dir}" "${f}")
    string(APPEND content "#include \"${rel}\"\n")
    set_source_files_properties("${f}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR index "${index} + 1")
    math(EXPR full "${index} % ${size}")
    if(full EQUAL 0 OR index EQUAL count)
      # Written only when the content changes, so a reconfigure rebuilds nothing.
      file(CONFIGURE OUTPUT "${dir}/unity_${batch}.cpp" CONTENT "${content}" @ONLY)
      target_sources(${target} PRIVATE "${dir}/unity_${batch}.cpp")
      set(content "")
      math(EXPR batch "${batch} + 1")
    endif()
  endforeach()
endfunction()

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
    qv_speed_up_compile(${name} ${L_SOURCES})
    qv_enable_automoc(${name} ${L_SOURCES})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()
