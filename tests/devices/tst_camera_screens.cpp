/*
 * Exercises the camera window TfrmZhaoxiang with no real camera, both through the reader, book and
 * periodical entry dialogs and on its own. FakeCameras swaps the window's source factory for one
 * that makes StillFrameSource objects with given camera names and a fixed frame, and puts the
 * previous factory back when it goes out of scope, so each test declares it before opening any
 * dialog or window. init builds a fresh AppLibrary per test and logs in an operator holding all
 * rights, and every test skips when no database is available. The tests press a dialog's camera
 * button, find the camera window as a direct child of the dialog, and check which save button
 * shows, the JPEG written under bookpic, what the pending record holds and which messages the
 * MessageRecorder caught.
 */
#include "screen_test.h"
#include "app_library.h"

#include "book_entry_dialog.h"
#include "camera_window.h"
#include "periodical_entry_dialog.h"
#include "reader_entry_dialog.h"
#include "readers.h"

#include <QPointer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tushu;
using namespace tushu::devices;
using apptest::MessageRecorder;

namespace {

// Every camera window of a test gets its pictures from here.
class FakeCameras {
public:
    // Names and frame are captured by value into the factory, so every window created while this
    // object lives gets its own StillFrameSource; an empty name list stands for no camera at all,
    // and a null QImage for a started camera that has not delivered a frame yet, as
    // noCameraSavesNothing uses.
    explicit FakeCameras(QStringList names, QImage frame = testFrame())
    {
        m_previous = TfrmZhaoxiang::setSourceFactory(
            [names, frame]() { return std::make_unique<StillFrameSource>(names, frame); });
    }
    // Restores whatever factory was in place at construction, so nested instances such as cameras
    // and then blind unwind in reverse order back to the first one.
    ~FakeCameras() { TfrmZhaoxiang::setSourceFactory(m_previous); }
    // Copying is deleted so the saved factory is put back exactly once.
    FakeCameras(const FakeCameras &) = delete;
    FakeCameras &operator=(const FakeCameras &) = delete;

    // A 160×120 solid frame; mainMenuCameraSavesWhereTheOperatorChooses compares the saved
    // picture's size with this one.
    static QImage testFrame()
    {
        QImage frame(160, 120, QImage::Format_RGB32);
        frame.fill(QColor(40, 120, 200));
        return frame;
    }

private:
    TfrmZhaoxiang::SourceFactory m_previous;
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing picture fails the
    // caller's isEmpty or compare check rather than this helper.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TfrmZhaoxiang *cameraOf(QWidget &dialog)
{
    // Only direct children are searched, so the camera window must be parented to the dialog; null
    // means no window was opened, which theNumberComesFirst relies on.
    return dialog.findChild<TfrmZhaoxiang *>(QString(), Qt::FindDirectChildrenOnly);
}

void clickCamera(QWidget &dialog)
{
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("camera"));
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// The visible save buttons of a camera window.
QStringList saveButtons(TfrmZhaoxiang &camera)
{
    QStringList out;
    // The result of findChild is dereferenced unchecked, so every camera window must have all four
    // buttons; isVisibleTo judges visibility relative to the window, which gives the same answer
    // whether or not the window itself is shown.
    for (const char *name : {"saveReader", "saveImage", "saveBook", "savePeriodical"}) {
        if (camera.findChild<QPushButton *>(QString::fromUtf8(name))->isVisibleTo(&camera))
            out << QString::fromUtf8(name);
    }
    return out;
}

} // namespace

class TestCameraScreens : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readerPhotoGoesIntoThePendingReader();
    void bookCoverGoesIntoThePendingBook();
    void periodicalCoverGoesIntoThePendingPeriodical();
    void noCameraSavesNothing();
    void numberWithAPathIsRefused_data();
    void numberWithAPathIsRefused();
    void theNumberComesFirst();
    void mainMenuCameraSavesWhereTheOperatorChooses();
    void severalCamerasAreChosen();
    void oneCameraWindowForTheProgram();

private:
    // Replaced in each init, so every test starts from a new library; m_ctx points into it.
    std::unique_ptr<apptest::AppLibrary> m_lib;
    AppContext *m_ctx = nullptr;
};

// Runs before each test; with no database the test is skipped, so m_ctx is only used after a
// successful start.
void TestCameraScreens::init()
{
    m_lib = std::make_unique<apptest::AppLibrary>();
    if (!m_lib->ok())
        QSKIP("no database");
    m_ctx = &m_lib->start();
    m_ctx->setOperator(Operator {QStringLiteral("管理员"), allRights()});
}

void TestCameraScreens::readerPhotoGoesIntoThePendingReader()
{
    FakeCameras cameras({"测试摄像头"});
    TfrmAddreader dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.findChild<QLineEdit *>("读者编号")->setText("R100");
    dialog.findChild<QLineEdit *>("读者姓名")->setText("张三");
    dialog.findChild<QComboBox *>("读者类型")->setCurrentText("普通读者");
    clickCamera(dialog);
    TfrmZhaoxiang *camera = cameraOf(dialog);
    QVERIFY(camera && camera->isVisible());
    QCOMPARE(camera->windowTitle(), QString("照相机"));
    // A reader dialog shows only the reader save button.
    QCOMPARE(saveButtons(*camera), QStringList {"saveReader"});
    QVERIFY(camera->source().isActive());
    QVERIFY(!camera->findChild<QLabel *>("panel")->pixmap().isNull());

    // The recorder catches messages shown from here on; an empty list after the click means the
    // save raised no message.
    MessageRecorder messages;
    QTest::mouseClick(camera->findChild<QPushButton *>("saveReader"), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList());
    const QByteArray jpeg = fileBytes(m_lib->path("bookpic/R100.jpg"));
    QVERIFY(!jpeg.isEmpty());
    // The dialog's pending photo is exactly the bytes written to bookpic/R100.jpg, the number
    // typed above plus .jpg.
    QCOMPARE(dialog.photo(), jpeg);
    // The reader is pending, not stored, until the dialog's save.
    QVERIFY(!readers::findReader(*m_lib->db, "R100"));
    // The answer the recorder gives to any question the dialog's save asks; on failure QVERIFY2
    // prints every recorded message joined by a bar.
    messages.answer = false;
    QVERIFY2(dialog.save(), qPrintable(messages.texts().join("|")));
    QCOMPARE(readers::readerPhoto(*m_lib->db, "R100"), jpeg);
    // The camera closes with the dialog.
    QVERIFY(!camera->isVisible());
}

void TestCameraScreens::bookCoverGoesIntoThePendingBook()
{
    FakeCameras cameras({"测试摄像头"});
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.setText("书籍编号", "B100");
    clickCamera(dialog);
    TfrmZhaoxiang *camera = cameraOf(dialog);
    QVERIFY(camera);
    QCOMPARE(saveButtons(*camera), QStringList {"saveBook"});
    MessageRecorder messages;
    // Calls the save directly instead of clicking saveBook; it returns true once the snapshot is
    // taken and handed to the record.
    QVERIFY(camera->saveForRecord());
    QCOMPARE(messages.texts(), QStringList());
    const QByteArray jpeg = fileBytes(m_lib->path("bookpic/B100.jpg"));
    QVERIFY(!jpeg.isEmpty());
    // The book record keeps the bytes under bookimage and the file name in its picture field,
    // while the count query shows no row has been stored yet.
    QCOMPARE(dialog.record().value("bookimage").toByteArray(), jpeg);
    QCOMPARE(dialog.record().text("图片"), QString("B100.jpg"));
    QCOMPARE(m_lib->db->scalar(R"(select count(*) from "书籍资料" where "书籍编号"='B100')").toInt(), 0);
    dialog.close();
    QVERIFY(!camera->isVisible());
}

void TestCameraScreens::periodicalCoverGoesIntoThePendingPeriodical()
{
    FakeCameras cameras({"测试摄像头"});
    TfrmAddqikan dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.setText("期刊编号", "Q100");
    clickCamera(dialog);
    TfrmZhaoxiang *camera = cameraOf(dialog);
    QVERIFY(camera);
    QCOMPARE(saveButtons(*camera), QStringList {"savePeriodical"});
    MessageRecorder messages;
    QVERIFY(camera->saveForRecord());
    QCOMPARE(messages.texts(), QStringList());
    const QByteArray jpeg = fileBytes(m_lib->path("bookpic/Q100.jpg"));
    QVERIFY(!jpeg.isEmpty());
    // The periodical record keeps the new cover in newCover rather than in a record value.
    QCOMPARE(dialog.record().newCover, jpeg);
    QCOMPARE(dialog.record().text("图片"), QString("Q100.jpg"));
    QCOMPARE(m_lib->db->scalar(R"(select count(*) from "期刊资料" where "期刊编号"='Q100')").toInt(), 0);
}

void TestCameraScreens::noCameraSavesNothing()
{
    // An empty list of camera names: the window opens but finds no camera.
    FakeCameras cameras({});
    // An older picture of the number is never taken for a new one.
    QFile old(m_lib->path("bookpic/R200.jpg"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    TfrmAddreader dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.findChild<QLineEdit *>("读者编号")->setText("R200");
    MessageRecorder messages;
    clickCamera(dialog);
    TfrmZhaoxiang *camera = cameraOf(dialog);
    QVERIFY(camera && camera->isVisible());
    QCOMPARE(camera->status(), QString("没有找到摄像头！"));
    QVERIFY(!camera->startVideo());
    QVERIFY(!camera->saveForRecord());
    // The recorder holds this message exactly twice, and the first one carries the title checked
    // next.
    QCOMPARE(messages.texts(), QStringList({"没有找到摄像头！", "没有找到摄像头！"}));
    QCOMPARE(messages.shown.at(0).title, QString("提示"));
    QVERIFY(dialog.photo().isEmpty());
    QCOMPARE(fileBytes(m_lib->path("bookpic/R200.jpg")), QByteArray("old"));
    // With no camera, saving to a chosen path fails and creates no file.
    QVERIFY(!camera->saveImageTo(m_lib->path("bookpic/any.jpg")));
    QVERIFY(!QFile::exists(m_lib->path("bookpic/any.jpg")));

    // A started camera that has not delivered a frame yet saves nothing either.
    FakeCameras blind({"测试摄像头"}, QImage());
    // A window with no dialog is given its target directly: the reader purpose, a number provider
    // and a callback that fails the test if a snapshot ever reaches it.
    TfrmZhaoxiang waiting(*m_ctx);
    waiting.setTarget({TfrmZhaoxiang::Purpose::Reader, [] { return QStringLiteral("R200"); }, {},
        [](const Snapshot &) { QFAIL("a snapshot without a frame"); }});
    // The camera starts, because a name is listed, but its frame is null, so the save is refused
    // with a different message and the old file stays.
    QVERIFY(waiting.startVideo());
    messages.shown.clear();
    QVERIFY(!waiting.saveForRecord());
    QCOMPARE(messages.texts(), QStringList {"没有拍到图像，请稍候再试！"});
    QCOMPARE(fileBytes(m_lib->path("bookpic/R200.jpg")), QByteArray("old"));
}

// Three numbers that carry a path part: a slash, a backslash and a parent step.
void TestCameraScreens::numberWithAPathIsRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("slash") << "sub/R1";
    QTest::newRow("backslash") << "sub\\R1";
    QTest::newRow("parent") << "../R1";
}

void TestCameraScreens::numberWithAPathIsRefused()
{
    QFETCH(QString, number);
    FakeCameras cameras({"测试摄像头"});
    TfrmAddreader dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.findChild<QLineEdit *>("读者编号")->setText(number);
    clickCamera(dialog);
    TfrmZhaoxiang *camera = cameraOf(dialog);
    QVERIFY(camera);
    MessageRecorder messages;
    QVERIFY(!camera->saveForRecord());
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.texts().first().contains("路径字符"), qPrintable(messages.texts().first()));
    QVERIFY(dialog.photo().isEmpty());
    // The refusal comes before any file is written: no JPEG in bookpic, none in the library folder
    // and none in a subfolder.
    QCOMPARE(QDir(m_lib->path("bookpic")).entryList({"*.jpg"}, QDir::Files), QStringList());
    QVERIFY(!QFile::exists(m_lib->path("R1.jpg")));
    QVERIFY(!QFile::exists(m_lib->path("bookpic/sub/R1.jpg")));
}

// With no number typed, the camera button opens no camera window and shows an information message
// instead; for the reader dialog, focus moves to the number field.
void TestCameraScreens::theNumberComesFirst()
{
    FakeCameras cameras({"测试摄像头"});
    MessageRecorder messages;
    TfrmAddreader reader(*m_ctx);
    reader.startAdd();
    reader.show();
    clickCamera(reader);
    QVERIFY(!cameraOf(reader));
    QCOMPARE(reader.focusWidget(), reader.findChild<QLineEdit *>("读者编号"));
    TfrmAddBook book(*m_ctx);
    book.startAdd();
    book.show();
    clickCamera(book);
    QVERIFY(!cameraOf(book));
    TfrmAddqikan periodical(*m_ctx);
    periodical.startAdd();
    periodical.show();
    clickCamera(periodical);
    QVERIFY(!cameraOf(periodical));
    QCOMPARE(messages.texts(), QStringList({"请先输入读者编号！", "请先输入书籍编号！", "请先输入期刊编号！"}));
    QCOMPARE(messages.shown.at(0).kind, ui::MessageKind::Information);

    // A number cleared while the camera is open is asked for again at the snapshot.
    reader.findChild<QLineEdit *>("读者编号")->setText("R300");
    clickCamera(reader);
    // The window asks its number provider at snapshot time, not when it opens, so clearing the
    // field here makes the snapshot ask for the number again.
    reader.findChild<QLineEdit *>("读者编号")->clear();
    messages.shown.clear();
    QVERIFY(!cameraOf(reader)->saveForRecord());
    QCOMPARE(messages.texts(), QStringList {"请先输入读者编号！"});
}

// A window opened without a dialog offers only saveImage, and with a single camera the camera
// chooser stays hidden.
void TestCameraScreens::mainMenuCameraSavesWhereTheOperatorChooses()
{
    FakeCameras cameras({"测试摄像头"});
    TfrmZhaoxiang camera(*m_ctx);
    camera.show();
    QCOMPARE(saveButtons(camera), QStringList {"saveImage"});
    QVERIFY(camera.source().isActive());
    QVERIFY(!camera.findChild<QComboBox *>("cameras")->isVisibleTo(&camera));
    MessageRecorder messages;
    const QString path = m_lib->path("photos/人事照相.jpg");
    QDir().mkpath(m_lib->path("photos"));
    QVERIFY(camera.saveImageTo(path));
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(QImage(path).size(), FakeCameras::testFrame().size());
    // 停止视频: the frame is gone, nothing more is saved.
    QTest::mouseClick(camera.findChild<QPushButton *>("stopVideo"), Qt::LeftButton);
    QVERIFY(!camera.source().isActive());
    QVERIFY(!camera.saveImageTo(m_lib->path("photos/again.jpg")));
    QCOMPARE(messages.texts(), QStringList {"请先启动视频！"});
    QVERIFY(!QFile::exists(m_lib->path("photos/again.jpg")));
}

// openGeneral takes a factory and calls it only when no general window exists; made counts those
// calls.
void TestCameraScreens::oneCameraWindowForTheProgram()
{
    FakeCameras cameras({"测试摄像头"});
    int made = 0;
    auto make = [&]() {
        ++made;
        auto *c = new TfrmZhaoxiang(*m_ctx);
        // With delete-on-close the window destroys itself when closed, so the QPointer may turn
        // null; the last check accepts either null or hidden.
        c->setAttribute(Qt::WA_DeleteOnClose);
        c->show();
        return c;
    };
    QPointer<TfrmZhaoxiang> general = TfrmZhaoxiang::openGeneral(make);
    QVERIFY(general && general->isVisible());
    // A second request brings the same window forward.
    QCOMPARE(TfrmZhaoxiang::openGeneral(make), general.data());
    QCOMPARE(made, 1);
    // An entry dialog's request turns that window to the dialog's record.
    TfrmAddreader dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.findChild<QLineEdit *>("读者编号")->setText("R300");
    clickCamera(dialog);
    // The dialog reuses the open general window instead of making another, and switches its save
    // buttons to the reader's.
    QCOMPARE(cameraOf(dialog), general.data());
    QCOMPARE(TfrmZhaoxiang::current(), general.data());
    QCOMPARE(saveButtons(*general), QStringList {"saveReader"});
    QVERIFY(general->isVisible());
    // It goes with the dialog.
    dialog.reject();
    QVERIFY(!general || !general->isVisible());
}

void TestCameraScreens::severalCamerasAreChosen()
{
    // Two camera names, so the chooser is shown with two entries.
    FakeCameras cameras({"前置摄像头", "文档摄像头"});
    TfrmZhaoxiang camera(*m_ctx);
    camera.show();
    auto *choice = camera.findChild<QComboBox *>("cameras");
    QVERIFY(choice->isVisible());
    QCOMPARE(choice->count(), 2);
    // The cast holds only because the factory installed above makes StillFrameSource objects.
    auto &source = static_cast<StillFrameSource &>(camera.source());
    QCOMPARE(source.startedCamera(), 0);
    choice->setCurrentIndex(1);
    // activated is emitted by hand because Qt sends it only on user interaction, not on
    // setCurrentIndex; the window answers it by starting camera 1.
    emit choice->activated(1);
    QCOMPARE(source.startedCamera(), 1);
}

TUSHU_SCREEN_TEST_MAIN(TestCameraScreens)
#include "tst_camera_screens.moc"
