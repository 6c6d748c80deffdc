# Tests for the parts of the core library that need no database or screen.
tushu_add_test(NAME tst_pinyin SOURCES tst_pinyin.cpp)
tushu_add_test(NAME tst_isbn SOURCES tst_isbn.cpp)
tushu_add_test(NAME tst_money SOURCES tst_money.cpp)
tushu_add_test(NAME tst_dates SOURCES tst_dates.cpp)
tushu_add_test(NAME tst_password SOURCES tst_password.cpp)
