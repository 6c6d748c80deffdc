#pragma once

#include <QString>

namespace tushu::circulation {

// What the desks lend: books, periodicals, or audio-visual and other items. The lending,
// return and renewal logic is one for all; a holding kind names the tables and columns it
// works on, the reader type's limits and rates that apply, and the words the desks use.
struct HoldingKind {
    enum class Holding { Book, Periodical, Item };
    Holding holding;

    // The catalogue and its columns as the desks read them.
    QString catalogue; // 书籍资料
    QString number; // 书籍编号
    QString title; // 书籍名称
    QString price; // 书籍价格
    QString standardNumber; // 标准ISBN
    QString volume; // 当前本数; empty when the catalogue has none
    QString secrecy; // 密级; empty when the catalogue has none
    QString total; // 藏书总量
    QString onShelfCount; // 馆内剩余: the copies left, counted down in one-to-many mode

    // The open and the finished loans, and their link to the catalogue row.
    QString loans; // 书籍借阅清单
    QString returns; // 书籍归还清单
    QString link; // 书籍索引
    QString writeOff; // 书籍注销; empty when the kind is never written off
    // Whether the finished loans keep 超期天数, 租金金额 and 罚款金额 beside 借出天数.
    bool returnAmounts = true;

    // The columns of 读者类型 that apply. Empty when reader types play no part: every
    // reader may then hold 1000 for 1000 days, with no rent and no fine.
    QString limitColumn; // 书籍借出册数
    QString daysColumn; // 书籍借出天数
    QString rentColumn; // 书籍每日租金
    QString fineColumn; // 书籍超期罚款

    // Whether reservations (读者预定) hold copies of this kind.
    bool reservations = false;

    // How the desks look for a copy: by number alone, or also by ISBN (ISSN) and title,
    // with the catalogue's picker and the view of the reader's loans.
    bool catalogueSearch = true;

    // The words of the desks.
    QString noun; // 书籍
    QString listNoun; // 书籍, before 编号, 名称, 类型, 价格 in the desks' boxes and lists
    QString copyPanel; // 书籍信息, the lending desk's panel of the copy
    QString notOnShelf; // 此书不在馆内！
    QString shelfShort; // 此书馆内剩余不足！
    QString alreadyListed; // 此书已经在借阅列表中！; empty: a copy scanned again is listed once
    QString notFoundNumber; // 没有找到该书籍编号！
    QString notFound; // 没有找到该书籍！
    QString enterNumber; // 请输入期刊编号！; empty: the lending desk moves on to the next box
    QString notLent; // 此书还没有借出！
    QString nothingToLend; // 请输入书籍信息！
    QString noneTickedToReturn; // 请选中要归还的书籍！
    QString noneTickedToRenew; // 请选中要续借的书籍！
    QString neverBorrowed; // 该读者还未借阅书籍！
    QString noLoansToReturn; // 该读者没有借阅图书！
    QString noLoansToRenew; // 该读者没有续借图书信息！
    QString noReaderToReturn; // 请先输入读者编号或书籍编号！
    QString lent; // 书籍借阅成功！
    QString returned; // 书籍归还成功！
    QString renewed; // 书籍续借成功！
    QString depositNote; // 书籍租金罚款
    // The return desk's number box when it is not the list noun's: 资料编号【F3】 for items.
    QString returnBoxCaption;

    bool isBook() const { return holding == Holding::Book; }
    // Whether the reader type's rent and fine apply (the return desk shows the amounts).
    bool charged() const { return !rentColumn.isEmpty(); }
};

const HoldingKind &bookKind();
const HoldingKind &periodicalKind();
// Audio-visual, electronic and other items (音像制品): no volumes, no secrecy, no
// reservations, no reader-type limits, no rent and no fine.
const HoldingKind &itemKind();

} // namespace tushu::circulation
