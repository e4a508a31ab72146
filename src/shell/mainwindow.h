#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenuBar;
class QToolBar;

// The main window: menu, tool bar, background picture and status bar. Every
// menu entry and tool-bar button but "Salir del Sistema" runs the inactivity
// check first and then its feature by name (shell/features.h).
namespace shell {

// One entry of the menu or the tool bar, as data. An empty caption (menu)
// or picture (tool bar) is a separator.
struct MenuEntry {
  const char16_t* caption;
  int message;             // position in mOPCIONES (1-based)
  const char16_t* bitmap;
  const char16_t* feature; // feature name; nullptr for the entries the window handles
  int argument;
};
struct ToolEntry {
  const char16_t* picture;
  int tip;                 // position in mOPCIONES (1-based)
  const char16_t* caption;
  const char16_t* feature; // nullptr: "Salir del Sistema"
  int argument;
};
const std::vector<MenuEntry>& systemMenu();  // "&Sistema"
const std::vector<MenuEntry>& helpMenu();    // "&?"
const std::vector<ToolEntry>& toolBarEntries();

QString mainWindowTitle();   // "Quelvar Aula... (v." MVERSION ")"
// What the contact link says when no mail program opens its message.
QString noMailProgramText(const QString& address);
QString statusBarText();     // "Sistema de Registro de Calificaciones (v." MVERSION ")"
QString contactAddress();    // setting contact/address
// After the inactivity check, a new message to the contact address in the
// desktop's mail program (nothing without an address).
void mailContact();

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  ~MainWindow() override;

  // Runs once, as soon as the window has first been shown.
  void onStart(std::function<void()> action) { start_ = std::move(action); }

  QToolBar* tools() const { return tools_; }
  // Tool-bar button n (1 to 12) as its action.
  QAction* toolAction(int n) const;
  // The menu entry with this caption ("&Salir...").
  QAction* menuAction(const QString& caption) const;
  QLabel* contactLink() const { return contact_; }
  const QPixmap& background() const { return background_; }
  // Where the background picture's top left corner goes in the window.
  QPoint backgroundPosition() const;

  // Escape's question; yes closes the window.
  void askToLeave();
  // What a menu entry or tool-bar button does: the inactivity check, then
  // the feature.
  void runEntry(const char16_t* feature, int argument);

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildToolBar();
  void buildStatusBar();

  std::function<void()> start_;
  bool started_ = false;
  QPixmap background_;
  QToolBar* tools_ = nullptr;
  std::vector<QAction*> toolActions_;
  QLabel* contact_ = nullptr;
  QLabel* clock_ = nullptr;
  QLabel* date_ = nullptr;
};

// The main menu of the window; entries run through the window's handlers.
QMenuBar* BUILDMENU(MainWindow* window);

}  // namespace shell
