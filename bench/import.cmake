# MARC codec against yaz-marcdump, and MARC import into SQLite (and PostgreSQL with --pg).
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/bench_import.cpp)
target_link_libraries(bench_import PRIVATE tushu_import)
