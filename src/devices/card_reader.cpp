/*
 * Picks the card reader back end named by the configuration and converts between reader numbers
 * and the card's fixed block. readCardNumber() decodes the block up to its first NUL as GB18030
 * and trims the result. writeCardNumber() encodes the number, checks that it fits, and pads the
 * block with NULs. Neither back end here uses the port or block arguments.
 */
#include "card_reader.h"

#include "config.h"
#include "library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tushu {

namespace {

// A card kept in a file of the library folder: the file is the card lying on the reader.
class SimulatedCardReader : public CardReader {
public:
    explicit SimulatedCardReader(QString path) : m_path(std::move(path)) { }

    int open(int) override { return 0; }

    int read(int, QByteArray &buffer) override
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        // A shorter file is padded with NULs and a longer one is cut, so the buffer is always 251
        // bytes.
        buffer = f.read(kBufferSize);
        buffer.resize(kBufferSize, '\0');
        return 0;
    }

    int write(int, const QByteArray &buffer) override
    {
        // The devices folder is created so that the first write works on a fresh library.
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
            return 1;
        // The file always holds exactly 251 bytes: extra input is cut and short input is padded.
        QByteArray block = buffer.left(kBufferSize);
        block.resize(kBufferSize, '\0');
        QSaveFile f(m_path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        if (f.write(block) != block.size())
            return 1;
        return f.commit() ? 0 : 1;
    }

private:
    QString m_path;
};

// No reader attached: nothing ever succeeds.
class NoCardReader : public CardReader {
public:
    int open(int) override { return 1; }
    int read(int, QByteArray &) override { return 1; }
    int write(int, const QByteArray &) override { return 1; }
};

} // namespace

std::unique_ptr<CardReader> makeCardReader(const Library &library, const Config &config)
{
    const QString kind
        = config.ini().value(QStringLiteral("SetCard"), QStringLiteral("Reader"), QStringLiteral("none"));
    if (kind == QLatin1String("simulated"))
        return std::make_unique<SimulatedCardReader>(library.path(QStringLiteral("devices/card.bin")));
    return std::make_unique<NoCardReader>();
}

std::optional<QString> readCardNumber(CardReader &reader)
{
    QByteArray buffer(CardReader::kBufferSize, '\0');
    if (reader.read(CardReader::kBlock, buffer) != 0)
        return std::nullopt;
    QByteArray text = buffer.left(CardReader::kBufferSize);
    const qsizetype nul = text.indexOf('\0');
    // Without a NUL, all 251 bytes are decoded.
    if (nul >= 0)
        text.truncate(nul);
    QStringDecoder decode("GB18030");
    const QString number = decode(text);
    return number.trimmed();
}

CardWriteResult writeCardNumber(CardReader &reader, const QString &number)
{
    QStringEncoder encode("GB18030");
    const QByteArray bytes = encode(number);
    // At most 250 bytes are allowed, so the block always keeps a terminating NUL. For example, 125
    // two-byte characters fit, and 126 give TooLong.
    if (bytes.size() > CardReader::kBufferSize - 1)
        return CardWriteResult::TooLong;
    QByteArray buffer(CardReader::kBufferSize, '\0');
    std::copy(bytes.cbegin(), bytes.cend(), buffer.begin());
    if (reader.write(CardReader::kBlock, buffer) != 0)
        return CardWriteResult::Failed;
    return CardWriteResult::Ok;
}

} // namespace tushu
