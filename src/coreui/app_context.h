#pragma once

#include "card_reader.h"
#include "error.h"
#include "operators.h"
#include "settings.h"
#include "data_module.h"

#include <memory>

namespace tushu::ui {

// What every screen of a run shares: the data module, the operator who logged in with
// the settings loaded at login, and the card reader.
class AppContext {
public:
    explicit AppContext(tushu::Tdm &dm) : m_dm(dm) { }

    tushu::Tdm &dm() { return m_dm; }
    // The business database; throws Error("数据库连接错误！") when start-up could not open it.
    tushu::Database &db()
    {
        if (!m_dm.db())
            throw tushu::Error(QStringLiteral("数据库连接错误！"));
        return *m_dm.db();
    }
    bool hasDb() const { return m_dm.db() != nullptr; }

    const tushu::Operator &op() const { return m_operator; }
    void setOperator(const tushu::Operator &op) { m_operator = op; }
    void clearOperator() { m_operator = tushu::Operator(); }
    bool loggedIn() const { return !m_operator.name.isEmpty(); }

    tushu::LoginSettings &settings() { return m_settings; }
    void setSettings(const tushu::LoginSettings &s) { m_settings = s; }

    tushu::CardReader &card()
    {
        if (!m_card)
            m_card = tushu::makeCardReader(m_dm.library(), m_dm.config());
        return *m_card;
    }
    void setCardReader(std::unique_ptr<tushu::CardReader> reader) { m_card = std::move(reader); }

private:
    tushu::Tdm &m_dm;
    tushu::Operator m_operator;
    tushu::LoginSettings m_settings;
    std::unique_ptr<tushu::CardReader> m_card;
};

} // namespace tushu::ui
