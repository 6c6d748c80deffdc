#pragma once

#include <QWidget>

namespace tushu {
class Tdm;
}

// The login window: the first window of the program; closing it ends the run.
class Tfrmlogin : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmlogin(tushu::Tdm &dm, QWidget *parent = nullptr);

private:
    tushu::Tdm &m_dm;
};
