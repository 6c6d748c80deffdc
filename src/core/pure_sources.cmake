# Sources of the core library that need only QtCore and libsodium.
set(TUSHU_CORE_PURE_SOURCES pinyin.cpp isbn.cpp money.cpp clock.cpp dates.cpp password.cpp)
