# The query screens.
set(TUSHU_QUERY_SCREEN_SOURCES queryscreens.cpp recordfindDlg.cpp)
