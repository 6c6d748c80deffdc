#pragma once

#include "database.h"
#include "operators.h"
#include "record_query.h"

namespace tushu::periodicals {

// One article of an issue's table of contents, a row of 期刊目录. It belongs to the issue
// whose 期刊名称 and 期刊刊次 equal its own (compared as text; nothing enforces the link).
struct ContentsEntry {
    qint64 id = 0; // 0: not stored yet
    QString periodical; // 期刊名称
    QString issue; // 期刊刊次
    QString title; // 标题
    QString keywords; // 关键词
    QString author; // 作者
    QString note; // 备注

    bool isNew() const { return id == 0; }
};

// The whole catalogue, in periodical and issue order.
query::RecordQuery contentsQuery();
// The entries of one issue.
query::RecordQuery issueContentsQuery(const QString &periodical, const QString &issue);

// The quick-search choices, in the screen's order: 按标题, 按关键词, 按作者, 按刊次.
enum class ContentsSearch { Title, Keywords, Author, Issue };
// The entries a quick search finds, in no particular order but their key's. A text of blanks
// only is refused ("请输入查询内容！"); any other text is searched as typed, blanks and all:
// anywhere in the field (letters in either case) when fuzzy, else the whole field. On SQLite a title of three
// characters or more is found through the title's substring index.
query::RecordQuery contentsSearch(Database &db, ContentsSearch field, const QString &text, bool fuzzy);
// The entries a condition of the query builder passes.
query::RecordQuery contentsWhere(const query::SqlFragment &condition);

ContentsEntry loadContentsEntry(Database &db, qint64 id);
// Stores an entry, new or loaded; gives its ID. Refuses, in this order, an empty 期刊名称
// ("请输入期刊名称！"), 期刊刊次 ("请输入期刊刊次！") and 标题 ("请输入期刊标题！"): empty means no
// characters at all, blanks count as content. Needs 系统管理.
qint64 saveContentsEntry(Database &db, const Operator &actor, const ContentsEntry &entry);
// Deletes an entry; needs 系统管理.
void deleteContentsEntry(Database &db, const Operator &actor, qint64 id);

} // namespace tushu::periodicals
