/*
 * Gathers the helpers the page handlers share; apart from the log line's mutex and the fixed
 * notice table, they keep no state. A LogLine collects text through its QTextStream and writes it
 * on destruction, so a log() temporary prints once its statement ends. Tokens from randomToken are
 * what sameToken compares, ids and forwarded addresses are parsed from request text, and catalogue
 * hits are flattened into the string-keyed maps that the templates read.
 */
#include "web_site_support.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstdio>
#include <mutex>
#include <sodium.h>

namespace tushu::web {

// The mutex is static, so it is shared by every LogLine: two lines finishing at the same time are
// written one after the other and never interleave on stderr.
LogLine::~LogLine()
{
    static std::mutex mutex;
    // QTextStream buffers what it is given, so it must be flushed before m_text holds everything
    // that was streamed in.
    m_stream.flush();
    const QByteArray bytes = m_text.toUtf8();
    const std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

namespace {

// Numbers become decimal text, and every other field is passed through as it stands for the
// templates.
QVariantHash hitValues(const CatalogueHit &h)
{
    return {{QStringLiteral("id"), QString::number(h.id)}, {QStringLiteral("number"), h.number},
        {QStringLiteral("title"), h.title}, {QStringLiteral("author"), h.author},
        {QStringLiteral("publisher"), h.publisher}, {QStringLiteral("isbn"), h.isbn},
        {QStringLiteral("classCode"), h.classCode}, {QStringLiteral("callNumber"), h.callNumber},
        {QStringLiteral("availability"), h.availability}, {QStringLiteral("onShelf"), h.onShelf}};
}

} // namespace

QByteArray randomToken()
{
    // Fills 32 bytes as eight 32-bit words (32 / 4) from the system generator, so hex encoding
    // gives 64 characters.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}

bool sameToken(const QString &a, const QString &b)
{
    const QByteArray x = a.toLatin1();
    const QByteArray y = b.toLatin1();
    // Empty tokens never match, so a missing form field cannot equal a missing token. The lengths
    // are checked first because sodium_memcmp compares a fixed count of bytes, and its running
    // time does not depend on where the bytes differ.
    return !x.isEmpty() && x.size() == y.size() && sodium_memcmp(x.constData(), y.constData(), x.size()) == 0;
}

std::optional<qint64> idOf(const QString &text)
{
    // Anchored, 1 to 18 digits. The largest value, 999,999,999,999,999,999, is below qint64's
    // maximum, so toLongLong cannot overflow. Signs, spaces and empty text get nullopt.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

QVariantList hitList(const QList<CatalogueHit> &hits)
{
    QVariantList out;
    for (const CatalogueHit &h : hits)
        out << hitValues(h);
    return out;
}

// For example, ("sid", "abc", "/", -1, true) gives "sid=abc; Path=/; HttpOnly; SameSite=Strict;
// Secure". A maxAge of 0 is written as Max-Age=0.
QByteArray cookie(const QString &name, const QString &value, const QString &path, int maxAge, bool secure)
{
    QByteArray c
        = name.toLatin1() + '=' + value.toLatin1() + "; Path=" + path.toLatin1() + "; HttpOnly; SameSite=Strict";
    if (maxAge >= 0)
        c += "; Max-Age=" + QByteArray::number(maxAge);
    if (secure)
        c += "; Secure";
    return c;
}

QString clientAddress(const HttpRequest &request)
{
    QString address = request.peer.toString();
    // The forwarded header is used only when the peer is loopback. Its last comma-separated entry
    // is the one the nearest proxy appended: "a, b" gives "b", cut to 64 characters.
    if (request.peer.isLoopback() && !request.header("x-forwarded-for").isEmpty())
        address = QString::fromLatin1(request.header("x-forwarded-for").split(',').last().trimmed()).left(64);
    return address;
}

QString noticeText(const QString &code)
{
    static const QHash<QString, QString> texts {
        {QStringLiteral("reserved"), QStringLiteral("预定成功！")},
        {QStringLiteral("cancelled"), QStringLiteral("已取消预定。")},
        {QStringLiteral("requested"), QStringLiteral("已申请归还。")},
        {QStringLiteral("renewed"), QStringLiteral("续借成功。")},
        {QStringLiteral("fav_added"), QStringLiteral("已加入我的收藏。")},
        {QStringLiteral("fav_removed"), QStringLiteral("已从我的收藏中移除。")},
        {QStringLiteral("cart_added"), QStringLiteral("已加入借书车。")},
        {QStringLiteral("cart_removed"), QStringLiteral("已从借书车中移除。")},
        {QStringLiteral("loggedout"), QStringLiteral("您已退出登录。")},
        {QStringLiteral("reviewed"), QStringLiteral("评论已发表。")},
        {QStringLiteral("topped"), QStringLiteral("已顶。")},
        {QStringLiteral("review_deleted"), QStringLiteral("评论已删除。")},
        {QStringLiteral("saved"), QStringLiteral("已保存。")},
        {QStringLiteral("deleted"), QStringLiteral("已删除。")},
        {QStringLiteral("password"), QStringLiteral("密码已修改。")},
    };
    // QHash::value returns an empty string for an unknown or empty code.
    return texts.value(code);
}

} // namespace tushu::web
