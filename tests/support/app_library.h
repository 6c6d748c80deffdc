#pragma once

// What the window tests share: a library folder whose configuration points at a new
// database of the run's engine, and the message boxes taken down instead of shown.

#include "app_context.h"
#include "messages.h"
#include "schema.h"
#include "data_module.h"
#include "library_folder.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tushu::ui;

namespace apptest {

struct Shown {
    tushu::ui::MessageKind kind;
    QString title;
    QString text;
};

// Takes every message and question while it lives; questions get `answer`.
class MessageRecorder {
public:
    MessageRecorder()
    {
        m_previous = tushu::ui::setMessageHandler(
            [this](tushu::ui::MessageKind kind, const QString &title, const QString &text) {
                shown.append({kind, title, text});
                return answer;
            });
    }
    ~MessageRecorder() { tushu::ui::setMessageHandler(m_previous); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }

    QList<Shown> shown;
    bool answer = true;

private:
    tushu::ui::MessageHandler m_previous;
};

// A library folder with its configuration and a new database. ok() is false (and the
// test skipped or failed) when no database could be had.
class AppLibrary {
public:
    // extraIni: more configuration lines, after the connection section. Without a
    // database the configuration names none, for tests of what needs no data.
    explicit AppLibrary(const QByteArray &extraIni = {}, bool withDatabase = true)
    {
        if (!withDatabase) {
            tushu::Library(dir.path()).createFolders();
            m_ok = true;
            writeIni("[setnet]\nnet=7\n" + extraIni);
            return;
        }
        db = tushu::test::makeLibraryFolder(dir, extraIni);
        if (!db)
            return;
        m_ok = true;
    }

    bool ok() const { return m_ok; }
    QString path(const QString &relative) const { return tushu::Library(dir.path()).path(relative); }

    void writeIni(const QByteArray &text) const { tushu::test::writeLibraryIni(dir, text); }

    // The data module and the context of a run, started as the program starts them.
    AppContext &start()
    {
        dm = std::make_unique<tushu::Tdm>(dir.path());
        dm->start();
        ctx = std::make_unique<AppContext>(*dm);
        return *ctx;
    }

    void addOperator(const QString &name, const QString &password, const QList<tushu::Right> &rights) const
    {
        tushu::createOperator(*db, name, password, rights);
    }

    QTemporaryDir dir;
    std::unique_ptr<tushu::Database> db; // the test's own connection
    std::unique_ptr<tushu::Tdm> dm;
    std::unique_ptr<AppContext> ctx;

private:
    bool m_ok = false;
};

} // namespace apptest

// Makes the library in a test function; returns from it when no database can be had.
#define APP_LIBRARY(var, ...)                                                                                          \
    apptest::AppLibrary var {__VA_ARGS__};                                                                             \
    if (!var.ok())                                                                                                     \
        return;

// A library folder whose configuration names no database.
#define APP_FOLDER(var, ...) apptest::AppLibrary var {QByteArray(__VA_ARGS__), false};
