#pragma once

// Where the query screens and the loans view take their rows from: the statement parts of a
// screen over one table or over the loans of one kind, named by their tables and fields.

#include "record_query.h"

namespace tushu::query {

// A field of a join, with the table that holds it.
struct TableField {
    QString table;
    QString field;
};

// Selects fields of a join, each named with its table; sorting and sums name them the same way.
void selectTableFields(RecordQuery &query, const QList<TableField> &fields);

// The statement parts of a query screen: its rows, and the SQL of the columns its searches,
// orders and buttons use (empty where the screen has no such search).
struct QueryScreenSource {
    RecordQuery base;
    QString showAllOrder;
    QStringList searchColumns; // one per search option, in the order given
    QString classColumn;
    QString itemColumn;
    QString readerColumn;
    QString dueColumn;
    QString todayColumn;
};

// A screen over one table: every column but its pictures.
struct TableScreenFields {
    QString table;
    QString key;
    QString order;
    QString today;
    QString classCode; // empty: the screen has no class tree
    QStringList searches;
};
QueryScreenSource tableScreenSource(const TableScreenFields &fields);

// A list of the open or the finished loans of one kind, with their catalogue row and reader.
struct LoanListTables {
    QString loans; // 书籍借阅清单, 期刊归还清单, ...
    QString catalogue; // 书籍资料
    QString link; // the loan's column holding the catalogue row's ID: 书籍索引
    QString number; // the catalogue's number: 书籍编号
    bool returns = false;
};
QueryScreenSource loanListSource(const LoanListTables &tables, const QList<TableField> &fields);

} // namespace tushu::query
