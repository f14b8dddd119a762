// Qt's own texts (file dialogs, the overwrite question, message-box buttons) in Japanese, as the
// rest of the interface, whatever the locale the program was started in.
#pragma once

class QCoreApplication;

// Window thread, once the application object exists. Loads qtbase_ja.qm from Qt's translations
// folder; false (and the standard texts stay) when it is not there.
bool InstallJapaneseQtTexts(QCoreApplication& application);
