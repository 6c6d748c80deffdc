/*
 * Turns a program's --help text into its other self-descriptions. The usage is split into lines
 * and sorted by indentation: "用法" lines give synopses, two-space lines start entries, deeper lines
 * continue the last entry, and other non-blank lines are notes. manualPage() escapes these pieces
 * through roff() and adds fixed sections for exit codes, files and environment. bashCompletion()
 * collects each command's options from the same entries. answerAboutProgram() picks which of these
 * to print for a lone argument.
 */
#include "program_usage.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace tushu {

namespace {

// A line with three leading spaces fails the third check, so it is a continuation, never a new
// entry.
bool isEntryStart(const QString &line)
{
    // Two spaces, then a command or an option; a note such as "  （服务器密码…）" is no entry.
    return line.startsWith(QLatin1String("  ")) && line.size() > 2 && line.at(2) != QLatin1Char(' ')
        && line.at(2).unicode() < 0x80;
}

bool isContinuation(const QString &line)
{
    // Entries start with exactly two spaces, so a third one marks a continuation.
    return line.startsWith(QLatin1String("   "));
}

bool isNote(const QString &line)
{
    // Unindented text such as a heading counts too; only the 用法 lines and blank lines are left
    // out.
    return !line.trimmed().isEmpty() && !isEntryStart(line) && !isContinuation(line)
        && !line.startsWith(QStringLiteral("用法"));
}

QString appended(const QString &text, const QString &more)
{
    return text.isEmpty() ? more : text + QLatin1Char(' ') + more;
}

// Text for roff: a backslash and a minus as the manual writes them, a place to break the line after
// each Chinese character (troff breaks only at spaces), no line read as a request.
QString roff(const QString &text, bool breaks = true)
{
    QString r;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            r += QLatin1String("\\e");
        else if (c == QLatin1Char('-'))
            r += QLatin1String("\\-");
        else
            r += c;
        // troff's \: marks a place it may break the line without printing anything; it follows
        // each character from U+2E80 up.
        if (breaks && c.unicode() >= 0x2e80)
            r += QLatin1String("\\:");
    }
    // Checked after escaping, so a leading minus, already turned into \-, needs no guard.
    if (r.startsWith(QLatin1Char('.')) || r.startsWith(QLatin1Char('\'')))
        r.prepend(QLatin1String("\\&"));
    return r;
}

void writeEntries(QTextStream &to, const QString &title, const QList<UsageEntry> &entries, const char *font)
{
    // An empty list writes no section heading at all.
    if (entries.isEmpty())
        return;
    to << ".SH " << title << "\n";
    // font is a roff font letter (B or I) for the synopsis; \fR switches back to roman.
    for (const UsageEntry &e : entries)
        to << ".TP\n\\f" << font << roff(e.synopsis) << "\\fR\n" << roff(e.description) << "\n";
}

// The first word of a command's synopsis names it; "lend|return --items …" names two.
QStringList commandNames(const UsageEntry &entry)
{
    // Example: "lend|return --items …" has first word "lend|return", split into lend and return.
    return entry.synopsis.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QStringList optionsOf(const QString &synopsis)
{
    // An option counts only at the start or after whitespace, '[' or '|', so "--a|--b" yields
    // both.
    static const QRegularExpression option(QStringLiteral("(?:^|[\\s\\[|])(--?[a-z][a-z-]*)"));
    QStringList found;
    for (auto it = option.globalMatch(synopsis); it.hasNext();) {
        const QString o = it.next().captured(1);
        // Keeps each option once, in order of first appearance: "init [--operator NAME]" gives
        // just --operator.
        if (!found.contains(o))
            found << o;
    }
    return found;
}

QList<UsageEntry> libraryFiles()
{
    return {
        {QStringLiteral("~/.local/share/tushu/"),
            QStringLiteral(
                "已安装的程序默认的图书馆文件夹（没有 --home 和 TUSHU_HOME 时；从编译目录运行时为程序所在的文件夹）。"
                "init 和第一次启动把它设为只有所有者可以进入")},
        {QStringLiteral("set_ini/init_ini.ini"), QStringLiteral("图书馆文件夹中的配置文件")},
        {QStringLiteral("excel/excel.cab"), QStringLiteral("内置数据库（SQLite）")},
        {QStringLiteral("report/"), QStringLiteral("条码、书标和借阅证的模板")},
        {QStringLiteral("backup/"), QStringLiteral("数据库备份")},
        {QStringLiteral("log/database.log"), QStringLiteral("数据库自己的出错说明（不含密码）")},
        {QStringLiteral("/usr/share/tushu/"),
            QStringLiteral("程序自带的数据：模板、皮肤、MARC 字段表、新图书馆的默认数据")},
    };
}

QList<UsageEntry> libraryEnvironment()
{
    return {
        {QStringLiteral("TUSHU_HOME"), QStringLiteral("图书馆文件夹（没有 --home 时）")},
        {QStringLiteral("XDG_DATA_HOME"),
            QStringLiteral("用户数据文件夹，已安装的程序默认使用其中的 tushu 文件夹（默认 ~/.local/share）")},
        {QStringLiteral("PGPASSWORD"), QStringLiteral("PostgreSQL 服务器的密码（也可以写在 ~/.pgpass 中）")},
    };
}

} // namespace

QString ProgramUsage::commonOptions()
{
    // Each line has the form entries() reads: two spaces, synopsis, then two or more spaces before
    // the description.
    return QStringLiteral(
        "  --help                   显示本说明\n"
        "  --version                显示版本\n"
        "  --home DIR               图书馆文件夹（默认取 TUSHU_HOME，已安装的程序为 ~/.local/share/tushu）\n");
}

QStringList ProgramUsage::synopses() const
{
    QStringList result;
    for (const QString &line : usage.split(QLatin1Char('\n'))) {
        // Drops the first two space-separated words; manualPage() prints the program name itself
        // before each line.
        if (line.startsWith(QStringLiteral("用法")))
            result << line.section(QLatin1Char(' '), 2).trimmed();
    }
    return result;
}

QList<UsageEntry> ProgramUsage::entries() const
{
    // Two or more whitespace characters end the synopsis, so single spaces stay inside it: "--home
    // DIR    图书馆…" gives synopsis "--home DIR".
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    QList<UsageEntry> result;
    for (const QString &line : usage.split(QLatin1Char('\n'))) {
        if (isEntryStart(line)) {
            const QString text = line.trimmed();
            const QRegularExpressionMatch m = gap.match(text);
            result.append(m.hasMatch() ? UsageEntry {text.left(m.capturedStart()), text.mid(m.capturedEnd())}
                                       : UsageEntry {text, QString()});
        } else if (isContinuation(line) && !result.isEmpty()) {
            UsageEntry &last = result.last();
            const QString text = line.trimmed();
            // More of the synopsis ("[--no-accession] …") until the description has begun.
            if (last.description.isEmpty() && (text.startsWith(QLatin1Char('[')) || text.startsWith(QLatin1Char('-'))))
                last.synopsis = appended(last.synopsis, text);
            else
                last.description += text;
        }
    }
    return result;
}

QStringList ProgramUsage::notes() const
{
    QStringList result;
    for (const QString &line : usage.split(QLatin1Char('\n'))) {
        if (isNote(line))
            result << line.trimmed();
    }
    return result;
}

QString ProgramUsage::manualPage() const
{
    QString page;
    QTextStream to(&page);
    // .\" starts a roff comment; the empty third .TH field leaves the page without a date.
    to << ".\\\" Written by " << program << " --help-man from its usage when the program is built.\n"
       << ".TH " << roff(program.toUpper()) << " 1 \"\" \"tushu " << TUSHU_VERSION
       << "\" \"图书馆管理系统\"\n"
       // Chinese lines are filled but not stretched to the margin, and nothing is hyphenated.
       << ".ad l\n.nh\n"
       << ".SH 名称\n"
       << roff(program) << " \\- " << roff(summary, false) << "\n"
       << ".SH 用法\n";
    const QStringList lines = synopses();
    for (int i = 0; i < lines.size(); ++i)
        to << (i ? ".br\n" : "") << "\\fB" << roff(program) << "\\fR " << roff(lines.at(i)) << "\n";
    to << ".SH 说明\n";
    // Each non-empty line of description becomes one paragraph, with .PP between them but not
    // before the first.
    const QStringList paragraphs = description.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < paragraphs.size(); ++i)
        to << (i ? ".PP\n" : "") << roff(paragraphs.at(i)) << "\n";
    // The notes below the entries make one paragraph.
    const QStringList more = notes();
    if (!more.isEmpty())
        to << ".PP\n";
    for (const QString &note : more)
        to << roff(note) << "\n";
    QList<UsageEntry> options;
    QList<UsageEntry> commands;
    for (const UsageEntry &e : entries())
        (e.synopsis.startsWith(QLatin1Char('-')) ? options : commands).append(e);
    writeEntries(to, QStringLiteral("选项"), options, "B");
    writeEntries(to, QStringLiteral("命令"), commands, "B");
    QList<UsageEntry> codes = exitCodes;
    // Exit code 2 is added for every program, so exitCodes need not list it.
    codes.append({QStringLiteral("2"), QStringLiteral("参数不对，或没有这个选项或命令（用法写在标准错误上）")});
    // toInt() gives 0 for a non-number, so such entries sort first; stable sorting keeps equal
    // codes in given order. Example: {3, 1} plus 2 becomes 1, 2, 3.
    std::stable_sort(codes.begin(), codes.end(),
        [](const UsageEntry &a, const UsageEntry &b) { return a.synopsis.toInt() < b.synopsis.toInt(); });
    writeEntries(to, QStringLiteral("退出状态"), codes, "B");
    writeEntries(to, QStringLiteral("文件"), libraryFiles(), "I");
    writeEntries(to, QStringLiteral("环境变量"), libraryEnvironment() + environment, "B");
    to << ".SH 参见\n";
    QStringList others;
    // Lists the other two programs, skipping the page's own, joined by commas.
    for (const char *name : {"tushu", "tushu-admin", "tushu-web"}) {
        if (program != QLatin1String(name))
            others << QStringLiteral(".BR %1 (1)").arg(roff(QString::fromLatin1(name)));
    }
    to << others.join(QStringLiteral(",\n")) << "\n";
    to.flush();
    return page;
}

QString ProgramUsage::bashCompletion() const
{
    // The commands in the order of the usage, each with the options its synopses name.
    QStringList commands;
    // Seeded with --home so the general list starts with it and the check below never adds it
    // twice.
    QStringList general {QStringLiteral("--home")};
    QHash<QString, QStringList> options;
    for (const UsageEntry &e : entries()) {
        if (e.synopsis.startsWith(QLatin1Char('-'))) {
            // Only an option entry's first word counts: "--home DIR" contributes --home.
            for (const QString &o : optionsOf(e.synopsis.section(QLatin1Char(' '), 0, 0)))
                if (!general.contains(o))
                    general << o;
            continue;
        }
        // A command named in several entries merges the options of all of them, each once.
        for (const QString &name : commandNames(e)) {
            if (!commands.contains(name))
                commands << name;
            for (const QString &o : optionsOf(e.synopsis))
                if (!options[name].contains(o))
                    options[name] << o;
        }
    }
    // Example: tushu-admin gives the function name _tushu_admin.
    const QString function = QLatin1Char('_') + QString(program).replace(QLatin1Char('-'), QLatin1Char('_'));
    QString script;
    QTextStream to(&script);
    // The script completes a directory after --home, finds the first non-option word (skipping
    // --home's argument) as the command, offers general options and commands until one appears,
    // then that command's options for a word starting with '-', file names otherwise.
    to << "# bash completion for " << program << ", written by " << program
       << " --help-completion from its usage when the program is built.\n"
       << function << "()\n{\n"
       << "    local cur prev words cword\n"
       << "    _init_completion || return\n"
       << "    case $prev in\n"
       << "        --home) _filedir -d; return ;;\n"
       << "    esac\n"
       << "    local i command=\n"
       << "    for ((i = 1; i < cword; i++)); do\n"
       << "        case ${words[i]} in\n"
       << "            --home) ((i++)) ;;\n"
       << "            -*) ;;\n"
       << "            *) command=${words[i]}; break ;;\n"
       << "        esac\n"
       << "    done\n"
       << "    local options=\n"
       << "    case $command in\n"
       << "        '') COMPREPLY=($(compgen -W '" << (general + commands).join(QLatin1Char(' '))
       << "' -- \"$cur\")); return ;;\n";
    for (const QString &name : commands)
        to << "        " << name << ") options='" << options.value(name).join(QLatin1Char(' ')) << "' ;;\n";
    to << "    esac\n"
       << "    if [[ $cur == -* ]]; then\n"
       << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
       << "    else\n"
       << "        _filedir\n"
       << "    fi\n"
       << "} &&\n"
       << "    complete -F " << function << " " << program << "\n";
    to.flush();
    return script;
}

int answerAboutProgram(const QStringList &arguments, const ProgramUsage &usage, QTextStream &out)
{
    // Any other count of arguments, even a known flag with extras, returns -1 so the caller goes
    // on.
    if (arguments.size() != 1)
        return -1;
    const QString &a = arguments.first();
    if (a == QLatin1String("--help") || a == QLatin1String("-h"))
        out << usage.usage;
    else if (a == QLatin1String("--version"))
        out << usage.program << " " << TUSHU_VERSION << "\n";
    else if (a == QLatin1String("--help-man"))
        out << usage.manualPage();
    else if (a == QLatin1String("--help-completion"))
        out << usage.bashCompletion();
    else
        return -1;
    out.flush();
    return 0;
}

} // namespace tushu
