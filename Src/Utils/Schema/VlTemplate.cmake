# The template database "vl.fbk" that the first start restores.
#
# It is built from vl-schema.sql and vl-template-data.sql with isql-fb in
# embedded mode and backed up with gbak -b: both tools come with
# firebird3.0-utils, which the program needs for gbak anyway, so no build-time
# program of our own is required. Nothing binary is kept in the sources.

find_program(VELMORA_ISQL_FB isql-fb REQUIRED)
find_program(VELMORA_GBAK gbak REQUIRED)

set(VELMORA_SCHEMA_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(VELMORA_SCHEMA_SQL "${VELMORA_SCHEMA_DIR}/vl-schema.sql")
set(VELMORA_TEMPLATE_DATA_SQL "${VELMORA_SCHEMA_DIR}/vl-template-data.sql")
set(VELMORA_TEMPLATE_FBK "${PROJECT_BINARY_DIR}/vl.fbk")

add_custom_command(
  OUTPUT "${VELMORA_TEMPLATE_FBK}"
  COMMAND "${CMAKE_COMMAND}"
          "-DISQL=${VELMORA_ISQL_FB}"
          "-DGBAK=${VELMORA_GBAK}"
          "-DSCHEMA=${VELMORA_SCHEMA_SQL}"
          "-DDATA=${VELMORA_TEMPLATE_DATA_SQL}"
          "-DWORKDIR=${PROJECT_BINARY_DIR}/vl-template"
          "-DOUTPUT=${VELMORA_TEMPLATE_FBK}"
          -P "${VELMORA_SCHEMA_DIR}/BuildTemplate.cmake"
  DEPENDS "${VELMORA_SCHEMA_SQL}" "${VELMORA_TEMPLATE_DATA_SQL}" "${VELMORA_SCHEMA_DIR}/BuildTemplate.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/FirebirdScript.cmake"
  COMMENT "Building the template database vl.fbk"
  VERBATIM)
add_custom_target(VelmoraTemplate ALL DEPENDS "${VELMORA_TEMPLATE_FBK}")
