#pragma once

#include "database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tushu::query {

// A piece of SQL with its placeholders' values, ready to be put after a where.
struct SqlFragment {
    QString sql;
    QVariantList params;
    bool isEmpty() const { return sql.isEmpty(); }
};

// What a field holds decides the operators and the value editor the builder offers.
enum class FieldKind { Text, Number, Date, Other };

// A field the query builder offers: a column of one of the tables of the caller's table text.
struct Field {
    QString table;
    QString name;
    FieldKind kind = FieldKind::Other;
    // True when another table of the same table text has a column of this name:
    // the field is then named table.column in the condition and in the SQL.
    bool qualified = false;

    // The name shown and typed in condition texts: name, or table.name when qualified.
    QString label() const;
    // The column as SQL: "name" or "table"."name".
    QString sqlName() const;
};

// The order by of the builder's sort fields, each ascending or not; empty for none.
QString orderByFields(const QList<QPair<Field, bool>> &order);

// The fields offered for a table text ("书籍资料" or "书籍资料,读者资料,书籍借阅清单"):
// the tables from the last to the first, each in its column order, without the fields
// never offered (keys, marks, passwords, pictures). Only tables of the business schema
// are accepted; another name throws Error("查询表不存在：NAME").
QList<Field> fieldsForTables(const QString &tableText);

// The builder's operators for a kind of field (the first one preselected for text).
QStringList operatorsFor(FieldKind kind); // Text: 模糊匹配 = <>; Number, Date: = <> > >= < <=; Other: none
const QString &fuzzyOperator(); // "模糊匹配"
// The same operators with "=" first (the simple query window preselects it): Text = <> 模糊匹配.
QStringList operatorsEqualsFirst(FieldKind kind);
// What a number value of a condition may look like while it is typed: up to 15 digits and 6 decimals.
const QString &numberValuePattern();

// One comparison: field label, operator, value as typed (dates as yyyy-MM-dd).
struct Comparison {
    QString field;
    QString op;
    QString value;
};

// A condition over the fields of one table text: comparisons joined by "并且"/"或者"
// (and/or), with parentheses. It is kept in this structured form, never as SQL text,
// so what an operator types can only ever become a bound value.
class Condition {
public:
    enum class TokenKind { Compare, And, Or, Open, Close };
    struct Token {
        TokenKind kind = TokenKind::Compare;
        Comparison comparison; // for Compare
    };

    Condition() = default;
    explicit Condition(QString tableText) : m_tableText(std::move(tableText)) { }

    // The builder's rows: each comparison with the relation to the next ("并且" or "或者");
    // the last relation is not used. Values are checked against their field's kind.
    // Throws Error: "请选择查询字段！" (unknown field), "请选择比较符！" (operator not offered for
    // the field), "请输入查询值！" (empty), "查询值格式错误：V" (not a number / date).
    static Condition fromRows(const QString &tableText, const QList<QPair<Comparison, QString>> &rows);

    // A condition typed or edited by hand: comparisons `field op value` (op one of the
    // builder's operators or "like"; text values in single quotes with '' for a quote,
    // numbers bare, dates as 'yyyy-MM-dd'), joined by and/or/并且/或者, with parentheses.
    // Throws Error("查询条件格式错误：…") saying what is wrong.
    static Condition parse(const QString &tableText, const QString &text);

    // From the JSON kept in 查询条件.条件内容; checked like a parsed condition.
    static Condition fromJson(const QString &tableText, const QString &json);
    QString toJson() const;

    const QString &tableText() const { return m_tableText; }
    const QList<Token> &tokens() const { return m_tokens; }
    bool isEmpty() const { return m_tokens.isEmpty(); }

    // The condition as the builder's editor shows it, e.g. 书籍名称 like '%数据%' and 书籍价格>20.
    QString text() const;
    // The condition as SQL in parentheses with bound values, e.g.
    // ("书籍名称" like ? escape '\' and "书籍价格">?) with ("%数据%", 20).
    SqlFragment sql() const;

private:
    void validate() const;
    QString m_tableText;
    QList<Token> m_tokens;
};

// The named conditions kept in 查询条件 for a table text.
QStringList savedConditionNames(Database &db, const QString &tableText);
// Refuses an existing name for the same table text with "此名称已经存在！请保存为其他名称！"
// and an empty condition with "查询条件不能为空！".
void saveCondition(Database &db, const QString &tableText, const QString &name, const Condition &condition);
Condition loadSavedCondition(Database &db, const QString &tableText, const QString &name);
void deleteSavedCondition(Database &db, const QString &tableText, const QString &name);

// The distinct values of a text field in its own table, at most limit of them, in order.
QStringList distinctValues(Database &db, const Field &field, int limit = 500);

} // namespace tushu::query
