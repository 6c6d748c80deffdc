#pragma once

// What tushu-xls-reader writes on its standard output for the program that started it:
// a sequence of records in the machine's own byte order, ended by an end record.
//   cell     'C'  u32 row, u16 column, u8 kind, then for text (and dates as text) u32
//                 length and that many UTF-8 bytes, for an integer i64, for a number f64
//   failure  'E'  u8 reason, u32 row, u16 column (the cell, for CellUnreadable)
//   end      'Z'
// Only cells that hold something are written. The reader of the records checks every
// length against its own limits before it waits for the bytes.

#include <cstdint>

namespace tushu::xlsreader {

constexpr char kCellRecord = 'C';
constexpr char kFailureRecord = 'E';
constexpr char kEndRecord = 'Z';

enum Kind : std::uint8_t { Text = 0, Integer = 1, Number = 2, DateTime = 3 };
enum Reason : std::uint8_t { NotXls = 1, Password = 2, NoSheet = 3, SheetUnreadable = 4, CellUnreadable = 5 };

// The limits the reader puts on itself: address space and processor time.
constexpr std::uint64_t kMemoryLimitBytes = std::uint64_t(1) << 30;
constexpr unsigned kCpuLimitSeconds = 20;

} // namespace tushu::xlsreader
