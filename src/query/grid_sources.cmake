# The shared list grid of every list screen.
set(TUSHU_GRID_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gridcolumn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridexport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagedmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selectitemDlg.cpp
)
