/*
 * Builds a login window that shows only the program's name as a centred title, eight points above
 * the default font size, in a window of 420 by 260.
 */
#include "loginDlg.h"

#include "tdm.h"

#include <QLabel>
#include <QVBoxLayout>

Tfrmlogin::Tfrmlogin(tushu::Tdm &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("图书馆管理系统"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("图书馆管理系统"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 8);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    resize(420, 260);
}
