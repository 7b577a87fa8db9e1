# The fuzz targets of the program's readers that need wxWidgets' strings,
# profiles and forms but no window: the report sheets, graph profiles and
# client options of "qvxc.cfg", the profile "logger.conf", the catalogue of
# the program's texts, the meters' calibration and Bluetooth service files
# (".tqc"), and the PDF writer's readers of the report's fonts and logo
# (libharu, zlib). Included from qvxcwin/CMakeLists.txt in the fuzz
# configuration, where the desktop program itself is not built: the targets
# take only the files that read.
find_package(wxWidgets 3.2 COMPONENTS core base)
if(NOT wxWidgets_FOUND)
  message(WARNING "wxWidgets not found: the desktop program's readers are not fuzzed")
  return()
endif()

set(_sources
  app/ClientConfig.cpp app/DamagedSettings.cpp app/ErrorMessage.cpp app/FramePlacement.cpp app/OptionsForm.cpp
  controls/Clock.cpp controls/FormModel.cpp controls/FormatOptions.cpp controls/NumberText.cpp
  controls/Prompt.cpp controls/Secret.cpp controls/TextFormat.cpp
  graph/GraphDialogForm.cpp graph/GraphEnvironment.cpp graph/PickGraphColor.cpp graph/ProfileChoice.cpp
  report/PdfTrueType.cpp report/PdfWriter.cpp
  report/ReportEnvironment.cpp report/ReportSheet.cpp report/ReportText.cpp report/SeriesChooser.cpp
  report/SheetEditorModel.cpp
  res/Cp1250.cpp res/MoFile.cpp res/StringTable.cpp res/Translation.cpp
  devices/meters/MeterCalibrationTables.cpp devices/meters/MeterCalibrationText.cpp
  devices/meters/MeterServiceBluetoothData.cpp devices/meters/TqcFile.cpp)
list(TRANSFORM _sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The string table's ranges register themselves: every object is linked.
file(GLOB _strings CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/strings_*.cpp)
add_library(qvxfuzzreaders OBJECT ${_sources} ${_strings})
target_include_directories(qvxfuzzreaders PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(qvxfuzzreaders SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(qvxfuzzreaders PUBLIC ${wxWidgets_DEFINITIONS})
target_compile_options(qvxfuzzreaders PUBLIC ${wxWidgets_CXX_FLAGS})
find_library(HPDF_LIBRARY hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_package(ZLIB REQUIRED)
# The translation layer sets GTK's stock labels (only where a display is).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_include_directories(qvxfuzzreaders SYSTEM PRIVATE ${HPDF_INCLUDE_DIR})
target_link_libraries(qvxfuzzreaders PUBLIC qvxlogdata qvxclient qvxcommon ${wxWidgets_LIBRARIES} ${HPDF_LIBRARY}
  ZLIB::ZLIB PkgConfig::FUZZ_GTK3)

qvx_add_fuzzers(LIBS qvxfuzzreaders)
