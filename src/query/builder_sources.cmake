# The query builder dialogs.
set(TUSHU_BUILDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/table_query_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combined_conditions_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/column_value_picker.cpp
)
