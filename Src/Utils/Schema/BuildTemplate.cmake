# cmake -P script: creates an empty database from the schema, fills the
# template rows and backs it up to OUTPUT. Arguments: ISQL, GBAK, SCHEMA, DATA,
# WORKDIR, OUTPUT.

include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/FirebirdScript.cmake")
velmora_firebird_script(BuildTemplate.cmake ISQL GBAK SCHEMA DATA WORKDIR OUTPUT)

set(db "${WORKDIR}/vl.fdb")
set(tmpfbk "${OUTPUT}.tmp")
file(REMOVE "${db}" "${tmpfbk}")

file(WRITE "${WORKDIR}/create.sql"
"SET NAMES UTF8;
SET SQL DIALECT 3;
CREATE DATABASE '${db}' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251;
SET AUTODDL ON;
INPUT '${SCHEMA}';
COMMIT;
INPUT '${DATA}';
COMMIT;
")

execute_process(
  COMMAND "${ISQL}" -q -b -user SYSDBA -i "${WORKDIR}/create.sql"
  INPUT_FILE /dev/null
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  file(REMOVE "${db}")
  message(FATAL_ERROR "isql-fb failed (${rc}) on the schema:\n${out}\n${err}")
endif()

execute_process(
  COMMAND "${GBAK}" -b -user SYSDBA "${db}" "${tmpfbk}"
  INPUT_FILE /dev/null
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(REMOVE "${db}")
if(NOT rc EQUAL 0)
  file(REMOVE "${tmpfbk}")
  message(FATAL_ERROR "gbak -b failed (${rc}):\n${out}\n${err}")
endif()
file(RENAME "${tmpfbk}" "${OUTPUT}")
