# cmake -P script: makes a database file the storage tests copy, once per
# build instead of once per test process (a restore takes seconds, a copy
# milliseconds). Arguments: GBAK, GFIX, WORKDIR, OUTPUT, and either FBK (the
# backup to restore) or ISQL, SCHEMA and DATA (a schema to build, back up and
# restore, as an old database reaches Firebird 3).
#
# The file has forced writes off (see tests/support/FirebirdForcedWrites.h) and
# is read-only: a test that attached it instead of a copy would change what
# every later copy starts from, and fails instead.

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/FirebirdScript.cmake")
velmora_firebird_script(BuildTestDatabase.cmake GBAK GFIX WORKDIR OUTPUT)

function(run what)
  execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

set(db "${WORKDIR}/restored.fdb")
file(REMOVE "${db}")
if(DEFINED FBK)
  set(backup "${FBK}")
else()
  set(built "${WORKDIR}/built.fdb")
  set(backup "${WORKDIR}/built.fbk")
  file(REMOVE "${built}" "${backup}")
  file(WRITE "${WORKDIR}/create.sql"
"SET NAMES UTF8;
SET SQL DIALECT 3;
CREATE DATABASE '${built}' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251;
SET AUTODDL ON;
INPUT '${SCHEMA}';
COMMIT;
INPUT '${DATA}';
COMMIT;
")
  run("isql-fb on ${SCHEMA}" "${ISQL}" -q -b -user SYSDBA -i "${WORKDIR}/create.sql")
  run("gbak -b" "${GBAK}" -b -user SYSDBA "${built}" "${backup}")
  file(REMOVE "${built}")
endif()
run("gbak -c" "${GBAK}" -c -user SYSDBA "${backup}" "${db}")
run("gfix -write async" "${GFIX}" -user SYSDBA -write async "${db}")
file(CHMOD "${db}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
file(RENAME "${db}" "${OUTPUT}")
