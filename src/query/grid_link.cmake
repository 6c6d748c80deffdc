# What the list grid links beyond the query logic: the previews and progress windows,
# printing, and libxlsxwriter for the Excel export.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(tushu_queryui PUBLIC tushu_printingui Qt6::PrintSupport PRIVATE PkgConfig::XLSXWRITER)
