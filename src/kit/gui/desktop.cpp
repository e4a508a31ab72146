/*
 * Opens links, documents and mail drafts through a replaceable opener, which falls back to
 * QDesktopServices when it is empty, and runs Qt's own file and folder choosers. Each choose
 * function builds a QFileDialog, turns the screens' filter text into Qt name filters with
 * nameFilters(), sets the Spanish button labels and hands the dialog to runChooser. runChooser
 * adds the locale proxy, clears case sensitivity, opens a ModalScope and queues the user hook
 * before exec(). An empty string comes back when the chooser is cancelled or the program is
 * ending. The opener and the open chooser's last folder are function-level statics shared by every
 * call.
 */
#include "kit/gui/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>

#include "kit/gui/ending.h"
#include "kit/gui/hook.h"
#include "kit/gui/messages.h"
#include "kit/os/files.h"

namespace kit::gui {
namespace {

// A function-local static built on first use; while it holds no target, openUrl goes to
// QDesktopServices.
std::function<bool(const QUrl&)>& opener() {
  static std::function<bool(const QUrl&)> f;
  return f;
}

// Qt's chooser writes its files' dates and sizes in the machine's locale;
// this shows them in the program's, as every other screen does.
class ProgramLocaleFiles : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // Only the display text of column 1 (size) and column 3 (date modified) of a QFileSystemModel
  // source is replaced; other roles, columns or source models pass through the base proxy
  // unchanged.
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
      return QIdentityProxyModel::data(index, role);
    // The file model's lookups take source indexes, so the proxy index is mapped first.
    const QModelIndex source = mapToSource(index);
    if (index.column() == 3) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // A folder has no size of its own.
    if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(files->size(source));
  }
};

// The shared tail of every chooser: it returns the first selected path, or an empty string on
// rejection, and returns empty without showing anything while ending() is true.
QString runChooser(QFileDialog& dialog) {
  if (ending()) return {};
  // Qt's own chooser everywhere, so that patterns ignore letter case and a
  // scripted user finds the same widgets.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The proxy is parented to the dialog, so it is destroyed with the dialog.
  dialog.setProxyModel(new ProgramLocaleFiles(&dialog));
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Buscar en:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nombre:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
  ModalScope scope(&dialog);
  if (UserHook* hook = userHook()) {
    // The call is queued, so the hook runs once exec() has started its loop and the dialog is on
    // screen.
    QMetaObject::invokeMethod(
        &dialog, [hook, &dialog] { hook->fileDialogOpened(dialog); }, Qt::QueuedConnection);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  // value(0) yields an empty string rather than failing when the selection is empty.
  return dialog.selectedFiles().value(0);
}

}  // namespace

bool openUrl(const QUrl& url) {
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

bool openDocument(const QString& path) { return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())); }

bool openFolder(const QString& path) { return openDocument(path); }

QUrl mailUrl(const QString& to, const QString& subject, const QString& body) {
  // Every character outside the unreserved set is percent-encoded, so an
  // "&", "=" or "?" in a part can not start another part.
  QStringList parts;
  // Empty parts are left out, and with neither part the URL has no query at all. For example, a
  // subject "a&b" becomes "subject=a%26b".
  if (!subject.isEmpty())
    parts << QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
  if (!body.isEmpty()) parts << QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(to.trimmed());
  if (!parts.isEmpty()) url.setQuery(parts.join(u'&'), QUrl::StrictMode);
  return url;
}

bool openMail(const QString& to, const QString& subject, const QString& body) {
  return openUrl(mailUrl(to, subject, body));
}

void setUrlOpener(std::function<bool(const QUrl&)> f) { opener() = std::move(f); }

// For example, "Archivos JPG (*.jpg) | *.jpg;*.jpeg" gives one pair; the description loses its own
// "(*.jpg)" and the patterns are joined with spaces, giving "Archivos JPG (*.jpg *.jpeg)". Empty
// or blank text gives an empty list.
QStringList nameFilters(const QString& filter) {
  QStringList out;
  if (filter.trimmed().isEmpty()) return out;
  // Without "|" the text is read as Qt's ";;" form, and each entry is only trimmed.
  if (!filter.contains(u'|')) {
    for (const QString& f : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) out << f.trimmed();
    return out;
  }
  const QStringList parts = filter.split(u'|');
  // The loop steps in pairs, so a trailing description without patterns (an odd count of parts) is
  // dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) patterns << p.trimmed();
    const QString list = patterns.join(u' ');
    // Qt reads the patterns from the parentheses of the description.
    QString text = description;
    const qsizetype open = text.lastIndexOf(u'(');
    // Only the last parenthesis and what follows it are cut, so "Fotos (nuevas) (*.jpg)" keeps
    // "Fotos (nuevas)".
    if (open >= 0) text = text.left(open).trimmed();
    out << text + QStringLiteral(" (") + list + u')';
  }
  return out;
}

QString documentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // writableLocation may return an empty string, or a path that is not a directory; either way the
  // home folder is used.
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QString chooseFileToOpen(const QString& title, const QString& filter, const QString& folder) {
  // Where the last file was chosen, while it is there; else the documents.
  static QString lastFolder;
  QString start = folder;
  // An explicit folder always wins, and lastFolder is used only while it is still a directory.
  if (start.isEmpty()) start = !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : documentsFolder();
  QFileDialog dialog(topWindow(), title, start);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(nameFilters(filter));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
  const QString chosen = runChooser(dialog);
  // A cancel leaves lastFolder as it was, and the save and folder choosers never change it.
  if (!chosen.isEmpty()) lastFolder = QFileInfo(chosen).absolutePath();
  return chosen;
}

QString chooseFileToSave(const QString& title, const QString& filter, const QString& folder,
                         const QString& name) {
  QFileDialog dialog(topWindow(), title, folder.isEmpty() ? documentsFolder() : folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The caller asks about an existing file in its own words, if at all.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilters(nameFilters(filter));
  if (!name.isEmpty()) dialog.selectFile(name);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Guardar"));
  return runChooser(dialog);
}

QString chooseFolder(const QString& title, const QString& folder) {
  QFileDialog dialog(topWindow(), title, folder.isEmpty() ? documentsFolder() : folder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Seleccionar"));
  return runChooser(dialog);
}

bool askToReplace(const QString& path) {
  // When nothing stands at the path, no question is asked; otherwise the person's answer to the
  // No/Yes box decides.
  if (!os::standsAt(path)) return true;
  return MsgNoYes(QStringLiteral("El archivo '") + QDir::toNativeSeparators(path) +
                  QStringLiteral("' ya existe, desea reemplazarlo?"));
}

void raiseWindow(QWidget* window) {
  if (!window) return;
  // Only the minimised bit is cleared, so a window that was maximised before it was minimised
  // comes back maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  if (!window->isVisible()) window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace kit::gui
