// The first start in a folder without a library: the offer to make one.

#include "data_module.h"
#include "messages.h"
#include "new_library.h"
#include "operators.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tushu;

class TestNewLibrary : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ui::setMessageHandler({}); }

    void offer_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void offer()
    {
        QFETCH(bool, answer);
        QTemporaryDir dir;
        const QString home = dir.filePath("library");
        QStringList asked;
        ui::setMessageHandler([&](ui::MessageKind kind, const QString &, const QString &text) {
            asked << text;
            return ui::isQuestion(kind) && answer;
        });
        QCOMPARE(app::offerNewLibrary(home), answer);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(home));
        const Library library(home);
        QCOMPARE(QFileInfo::exists(library.iniPath()), answer);
        QCOMPARE(QFileInfo::exists(library.databasePath()), answer);
        if (!answer)
            return;
        // A library like init's: it opens, and has no operator yet for the login to ask for.
        QCOMPARE(QFileInfo(home).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        Tdm dm(home);
        dm.start();
        QVERIFY(dm.messages().isEmpty());
        QVERIFY(dm.db());
        QCOMPARE(operatorCount(*dm.db()), 0);
        // Asked once only: a folder with a library is left alone.
        asked.clear();
        QVERIFY(app::offerNewLibrary(home));
        QVERIFY(asked.isEmpty());
    }
};

QTEST_MAIN(TestNewLibrary)
#include "tst_new_library.moc"
