# The shared list grid of every list screen.
set(TUSHU_GRID_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/grid_column.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paged_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/column_chooser.cpp
  # The picker of one catalogue record, on the grid.
  ${CMAKE_CURRENT_LIST_DIR}/record_picker.cpp
)
