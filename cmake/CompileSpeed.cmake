# Compiling smarter, with the same checks: ccache when it is installed, mold when the compiler
# can link with it, line tables instead of full debug information, precompiled headers. None is
# needed for a correct build; a machine without ccache or mold builds the same programs.

option(VARNEL_CCACHE "Compile through ccache when it is installed" ON)
if(VARNEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VARNEL_CCACHE_PROGRAM ccache)
  if(VARNEL_CCACHE_PROGRAM)
    # Paths relative to the source folder, so that every clone of the project shares one cache;
    # the precompiled headers need the sloppiness ccache documents for them.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${VARNEL_CCACHE_PROGRAM})
    # clang stamps its precompiled headers with a time, which would defeat the cache.
    add_compile_options("$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endif()

# Line tables are what crash stacks and sanitizer reports need; full debug information makes
# an optimised build about a quarter slower. -DVARNEL_LINE_TABLES_ONLY=OFF for a debugger's view.
option(VARNEL_LINE_TABLES_ONLY "RelWithDebInfo builds keep only line tables (-g1)" ON)
if(VARNEL_LINE_TABLES_ONLY)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

option(VARNEL_MOLD "Link with mold when the compiler can" ON)
if(VARNEL_MOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold VARNEL_LINKER_MOLD)
  if(VARNEL_LINKER_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# Precompiled headers: the heavy library headers of each family of targets, parsed once per build
# folder instead of once per file. The first target of a family compiles them and the others
# reuse that result, so the first one's macros must be among every other's: GCC warns of a result
# it cannot use (CMake adds -Winvalid-pch; an error with VARNEL_WERROR) and clang refuses it,
# rather than building slowly in silence. Off with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON, which also shows
# that every file includes what it uses.
set(varnel_pch_std <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <thread> <vector>)
set(varnel_pch_boost ${varnel_pch_std} <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp>
    <boost/asio/steady_timer.hpp> <boost/beast/core.hpp> <boost/beast/http.hpp> <boost/json.hpp>)
# The server-call library has a macro of its JSON parser of its own.
set(varnel_pch_server ${varnel_pch_boost})
set(varnel_pch_gtest ${varnel_pch_boost} <gtest/gtest.h>)
# The Qt classes most of our files use, not whole modules: a smaller result loads faster.
set(varnel_pch_qtclasses <QAction> <QApplication> <QComboBox> <QDate> <QDialog> <QDir> <QFile>
    <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit>
    <QLocale> <QMenu> <QObject> <QPainter> <QPushButton> <QSpinBox> <QString> <QStringList>
    <QTableView> <QTimer> <QUrl> <QVBoxLayout> <QWidget>)
set(varnel_pch_qt ${varnel_pch_std} <boost/json.hpp> ${varnel_pch_qtclasses})
set(varnel_pch_qttest ${varnel_pch_boost} ${varnel_pch_qtclasses} <QtTest>)

function(varnel_precompiled_headers target family)
  # GCC 12 loses the system-header mark of what it precompiled, and then reports its own false
  # -Warray-bounds and -Wstringop-overflow on std::string code inlined into ours (its bug
  # 105651), fatal with -Werror. Clang's own -Warray-bounds stays on in the sanitizer builds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  set(key ${family})
  if(family STREQUAL "qttest")
    # Qt's test library defines each folder's own QT_TESTCASE_SOURCEDIR, which its headers read.
    set(key ${family}-${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_property(host GLOBAL PROPERTY VARNEL_PCH_HOST_${key})
  if(host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  else()
    target_precompile_headers(${target} PRIVATE ${varnel_pch_${family}})
    set_property(GLOBAL PROPERTY VARNEL_PCH_HOST_${key} ${target})
  endif()
endfunction()
