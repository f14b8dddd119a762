// Qt's own texts in Japanese whatever the locale: the file dialogs' captions and buttons, the
// overwrite question and the message-box buttons.
#include <QApplication>
#include <QLocale>
#include <QtTest>

#include "shell/translation.h"

class TranslationTest : public QObject {
    Q_OBJECT

  private slots:
    void qtTextsAreJapanese() {
        QVERIFY(InstallJapaneseQtTexts(*QCoreApplication::instance()));
        // The environment asks for no language (the test runs under LANG=C.UTF-8 as well).
        const struct {
            const char* context;
            const char* source;
        } texts[] = {{"QFileDialog", "Open"},
                     {"QFileDialog", "Save As"},
                     {"QFileDialog", "%1 already exists.\nDo you want to replace it?"},
                     {"QPlatformTheme", "Cancel"},
                     {"QPlatformTheme", "&Yes"}};
        for (const auto& text : texts) {
            const QString translated = QCoreApplication::translate(text.context, text.source);
            qInfo() << text.context << text.source << "->" << translated;
            QVERIFY2(translated != QString::fromLatin1(text.source), text.source);
        }
        QCOMPARE(QLocale().language(), QLocale::Japanese);
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_qtest.moc"
