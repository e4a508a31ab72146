#pragma once

#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "kit/gui/dialog.h"
#include "printing/preview.h"

// A person at an open print preview, for the tests of the screens that print.
// Everything goes through the window system, as a person's clicks and keys
// do: a window that a modal one blocks drops them.
namespace testsupport {

inline printing::TPreview* previewOf(const kit::gui::Window& window) {
  for (printing::TPreview* p : printing::openPreviews()) {
    if (p->window() == &window) return p;
  }
  return nullptr;
}

// A click on the preview's zoom button through the window system.
inline void clickZoom(printing::TPreview& preview) {
  QToolButton* zoom = nullptr;
  for (QAction* a : preview.bar()->actions()) {
    if (a->property("bitmap").toString() == QStringLiteral("ZOOM"))
      zoom = qobject_cast<QToolButton*>(preview.bar()->widgetForAction(a));
  }
  ASSERT_TRUE(zoom);
  QWidget* window = preview.window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    zoom->mapTo(window, zoom->rect().center()));
}

// Clicks the zoom button and leaves with Escape: the preview takes both.
// With its opener given, proves too that the opener takes no key while the
// preview is open (a modal preview). The preview is closed in any case.
inline void usePreviewAndLeave(kit::gui::Window& window, QWidget* opener = nullptr) {
  printing::TPreview* preview = previewOf(window);
  ASSERT_TRUE(preview);
  QPointer<kit::gui::Window> open(&window);
  clickZoom(*preview);
  EXPECT_TRUE(preview->model().lZoom()) << "the preview took the click on its zoom button";
  if (opener) {
    QTest::keyClick(opener->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(opener->isVisible()) << "the screen under a modal preview takes no key";
  }
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 2000))
      << "Escape reached the preview";
  if (open && open->isVisible()) open->close();
}

}  // namespace testsupport
