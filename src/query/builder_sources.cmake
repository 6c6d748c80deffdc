# The query builder dialogs.
set(TUSHU_BUILDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/findtyDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/findDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zhtjDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/findtySelDlg.cpp
)
