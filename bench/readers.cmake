# The reader list, its searches and the desk lookup over a large generated library.
if(TARGET tushu_readers)
  add_executable(bench_readers ${CMAKE_CURRENT_LIST_DIR}/bench_readers.cpp)
  target_link_libraries(bench_readers PRIVATE tushu_readers)
endif()
