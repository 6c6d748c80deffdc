# The query screens.
set(TUSHU_QUERY_SCREEN_SOURCES query_screens.cpp record_query_screen.cpp)
