// tushu-xls-reader FILE: reads the first worksheet of an .xls workbook with libfreexl and
// writes its cells on standard output (see xls_reader_protocol.h). The library is not
// trusted with a damaged file, so it runs here, in a process of its own with limits on
// memory and processor time: whatever happens to it cannot take the program down.

#include "xls_reader_protocol.h"

#include <freexl.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tushu::xlsreader;

namespace {

// Writes bytes to standard output. A short write ends the process at once with status 3, so no
// later record is attempted on a stream that no longer takes them.
void put(const void *data, std::size_t size)
{
    if (std::fwrite(data, 1, size, stdout) != size)
        std::_Exit(3); // the reading program has gone
}

// Writes the value's own bytes in the machine's byte order. The caller's cast fixes the field
// width: putValue(std::uint16_t(c)) writes two bytes, and a char constant writes one.
template<typename T> void putValue(T value)
{
    put(&value, sizeof value);
}

// The head of a cell record is one record byte, four bytes of row, two of column and one of kind.
// Each field is written on its own, so no padding comes between them.
void cellHead(unsigned row, unsigned short column, Kind kind)
{
    putValue(kCellRecord);
    putValue(std::uint32_t(row));
    putValue(std::uint16_t(column));
    putValue(std::uint8_t(kind));
}

// A failure travels as a record rather than through the exit status, which stays 0. The library
// handle is closed first when one is open. Row and column carry a position only for CellUnreadable
// and are 0 otherwise.
int failure(const void *handle, Reason reason, unsigned row = 0, unsigned short column = 0)
{
    if (handle)
        freexl_close(handle);
    putValue(kFailureRecord);
    putValue(std::uint8_t(reason));
    putValue(std::uint32_t(row));
    putValue(std::uint16_t(column));
    std::fflush(stdout);
    return 0;
}

// Soft and hard limits are set alike, so the process cannot raise them again.
void limit(int resource, rlim_t value)
{
    const rlimit l {value, value};
    setrlimit(resource, &l);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tushu-xls-reader FILE\n");
        return 2;
    }
#if !defined(__SANITIZE_ADDRESS__)
    limit(RLIMIT_AS, kMemoryLimitBytes); // the address sanitizer reserves far more
#endif
    limit(RLIMIT_CPU, kCpuLimitSeconds);
    // No core file is written after a crash, and no file the process writes may grow past zero
    // bytes.
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, 0);
    // Output is fully buffered in 64 KiB, so the many small field writes leave in large blocks.
    // The buffer is static so it outlives every use of stdout.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    const void *handle = nullptr;
    if (freexl_open(argv[1], &handle) != FREEXL_OK)
        return failure(handle, NotXls);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return failure(handle, Password);
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return failure(handle, NoSheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Sheet 0 is the first worksheet, and its dimensions bound the loops below.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return failure(handle, SheetUnreadable);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            // Any cell the library cannot give ends the whole read, with that cell's row and
            // column in the failure record.
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                return failure(handle, CellUnreadable, r, c);
            switch (cell.type) {
            case FREEXL_CELL_INT:
                cellHead(r, c, Integer);
                putValue(std::int64_t(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                cellHead(r, c, Number);
                putValue(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            // Dates and times come from the library as text. Only a date with a time of day is
            // marked DateTime; a plain date or time goes as Text. A null or empty text writes no
            // record, like an empty cell.
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const char *text = cell.value.text_value;
                const std::size_t length = text ? std::strlen(text) : 0;
                if (length == 0)
                    break;
                cellHead(r, c, cell.type == FREEXL_CELL_DATETIME ? DateTime : Text);
                putValue(std::uint32_t(length));
                put(text, length);
                break;
            }
            // Empty cells and any other type write nothing.
            default:
                break;
            }
        }
    }
    // The end record comes only after every cell. The status is 3 when the final flush fails.
    freexl_close(handle);
    putValue(kEndRecord);
    return std::fflush(stdout) == 0 ? 0 : 3;
}
