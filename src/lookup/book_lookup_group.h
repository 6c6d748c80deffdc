// 特色功能：输入ISBN号或书籍名称自动通过互联网查找书目信息: the look-up group of the book entry dialog.
#pragma once

#include "lookup_chain.h"

#include <QGroupBox>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tushu::ui {

class AppContext;

// The look-ups of the book entry dialog, without blocking it: the ISBN chain (the local
// catalogue through the dialog's own recall, 书籍预编 when "预编书库" is ticked, then the source
// chosen: 主服务器 = the national catalogue and, for what it does not find, the remote
// catalogue; 备用1 = the remote catalogue; 备用2 = the MARC search service and the Z39.50/SRU
// targets), the title search in the remote catalogue and the cover search. A bar shows how far
// a look-up is and 停止 ends it. Records of the main service are kept in 书籍预编.
class BookLookupGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit BookLookupGroup(AppContext &ctx, QWidget *parent = nullptr);
    ~BookLookupGroup() override;

    QLineEdit *isbnBox() const { return m_isbn; }
    QLineEdit *titleBox() const { return m_title; }
    // The dialog's recall of a book with the same ISBN: true when one was taken over.
    void setLocalRecall(std::function<bool(const QString &isbn)> recall) { m_recall = std::move(recall); }

    enum class Choice { Main, Backup1, Backup2 };
    void setChoice(Choice choice);
    void setUsePreCatalogue(bool on);
    void setFuzzy(bool on);

    // The search button or Enter in the ISBN box; 点击搜书名 or Enter in the title box; the cover button.
    void searchIsbn();
    void searchTitle();
    void searchCover();
    // 超强版 (shown when the extended catalogue is open): its book search; the row chosen is taken
    // over with 标准ISBN = its 条形码.
    void searchExtendedCatalogue();
    QPushButton *extendedButton() const { return m_extended; }
    // 网上搜图: the image search of the last ISBN in the desktop's browser (nothing is run here).
    bool openImageSearch();
    void stop();
    bool isBusy() const;
    // The last ISBN looked up, the key of the cover search.
    const QString &lastIsbn() const { return m_lastIsbn; }

signals:
    // A record to take over: isbn is the text of the ISBN box.
    void recordChosen(const tushu::lookup::LookupRecord &record, const QString &isbn);
    // A cover picture written to file, named fileName for 图片.
    void coverFound(const QString &file, const QString &fileName);
    // The look-up is over: the dialog moves on to 书籍编号.
    void lookupDone();
    // A look-up found nothing: the focus goes back to the box.
    void nothingFound();

private:
    void runChain(const QStringList &names, tushu::lookup::LookupKey key, const QString &text, const QString &status);
    void chainFinished(const tushu::lookup::ChainOutcome &outcome);
    // remote: the records are the remote catalogue's, chosen in 选择查询到的书籍.
    void take(const QList<tushu::lookup::LookupRecord> &records, bool startCover, bool remote);
    void busy(bool on, const QString &status = {});

    AppContext &m_ctx;
    std::function<bool(const QString &)> m_recall;
    QLineEdit *m_isbn;
    QLineEdit *m_title;
    QRadioButton *m_main;
    QRadioButton *m_backup1;
    QRadioButton *m_backup2;
    QCheckBox *m_preCatalogue;
    QCheckBox *m_fuzzy;
    QPushButton *m_stop;
    QPushButton *m_extended;
    QProgressBar *m_bar;
    QLabel *m_status;
    std::unique_ptr<tushu::lookup::LookupChain> m_chain;
    std::unique_ptr<tushu::lookup::LookupSource> m_cover;
    tushu::lookup::LookupKey m_key = tushu::lookup::LookupKey::Isbn;
    QString m_lastIsbn;
    QString m_typed; // the ISBN box (or title) as it was when the look-up began
};

} // namespace tushu::ui
