#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

namespace tushu {

// One entry of a program's usage text: a synopsis ("--listen 地址:端口", "init [--operator NAME]")
// and what it does.
struct UsageEntry {
    QString synopsis;
    QString description;
};

// What the programs tell about themselves. The text --help prints is the one source: the manual
// page and the bash completion are made from it when the program is built, so they never differ.
struct ProgramUsage {
    QString program; // the file name: tushu, tushu-admin, tushu-web
    QString summary; // the line of the manual's 名称
    QString usage; // the text --help prints
    QString description; // the paragraphs of the manual's 说明
    // The program's own exit codes; 2 for a wrong call is every program's.
    QList<UsageEntry> exitCodes;
    // What the program reads beside the variables of the library folder and the server.
    QList<UsageEntry> environment;

    // The lines of the options every program has: --help, --version, --home DIR.
    static QString commonOptions();

    // The usage's lines "用法: …".
    QStringList synopses() const;
    // The usage's entries: a line "  SYNOPSIS  DESCRIPTION" with the lines indented below it; a
    // synopsis that starts with "-" is an option, any other a command.
    QList<UsageEntry> entries() const;
    // The usage's lines that are neither (notes below the entries).
    QStringList notes() const;

    // The manual page (roff, section 1), in Chinese.
    QString manualPage() const;
    // The bash completion of the commands and their options.
    QString bashCompletion() const;
};

// Answers the arguments that only ask about the program, when they are all there is (after
// --home DIR): --help and -h (the usage to standard output), --version, and the build's own
// --help-man and --help-completion. The exit code, or -1 for any other arguments.
int answerAboutProgram(const QStringList &arguments, const ProgramUsage &usage, QTextStream &out);

} // namespace tushu
