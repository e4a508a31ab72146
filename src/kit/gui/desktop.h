#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QFileDialog;
class QWidget;

// The desktop's services, never through a shell: documents, folders and
// links open with the desktop's default program; file and folder choosers;
// bringing a window to the front.
namespace kit::gui {

bool openUrl(const QUrl& url);
bool openDocument(const QString& path);
bool openFolder(const QString& path);
// A new message in the user's mail program; every part is encoded.
bool openMail(const QString& to, const QString& subject = QString(), const QString& body = QString());
// The mailto: link openMail() opens.
QUrl mailUrl(const QString& to, const QString& subject = QString(), const QString& body = QString());

// Replaces what opens documents and links (tests read the file instead);
// an empty function puts the desktop back.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

// Filters as the screens write them: "Archivos JPG (*.jpg) | *.jpg" (a
// description and its patterns, pairs separated by "|") or Qt's
// "Archivos JPG (*.jpg);;Todos (*)". Patterns match whatever the letter case
// of the file names. An empty result is a cancelled chooser. Without a
// folder, a chooser that opens a file starts where the last file was chosen
// (while that folder is there), else in the user's documents folder, and one
// that saves (a file or a folder to save into) in the documents folder. Files'
// dates and sizes show in the program's locale.
QString chooseFileToOpen(const QString& title, const QString& filter, const QString& folder = QString());
QString chooseFileToSave(const QString& title, const QString& filter, const QString& folder = QString(),
                         const QString& name = QString());
QString chooseFolder(const QString& title, const QString& folder = QString());
// The Qt name filters for a filter text.
QStringList nameFilters(const QString& filter);
// The user's documents folder (XDG), else the home folder.
QString documentsFolder();
// Before a file is written over: true when nothing stands at the path (not
// even a link, dangling or not), or when the person answers the question
// "... ya existe, desea reemplazarlo?", whose default is No, with Yes.
bool askToReplace(const QString& path);

// Restores a minimised window and brings it to the front.
void raiseWindow(QWidget* window);

}  // namespace kit::gui
