# Pictures of the Tango icon theme (public domain, Debian's tango-icon-theme)
# copied at configure time into a Qt resource of a target: nothing binary is
# checked in and no icon theme is needed at run time.
find_path(VELMORA_TANGO_DIR 16x16/actions/window-new.png PATHS /usr/share/icons/Tango REQUIRED)

# velmora_tango_images(<target> <name> <prefix> <category/icon>...): each icon
# at 16, 22 and 32 pixels as "<prefix>/<size>/<icon>.png".
function(velmora_tango_images target name prefix)
  set(dir "${PROJECT_BINARY_DIR}/tango/${name}")
  set(entries "")
  foreach(size 16 22 32)
    foreach(icon IN LISTS ARGN)
      get_filename_component(base "${icon}" NAME)
      configure_file("${VELMORA_TANGO_DIR}/${size}x${size}/${icon}.png" "${dir}/${size}/${base}.png" COPYONLY)
      string(APPEND entries "    <file>${size}/${base}.png</file>\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT "${dir}/${name}.qrc"
    CONTENT "<RCC>\n  <qresource prefix=\"${prefix}\">\n${entries}  </qresource>\n</RCC>\n")
  qt_add_resources(rcc_sources "${dir}/${name}.qrc")
  # Every resource file of rcc defines the same file-local initializer object.
  set_source_files_properties(${rcc_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${rcc_sources})
endfunction()
