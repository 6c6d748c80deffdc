#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace tushu {

class Config;
class Library;

// A desktop reader/writer of contactless reader cards. The three operations return
// 0 on success and any other value on failure.
class CardReader {
public:
    static constexpr int kBlock = 2; // the block that holds the reader number
    static constexpr int kBufferSize = 251; // bytes of that block, NUL included

    virtual ~CardReader() = default;
    virtual int open(int port) = 0;
    // Fills buffer (resized to kBufferSize) with the card's block.
    virtual int read(int block, QByteArray &buffer) = 0;
    // Writes buffer (kBufferSize bytes) to the card's block.
    virtual int write(int block, const QByteArray &buffer) = 0;
};

// The back end the configuration names in [SetCard] Reader: "simulated" keeps the card in
// the file devices/card.bin of the library folder (for demonstrations and tests); "none"
// or anything else has no reader, so every call fails.
std::unique_ptr<CardReader> makeCardReader(const Library &library, const Config &config);

// The reader number on the card (GBK text up to the first NUL); nullopt when reading failed.
std::optional<QString> readCardNumber(CardReader &reader);

enum class CardWriteResult { Ok, Failed, TooLong };
// Writes a reader number as NUL-terminated GBK text; TooLong when it does not fit the block.
CardWriteResult writeCardNumber(CardReader &reader, const QString &number);

} // namespace tushu
