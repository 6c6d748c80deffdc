#pragma once

// The window tests of the desks: a library filled with the circulation fixture, the clock
// at nine on the lending day, and, once the session starts, the desk operator signed in
// and every message box taken down by a recorder. The desks and screens a test opens
// belong to the library and close before its session ends.
//
//     DESK_LIBRARY(lib);
//     auto &desk = lib.open<TfrmbookLend>();
//     auto &messages = lib.messages();

#include "app_library.h"
#include "circulation_fixture.h"
#include "clock.h"
#include "screen_test.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tushu::test {

// Sets the clock to nine in the morning of a day.
inline void setToday(const QDate &day)
{
    Clock::setFixed(QDateTime(day, QTime(9, 0)));
}

class DeskLibrary : public apptest::AppLibrary {
public:
    using Fill = void (*)(Database &);

    // fill: what the library holds (fillCirculation, fillPeriodicals or a fixture built on
    // them); extraIni: more configuration lines, as for AppLibrary.
    explicit DeskLibrary(Fill fill = fillCirculation, const QByteArray &extraIni = {}) : AppLibrary(extraIni)
    {
        if (!ok())
            return;
        fill(*db);
        setToday(kLendingDay);
    }
    // The windows close last made first, as a test's own windows would.
    ~DeskLibrary()
    {
        while (!m_windows.empty())
            m_windows.pop_back();
    }
    DeskLibrary(const DeskLibrary &) = delete;
    DeskLibrary &operator=(const DeskLibrary &) = delete;

    // Starts the session at nine on `today`, with `op` signed in; the messages shown from
    // then on are recorded. Settings a test changes go on the context this returns, before
    // the desk opens.
    AppContext &start(const QDate &today = kLendingDay, const Operator &op = kDeskOperator)
    {
        setToday(today);
        AppContext &context = AppLibrary::start();
        context.setOperator(op);
        m_messages.emplace();
        return context;
    }

    // The messages of the session (started with the defaults if it has not been).
    apptest::MessageRecorder &messages()
    {
        session();
        return *m_messages;
    }

    // A desk or screen of the session, made with these arguments after the context, not yet shown.
    template<class Screen, class... Args> Screen &make(Args &&...args)
    {
        auto screen = std::make_unique<Screen>(session(), std::forward<Args>(args)...);
        Screen &made = *screen;
        m_windows.push_back(std::move(screen));
        return made;
    }

    // The same, shown and active as the operator sees a desk.
    template<class Screen, class... Args> Screen &open(Args &&...args)
    {
        Screen &screen = make<Screen>(std::forward<Args>(args)...);
        showDesk(screen);
        return screen;
    }

private:
    AppContext &session() { return ctx ? *ctx : start(); }

    // Declared before the windows, so that it outlives them.
    std::optional<apptest::MessageRecorder> m_messages;
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

} // namespace tushu::test

// Makes the desk library in a test function; returns from it when no database can be had.
#define DESK_LIBRARY(var, ...)                                                                                         \
    tushu::test::DeskLibrary var {__VA_ARGS__};                                                                        \
    if (!var.ok())                                                                                                     \
        return;
