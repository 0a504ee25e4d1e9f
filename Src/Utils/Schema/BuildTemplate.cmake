# cmake -P script: creates an empty database from the schema, fills the
# template rows and backs it up to OUTPUT. Arguments: ISQL, GBAK, SCHEMA, DATA,
# WORKDIR, OUTPUT.

foreach(arg ISQL GBAK SCHEMA DATA WORKDIR OUTPUT)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "BuildTemplate.cmake: ${arg} is not set")
  endif()
endforeach()

# The engine needs a UTF-8 locale for paths and texts. A lock folder of our own
# keeps a normal user clear of root's /tmp/firebird; nothing else opens this
# database, so it needs no sharing with other processes.
set(ENV{LANG} "C.UTF-8")
set(ENV{LC_ALL} "C.UTF-8")
if("$ENV{FIREBIRD_LOCK}" STREQUAL "")
  set(ENV{FIREBIRD_LOCK} "${WORKDIR}/lock")
  file(MAKE_DIRECTORY "${WORKDIR}/lock")
endif()

file(MAKE_DIRECTORY "${WORKDIR}")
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
