/*
 * Builds the fixed descriptions of the book and periodical holding kinds that the lending, return
 * and renewal desks read. Each function fills a function-local static on its first call and
 * returns a reference to it, so every caller shares one object. That object lives until the
 * program ends, which matters because LendDesk keeps its kind as a const reference in m_kind
 * rather than as a copy. The entries are positional, so their order must follow the members of
 * HoldingKind.
 */
#include "holding_kind.h"

namespace tushu::circulation {

const HoldingKind &bookKind()
{
    // C++ initialises a function-local static once, even when the first calls come from several
    // threads; later calls only return the reference.
    static const HoldingKind kind {
        HoldingKind::Holding::Book,
        QStringLiteral("书籍资料"),
        QStringLiteral("书籍编号"),
        QStringLiteral("书籍名称"),
        QStringLiteral("书籍价格"),
        QStringLiteral("标准ISBN"),
        QStringLiteral("当前本数"),
        QStringLiteral("密级"),
        QStringLiteral("藏书总量"),
        QStringLiteral("书籍借阅清单"),
        QStringLiteral("书籍归还清单"),
        QStringLiteral("书籍索引"),
        QStringLiteral("书籍注销"),
        QStringLiteral("书籍借出册数"),
        QStringLiteral("书籍借出天数"),
        QStringLiteral("书籍每日租金"),
        QStringLiteral("书籍超期罚款"),
        true,
        QStringLiteral("书籍"),
        QStringLiteral("此书不在馆内！"),
        QStringLiteral("此书馆内剩余不足！"),
        QStringLiteral("此书已经在借阅列表中！"),
        QStringLiteral("没有找到该书籍编号！"),
        QStringLiteral("没有找到该书籍！"),
        QStringLiteral("此书还没有借出！"),
        QStringLiteral("请输入书籍信息！"),
        QStringLiteral("请选中要归还的书籍！"),
        QStringLiteral("请选中要续借的书籍！"),
        QStringLiteral("该读者还未借阅书籍！"),
        QStringLiteral("该读者没有借阅图书！"),
        QStringLiteral("该读者没有续借图书信息！"),
        QStringLiteral("请先输入读者编号或书籍编号！"),
        QStringLiteral("书籍借阅成功！"),
        QStringLiteral("书籍归还成功！"),
        QStringLiteral("书籍续借成功！"),
        QStringLiteral("书籍租金罚款"),
    };
    return kind;
}

const HoldingKind &periodicalKind()
{
    static const HoldingKind kind {
        HoldingKind::Holding::Periodical,
        QStringLiteral("期刊资料"),
        QStringLiteral("期刊编号"),
        QStringLiteral("期刊名称"),
        QStringLiteral("期刊价格"),
        QStringLiteral("标准ISSN"),
        QString(),
        QString(),
        QStringLiteral("馆藏总量"),
        QStringLiteral("期刊借阅清单"),
        QStringLiteral("期刊归还清单"),
        QStringLiteral("期刊索引"),
        QStringLiteral("期刊注销"),
        QStringLiteral("杂志借出册数"),
        QStringLiteral("杂志借出天数"),
        QStringLiteral("期刊每日租金"),
        QStringLiteral("期刊超期罚款"),
        false,
        QStringLiteral("期刊"),
        QStringLiteral("此期刊不在馆内！"),
        QStringLiteral("此期刊馆内剩余不足！"),
        QStringLiteral("此期刊已经在借阅列表中！"),
        QStringLiteral("没有找到该期刊编号！"),
        QStringLiteral("没有找到该期刊！"),
        QStringLiteral("此期刊还没有借出！"),
        QStringLiteral("请输入期刊信息！"),
        QStringLiteral("请选中要归还的期刊！"),
        QStringLiteral("请选中要续借的期刊！"),
        QStringLiteral("该读者还未借阅期刊！"),
        QStringLiteral("该读者没有借阅期刊！"),
        QStringLiteral("该读者没有续借期刊信息！"),
        QStringLiteral("请先输入读者编号或期刊编号！"),
        QStringLiteral("期刊借阅成功！"),
        QStringLiteral("期刊归还成功！"),
        QStringLiteral("期刊续借成功！"),
        QStringLiteral("期刊租金罚款"),
    };
    return kind;
}

} // namespace tushu::circulation
