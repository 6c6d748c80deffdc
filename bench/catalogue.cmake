# The catalogue list over a large generated library: pages, totals, searches, saving a book.
if(TARGET tushu_catalogue)
  add_executable(bench_catalogue ${CMAKE_CURRENT_LIST_DIR}/bench_catalogue.cpp)
  target_link_libraries(bench_catalogue PRIVATE tushu_catalogue)
endif()
