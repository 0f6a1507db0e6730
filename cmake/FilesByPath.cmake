# The files_by_path check (tests/core/check_files_by_path.py, docs/files.md):
# clang reads every translation unit of the product folders with the build's
# own compile command (compile_commands.json) and files_by_path_scan names each
# call that makes, opens for writing, renames, narrows or removes a file or
# folder by its path, by what it calls in the AST. Each unit is read by a build
# step of its own, after its target (so its generated headers are there), with
# the headers it read as its dependencies: ninja reads the units in parallel
# during the build and again only those that changed. A clang precompiled
# header of the Qt headers the targets precompile (gcc's cannot be read by
# clang), one per set of headers, keeps a unit's read short. The CTest test
# only gathers the results and applies the allow-list.
#
# braxel_files_by_path(<areas...>) defines, for the targets below those folders:
#   files_by_path_scan    the scanner (needs clang's C++ libraries, scripts/setup)
#   files_by_path_scans   every unit read (part of `all`)
# and sets BRAXEL_FBP_MANIFEST, BRAXEL_FBP_CLANGXX, BRAXEL_FBP_MISSING (why the
# check cannot run, empty when it can) in the caller's scope.

function(braxel_files_by_path)
    set(areas ${ARGN})
    set(fbp ${CMAKE_BINARY_DIR}/files_by_path)
    set(script ${CMAKE_SOURCE_DIR}/tests/core/check_files_by_path.py)
    set(manifest ${fbp}/manifest.txt)
    set(BRAXEL_FBP_MANIFEST ${manifest} PARENT_SCOPE)

    # clang's libraries and the clang++ of the same version (its PCH must be
    # read by the scanner).
    set(missing "")
    find_program(BRAXEL_LLVM_CONFIG NAMES llvm-config-14 llvm-config)
    if(BRAXEL_LLVM_CONFIG)
        foreach(what includedir libdir bindir)
            execute_process(COMMAND ${BRAXEL_LLVM_CONFIG} --${what} OUTPUT_VARIABLE llvm_${what}
                            OUTPUT_STRIP_TRAILING_WHITESPACE)
        endforeach()
        find_path(BRAXEL_CLANG_TOOLING_INCLUDE clang/Tooling/Tooling.h HINTS ${llvm_includedir} NO_DEFAULT_PATH)
        find_library(BRAXEL_CLANG_CPP NAMES clang-cpp HINTS ${llvm_libdir} NO_DEFAULT_PATH)
        find_library(BRAXEL_LLVM_LIBRARY NAMES LLVM HINTS ${llvm_libdir} NO_DEFAULT_PATH)
        find_program(BRAXEL_FBP_CLANGXX NAMES clang++ HINTS ${llvm_bindir} NO_DEFAULT_PATH)
    endif()
    if(NOT BRAXEL_LLVM_CONFIG OR NOT BRAXEL_CLANG_TOOLING_INCLUDE OR NOT BRAXEL_CLANG_CPP OR NOT BRAXEL_LLVM_LIBRARY
       OR NOT BRAXEL_FBP_CLANGXX)
        set(missing "clang's C++ libraries or clang++ were not found at configure time (scripts/setup installs libclang-14-dev, libclang-cpp14-dev, llvm-14-dev and clang-14)")
        message(WARNING "files_by_path: ${missing}; the files_by_path tests fail until they are installed")
        set(BRAXEL_FBP_MISSING "${missing}" PARENT_SCOPE)
        set(BRAXEL_FBP_CLANGXX "" PARENT_SCOPE)
        return()
    endif()
    set(BRAXEL_FBP_MISSING "" PARENT_SCOPE)
    set(BRAXEL_FBP_CLANGXX ${BRAXEL_FBP_CLANGXX} PARENT_SCOPE)

    add_executable(files_by_path_scan ${CMAKE_SOURCE_DIR}/tests/core/files_by_path_scan.cpp)
    target_include_directories(files_by_path_scan SYSTEM PRIVATE ${BRAXEL_CLANG_TOOLING_INCLUDE})
    # clang's libraries are built without run-time type information.
    target_compile_options(files_by_path_scan PRIVATE -fno-rtti)
    target_compile_definitions(files_by_path_scan PRIVATE __STDC_CONSTANT_MACROS __STDC_FORMAT_MACROS
                                                          __STDC_LIMIT_MACROS)
    target_link_libraries(files_by_path_scan PRIVATE ${BRAXEL_CLANG_CPP} ${BRAXEL_LLVM_LIBRARY})
    set_target_properties(files_by_path_scan PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                                                        BUILD_RPATH ${llvm_libdir})

    set(area_arguments)
    set(area_dirs)
    foreach(area ${areas})
        list(APPEND area_dirs ${CMAKE_SOURCE_DIR}/${area})
        list(APPEND area_arguments --area ${CMAKE_SOURCE_DIR}/${area})
    endforeach()

    # Each source belongs to the first target that compiles it; the units of
    # the build folder (moc, rcc, uic output) hold no code of ours that could
    # call anything by path and are not read.
    set(manifest_text "")
    set(all_args)
    set(scan_targets)
    set(taken)
    set(pch_groups)
    braxel_compiled_targets(targets ${areas})
    foreach(target ${targets})
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        # The target whose precompiled header this one's units include,
        # and the clang PCH of its headers, one for every target that
        # precompiles the same headers.
        get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        set(pch_target ${target})
        if(reuse)
            set(pch_target ${reuse})
        endif()
        get_target_property(headers ${pch_target} PRECOMPILE_HEADERS)
        set(pch_file "")
        if(headers)
            # What else a PCH must share with the units that read it: -fPIC
            # or -fPIE, the visibility.
            get_target_property(pch_type ${pch_target} TYPE)
            get_target_property(visibility ${pch_target} CXX_VISIBILITY_PRESET)
            get_target_property(inlines ${pch_target} VISIBILITY_INLINES_HIDDEN)
            string(MD5 group "${headers};${pch_type};${visibility};${inlines}")
            string(SUBSTRING ${group} 0 12 group)
            set(pch_file ${fbp}/pch/qt-${group}.pch)
            list(APPEND pch_groups ${group})
            list(APPEND pch_members_${group} ${pch_target})
        endif()
        set(results)
        foreach(source ${sources})
            if(NOT source MATCHES "\\.(cpp|cc|cxx|c)$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
            set(inside FALSE)
            foreach(dir ${area_dirs})
                cmake_path(IS_PREFIX dir ${source} NORMALIZE inside_this)
                if(inside_this)
                    set(inside TRUE)
                endif()
            endforeach()
            if(NOT inside OR source IN_LIST taken)
                continue()
            endif()
            list(APPEND taken ${source})
            cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
            set(unit ${fbp}/units/${relative})
            string(APPEND manifest_text "tu\t${source}\t${target}\t${unit}.args\t${unit}.calls\n")
            list(APPEND all_args ${unit}.args)
            add_custom_command(OUTPUT ${unit}.calls
                COMMAND files_by_path_scan --root ${CMAKE_SOURCE_DIR} ${area_arguments}
                        --args ${unit}.args --output ${unit}.calls --depfile ${unit}.d
                DEPENDS ${unit}.args files_by_path_scan ${source} ${pch_file}
                DEPFILE ${unit}.d
                COMMENT "Looking for calls by path in ${relative}"
                VERBATIM)
            list(APPEND results ${unit}.calls)
        endforeach()
        if(results)
            # Only once the target is built are its generated headers there.
            add_custom_target(files_by_path_${target} DEPENDS ${results})
            add_dependencies(files_by_path_${target} ${target} files_by_path_commands)
            list(APPEND scan_targets files_by_path_${target})
        endif()
    endforeach()

    # clang's precompiled header of each set of Qt headers the targets
    # precompile, from the commands gcc's are made with (check_files_by_path.py
    # takes the definitions all of them share; a unit whose other options
    # differ reads the headers instead).
    list(REMOVE_DUPLICATES pch_groups)
    set(pch_outputs)
    foreach(group ${pch_groups})
        set(members ${pch_members_${group}})
        list(REMOVE_DUPLICATES members)
        set(headers)
        foreach(member ${members})
            get_target_property(binary_dir ${member} BINARY_DIR)
            list(APPEND headers ${binary_dir}/CMakeFiles/${member}.dir/cmake_pch.hxx)
        endforeach()
        list(GET headers 0 header)
        list(JOIN members "," member_list)
        list(JOIN headers "," header_list)
        set(pch ${fbp}/pch/qt-${group}.pch)
        string(APPEND manifest_text "pch\t${member_list}\t${header_list}\t${pch}.args\t${pch}\n")
        list(APPEND all_args ${pch}.args)
        add_custom_command(OUTPUT ${pch}
            COMMAND ${BRAXEL_FBP_CLANGXX} @${pch}.args -MD -MF ${pch}.d -MT ${pch}
            DEPENDS ${pch}.args ${header}
            DEPFILE ${pch}.d
            COMMENT "Precompiling Qt's headers for clang (${member_list})"
            VERBATIM)
        list(APPEND pch_outputs ${pch})
    endforeach()
    # Each unit waits for its own PCH only (a file it depends on).
    add_custom_target(files_by_path_pch DEPENDS ${pch_outputs})
    add_dependencies(files_by_path_pch files_by_path_commands)

    # Written only when it changed, so a new configure reads nothing again.
    file(WRITE ${fbp}/manifest.txt.new "${manifest_text}")
    configure_file(${fbp}/manifest.txt.new ${manifest} COPYONLY)

    # Each unit's clang command, from compile_commands.json; a file is
    # rewritten only when its command changed, so a new configure reads only
    # the units whose command did.
    add_custom_command(OUTPUT ${fbp}/commands.stamp
        BYPRODUCTS ${all_args}
        COMMAND ${Python3_EXECUTABLE} ${script} commands --manifest ${manifest}
                --compile-commands ${CMAKE_BINARY_DIR}/compile_commands.json --clang ${BRAXEL_FBP_CLANGXX}
                --stamp ${fbp}/commands.stamp
        DEPENDS ${CMAKE_BINARY_DIR}/compile_commands.json ${script} ${manifest}
        COMMENT "Deriving clang's commands for the files_by_path check"
        VERBATIM)
    add_custom_target(files_by_path_commands DEPENDS ${fbp}/commands.stamp)
    add_custom_target(files_by_path_scans ALL)
    add_dependencies(files_by_path_scans ${scan_targets})
endfunction()
