/*
 * Builds, checks, stores and renders search conditions over one or more schema tables.
 * fieldsForTables() turns a comma-separated list of table names into searchable Fields, qualifying
 * names that more than one table has. A Condition is a flat list of tokens (comparisons, and, or,
 * brackets) made from form rows (fromRows), typed text (parse, through the Lexer) or stored JSON
 * (fromJson), and each route ends in validate(), which checks the bracket-and-operator grammar and
 * every comparison against the fields. sql() turns the tokens into a bracketed where fragment with
 * ? placeholders and typed parameters, and text() writes them back in the syntax parse() reads.
 * Saved conditions are kept as JSON in a table, keyed by table text and condition name.
 */
#include "query_condition.h"

#include "schema.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tushu::query {

namespace {

// The operator label for substring matching; parse() accepts it as a word next to like, and text()
// and sql() turn it into a like with % on both sides.
const QString kFuzzy = QStringLiteral("模糊匹配");

// Column names left out of every table's searchable fields, in addition to columns flagged secret.
const QSet<QString> &neverOffered()
{
    static const QSet<QString> names = {
        QStringLiteral("ID"),
        QStringLiteral("id"),
        QStringLiteral("密码"),
        QStringLiteral("选中"),
        QStringLiteral("电子照片"),
        QStringLiteral("图片"),
        QStringLiteral("大图片"),
        QStringLiteral("照片"),
        QStringLiteral("image"),
        QStringLiteral("bookimage"),
        QStringLiteral("qkimage"),
    };
    return names;
}

// Bool and Image columns become Other, which operatorsFor() gives no operators, so no comparison
// on them can pass checking.
FieldKind kindOf(ColKind k)
{
    switch (k) {
    case ColKind::Text:
    case ColKind::LongText:
        return FieldKind::Text;
    case ColKind::AutoId:
    case ColKind::Integer:
    case ColKind::Counter:
    case ColKind::Money:
    case ColKind::Number:
        return FieldKind::Number;
    case ColKind::Date:
    case ColKind::DateTime:
        return FieldKind::Date;
    case ColKind::Bool:
    case ColKind::Image:
        break;
    }
    return FieldKind::Other;
}

// Every message carries the same prefix; parse() relies on that prefix to tell its own errors from
// those of validate().
[[noreturn]] void formatError(const QString &what)
{
    throw Error(QStringLiteral("查询条件格式错误：%1").arg(what));
}

// First an exact match on the label, qualified "table.name" or plain name; then a plain name that
// exactly one field has. Two fields with that name give null. The second step matters when a
// shared name is secret in one table: the other table's field is qualified, but the plain name
// still finds it.
const Field *findField(const QList<Field> &fields, const QString &label)
{
    const QString l = label.trimmed();
    for (const Field &f : fields) {
        if (f.label() == l)
            return &f;
    }
    // An unqualified name that only one table has.
    const Field *only = nullptr;
    for (const Field &f : fields) {
        if (f.name == l) {
            if (only)
                return nullptr;
            only = &f;
        }
    }
    return only;
}

// Only the strict yyyy-MM-dd form is accepted; any other form gives an invalid date.
QDate parseDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

// The C locale makes '.' the decimal point whatever the interface locale is. out may be null when
// only the check is wanted.
bool parseNumber(const QString &text, double *out)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && out)
        *out = v;
    return ok;
}

// Checks one comparison against the fields; the thrown messages are the builder's.
const Field &checkComparison(const QList<Field> &fields, const Comparison &c)
{
    // The checks run in this order, which decides the message shown: field, then operator, then
    // empty value, then the value's format for number and date fields.
    const Field *f = findField(fields, c.field);
    if (!f)
        throw Error(QStringLiteral("请选择查询字段！"));
    if (!operatorsFor(f->kind).contains(c.op))
        throw Error(QStringLiteral("请选择比较符！"));
    if (c.value.trimmed().isEmpty())
        throw Error(QStringLiteral("请输入查询值！"));
    if (f->kind == FieldKind::Number && !parseNumber(c.value, nullptr))
        throw Error(QStringLiteral("查询值格式错误：%1").arg(c.value));
    if (f->kind == FieldKind::Date && !parseDate(c.value).isValid())
        throw Error(QStringLiteral("查询值格式错误：%1").arg(c.value));
    return *f;
}

// Doubles every single quote and wraps the text in quotes: O'Neil becomes 'O''Neil'.
QString quotedText(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// A small tokenizer for conditions typed by hand.
class Lexer {
public:
    enum class Kind { End, Word, Op, String, Number, Open, Close };
    struct Token {
        Kind kind = Kind::End;
        QString text;
    };

    explicit Lexer(const QString &text) : m_text(text) { }

    // Skips whitespace and returns one token per call, or End at the end of the text; unknown
    // characters and unclosed quotes or names throw through formatError.
    Token next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        if (m_pos >= m_text.size())
            return {Kind::End, {}};
        const QChar c = m_text.at(m_pos);
        // Either character opens a group, and the token text is always the ASCII bracket.
        if (c == QLatin1Char('(') || c == QChar(0xFF08)) {
            ++m_pos;
            return {Kind::Open, QStringLiteral("(")};
        }
        if (c == QLatin1Char(')') || c == QChar(0xFF09)) {
            ++m_pos;
            return {Kind::Close, QStringLiteral(")")};
        }
        // Strings are delimited by ' or #. Only inside single quotes does a doubled quote stand
        // for one: 'it''s' reads as it's. A # string has no escape.
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            const QChar end = c;
            QString value;
            ++m_pos;
            while (true) {
                if (m_pos >= m_text.size())
                    formatError(QStringLiteral("引号没有结束"));
                const QChar d = m_text.at(m_pos++);
                if (d == end) {
                    if (end == QLatin1Char('\'') && m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                        value += d;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                value += d;
            }
            return {Kind::String, value};
        }
        // Reads <, >, =, <>, <=, >= and !=. != is normalised to <> so the operator lists need only
        // one spelling, and a lone ! is rejected.
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') || c == QLatin1Char('!')) {
            QString op(c);
            ++m_pos;
            if (m_pos < m_text.size()) {
                const QChar d = m_text.at(m_pos);
                if ((c == QLatin1Char('<') && (d == QLatin1Char('>') || d == QLatin1Char('=')))
                    || (c == QLatin1Char('>') && d == QLatin1Char('='))
                    || (c == QLatin1Char('!') && d == QLatin1Char('='))) {
                    op += d;
                    ++m_pos;
                }
            }
            if (op == QLatin1String("!"))
                formatError(QStringLiteral("不认识的符号「!」"));
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            return {Kind::Op, op};
        }
        // A sign or digit starts a number, followed by any run of digits and dots; whether it is a
        // well-formed number is checked later by checkComparison() through validate().
        if (c == QLatin1Char('-') || c == QLatin1Char('+') || c.isDigit()) {
            const int start = m_pos;
            ++m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            return {Kind::Number, m_text.mid(start, m_pos - start)};
        }
        // Bracketed or double-quoted names may contain spaces or other characters; there is no
        // escape for the closing character.
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar end = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int close = m_text.indexOf(end, m_pos + 1);
            if (close < 0)
                formatError(QStringLiteral("字段名没有结束"));
            QString name = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            // "table"."column" or [table].[column]
            if (m_pos + 1 < m_text.size() && m_text.at(m_pos) == QLatin1Char('.')
                && (m_text.at(m_pos + 1) == QLatin1Char('[') || m_text.at(m_pos + 1) == QLatin1Char('"'))) {
                ++m_pos;
                // The recursive call reads the second quoted part, so [a].[b] becomes the word
                // "a.b", the same form as Field::label().
                const Token rest = next();
                name += QLatin1Char('.') + rest.text;
            }
            return {Kind::Word, name};
        }
        // '.' counts as a word character, so an unquoted table.column is read as one word.
        if (isWordChar(c)) {
            const int start = m_pos;
            while (m_pos < m_text.size() && isWordChar(m_text.at(m_pos)))
                ++m_pos;
            return {Kind::Word, m_text.mid(start, m_pos - start)};
        }
        // formatError never returns, so every path through next() either returns a token or
        // throws.
        formatError(QStringLiteral("不认识的符号「%1」").arg(c));
    }

private:
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); }
    QString m_text;
    int m_pos = 0;
};

bool isWord(const Lexer::Token &t, std::initializer_list<const char16_t *> words)
{
    // Only Word tokens can be keywords, compared without regard to case; a quoted 'and' stays a
    // String value.
    if (t.kind != Lexer::Kind::Word)
        return false;
    for (const char16_t *w : words) {
        if (t.text.compare(QString::fromUtf16(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString tokenKindName(Condition::TokenKind k)
{
    // These short names are the "t" values written by toJson(); fromJson() maps them back.
    switch (k) {
    case Condition::TokenKind::Compare:
        return QStringLiteral("cmp");
    case Condition::TokenKind::And:
        return QStringLiteral("and");
    case Condition::TokenKind::Or:
        return QStringLiteral("or");
    case Condition::TokenKind::Open:
        return QStringLiteral("(");
    case Condition::TokenKind::Close:
        break;
    }
    return QStringLiteral(")");
}

} // namespace

QString Field::label() const
{
    // Qualified fields are shown and looked up as "table.name".
    return qualified ? table + QLatin1Char('.') + name : name;
}

QString Field::sqlName() const
{
    // A qualified field is quoted together with its table, so the column reference is unambiguous
    // when several tables are joined.
    return qualified ? quoteIdentifier(table, name) : quoteIdentifier(name);
}

QString orderByFields(const QList<QPair<Field, bool>> &order)
{
    // For example, [(a, true), (b, false)] gives the quoted a, then the quoted b followed by "
    // desc", joined with ", ".
    QStringList parts;
    for (const auto &[field, ascending] : order)
        parts << field.sqlName() + (ascending ? QString() : QStringLiteral(" desc"));
    return parts.join(QStringLiteral(", "));
}

QList<Field> fieldsForTables(const QString &tableText)
{
    QList<const TableDef *> tables;
    for (const QString &raw : tableText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const TableDef *t = findTable(raw.trimmed());
        // An unknown table name stops the whole list with an error instead of being skipped.
        if (!t)
            throw Error(QStringLiteral("查询表不存在：%1").arg(raw.trimmed()));
        // Prepending reverses the given order, so for "A,B" the fields of B come first.
        tables.prepend(t);
    }
    // Names are counted over all columns, hidden ones included; a count above 1 marks the field as
    // qualified.
    QHash<QString, int> seen;
    for (const TableDef *t : tables) {
        for (const ColumnDef &c : t->columns)
            seen[QString::fromUtf8(c.name)] += 1;
    }
    QList<Field> out;
    for (const TableDef *t : tables) {
        for (const ColumnDef &c : t->columns) {
            const QString name = QString::fromUtf8(c.name);
            if (neverOffered().contains(name) || c.secret)
                continue;
            out.append({QString::fromUtf8(t->name), name, kindOf(c.kind), seen.value(name) > 1});
        }
    }
    return out;
}

QStringList operatorsFor(FieldKind kind)
{
    // Text fields get fuzzy match, = and <>; number and date fields get the six comparisons; Other
    // gets none.
    switch (kind) {
    case FieldKind::Text:
        return {kFuzzy, QStringLiteral("="), QStringLiteral("<>")};
    case FieldKind::Number:
    case FieldKind::Date:
        return {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral(">="),
            QStringLiteral("<"), QStringLiteral("<=")};
    case FieldKind::Other:
        break;
    }
    return {};
}

QStringList operatorsEqualsFirst(FieldKind kind)
{
    QStringList ops = operatorsFor(kind);
    // Moves fuzzy match from the front to the end for text fields; the other kinds are returned
    // unchanged.
    if (ops.removeOne(kFuzzy))
        ops.append(kFuzzy);
    return ops;
}

const QString &numberValuePattern()
{
    // An optional minus, up to 15 digits, then an optional point with up to 6 digits.
    static const QString pattern = QStringLiteral(R"(-?\d{0,15}(\.\d{0,6})?)");
    return pattern;
}

const QString &fuzzyOperator()
{
    return kFuzzy;
}

// Each row's second element joins it to the next row, so the last row's relation is never read.
// Any relation other than the or word, which parse() also accepts, becomes And.
Condition Condition::fromRows(const QString &tableText, const QList<QPair<Comparison, QString>> &rows)
{
    Condition c(tableText);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            const QString rel = rows.at(i - 1).second;
            c.m_tokens.append({rel == QStringLiteral("或者") ? TokenKind::Or : TokenKind::And, {}});
        }
        c.m_tokens.append({TokenKind::Compare, rows.at(i).first});
    }
    // Rows with a missing field, operator or value throw here with the builder's messages.
    c.validate();
    return c;
}

void Condition::validate() const
{
    // and binds tighter than or because term() gathers and-chains before expr() splits on or.
    const QList<Field> fields = fieldsForTables(m_tableText);
    // expr := term (or term)*; term := factor (and factor)*; factor := '(' expr ')' | comparison
    int pos = 0;
    const int n = int(m_tokens.size());
    std::function<void()> expr;
    auto factor = [&]() {
        if (pos >= n)
            formatError(QStringLiteral("条件不完整"));
        const Token &t = m_tokens.at(pos);
        if (t.kind == TokenKind::Open) {
            ++pos;
            expr();
            if (pos >= n || m_tokens.at(pos).kind != TokenKind::Close)
                formatError(QStringLiteral("缺少右括号"));
            ++pos;
            return;
        }
        if (t.kind != TokenKind::Compare)
            formatError(QStringLiteral("缺少查询条件"));
        checkComparison(fields, t.comparison);
        ++pos;
    };
    auto term = [&]() {
        factor();
        while (pos < n && m_tokens.at(pos).kind == TokenKind::And) {
            ++pos;
            factor();
        }
    };
    expr = [&]() {
        term();
        while (pos < n && m_tokens.at(pos).kind == TokenKind::Or) {
            ++pos;
            term();
        }
    };
    // An empty condition is valid and means no filter.
    if (n == 0)
        return;
    expr();
    // Any token left after a complete expression is reported with this message.
    if (pos != n)
        formatError(QStringLiteral("多余的右括号"));
}

Condition Condition::parse(const QString &tableText, const QString &text)
{
    // A field word must be followed by an operator and then a value, so every comparison is read
    // as field, operator, value.
    const QList<Field> fields = fieldsForTables(tableText);
    Condition c(tableText);
    Lexer lex(text);
    for (Lexer::Token t = lex.next(); t.kind != Lexer::Kind::End; t = lex.next()) {
        if (t.kind == Lexer::Kind::Open) {
            c.m_tokens.append({TokenKind::Open, {}});
        } else if (t.kind == Lexer::Kind::Close) {
            c.m_tokens.append({TokenKind::Close, {}});
        } else if (isWord(t, {u"and", u"并且"})) {
            c.m_tokens.append({TokenKind::And, {}});
        } else if (isWord(t, {u"or", u"或者"})) {
            c.m_tokens.append({TokenKind::Or, {}});
        } else if (t.kind == Lexer::Kind::Word) {
            const Field *f = findField(fields, t.text);
            if (!f)
                formatError(QStringLiteral("不认识的字段「%1」").arg(t.text));
            Comparison cmp;
            cmp.field = f->label();
            const Lexer::Token op = lex.next();
            if (op.kind == Lexer::Kind::Op) {
                cmp.op = op.text;
            } else if (isWord(op, {u"like", u"模糊匹配"})) {
                cmp.op = kFuzzy;
            } else {
                formatError(QStringLiteral("「%1」后面缺少比较符").arg(t.text));
            }
            const Lexer::Token value = lex.next();
            if (value.kind != Lexer::Kind::String && value.kind != Lexer::Kind::Number)
                formatError(QStringLiteral("「%1」后面缺少查询值").arg(t.text));
            cmp.value = value.text;
            if (cmp.op == kFuzzy && value.kind == Lexer::Kind::String) {
                // like '%V%' finds V anywhere; what stands between the outer % is matched literally.
                const QString v = value.text;
                if (v.size() < 2 || !v.startsWith(QLatin1Char('%')) || !v.endsWith(QLatin1Char('%')))
                    formatError(QStringLiteral("模糊匹配只支持 like '%值%' 的形式"));
                // '%abc%' is stored as abc; text() and sql() add the % signs back.
                cmp.value = v.mid(1, v.size() - 2);
            }
            // Text fields need a quoted value; number and date fields may take either kind, and
            // their format is checked in validate().
            if (f->kind == FieldKind::Text && value.kind != Lexer::Kind::String)
                formatError(QStringLiteral("「%1」的值要放在单引号里").arg(t.text));
            if (!operatorsFor(f->kind).contains(cmp.op))
                formatError(QStringLiteral("「%1」不能用比较符「%2」").arg(t.text, cmp.op));
            c.m_tokens.append({TokenKind::Compare, cmp});
        } else {
            formatError(QStringLiteral("多余的内容「%1」").arg(t.text));
        }
    }
    // Errors from validate() that lack the format prefix get it here; errors that already have it
    // are rethrown unchanged so the prefix is not doubled.
    try {
        c.validate();
    } catch (const Error &e) {
        if (e.message().startsWith(QStringLiteral("查询条件格式错误")))
            throw;
        formatError(e.message());
    }
    return c;
}

QString Condition::toJson() const
{
    // Compact JSON with version 1, the table text and one object per token; only comparisons carry
    // field, op and value.
    QJsonArray tokens;
    for (const Token &t : m_tokens) {
        QJsonObject o {{QStringLiteral("t"), tokenKindName(t.kind)}};
        if (t.kind == TokenKind::Compare) {
            o.insert(QStringLiteral("field"), t.comparison.field);
            o.insert(QStringLiteral("op"), t.comparison.op);
            o.insert(QStringLiteral("value"), t.comparison.value);
        }
        tokens.append(o);
    }
    const QJsonObject root {
        {QStringLiteral("version"), 1}, {QStringLiteral("table"), m_tableText}, {QStringLiteral("tokens"), tokens}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

Condition Condition::fromJson(const QString &tableText, const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Anything other than a JSON object of version 1 is rejected; the table text comes from the
    // argument, not from the stored "table".
    if (!doc.isObject() || doc.object().value(QStringLiteral("version")).toInt() != 1)
        throw Error(QStringLiteral("这个查询条件无法读取！"));
    Condition c(tableText);
    for (const QJsonValue &v : doc.object().value(QStringLiteral("tokens")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString t = o.value(QStringLiteral("t")).toString();
        Token tok;
        if (t == QLatin1String("cmp")) {
            tok.kind = TokenKind::Compare;
            // Missing keys become empty strings, which validate() then rejects with the builder's
            // messages.
            tok.comparison = {o.value(QStringLiteral("field")).toString(), o.value(QStringLiteral("op")).toString(),
                o.value(QStringLiteral("value")).toString()};
        } else if (t == QLatin1String("and")) {
            tok.kind = TokenKind::And;
        } else if (t == QLatin1String("or")) {
            tok.kind = TokenKind::Or;
        } else if (t == QLatin1String("(")) {
            tok.kind = TokenKind::Open;
        } else if (t == QLatin1String(")")) {
            tok.kind = TokenKind::Close;
        } else {
            throw Error(QStringLiteral("这个查询条件无法读取！"));
        }
        c.m_tokens.append(tok);
    }
    c.validate();
    return c;
}

QString Condition::text() const
{
    // Writes the tokens back in the syntax parse() reads: parse("a like '%x%'") stores x, and
    // text() writes a like '%x%' again.
    if (m_tokens.isEmpty())
        return {};
    const QList<Field> fields = fieldsForTables(m_tableText);
    QString out;
    for (const Token &t : m_tokens) {
        switch (t.kind) {
        case TokenKind::And:
            out += QStringLiteral(" and ");
            break;
        case TokenKind::Or:
            out += QStringLiteral(" or ");
            break;
        case TokenKind::Open:
            out += QLatin1Char('(');
            break;
        case TokenKind::Close:
            out += QLatin1Char(')');
            break;
        case TokenKind::Compare: {
            const Comparison &c = t.comparison;
            const Field *f = findField(fields, c.field);
            // A field no longer in the tables falls back to text form with its stored label.
            const FieldKind kind = f ? f->kind : FieldKind::Text;
            const QString label = f ? f->label() : c.field;
            if (c.op == kFuzzy)
                out += label + QStringLiteral(" like ") + quotedText(QLatin1Char('%') + c.value + QLatin1Char('%'));
            else if (kind == FieldKind::Number)
                out += label + c.op + c.value.trimmed();
            else if (kind == FieldKind::Date)
                out += label + c.op + quotedText(c.value.trimmed());
            else
                out += label + c.op + quotedText(c.value);
            break;
        }
        }
    }
    return out;
}

SqlFragment Condition::sql() const
{
    // Throws for a condition that no longer fits the tables, such as a saved one naming a removed
    // field, because checkComparison() runs again for each comparison.
    if (m_tokens.isEmpty())
        return {};
    const QList<Field> fields = fieldsForTables(m_tableText);
    SqlFragment out;
    QString body;
    for (const Token &t : m_tokens) {
        switch (t.kind) {
        case TokenKind::And:
            body += QStringLiteral(" and ");
            break;
        case TokenKind::Or:
            body += QStringLiteral(" or ");
            break;
        case TokenKind::Open:
            body += QLatin1Char('(');
            break;
        case TokenKind::Close:
            body += QLatin1Char(')');
            break;
        case TokenKind::Compare: {
            const Field &f = checkComparison(fields, t.comparison);
            const Comparison &c = t.comparison;
            if (c.op == kFuzzy) {
                // The value goes through likeEscape and is wrapped in %, with backslash declared
                // as the escape character in the statement.
                body += f.sqlName() + QStringLiteral(" like ? escape '\\'");
                out.params << QLatin1Char('%') + likeEscape(c.value) + QLatin1Char('%');
            } else {
                // Only the operator is spliced into the SQL; checkComparison() has already limited
                // it to operatorsFor()'s list, and the value is bound as a typed parameter.
                body += f.sqlName() + c.op + QLatin1Char('?');
                if (f.kind == FieldKind::Number) {
                    double v = 0;
                    parseNumber(c.value, &v);
                    out.params << v;
                } else if (f.kind == FieldKind::Date) {
                    out.params << parseDate(c.value);
                } else {
                    out.params << c.value;
                }
            }
            break;
        }
        }
    }
    // The whole body is bracketed so that its or-terms stay grouped when the fragment is joined to
    // other where parts.
    out.sql = QLatin1Char('(') + body + QLatin1Char(')');
    return out;
}

QStringList savedConditionNames(Database &db, const QString &tableText)
{
    // Names are returned in the order they were saved, by ID.
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select "条件名称" from "查询条件" where "表名称"=? order by "ID")"), {tableText});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void saveCondition(Database &db, const QString &tableText, const QString &rawName, const Condition &condition)
{
    // The name is trimmed before it is checked and stored, so " a " and "a" count as the same
    // name.
    const QString name = rawName.trimmed();
    if (condition.isEmpty())
        throw Error(QStringLiteral("查询条件不能为空！"));
    if (name.isEmpty())
        throw Error(QStringLiteral("请输入条件名称！"));
    // The duplicate check and the insert run in one transaction; an error thrown before commit()
    // leaves nothing inserted.
    Transaction tx(db);
    if (db.scalar(
              QStringLiteral(R"(select count(*) from "查询条件" where "条件名称"=? and "表名称"=?)"), {name, tableText})
            .toInt()
        > 0)
        throw Error(QStringLiteral("此名称已经存在！请保存为其他名称！"));
    db.exec(QStringLiteral(R"(insert into "查询条件" ("表名称","条件名称","条件内容") values (?,?,?))"),
        {tableText, name, condition.toJson()});
    tx.commit();
}

Condition loadSavedCondition(Database &db, const QString &tableText, const QString &name)
{
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "条件内容" from "查询条件" where "表名称"=? and "条件名称"=?)"), {tableText, name});
    // A missing name throws; a stored condition that no longer fits the tables throws from
    // fromJson() through validate().
    if (!q.next())
        throw Error(QStringLiteral("查询条件不存在！"));
    return Condition::fromJson(tableText, q.value(0).toString());
}

void deleteSavedCondition(Database &db, const QString &tableText, const QString &name)
{
    // Deleting a name that does not exist removes no rows and raises no error.
    db.exec(QStringLiteral(R"(delete from "查询条件" where "表名称"=? and "条件名称"=?)"), {tableText, name});
}

QStringList distinctValues(Database &db, const Field &field, int limit)
{
    // Only text fields of a known table give values; every other field returns an empty list.
    const TableDef *table = findTable(field.table);
    if (field.kind != FieldKind::Text || !table)
        return {};
    bool known = false;
    for (const ColumnDef &c : table->columns)
        known = known || field.name == QString::fromUtf8(c.name);
    // The column name must match a schema column before it is quoted and spliced into the
    // statement; the limit is bound as a parameter.
    if (!known)
        return {};
    const QString col = quoteIdentifier(field.name);
    QSqlQuery q = db.exec(QStringLiteral("select distinct %1 from %2 where %1 is not null order by %1 limit ?")
                              .arg(col, quoteIdentifier(field.table)),
        {limit});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace tushu::query
