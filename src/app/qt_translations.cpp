/*
 * Puts Qt's own interface into Simplified Chinese: the system locale is read as Chinese before the
 * application exists, then Qt's Chinese catalogues, a small table of texts they lack, and a
 * Chinese font are installed. Order matters: readSystemLocaleAsChinese runs before QApplication is
 * made, the translators and the font after.
 */
#include "qt_translations.h"

#include "chinese_fonts.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tushu::app {

namespace {

// Qt texts the system's Chinese catalogues do not translate.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Reports non-empty so that Qt keeps asking this translator, even though it loads no file.
    bool isEmpty() const override { return false; }

    QString translate(
        const char *context, const char *sourceText, const char * /*disambiguation*/, int /*n*/) const override
    {
        static const QHash<QByteArray, QString> texts = {
            {"QAbstractFileIconProvider|Folder", QStringLiteral("文件夹")},
            {"QAbstractFileIconProvider|Drive", QStringLiteral("驱动器")},
            {"QAbstractFileIconProvider|File", QStringLiteral("文件")},
            {"QAbstractFileIconProvider|%1 File", QStringLiteral("%1 文件")},
            {"QAbstractFileIconProvider|Alias", QStringLiteral("快捷方式")},
            {"QAbstractFileIconProvider|Shortcut", QStringLiteral("快捷方式")},
            {"QAbstractFileIconProvider|Unknown", QStringLiteral("未知")},
        };
        // Keyed as context|source; an unknown pair gives an empty string, which Qt treats as
        // untranslated, so it goes on to the next translator.
        return texts.value(QByteArray(context) + '|' + sourceText);
    }
};

} // namespace

void readSystemLocaleAsChinese()
{
    const QByteArray name = "LC_ALL";
    const bool had = qEnvironmentVariableIsSet(name.constData());
    const QByteArray old = qgetenv(name.constData());
    qputenv(name.constData(), "zh_CN.UTF-8");
    (void)QLocale::system().name();
    if (had)
        qputenv(name.constData(), old);
    else
        qunsetenv(name.constData());
}

bool installQtTranslations(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // qtbase holds the widgets' texts; the others are loaded when the system has them.
    for (const char *catalogue : {"qtbase", "qtmultimedia"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            any = true;
        } else {
            // A catalogue that fails to load or install is dropped, and the loop moves on.
            delete translator;
        }
    }
    if (any)
        QCoreApplication::installTranslator(new MissingQtTexts(&app));
    return any;
}

void useChineseFont(QApplication &app)
{
    QFont font = app.font();
    font.setFamilies({chineseSansFamily()});
    QApplication::setFont(font);
}

} // namespace tushu::app
