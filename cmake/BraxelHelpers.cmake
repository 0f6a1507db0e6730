# Build helpers shared by every folder of the project.

set(BRAXEL_SCRIPTS_DIR ${CMAKE_SOURCE_DIR}/scripts)

# The Qt headers nearly every translation unit includes; precompiled once per
# library target.
set(BRAXEL_QT_PCH_HEADERS
    <QtCore/QtCore>
    <QtNetwork/QtNetwork>
)
set(BRAXEL_QT_WIDGETS_PCH_HEADERS
    <QtCore/QtCore>
    <QtGui/QtGui>
    <QtWidgets/QtWidgets>
    <QtNetwork/QtNetwork>
)

# braxel_pch(<target> [WIDGETS])
function(braxel_pch target)
    cmake_parse_arguments(P "WIDGETS" "" "" ${ARGN})
    if(P_WIDGETS)
        target_precompile_headers(${target} PRIVATE ${BRAXEL_QT_WIDGETS_PCH_HEADERS})
    else()
        target_precompile_headers(${target} PRIVATE ${BRAXEL_QT_PCH_HEADERS})
    endif()
endfunction()

# braxel_targets_below(<dir> <out>): the targets made in `dir` and in every
# folder below it.
function(braxel_targets_below dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        braxel_targets_below(${sub} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# braxel_add_library(<name> [SHARED] SOURCES ... [LIBS ...] [WIDGETS])
# A static library of one Vantiro area (or a shared one), with the folder as
# its public include directory.
function(braxel_add_library name)
    cmake_parse_arguments(L "SHARED;WIDGETS" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
    if(L_SHARED)
        add_library(${name} SHARED ${L_SOURCES})
    else()
        add_library(${name} STATIC ${L_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_LIBS})
    if(L_WIDGETS)
        braxel_pch(${name} WIDGETS)
    else()
        braxel_pch(${name})
    endif()
endfunction()

# braxel_add_test(<tst_name> [SOURCES ...] [LIBS ...] [TIMEOUT s] [LABELS ...]
#                 [NO_ISOLATION] [WRAPPER cmd args...])
# With BRAXEL_TEST_SPLIT_<tst_name> set to some of its test functions, the
# program is registered twice: those functions, and all the others.
# One Qt Test program registered with CTest. It runs in a private network
# namespace with its own temporary HOME and XDG folders (scripts/testenv).
# SOURCES defaults to <tst_name>.cpp. WRAPPER runs inside testenv, before the
# program (e.g. scripts/audioenv pulse: a private sound server).
function(braxel_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS;WRAPPER" ${ARGN})
    if(NOT T_SOURCES)
        set(T_SOURCES ${name}.cpp)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    # Under the sanitizers every program runs about three times slower alone,
    # and the sanitized suite runs twice as many tests as cores: the main
    # page's tests took 95 s alone there and passed 240 s at ctest -j16.
    if(BRAXEL_SANITIZE)
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 6")
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE braxel_test_common ${T_LIBS})
    target_precompile_headers(${name} REUSE_FROM braxel_test_pch)
    set(entries ${name})
    if(BRAXEL_TEST_SPLIT_${name})
        # A long program runs as two entries (scripts/testpart): the functions
        # listed in BRAXEL_TEST_SPLIT_<name> as <name>_part2, all others as <name>.
        set(part ${BRAXEL_SCRIPTS_DIR}/testpart)
        add_test(NAME ${name}
            COMMAND ${BRAXEL_SCRIPTS_DIR}/isolated ${BRAXEL_SCRIPTS_DIR}/testenv ${T_WRAPPER}
                    ${part} except ${BRAXEL_TEST_SPLIT_${name}} -- $<TARGET_FILE:${name}> ${T_ARGS})
        add_test(NAME ${name}_part2
            COMMAND ${BRAXEL_SCRIPTS_DIR}/isolated ${BRAXEL_SCRIPTS_DIR}/testenv ${T_WRAPPER}
                    ${part} only ${BRAXEL_TEST_SPLIT_${name}} -- $<TARGET_FILE:${name}> ${T_ARGS})
        list(APPEND entries ${name}_part2)
    else()
        add_test(NAME ${name}
            COMMAND ${BRAXEL_SCRIPTS_DIR}/isolated ${BRAXEL_SCRIPTS_DIR}/testenv ${T_WRAPPER}
                    $<TARGET_FILE:${name}> ${T_ARGS})
    endif()
    set_tests_properties(${entries} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${entries} PROPERTIES LABELS "${T_LABELS}")
    endif()
    # scripts/testenv collects the sanitizers' reports of the test and of every
    # program it starts, and fails the test on any.
    if(BRAXEL_SANITIZE)
        set_property(TEST ${entries} APPEND PROPERTY ENVIRONMENT BRAXEL_SANITIZED=1)
    endif()
endfunction()

# braxel_tree_paths(<target> <PRIVATE|PUBLIC|INTERFACE> NAME=path ...)
# Paths of the build or source tree for test code: each NAME expands to
# TreePaths::build("<path in the build tree>") or TreePaths::source("<path in
# the source tree>") (tests/common/TreePaths.h, which the code using NAME
# includes; its folder is added to the target's), resolved from the program's
# place at run time. A path compiled in as it is makes every object differ
# from one clone to the next, so a fresh clone (CI) could take none of them
# from the compiler cache. A path may be a target's file ($<TARGET_FILE:...>,
# always in the build tree).
function(braxel_tree_paths target scope)
    foreach(definition ${ARGN})
        if(NOT definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.+)$")
            message(FATAL_ERROR "braxel_tree_paths(${target}): \"${definition}\" is not NAME=path")
        endif()
        set(name ${CMAKE_MATCH_1})
        set(path ${CMAKE_MATCH_2})
        if(path MATCHES "^\\$<")
            set(value "TreePaths::build(\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\")")
        else()
            # The build tree may lie inside the source tree: it is asked first.
            cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
            cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_source)
            if(in_build)
                cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_VARIABLE relative)
                set(value "TreePaths::build(\"${relative}\")")
            elseif(in_source)
                cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
                set(value "TreePaths::source(\"${relative}\")")
            else()
                message(FATAL_ERROR "braxel_tree_paths(${target}): ${path} is in neither tree")
            endif()
        endif()
        target_compile_definitions(${target} ${scope} "${name}=${value}")
    endforeach()
    target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/tests/common)
endfunction()

# braxel_test_translations(<tst_name>): the test loads Vantiro's built
# translations from VANTIRO_QM_DIR, so it builds after them.
function(braxel_test_translations name)
    braxel_tree_paths(${name} PRIVATE VANTIRO_QM_DIR=${CMAKE_BINARY_DIR}/vantiro)
    add_dependencies(${name} vantiro_translations)
endfunction()

# braxel_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program.
function(braxel_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT B_SOURCES)
        set(B_SOURCES ${name}.cpp)
    endif()
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

# braxel_compiled_targets(<out> <folder>...)
# The libraries and programs made in those folders of the source tree and
# below them, folder by folder.
function(braxel_compiled_targets out)
    set(compiled)
    foreach(folder ${ARGN})
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
            continue()
        endif()
        braxel_targets_below(${CMAKE_SOURCE_DIR}/${folder} targets)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
                list(APPEND compiled ${target})
            endif()
        endforeach()
    endforeach()
    set(${out} ${compiled} PARENT_SCOPE)
endfunction()
