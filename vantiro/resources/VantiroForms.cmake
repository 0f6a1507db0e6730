# Forms whose 720-line variant is the 1080 form at two thirds of the size are
# kept once; the "_720p" file is written at build time by uiscale.
#
# vantiro_add_scaled_forms(<target> <resource name> <form.ui>...)
# adds a resource <resource name> to the target holding, under the prefix
# "/forms", "resource/forms/<Name>.ui" (the form as written) and
# "resource/forms/<Name>_720p.ui" (generated). A static library must call
# Q_INIT_RESOURCE(<resource name>) once before loading these forms.
function(vantiro_add_scaled_forms target resource_name)
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${resource_name})
    set(entries "")
    set(generated "")
    foreach(form ${ARGN})
        get_filename_component(form_abs ${form} ABSOLUTE)
        get_filename_component(form_name ${form} NAME_WE)
        set(scaled ${out_dir}/${form_name}_720p.ui)
        add_custom_command(OUTPUT ${scaled}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
            COMMAND vantiro_uiscale ${form_abs} ${scaled}
            DEPENDS vantiro_uiscale ${form_abs}
            COMMENT "Writing the 720 form ${form_name}_720p.ui"
            VERBATIM)
        string(APPEND entries
            "<file alias=\"resource/forms/${form_name}.ui\">${form_abs}</file>"
            "<file alias=\"resource/forms/${form_name}_720p.ui\">${scaled}</file>")
        list(APPEND generated ${scaled})
    endforeach()
    set(qrc ${out_dir}/${resource_name}.qrc)
    file(CONFIGURE OUTPUT ${qrc}
        CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\"><qresource prefix=\"/forms\">${entries}</qresource></RCC>\n")
    set_source_files_properties(${qrc} PROPERTIES SKIP_AUTORCC ON)
    qt5_add_resources(rcc_sources ${qrc})
    set_source_files_properties(${rcc_sources} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
    target_sources(${target} PRIVATE ${rcc_sources} ${generated})
endfunction()
