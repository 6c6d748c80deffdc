#pragma once

// The items the item tests lend, beside the readers of the circulation fixture.

#include "circulation_fixture.h"
#include "database.h"
#include "states.h"

namespace tushu::test {

// Readers of fillCirculation; items: Y1 红楼梦(电视剧), Y2 西游记(动画), Y3 英语听力 and
// Y4 地图集 on the shelf, one of one; Y5 百科光盘 lent out (none left); Y6 教学挂图, three
// of three. Classes 01 影视 (0101 电视剧, 012 动画), 02 电子出版物, 1001 其他.
inline void fillItems(Database &db)
{
    fillCirculation(db);
    const QString item = QStringLiteral(R"(insert into "音像制品" ("编号","名称","分类号","分类名称","价格","出版社名",
        "在馆状态","总数量","剩余数量","借出次数") values (?,?,?,?,?,?,?,?,?,0))");
    const QString &shelf = state::kOnShelf;
    db.exec(item, {"Y1", "红楼梦(电视剧)", "0101", "电视剧", "120.00", "中央电视台", shelf, 1, 1});
    db.exec(item, {"Y2", "西游记(动画)", "012", "动画", "45.50", "上海美影", shelf, 1, 1});
    db.exec(item, {"Y3", "英语听力", "01", "影视", "12.00", "外研社", shelf, 1, 1});
    db.exec(item, {"Y4", "地图集", "02", "电子出版物", "30.00", "地图出版社", shelf, 1, 1});
    db.exec(item, {"Y5", "百科光盘", "1001", "其他", "80.00", "百科出版社", state::kLent, 1, 0});
    db.exec(item, {"Y6", "教学挂图", "1001", "其他", "15.00", "教育出版社", shelf, 3, 3});
    const QString cls
        = QStringLiteral(R"(insert into "音像制品类型" ("分类号","分类名称","父号") values (?,?,?) returning "ID")");
    const qint64 film = db.insertReturningId(cls, {"01", "影视", 0});
    db.insertReturningId(cls, {"0101", "电视剧", film});
    db.insertReturningId(cls, {"012", "动画", film});
    db.insertReturningId(cls, {"02", "电子出版物", 0});
    db.insertReturningId(cls, {"1001", "其他", 0});
}

inline qint64 itemId(Database &db, const QString &number)
{
    return db.scalar(QStringLiteral(R"(select "ID" from "音像制品" where "编号"=?)"), {number}).toLongLong();
}

} // namespace tushu::test
