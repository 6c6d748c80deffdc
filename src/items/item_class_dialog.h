// 添加修改音像制品类型: the code and name of one item class.
#pragma once

#include "book_class_dialog.h"

namespace tushu::ui {

// 添加修改音像制品类型: the class dialog of the book classes under the item classes' caption.
class TfrmAddYxType : public TfrmAddBookType {
    Q_OBJECT
public:
    explicit TfrmAddYxType(QWidget *parent = nullptr);
};

} // namespace tushu::ui
