# The standard and Qt headers most units include, compiled once for a family
# of targets instead of parsed again by every batch: the kernel compiles the set
# its libraries, programs and benchmarks reuse; the test programs reuse a set
# that adds the test framework. A header left out
# here still has to be included by the unit that uses it; -DVELMORA_PCH=OFF
# builds without them, to see that every unit includes what it uses.
option(VELMORA_PCH "Precompile the standard and Qt headers most units include" ON)

set(VELMORA_PCH_HEADERS
  <algorithm> <cmath> <functional> <map> <memory> <utility> <vector>
  <QApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QFrame> <QGridLayout>
  <QGroupBox> <QHBoxLayout> <QHash> <QHeaderView> <QLabel> <QLineEdit> <QList> <QMenu>
  <QPainter> <QPointer> <QPushButton> <QSet> <QString> <QStringList> <QTimer> <QToolButton>
  <QVBoxLayout> <QVariant> <QWidget>)
set(VELMORA_TEST_PCH_HEADERS ${VELMORA_PCH_HEADERS}
  <gtest/gtest.h> <QMdiArea> <QMdiSubWindow> <QTemporaryDir>)

# velmora_precompile_headers(<target> HEADERS <header>...) compiles a set;
# velmora_precompile_headers(<target> FROM <target>) reuses one, which holds
# only while both targets compile with the same options.
function(velmora_precompile_headers target)
  if(NOT VELMORA_PCH)
    return()
  endif()
  cmake_parse_arguments(A "" "FROM" "HEADERS" ${ARGN})
  if(A_FROM)
    target_precompile_headers(${target} REUSE_FROM ${A_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${A_HEADERS})
  endif()
endfunction()
